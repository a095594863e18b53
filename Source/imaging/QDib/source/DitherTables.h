// Tables of the dither: built-in palettes, the ordered threshold matrix and
// levels, and the four-way error split.
#pragma once
#include <array>
#include <cstdint>
#include "wintypes.h"

namespace dither {

struct Rgb { BYTE r, g, b; };

// What a 4-bit target without a palette receives, and what it is matched against.
constexpr Rgb kFourBitOutput[16] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                    {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                    {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
constexpr Rgb kFourBitMatching[16] = {{0, 0, 0},      {170, 0, 0},    {0, 170, 0},    {170, 170, 0},
                                      {0, 0, 170},    {170, 0, 170},  {0, 170, 170},  {192, 192, 192},
                                      {128, 128, 128}, {255, 53, 53}, {53, 255, 53},  {255, 255, 53},
                                      {53, 53, 255},  {255, 53, 255}, {53, 255, 255}, {255, 255, 255}};

// Entry i of the 6 x 6 x 6 cube; past 215 black, or (ordered) the formula again.
inline Rgb CubeEntry(int i, bool repeat) {
    if (i >= 216 && !repeat) return {0, 0, 0};
    return {BYTE((i % 6) * 51), BYTE(((i / 6) % 6) * 51), BYTE(((i / 36) % 6) * 51)};
}

// Ordered threshold matrix, entry 16 * column phase + row phase.
inline std::array<BYTE, 256> ThresholdMatrix(double scale) {
    static constexpr int B[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::array<BYTE, 256> m{};
    for (int c = 0; c < 16; ++c)
        for (int r = 0; r < 16; ++r)
            m[size_t(16 * c + r)] = BYTE(int(scale * B[c % 4][r % 4] + 0.5 + B[c / 4][r / 4] * 0.0625 * scale));
    return m;
}

struct Levels {
    std::array<BYTE, 256> level{}, remainder{};
    Levels() {
        for (int v = 0; v < 256; ++v) {
            int q = int(double(v) / 51.0);
            level[size_t(v)] = BYTE(q);
            remainder[size_t(v)] = BYTE(v - int(q * 51.0));
        }
    }
};

// Shares of an error e (-255 to 255): right, below-left, below, below-right.
struct ErrorSplit {
    std::array<int8_t, 511> right{}, belowLeft{}, below{}, belowRight{};
    ErrorSplit() {
        for (int e = -255; e <= 255; ++e) {
            int t1 = (e + 8) / 16, r = e - t1, t2 = (2 * r + 5) / 10, r2 = r - t2, t3 = (5 * r2 + 6) / 12;
            size_t i = size_t(e + 255);
            belowRight[i] = int8_t(t1);
            belowLeft[i] = int8_t(t2);
            below[i] = int8_t(t3);
            right[i] = int8_t(r2 - t3);
        }
    }
};

// The effective strength percent and its 8.8 error scale.
struct Strength {
    uint32_t eff, factor;
};
inline Strength StrengthOf(uint32_t percent, bool reduce) {
    uint32_t eff = reduce ? (3 * percent) >> 2 : percent;
    return {eff, (eff * 256 + 50) / 100};
}

// Pre-quantisation of a 24-bit target: 5-6-5 (16) or 5-5-5 (15) levels.
inline BYTE Quantise5(int v) { return BYTE((v & 0xF8) + (v >> 5)); }
inline BYTE Quantise6(int v) { return BYTE((v & 0xFC) + (v >> 6)); }

}  // namespace dither
