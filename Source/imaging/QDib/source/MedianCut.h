// Median cut over a 15-bit colour histogram: the distinct colours are split
// into boxes along their widest component, each box giving its average.
#pragma once
#include <cstdint>
#include <vector>
#include "wingdi.h"

class CMedianCutPalette final {
public:
    CMedianCutPalette() : m_histogram(32768, 0) {}
    void Add(BYTE red, BYTE green, BYTE blue) {
        ++m_histogram[((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3)];
    }
    // Writes up to colorCount colours (the rest of the colorCount entries
    // zeroed) and answers how many were written.
    int Write(RGBQUAD* palette, int colorCount) const;

private:
    std::vector<uint32_t> m_histogram;
};
