// A raster's pixels as 8-bit blue, green, red, alpha words, the form the
// libpng reference decoder of the corpus tests gives, for comparing them.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>
#include "QPixelFormat.h"
#include "QRowIterator.h"

inline std::vector<uint32_t> RasterArgb(const CRowIterator& image) {
    std::vector<uint32_t> out;
    out.reserve(size_t(image.GetWidth()) * size_t(image.GetHeight()));
    const RGBQUAD* palette = image.GetPalette();
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        if (image.GetRow(row, y).Take() != 0) return {};
        for (LONG x = 0; x < image.GetWidth(); ++x) {
            uint32_t px = 0;
            switch (image.GetPixelFormat()) {
            case eQPF_8BitGrey: px = 0xFF000000u | row[x] * 0x010101u; break;
            case eQPF_8BitIndexed: {
                const RGBQUAD c = palette[row[x]];
                px = 0xFF000000u | c.rgbRed << 16 | c.rgbGreen << 8 | c.rgbBlue;
                break;
            }
            case eQPF_24BitRGB: px = 0xFF000000u | row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x]; break;
            default: std::memcpy(&px, row + 4 * x, 4);
            }
            out.push_back(px);
        }
        image.ReleaseRow(y);
    }
    return out;
}
