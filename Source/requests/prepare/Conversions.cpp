// The conversion steps of the save preparation and the fitting, each with
// the status text it shows.
#include "requests/prepare/Conversions.h"
#include <algorithm>
#include <array>
#include "ColorSpec.h"
#include "NexaGDI.h"
#include "QFFStrings.h"
#include "imaging/QDib/QDib.h"

namespace nexa::prepare {

namespace {

constexpr UINT kResizeText = 10;
constexpr UINT kDitherText = 11;
constexpr UINT kRaiseText = 12;
// Limits the status text and, with one more for the terminator, sizes the progress buffer of
// OptimisedDitherTo256.
constexpr int kDitherTextLength = 99;
// The dither method names the optimised dither is given, and their bound.
constexpr std::array<UINT, 3> kMethodNames = {15, 13, 14};
constexpr int kMethodNameCapacity = 50;

constexpr WORD kPaletteColours = 256;
constexpr BYTE kOctreeDepth = 8;
constexpr DWORD kFullStrength = 100;
constexpr BYTE kReduceStrength = 1;

// The 8-bit form of each 16-bit pixel format.
EQPixelFormat EightBitFormOf(EQPixelFormat format) {
    // Alpha formats map to alpha formats, so the channel count of the reduced format also steps
    // correctly through the 16-bit input. The unknown format is the signal for an input that has
    // no 16-bit form to reduce.
    switch (format) {
    case eQPF_16BitGrey: return eQPF_8BitGrey;
    case eQPF_16BitGreyAlpha: return eQPF_8BitGreyAlpha;
    case eQPF_48BitRGB: return eQPF_24BitRGB;
    case eQPF_64BitRGBA: return eQPF_32BitRGBA;
    default: return eQPF_Unknown;
    }
}

// Writes out[i] from the 16-bit samples of each row of input.
template <class PixelFn>
CErrorAutoThrow MapSixteenBitRows(const CRowIterator& input, CRowIterator& output, PixelFn pixel) {
    // The output must be at least as wide and high as the input, since the loops run over the
    // input's size. The pixel function receives the starts of both rows and works out its own
    // offsets from x.
    for (LONG y = 0; y < input.GetHeight(); ++y) {
        const BYTE* from = nullptr;
        BYTE* to = nullptr;
        input.GetRow(from, y).ThrowIfError();
        // The input row is already held here, so a failure on the output row has to release it
        // before returning.
        if (CErrorAutoThrow got = output.GetRow(to, y); got.IsError()) {
            input.ReleaseRow(y);
            return got;
        }
        for (LONG x = 0; x < input.GetWidth(); ++x) pixel(from, to, x);
        output.ReleaseRow(y);
        input.ReleaseRow(y);
    }
    return QERR::Success;
}

}  // namespace

CStatusTextStep::CStatusTextStep(CStatusControl* status, unsigned int id, int maxChars) {
    if (!status || !status->m_bShowStatus) return;
    WCHAR text[kLongestText + 1] = {};
    // The size passed counts the terminator: the default of 100 characters gives 101, exactly the
    // buffer. The clamp keeps a larger maxChars from running past it.
    LoadQFFString(id, text, std::clamp(maxChars, 0, kLongestText) + 1);
    status->SetText(text);
    // Set only once the text has been shown, so the destructor does not clear a control this step
    // never wrote to.
    m_status = status;
}

CStatusTextStep::~CStatusTextStep() {
    if (m_status) m_status->SetText(u"");
}

CErrorAutoThrow ReduceTo8BitsPerChannel(const CRowIterator& input, CRowIterator& output) {
    if (!input.IsAttached()) return QERR::InvalidArgument;
    // Detached first, so that an output left unattached reliably tells the caller there was
    // nothing to reduce. Input and output must be different objects, or the input would be gone
    // before its format is read.
    output.Detach();
    const EQPixelFormat reduced = EightBitFormOf(input.GetPixelFormat());
    if (reduced == eQPF_Unknown) return QERR::Success;
    CRowIteratorBands made;
    if (CErrorAutoThrow created = made.Create(input.GetWidth(), input.GetHeight(), reduced, nullptr, nullptr, -1);
        created.IsError())
        return created;
    const int channels = CQPixelFormat(reduced).GetChannelCount();
    // Little-endian samples: the high byte is the second of each pair.
    CErrorAutoThrow rows = MapSixteenBitRows(input, made, [channels](const BYTE* from, BYTE* to, LONG x) {
        // For RGB with x = 2 and c = 1 the target is byte 7 and the source byte 15, the high half
        // of sample 7. The low byte is dropped without rounding, so 0x12FF becomes 0x12.
        for (int c = 0; c < channels; ++c) to[x * channels + c] = from[2 * (x * channels + c) + 1];
    });
    if (rows.IsError()) return rows;
    // Assigned only after every row has been converted; a failure on the way leaves no half-filled
    // image in the output.
    output = made;
    return QERR::Success;
}

CErrorAutoThrow GreyToRgbFromHighBytes(const CRowIterator& input, CRowIterator& output) {
    if (!input.IsAttached()) return QERR::InvalidArgument;
    const int channels = CQPixelFormat(input.GetPixelFormat()).GetChannelCount();
    CRowIteratorBands made;
    if (CErrorAutoThrow created = made.Create(input.GetWidth(), input.GetHeight(), eQPF_24BitRGB, nullptr, nullptr, -1);
        created.IsError())
        return created;
    CErrorAutoThrow rows = MapSixteenBitRows(input, made, [channels](const BYTE* from, BYTE* to, LONG x) {
        // Stepping by the channel count skips an alpha sample: with two channels, pixel 3 takes
        // its grey from byte 13. The alpha itself is not carried over, as the output is plain RGB.
        const BYTE grey = from[2 * (x * channels) + 1];
        to[3 * x] = to[3 * x + 1] = to[3 * x + 2] = grey;
    });
    if (rows.IsError()) return rows;
    output = made;
    return QERR::Success;
}

CErrorAutoThrow ReduceTo256Colours(CStatusControl* status, const CRowIterator& input, CRowIterator& output) {
    const CRowIteratorBands copy(input);
    // The builder calls pass no handle between them, so their order carries the state: start, add
    // the image, then fetch the palette. The same image is afterwards dithered onto that palette.
    PaletteBuilderInit(ePaletteOctree, kPaletteColours, kOctreeDepth).ThrowIfError();
    PaletteBuilderAddImage(copy).ThrowIfError();
    // Entries the octree leaves empty stay black: the dither always gets 256.
    std::array<RGBQUAD, kPaletteColours> palette{};
    PaletteBuilderGetPalette(palette.data(), false);
    return DitherDIBToPalette(status, copy, output, 8, 0, reinterpret_cast<const BYTE*>(palette.data()),
                              eDitherErrorDiffusion, kReduceStrength, kPaletteColours, kFullStrength);
}

CErrorAutoThrow OptimisedDitherTo256(CStatusControl* status, const CRowIterator& input, CRowIterator& output,
                                     bool namedMethods) {
    CStatusTextStep text(status, kDitherText, kDitherTextLength);
    std::array<std::array<WCHAR, kMethodNameCapacity>, 3> names{};
    std::array<WCHAR, kDitherTextLength + 1> progress{};
    // Without named methods the zeroed arrays go to the library as empty strings, not as null
    // pointers.
    if (namedMethods) {
        for (size_t i = 0; i < names.size(); ++i) LoadQFFString(kMethodNames[i], names[i].data(), kMethodNameCapacity);
        LoadQFFString(kDitherText, progress.data(), int(progress.size()));
    }
    const RECT everywhere{};
    return Odither(status, input, output, kPaletteColours, eDitherErrorDiffusion, 8, &everywhere, 0, 1, 0,
                   names[0].data(), names[1].data(), names[2].data(), progress.data(), kFullStrength);
}

CErrorAutoThrow RaiseDepth(CStatusControl* status, const CRowIterator& input, CRowIterator& output, int bits) {
    CStatusTextStep text(status, kRaiseText);
    return IncreaseMaxColors(status, input, output, bits);
}

CErrorAutoThrow DitherTo1Bit(CStatusControl* status, const CRowIterator& input, CRowIterator& output) {
    CStatusTextStep text(status, kDitherText, kDitherTextLength);
    // One bit uses an ordered pattern, unlike the error diffusion chosen for 16 and 256 colours.
    return Dither2(status, input, output, 1, 0, eDitherOrdered);
}

CErrorAutoThrow DitherTo16Colours(CStatusControl* status, const CRowIterator& input, CRowIterator& output) {
    CStatusTextStep text(status, kDitherText, kDitherTextLength);
    // No palette: the library's 16 colours.
    return DitherDIB(status, input, output, 4, 0, nullptr, eDitherErrorDiffusion, kReduceStrength, 16, kFullStrength);
}

CErrorAutoThrow MakeGrey(const CRowIterator& input, CRowIterator& output, const SColorSpecRGB& greyWeights) {
    CRowIteratorBands grey;
    // Works in a local image and passes no status control, so this step shows no text. The second
    // call converts the grey image in place, and the output is assigned only when both have
    // succeeded.
    GreyScaleDIB(nullptr, input, grey, &greyWeights).ThrowIfError();
    GreyScaleToQiroGreyScale(grey).ThrowIfError();
    output = grey;
    return QERR::Success;
}

CErrorAutoThrow ResizeTo(CStatusControl* status, const CRowIterator& input, CRowIterator& output, UINT width,
                         UINT height) {
    CStatusTextStep text(status, kResizeText);
    return ResizeDIBNearest(status, input, output, width, height);
}

CErrorAutoThrow PadForMac(const CRowIterator& input, CRowIterator& output) {
    QMMBlock bitmap;
    input.CopyToDIB(bitmap).ThrowIfError();
    QMMBlock padded;
    PadDIBforMAC(bitmap, padded).ThrowIfError();
    // Success without touching the output; callers have to look at whether it is attached before
    // using it.
    if (padded == QMM_NULL) return QERR::Success;
    CRowIteratorBands made;
    made.CreateFromDIB(padded).ThrowIfError();
    output = made;
    return QERR::Success;
}

}  // namespace nexa::prepare
