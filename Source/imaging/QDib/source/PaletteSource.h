// Reads the colours of an image's pixels for the palette builder, by pixel
// format: indexed pixels through the palette (an index past its count is
// black), grey as (v, v, v), colour as blue, green, red; pixels whose alpha
// is 0 are skipped.
#pragma once
#include "QImageServices.h"
#include "QPixelAccess.h"

// Which formats a counting method reads.
enum class EPaletteReads { Opaque8BitAndColour, AnyWithAlpha };

inline bool PaletteReadsFormat(EQPixelFormat f, EPaletteReads reads) {
    switch (f) {
    case eQPF_1Bit: case eQPF_4Bit: case eQPF_8BitIndexed: case eQPF_8BitGrey: case eQPF_24BitRGB: return true;
    case eQPF_8BitIndexedAlpha: case eQPF_8BitGreyAlpha: case eQPF_32BitRGBA: case eQPF_32BitOther:
        return reads == EPaletteReads::AnyWithAlpha;
    default: return false;
    }
}

// Calls visit(red, green, blue) for every counted pixel of the image.
template <class Visit>
void ForEachPaletteColour(const CRowIterator& image, EPaletteReads reads, Visit&& visit) {
    const EQPixelFormat f = image.GetPixelFormat();
    if (!image.IsAttached() || !PaletteReadsFormat(f, reads) || image.GetBPP() != CQPixelFormat(f).GetBitsPerPixel())
        return;
    const CQPixelFormat pf(f);
    // Indexed colours come from a palette widened to 256 entries, black past its count.
    RGBQUAD palette[256] = {};
    image.GetPalette(palette, 256);
    const int bits = pf.GetBitsPerPixel();
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        if (image.GetRow(row, y).Take() != QERR::Success) continue;
        const LONG w = image.GetWidth();
        switch (f) {
        case eQPF_1Bit: case eQPF_4Bit: case eQPF_8BitIndexed:
            for (LONG x = 0; x < w; ++x) {
                const RGBQUAD& e = palette[QGetIndex(row, x, bits)];
                visit(e.rgbRed, e.rgbGreen, e.rgbBlue);
            }
            break;
        case eQPF_8BitIndexedAlpha:
            for (LONG x = 0; x < w; ++x)
                if (row[2 * x + 1]) {
                    const RGBQUAD& e = palette[row[2 * x]];
                    visit(e.rgbRed, e.rgbGreen, e.rgbBlue);
                }
            break;
        case eQPF_8BitGrey:
            for (LONG x = 0; x < w; ++x) visit(row[x], row[x], row[x]);
            break;
        case eQPF_8BitGreyAlpha:
            for (LONG x = 0; x < w; ++x)
                if (row[2 * x + 1]) visit(row[2 * x], row[2 * x], row[2 * x]);
            break;
        case eQPF_24BitRGB:
            for (LONG x = 0; x < w; ++x) visit(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            break;
        case eQPF_32BitRGBA:
            for (LONG x = 0; x < w; ++x)
                if (row[4 * x + 3]) visit(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
            break;
        case eQPF_32BitOther:
            for (LONG x = 0; x < w; ++x) visit(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
            break;
        default: break;
        }
        image.ReleaseRow(y);
    }
}
