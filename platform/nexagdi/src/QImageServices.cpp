// Grey detection and conversion, palette search, pixel reading.
#include "QImageServices.h"
#include "QNearestColor.h"
#include "QPixelAccess.h"
#include "QRowMap.h"

// Tells whether an image is grey, reads single pixels as 8-bit colour, searches palettes and
// builds images without colour or alpha. QReadBGR is the common base: grey conversion and colour
// keying call it for each pixel, so they accept the same formats and treat bad indices alike. An
// indexed image passes as grey only with 256 entries where entry i is the grey level i, because
// then its index bytes already are grey levels. The converters write into a new image and replace
// the caller's at the end, while SetColorToTransparent edits the mask it is given.
bool IsDIBGreyScaled(const CRowIterator& image) noexcept {
    if (!image.IsAttached()) return false;
    CQPixelFormat pf(image.GetPixelFormat());
    if (pf.IsGreyscale()) return true;
    if (image.GetPixelFormat() != eQPF_8BitIndexed || image.GetPaletteCount() != 256) return false;
    const RGBQUAD* p = image.GetPalette();
    for (int i = 0; i < 256; ++i)
        if (p[i].rgbRed != i || p[i].rgbGreen != i || p[i].rgbBlue != i) return false;
    return true;
}

// The row must come from the same image, and x is not checked. Alpha is not reported in any
// format.
void QReadBGR(const CRowIterator& image, const BYTE* row, LONG x, BYTE& blue, BYTE& green, BYTE& red) noexcept {
    EQPixelFormat f = image.GetPixelFormat();
    CQPixelFormat pf(f);
    if (pf.IsIndexedColor()) {
        // This format stores index and alpha as two bytes, so the index is read from the even byte
        // and not through QGetIndex.
        int bits = f == eQPF_8BitIndexedAlpha ? 16 : pf.GetBitsPerPixel();
        int index = bits == 16 ? row[2 * x] : QGetIndex(row, x, bits);
        // A damaged index past the palette reads as black and not as memory beyond the entries.
        if (index < image.GetPaletteCount()) {
            const RGBQUAD& e = image.GetPalette()[index];
            blue = e.rgbBlue; green = e.rgbGreen; red = e.rgbRed;
        } else {
            blue = green = red = 0;
        }
        return;
    }
    int bytes = pf.GetBitsPerPixel() / 8;
    const BYTE* p = row + size_t(x) * bytes;
    switch (f) {
    case eQPF_8BitGrey: case eQPF_8BitGreyAlpha: blue = green = red = p[0]; break;
    // Samples are stored low byte first, so the odd byte is the high one: 0x80FF reads as 0x80.
    // The 48 and 64-bit case takes its three high bytes the same way.
    case eQPF_16BitGrey: case eQPF_16BitGreyAlpha: blue = green = red = p[1]; break;
    case eQPF_48BitRGB: case eQPF_64BitRGBA: blue = p[1]; green = p[3]; red = p[5]; break;
    default: blue = p[0]; green = p[1]; red = p[2]; break;
    }
}

// Accepts whatever QReadBGR can read and drops alpha. The colour specification is not used.
CErrorAutoThrow GreyScaleDIB(CStatusControl* status, const CRowIterator& input, CRowIterator& output,
                             const SColorSpecRGB*) {
    if (!input.IsAttached() || &input == &output) return QERR::InvalidArgument;
    CRowIteratorBands grey;
    CErrorAutoThrow rc = grey.Create(input.GetWidth(), input.GetHeight(), eQPF_8BitGrey);
    if (rc.IsError()) return rc;
    CErrorAutoThrow rows = QMapRows(status, input, grey, [&](const BYTE* src, BYTE* dst) {
        for (LONG x = 0; x < input.GetWidth(); ++x) {
            BYTE b, g, r;
            QReadBGR(input, src, x, b, g, r);
            dst[x] = QGreyOf(r, g, b);
        }
    });
    if (rows.IsError()) return rows;
    output = grey;
    return QERR::Success;
}

// Returns -1 without a palette, and in exact mode also when no entry matches. Otherwise the
// nearest entry is returned; equal distances, like exact duplicates, go to the lowest index.
int LocateColorInPal(const CRowIterator& image, BYTE red, BYTE green, BYTE blue, bool exactOnly) noexcept {
    const RGBQUAD* p = image.GetPalette();
    int n = image.GetPaletteCount();
    if (!p || n < 1) return -1;
    if (exactOnly) {
        for (int i = 0; i < n; ++i)
            if (p[i].rgbRed == red && p[i].rgbGreen == green && p[i].rgbBlue == blue) return i;
        return -1;
    }
    return LocateNearestColor(red, green, blue, reinterpret_cast<const BYTE*>(p), n, 4, nullptr);
}

