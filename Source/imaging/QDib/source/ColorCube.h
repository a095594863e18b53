// Colour-cube palette: pixels are counted in the cells of a 6 x 6 x 6 cube;
// while more cells live than colours are wanted, the cell whose pixels would
// move the least (count times squared distance to the nearest other live
// cell) is merged into its neighbours.
#pragma once
#include <cstdint>
#include <vector>
#include "wingdi.h"

class CColorCubePalette final {
public:
    CColorCubePalette();
    static int Cell(BYTE red, BYTE green, BYTE blue) noexcept;
    void Add(BYTE red, BYTE green, BYTE blue) { ++m_counts[size_t(Cell(red, green, blue))]; }
    int Write(RGBQUAD* palette, int colorCount) const;

private:
    std::vector<uint32_t> m_counts;
};
