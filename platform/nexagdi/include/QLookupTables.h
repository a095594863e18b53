// Look-up tables of the graphics library, built once per process on first
// use (thread-safe) and read-only after that. Their exact contents are fixed
// here, because pixel results depend on them:
// - GetMask64KLUT: 65,026 bytes, entry n = n / 255 rounded to nearest,
//   (n + 127) / 255; so entry 255 * x = x for every byte x.
// - GetAlphaRatioTable: 256 x 256 16.16 shares, [a][n] = a * 65536 / n
//   rounded to nearest, 65536 when a >= n, and 0 when n = 0.
// - GetDissolveTable: 128 x 128 thresholds 1 to 255 drawn by a 32-bit
//   xorshift generator from the fixed seed 0x2545F491 (row-major), so a
//   coverage of 255 always passes and 0 never does.
// - GetSqrt256Table: entry v = round(sqrt(v * 255)), the curve 255 * sqrt(v / 255).
#pragma once
#include "wintypes.h"

constexpr int kMask64KLUTSize = 65026;
constexpr uint32_t kDissolveSeed = 0x2545F491u;

const BYTE* GetMask64KLUT() noexcept;
// Row a, column n: RATIO[a][n] is GetAlphaRatioTable()[a * 256 + n].
const uint32_t* GetAlphaRatioTable() noexcept;
// Row y, column x: GetDissolveTable()[y * 128 + x].
const BYTE* GetDissolveTable() noexcept;
const BYTE* GetSqrt256Table() noexcept;
