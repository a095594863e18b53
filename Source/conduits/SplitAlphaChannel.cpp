// VConduit::SplitAlphaChannel: one raster with an alpha band becomes a
// colour raster and an alpha raster, copied row by row from the top.
#include <cstdint>
#include <cstring>
#include "QRowIterator.h"
#include "VConduit.h"
#include "requests/support/OperationGuard.h"

namespace {

// Takes interleaved colour and alpha pixels apart into two rasters of the source's size.
// SplitAlphaChannel looks up the source format in kSplits, which fixes both output formats and the
// byte counts, then creates the outputs or reuses earlier ones; CopyRows runs the row function
// that SplitRowOf picks. A format without alpha has no entry and yields a plain colour copy. A new
// entry also needs a row function for its byte counts.
struct SSplit {
    EQPixelFormat source;
    EQPixelFormat colour;
    EQPixelFormat alpha;
    int colourBytes;  // bytes of colour in one source pixel; the alpha follows
    int alphaBytes;
};

// The two byte counts must add up to one source pixel: 64-bit RGBA is 6 + 2 = 8 bytes.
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
    // Null covers both formats without alpha and alpha formats that cannot be split;
    // SplitAlphaChannel tells them apart.
    return nullptr;
}

// One row: each pixel's colour bytes, then its alpha bytes, apart.
template <int ColourBytes, int AlphaBytes>
void SplitRow(const BYTE* in, BYTE* colour, BYTE* alpha, LONG width) {
    for (LONG x = 0; x < width; ++x) {
        for (int i = 0; i < ColourBytes; ++i) colour[i] = in[i];
        for (int i = 0; i < AlphaBytes; ++i) alpha[i] = in[ColourBytes + i];
        in += ColourBytes + AlphaBytes;
        colour += ColourBytes;
        alpha += AlphaBytes;
    }
}

// The common 32-bit case four pixels at a time (little-endian words): the
// twelve colour bytes go as two stores, the four alphas as one.
template <>
void SplitRow<3, 1>(const BYTE* in, BYTE* colour, BYTE* alpha, LONG width) {
    constexpr uint64_t kRgb = 0xFFFFFF;
    LONG x = 0;
    // Each round reads exactly 16 bytes and writes 12 and 4, so nothing beyond the row is touched.
    // A width of 10 takes two rounds here and leaves two pixels to the loop below.
    for (; x + 4 <= width; x += 4, in += 16, colour += 12, alpha += 4) {
        uint64_t low, high;
        // Copied rather than read through a cast pointer, since a row need not be aligned for
        // 64-bit access.
        std::memcpy(&low, in, 8);
        std::memcpy(&high, in + 8, 8);
        const uint64_t p0 = low & kRgb, p1 = (low >> 32) & kRgb, p2 = high & kRgb, p3 = (high >> 32) & kRgb;
        // Only two bytes of the third pixel fit: for p2 = 0x332211 the shift by 48 keeps 0x2211
        // and pushes 0x33 out of the word.
        const uint64_t first = p0 | p1 << 24 | p2 << 48;
        // Starts with the byte that was pushed out, 0x33 in that example, followed by the three
        // bytes of the fourth pixel.
        const uint32_t second = uint32_t(p2 >> 16 | p3 << 8);
        // The alphas sit in bits 24 to 31 and 56 to 63 of each word and are packed in pixel order,
        // the first in the lowest byte.
        const uint32_t alphas = uint32_t((low >> 24) & 0xFF) | uint32_t((low >> 56) << 8) |
                                uint32_t(((high >> 24) & 0xFF) << 16) | uint32_t((high >> 56) << 24);
        std::memcpy(colour, &first, 8);
        std::memcpy(colour + 8, &second, 4);
        std::memcpy(alpha, &alphas, 4);
    }
    for (; x < width; ++x, in += 4, colour += 3, ++alpha) {
        std::memcpy(colour, in, 3);
        *alpha = in[3];
    }
}

using SplitRowFn = void (*)(const BYTE*, BYTE*, BYTE*, LONG);

// The colour size alone is enough to choose by, because each size in kSplits goes with one alpha
// size. Any size not named falls through to the 1 + 1 version, so a new size needs its own line.
SplitRowFn SplitRowOf(const SSplit& split) {
    if (split.colourBytes == 3) return SplitRow<3, 1>;
    if (split.colourBytes == 6) return SplitRow<6, 2>;
    if (split.colourBytes == 2) return SplitRow<2, 2>;
    return SplitRow<1, 1>;
}

// The outputs must already have the split's formats and the source's size, which Create or
// Reusable ensures. On an error the rows already copied stay written, and SplitAlphaChannel then
// detaches both outputs.
CErrorAutoThrow CopyRows(const CRowIterator& source, CRowIterator& colour, CRowIterator& alpha, const SSplit& split) {
    const SplitRowFn splitRow = SplitRowOf(split);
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
        splitRow(in, outColour, outAlpha, source.GetWidth());
        source.ReleaseRow(y);
        colour.ReleaseRow(y);
        alpha.ReleaseRow(y);
    }
    return CErrorAutoThrow();
}

// Outputs left from an earlier split that nothing else shows any more, of
// the split's formats and the source's size, take the rows again.
bool Reusable(const CRowIterator& source, const CRowIterator& colour, const CRowIterator& alpha, const SSplit& split) {
    auto fits = [&](const CRowIterator& out, EQPixelFormat format) {
        return out.IsSoleView() && out.GetPixelFormat() == format && out.IsSameSizeAs(source);
    };
    // An indexed source is never reused for: CopyRows moves only index bytes, and the old colour
    // raster could still carry a different palette.
    return split.source != eQPF_8BitIndexedAlpha && fits(colour, split.colour) && fits(alpha, split.alpha);
}

}  // namespace

CErrorAutoThrow VConduit::SplitAlphaChannel(const CRowIterator& source, CRowIterator& colour, CRowIterator& alpha,
                                            bool reuseOutputs) {
    CErrorAutoThrow result = nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        // Must run before the outputs are detached below, as there would be nothing left to reuse.
        if (const SSplit* split = source.IsAttached() ? SplitOf(source.GetPixelFormat()) : nullptr;
            reuseOutputs && split && Reusable(source, colour, alpha, *split))
            return CopyRows(source, colour, alpha, *split);
        // Done before the source is checked, so a refused source also leaves no earlier result
        // behind.
        colour.Detach();
        alpha.Detach();
        if (!source.IsAttached()) return CErrorAutoThrow(QERR::InvalidArgument);
        EQPixelFormat format = source.GetPixelFormat();
        const SSplit* split = SplitOf(format);
        if (!split) {
            // An alpha format missing from the table is refused rather than copied with its alpha
            // still inside.
            if (CQPixelFormat(format).HasAlpha()) return CErrorAutoThrow(QERR::InvalidArgument);
            CErrorAutoThrow rc = colour.Attach(source);
            // The attached view becomes a copy of its own, so colour does not depend on the
            // source's pixels. Alpha stays detached, which tells the caller that there was none.
            if (!rc.IsError()) rc = colour.OwnCopy();
            return rc;
        }
        // Only a source with palette entries passes them on; otherwise Create gets a null palette
        // and a count of -1.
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
