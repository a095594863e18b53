// VConduit::SplitAlphaChannel: one raster with an alpha band becomes a
// colour raster and an alpha raster, copied row by row from the top.
#include <cstring>
#include "QRowIterator.h"
#include "VConduit.h"
#include "requests/support/OperationGuard.h"

namespace {

struct SSplit {
    EQPixelFormat source;
    EQPixelFormat colour;
    EQPixelFormat alpha;
    int colourBytes;  // bytes of colour in one source pixel; the alpha follows
    int alphaBytes;
};

constexpr SSplit kSplits[] = {
    {eQPF_8BitIndexedAlpha, eQPF_8BitIndexed, eQPF_8BitGrey, 1, 1},
    {eQPF_8BitGreyAlpha, eQPF_8BitGrey, eQPF_8BitGrey, 1, 1},
    {eQPF_32BitRGBA, eQPF_24BitRGB, eQPF_8BitGrey, 3, 1},
    {eQPF_16BitGreyAlpha, eQPF_16BitGrey, eQPF_16BitGrey, 2, 2},
    {eQPF_64BitRGBA, eQPF_48BitRGB, eQPF_16BitGrey, 6, 2},
};

const SSplit* SplitOf(EQPixelFormat format) {
    for (const SSplit& split : kSplits)
        if (split.source == format) return &split;
    return nullptr;
}

CErrorAutoThrow CopyRows(const CRowIterator& source, CRowIterator& colour, CRowIterator& alpha, const SSplit& split) {
    const int pixelBytes = split.colourBytes + split.alphaBytes;
    for (LONG y = 0; y < source.GetHeight(); ++y) {
        const BYTE* in = nullptr;
        BYTE* outColour = nullptr;
        BYTE* outAlpha = nullptr;
        CErrorAutoThrow rc = source.GetRow(in, y);
        if (rc.IsError()) return rc;
        rc = colour.GetRow(outColour, y);
        if (!rc.IsError()) rc = alpha.GetRow(outAlpha, y);
        if (rc.IsError()) {
            source.ReleaseRow(y);
            return rc;
        }
        for (LONG x = 0; x < source.GetWidth(); ++x) {
            const BYTE* pixel = in + size_t(x) * pixelBytes;
            std::memcpy(outColour + size_t(x) * split.colourBytes, pixel, split.colourBytes);
            std::memcpy(outAlpha + size_t(x) * split.alphaBytes, pixel + split.colourBytes, split.alphaBytes);
        }
        source.ReleaseRow(y);
        colour.ReleaseRow(y);
        alpha.ReleaseRow(y);
    }
    return CErrorAutoThrow();
}

}  // namespace

CErrorAutoThrow VConduit::SplitAlphaChannel(const CRowIterator& source, CRowIterator& colour, CRowIterator& alpha) {
    CErrorAutoThrow result = nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        colour.Detach();
        alpha.Detach();
        if (!source.IsAttached()) return CErrorAutoThrow(QERR::InvalidArgument);
        EQPixelFormat format = source.GetPixelFormat();
        const SSplit* split = SplitOf(format);
        if (!split) {
            if (CQPixelFormat(format).HasAlpha()) return CErrorAutoThrow(QERR::InvalidArgument);
            CErrorAutoThrow rc = colour.Attach(source);
            if (!rc.IsError()) rc = colour.OwnCopy();
            return rc;
        }
        const RGBQUAD* palette = source.GetPaletteCount() > 0 ? source.GetPalette() : nullptr;
        CErrorAutoThrow rc = colour.Create(source.GetWidth(), source.GetHeight(), split->colour, nullptr,
                                           reinterpret_cast<const BYTE*>(palette),
                                           palette ? source.GetPaletteCount() : -1);
        if (!rc.IsError()) rc = alpha.Create(source.GetWidth(), source.GetHeight(), split->alpha);
        if (!rc.IsError()) rc = CopyRows(source, colour, alpha, *split);
        return rc;
    });
    // A failure on any road leaves neither image attached.
    if (result.IsError()) {
        colour.Detach();
        alpha.Detach();
    }
    return result;
}