// Only matching pixels are set to 0 and the rest of the mask keeps its values, so repeated calls
// can clear several colours.
CErrorAutoThrow SetColorToTransparent(CRowIterator& alpha, const CRowIterator& image, const CColorRef& colour) {
    if (!alpha.IsAttached() || !image.IsAttached() || alpha.GetBPP() != 8 || alpha.GetWidth() != image.GetWidth() ||
        alpha.GetHeight() != image.GetHeight())
        return QERR::InvalidArgument;
    const bool grey = CQPixelFormat(image.GetPixelFormat()).IsGreyscale();
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        const BYTE* src = nullptr;
        BYTE* a = nullptr;
        CErrorAutoThrow rs = image.GetRow(src, y);
        if (rs.IsError()) return rs;
        alpha.GetRow(a, y).Take();
        for (LONG x = 0; x < image.GetWidth(); ++x) {
            BYTE b, g, r;
            QReadBGR(image, src, x, b, g, r);
            // Grey images have one level per pixel, so only the red part of the wanted colour is
            // compared.
            bool same = grey ? r == colour.GetRed()
                             : (r == colour.GetRed() && g == colour.GetGreen() && b == colour.GetBlue());
            if (same) a[x] = 0;
        }
        alpha.ReleaseRow(y);
        image.ReleaseRow(y);
    }
    return QERR::Success;
}

// Blends each pixel over the background and drops the alpha channel; images without alpha are left
// alone. The table must have entries up to 255 * 255 = 65025, the largest sum looked up for 8-bit
// samples.
CErrorAutoThrow DeleteAlphaChannel(CRowIterator& image, const BYTE* lut, COLORREF background) {
    if (!image.IsAttached() || !lut) return QERR::InvalidArgument;
    const CQPixelFormat pf(image.GetPixelFormat());
    if (!pf.HasAlpha()) return QERR::Success;
    CRowIteratorBands flat;
    CErrorAutoThrow rc = flat.Create(image.GetWidth(), image.GetHeight(), pf.WithoutAlpha(), nullptr,
                                     reinterpret_cast<const BYTE*>(image.GetPalette()),
                                     image.GetPalette() ? image.GetPaletteCount() : -1);
    if (rc.IsError()) return rc;
    const int channels = pf.GetChannelCount() - 1, sampleBytes = pf.GetBitsPerChannel() / 8;
    // Blue first, to match the order of the samples in a pixel, so that k indexes both.
    const BYTE bg[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
    const BYTE bgGrey = QGreyOf(bg[2], bg[1], bg[0]);
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        const BYTE* src = nullptr;
        BYTE* dst = nullptr;
        CErrorAutoThrow rs = image.GetRow(src, y);
        if (rs.IsError()) return rs;
        flat.GetRow(dst, y).Take();
        for (LONG x = 0; x < image.GetWidth(); ++x) {
            const BYTE* p = src + size_t(x) * (channels + 1) * sampleBytes;
            // Indices cannot be mixed, so they are copied as they are and the background has no
            // influence.
            if (pf.IsIndexedColor()) { dst[x] = p[0]; continue; }
            const uint32_t a = p[channels * sampleBytes + sampleBytes - 1];  // high byte of the alpha
            for (int k = 0; k < channels; ++k) {
                const BYTE back = channels == 1 ? bgGrey : bg[k];
                BYTE* out = dst + (size_t(x) * channels + k) * sampleBytes;
                if (sampleBytes == 1) {
                    out[0] = lut[p[k] * a + back * (255 - a)];
                } else {  // 16-bit samples: mix the high bytes, keep the low byte's share
                    const uint32_t v = uint32_t(p[2 * k]) | (uint32_t(p[2 * k + 1]) << 8);
                    // The factor 257 widens an 8-bit background to 16 bits: 255 * 257 = 65535. The
                    // largest sum, 65535 * 255 + 127, still fits in 32 bits.
                    const uint32_t mixed = (v * a + uint32_t(back) * 257u * (255 - a) + 127) / 255;
                    out[0] = BYTE(mixed & 0xFF);
                    out[1] = BYTE(mixed >> 8);
                }
            }
        }
        image.ReleaseRow(y);
    }
    image = flat;
    return QERR::Success;
}
