// The conversion steps the save preparation and the fitting share: each
// makes `output` from `input` with the graphics library or the module's
// imaging code and shows its status text while it runs.
#pragma once
#include "NexaErrorCodes.h"
#include "QRowIterator.h"
#include "QStatusControl.h"

struct SColorSpecRGB;

namespace nexa::prepare {

// Shows string `id` of the file-formats library (at most maxChars of it) on
// a status control that shows status, and empties it when the step ends.
class CStatusTextStep final {
public:
    static constexpr int kLongestText = 100;
    CStatusTextStep(CStatusControl* status, unsigned int id, int maxChars = kLongestText);
    ~CStatusTextStep();
    CStatusTextStep(const CStatusTextStep&) = delete;
    CStatusTextStep& operator=(const CStatusTextStep&) = delete;

private:
    CStatusControl* m_status = nullptr;
};

// 16 bits a channel to 8 (pixel formats 10 to 13 to 5 to 8); another
// format leaves output unattached.
CErrorAutoThrow ReduceTo8BitsPerChannel(const CRowIterator& input, CRowIterator& output);
// One 256-colour octree palette, the image dithered onto it by error diffusion.
CErrorAutoThrow ReduceTo256Colours(CStatusControl* status, const CRowIterator& input, CRowIterator& output);
// The library's optimised 256-colour dither.
CErrorAutoThrow OptimisedDitherTo256(CStatusControl* status, const CRowIterator& input, CRowIterator& output,
                                     bool namedMethods);
CErrorAutoThrow RaiseDepth(CStatusControl* status, const CRowIterator& input, CRowIterator& output, int bits);
CErrorAutoThrow DitherTo1Bit(CStatusControl* status, const CRowIterator& input, CRowIterator& output);
CErrorAutoThrow DitherTo16Colours(CStatusControl* status, const CRowIterator& input, CRowIterator& output);
// 8-bit grey (pixel format 5) through the list's colour description.
CErrorAutoThrow MakeGrey(const CRowIterator& input, CRowIterator& output, const SColorSpecRGB& greyWeights);
// Nearest-neighbour resize to exactly width x height.
CErrorAutoThrow ResizeTo(CStatusControl* status, const CRowIterator& input, CRowIterator& output, UINT width,
                         UINT height);
// 16-bit grey to 24-bit RGB whose three channels take the grey's high byte.
CErrorAutoThrow GreyToRgbFromHighBytes(const CRowIterator& input, CRowIterator& output);
// A 1-bit image padded (or cut) to the MAC page through a bitmap block; an
// output left unattached means the library gave no padded block.
CErrorAutoThrow PadForMac(const CRowIterator& input, CRowIterator& output);

}  // namespace nexa::prepare
