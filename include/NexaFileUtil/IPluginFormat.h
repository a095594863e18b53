// The plug-in format interface a host command offers when it serves a file
// format of its own. Every operation hands back the command's result.
#pragma once
#include <cstdint>
#include "NexaErrorCodes.h"
#include "NexaMemory.h"
#include "NexaUnknown.h"
#include "StringObject.h"
#include "records/ExternalImageInfo.h"

class CRowIteratorBands;
class CStatusControl;
struct SFormatCapabilities;

NEXA_DECLARE_IID(IPluginFormat, "{5E9B772F-7FBB-47A2-8128-813737D73B4E}");

struct IPluginFormat : IUnknown {
    virtual ~IPluginFormat() = default;
    // A description, the extensions as fields of 4 blank-padded characters, and
    // whether the command reads and writes its format. Strings come with a reference.
    virtual CErrorAutoThrow Describe(IStringObject** text, IStringObject** extensions, bool* canRead,
                                     bool* canWrite) = 0;
    virtual CErrorAutoThrow Identify(const WCHAR* path, bool* found) = 0;
    virtual CErrorAutoThrow GetInfo(const WCHAR* path, SExternalImageInfo* info) = 0;
    virtual CErrorAutoThrow PrepareDecode(const WCHAR* path, CStatusControl* status, uint32_t width,
                                          uint32_t height) = 0;
    // The decoded image, its alpha channels (a block of pointers to raster
    // objects) and its resolution, into the caller's own outputs.
    virtual CErrorAutoThrow Decode(CRowIteratorBands& image, uint16_t& alphaCount, QMMBlock& alphaBlock,
                                   int32_t& resolution) = 0;
    // The depths and sizes the format takes, into the 32-byte capability block.
    virtual CErrorAutoThrow GetCapabilities(SFormatCapabilities* block) = 0;
    virtual CErrorAutoThrow PrepareEncode(const WCHAR* path, CStatusControl* status) = 0;
    virtual CErrorAutoThrow Encode(CRowIteratorBands& image, uint16_t alphaCount, IBinAccessor* alphaBlock,
                                   int32_t resolution) = 0;
};
