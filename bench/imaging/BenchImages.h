// Test pictures for the imaging benchmarks: smooth, photo-like colour with
// some texture, made the same way on every run.
#pragma once
#include <cmath>
#include <cstdint>
#include "QRowIterator.h"

// Fills a 24-bit image, stored blue, green, red, with slow sine gradients plus a little noise from
// a xorshift generator. The seed changes only the noise, never the gradients.
inline CRowIteratorBands MakePhoto(LONG width, LONG height, uint32_t seed) {
    CRowIteratorBands img;
    img.Create(width, height, eQPF_24BitRGB).Take();
    // Xorshift would stay at zero forever, so the lowest bit is forced on; seeds 6 and 7 therefore
    // give the same picture.
    uint32_t state = seed | 1;
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = nullptr;
        img.GetRow(row, y).Take();
        for (LONG x = 0; x < width; ++x) {
            state ^= state << 13; state ^= state >> 17; state ^= state << 5;
            const double u = double(x) / width, v = double(y) / height;
            const int noise = int(state % 9) - 4;
            const double r = 128 + 100 * std::sin(6.1 * u + 2.3 * v) + 20 * std::sin(40 * u * v);
            const double g = 120 + 90 * std::cos(4.7 * v - 1.1 * u) + 25 * std::sin(23 * u);
            const double b = 110 + 80 * std::sin(3.3 * (u + v)) + 30 * std::cos(17 * v);
            // Blue can fall to 110 - 80 - 30 - 4 = -4, which would wrap to 252 without this.
            auto clamp = [](double c) { return BYTE(c < 0 ? 0 : c > 255 ? 255 : c); };
            row[3 * x] = clamp(b + noise);
            row[3 * x + 1] = clamp(g + noise);
            row[3 * x + 2] = clamp(r + noise);
        }
    }
    return img;
}
