// The product, alpha-ratio, dissolve and square-root tables.
#include "QLookupTables.h"
#include <array>

namespace {
// Holds four integer tables that pixel loops read in place of dividing, taking roots or drawing
// random numbers. All are filled in the constructor, which runs on the first Get call, and the
// accessors return pointers into that single object.
struct Tables {
    std::array<BYTE, kMask64KLUTSize> lut{};
    std::array<uint32_t, 256 * 256> ratio{};
    std::array<BYTE, 128 * 128> dissolve{};
    std::array<BYTE, 256> sqrt256{};

    Tables() {
        for (int n = 0; n < kMask64KLUTSize; ++n) lut[n] = BYTE((n + 127) / 255);
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t n = 0; n < 256; ++n)
                ratio[a * 256 + n] = n == 0 ? 0 : a >= n ? 65536u : (a * 65536u + n / 2) / n;
        uint32_t state = kDissolveSeed;
        for (BYTE& t : dissolve) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Thresholds run from 1 to 255, never 0, and the fixed seed repeats the same pattern
            // in every run.
            t = BYTE(1 + state % 255);
        }
        for (uint32_t v = 0; v < 256; ++v) {
            // round(sqrt(x)) is the r with (r - 1/2)^2 <= x < (r + 1/2)^2, in integers: 4x in [ (2r-1)^2, (2r+1)^2 ).
            uint32_t x4 = 4 * v * 255, r = 0;
            while ((2 * r + 1) * (2 * r + 1) <= x4) ++r;
            // The rounded root of v * 255: v = 64 gives 16320 and so 128.
            sqrt256[v] = BYTE(r);
        }
    }
};

const Tables& Get() {
    // A function-local static is built once even when several threads arrive together.
    static const Tables tables;
    return tables;
}
}  // namespace

const BYTE* GetMask64KLUT() noexcept { return Get().lut.data(); }
const uint32_t* GetAlphaRatioTable() noexcept { return Get().ratio.data(); }
const BYTE* GetDissolveTable() noexcept { return Get().dissolve.data(); }
const BYTE* GetSqrt256Table() noexcept { return Get().sqrt256.data(); }
