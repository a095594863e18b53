// The row functions against a per-pixel reading of the blend rules, written
// out plainly, on random rows with and without masks, ranges and the keep flag.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include "imaging/Compositor/BlendRamp.h"
#include "imaging/Compositor/BlendRows.h"
#include "imaging/BlendReference.h"

namespace {
using namespace blendref;

// The bytes lie blue, green, red, so p[2] is red with weight 30. The weights add up to 100 and the
// division truncates: blue 10, green 200, red 100 give 14910 / 100 = 149.
uint32_t Grey(const BYTE* p) { return (59u * p[1] + 30u * p[2] + 11u * p[0]) / 100u; }

// Scales v by the blend-range ramps of the layer pixel l and the canvas pixel b. Callers pass
// either the bare opacity or the product of mask and opacity as v, and since each L() reduces its
// product to a byte, that choice and the order of the products can change the result by a step.
uint32_t RangeAlpha(int px, const SBlendRangeTables* T, const BYTE* l, const BYTE* b, uint32_t m, uint32_t c,
                    uint32_t v) {
    if (!T || T->activeCount <= 0) return v;
    uint32_t A = 255;
    if (px == 3) {
        // A side whose mask is zero has no colour to judge, so its ramps are skipped. The identity
        // flags are consulted for the grey ramps alone; the channel ramps are applied regardless.
        // This first ramp can be assigned without a product because A is still 255.
        if (!T->identityThis[0] && m) A = T->rampsThis[0][Grey(l)];
        if (!T->identityUnder[0] && c) A = L(T->rampsUnder[0][Grey(b)] * A);
        if (m) { A = L(T->rampsThis[1][l[2]] * A); A = L(A * T->rampsThis[2][l[1]]); A = L(A * T->rampsThis[3][l[0]]); }
        if (c) { A = L(T->rampsUnder[1][b[2]] * A); A = L(A * T->rampsUnder[2][b[1]]); A = L(A * T->rampsUnder[3][b[0]]); }
    } else {
        // A single-channel pixel takes the ramp at index 1, the one that serves red in colour
        // pixels, and leaves the grey ramp at index 0 out.
        if (m) A = L(T->rampsThis[1][l[0]] * 255);
        if (c) A = L(T->rampsUnder[1][b[0]] * A);
    }
    return L(A * v);
}

// One pixel of any mode.
void ReferencePixel(int mode, int px, BYTE* b, const BYTE* l, uint32_t m, uint32_t c, bool keep, BYTE* cOut,
                    uint32_t o, const SBlendRangeTables* T, int64_t x, int64_t y) {
    // With keep set the canvas mask stays as it was, though the colour still changes. The caller
    // also sets keep when the canvas has no mask.
    auto setMask = [&](uint32_t v) { if (!keep) *cOut = BYTE(v); };
    if (mode == 0) {
        // Here and in modes 6, 9 and 20 the ranges scale the finished product of mask and opacity;
        // the remaining modes scale the opacity first and bring the mask in afterwards.
        uint32_t a = RangeAlpha(px, T, l, b, m, c, L(m * o));
        if (!a) return;
        uint32_t n = c + L((255 - c) * a), r = Ratio(a, n);
        // r is the layer's share out of 65536, and adding 32768 rounds to nearest: canvas 100 and
        // layer 201 at r = 32768 come to 150.5 and are stored as 151.
        for (int k = 0; k < px; ++k) b[k] = BYTE((b[k] * (65536 - r) + l[k] * r + 32768) >> 16);
        setMask(n);
    } else if (mode == 9) {
        uint32_t a = RangeAlpha(px, T, l, b, m, c, L(m * o));
        // The thresholds form a 128 by 128 tile placed by pixel position, so x and y must be
        // positions and not indices into the row. Row 131 reads tile row 3.
        const BYTE t = GetDissolveTable()[(y % 128) * 128 + (x % 128)];
        // The pixel is replaced whole or left alone. Zero needs its own check because a threshold
        // of 0 would let it through.
        if (a == 0 || a < t) return;
        std::memcpy(b, l, size_t(px));
        setMask(255);
    } else if (mode == 6 || mode == 20) {
        const bool hsl = mode == 20;
        uint32_t a = RangeAlpha(px, T, l, b, m, c, L(m * o));
        if (!a) return;
        if (c == 0) {
            std::memcpy(b, l, 3);
        } else {
            // t is the coverage the layer adds where the canvas has none. On a fully covered
            // canvas t is 0, so hue and saturation come from the canvas and just the luma moves.
            uint32_t t = L((255 - c) * a), r = Ratio(t, c + t);
            BYTE mixed[3];
            for (int k = 0; k < 3; ++k) mixed[k] = BYTE((l[k] * r + 32768 + b[k] * (65536 - r)) >> 16);
            SQColorFract mf;
            ToModel(hsl, mixed, mf);
            const uint64_t t2 = L((255 - a) * c);
            // The luma is a weighted mean in whole numbers, canvas by t2 and layer by a, with a
            // truncating division before the return to a fraction. The divisor cannot be 0, as a
            // is at least 1 here.
            mf.luma = double((t2 * LumaOf(hsl, b) + a * LumaOf(hsl, l)) / (t2 + a)) / kQFractIntScale;
            if (hsl) HSL_Fract_to_RGB(mf, b[2], b[1], b[0]);
            else HSY_Fract_to_RGB(mf, b[2], b[1], b[0]);
        }
        setMask(c + L((255 - c) * a));
    } else if ((mode >= 3 && mode <= 5) || (mode >= 17 && mode <= 19)) {
        // ar and a are kept apart: ar weighs the blended colour against the canvas, while a, which
        // includes the mask, decides the new coverage and the final share r.
        uint32_t ar = RangeAlpha(px, T, l, b, m, c, o), a = L(m * ar);
        if (!a) return;
        uint32_t n = c + L((255 - c) * a), r = Ratio(a, n);
        uint32_t X[3] = {l[0], l[1], l[2]}, Y[3] = {b[0], b[1], b[2]};
        if (c) {
            BYTE out[3];
            CombinedColour(mode, b, l, out);
            for (int k = 0; k < 3; ++k) {
                // f is the canvas moved towards the combined colour by ar. X pulls the layer
                // towards f by the canvas mask and Y pulls the canvas towards f by the layer mask.
                // With both masks 255, X and Y equal f and r no longer matters.
                uint32_t f = L(b[k] * (255 - ar) + out[k] * ar);
                X[k] = L(l[k] * (255 - c) + f * c);
                Y[k] = L(b[k] * (255 - m) + f * m);
            }
        }
        for (int k = 0; k < 3; ++k) b[k] = BYTE((Y[k] * (65536 - r) + X[k] * r + 32768) >> 16);
        setMask(n);
    } else if (mode == 12 || mode == 14 || mode == 15) {
        uint32_t ar = RangeAlpha(px, T, l, b, m, c, o), a = L(m * ar);
        if (!a) return;
        // xx is the canvas's part of the new coverage on a 0 to 255 scale: 255 for a fully covered
        // canvas, 0 for an empty one. n is not 0 because a is not.
        uint32_t n = c + L((255 - c) * a), xx = c * 255 / n;
        for (int k = 0; k < px; ++k) b[k] = BYTE(InPlaceOp(mode, b[k], l[k], xx, a, n, c));
        setMask(n);
    } else {
        uint32_t ar = RangeAlpha(px, T, l, b, m, c, o), a = L(m * ar);
        if (!a) return;
        uint32_t n = c + L((255 - c) * a), r = Ratio(a, n);
        for (int k = 0; k < px; ++k) {
            uint32_t X = l[k], Y = b[k];
            if (c) {
                uint32_t f = ValueOp(mode, b[k], l[k], ar);
                X = L(l[k] * (255 - c) + f * c);
                Y = L(f * m + b[k] * (255 - m));
            }
            b[k] = BYTE((X * r + Y * (65536 - r) + 32768) >> 16);
        }
        setMask(n);
    }
}

// The generator is passed by reference, so successive calls carry on one sequence and yield
// different rows.
std::vector<BYTE> Random(size_t n, std::mt19937& rng) {
    std::vector<BYTE> v(n);
    for (BYTE& x : v) x = BYTE(rng());
    return v;
}
}  // namespace

TEST(BlendRows, EveryRowFunctionFollowsThePerPixelRules) {
    SBlendRangeTables ranges;
    BYTE record[40];
    // Windows come in pairs, layer then canvas. 0, 0, 255, 255 spans the full range and is
    // neutral.
    for (int w = 0; w < 10; ++w) { record[4 * w] = 0; record[4 * w + 1] = 0; record[4 * w + 2] = 255; record[4 * w + 3] = 255; }
    // The last window has its low pair above its high pair, so bounds out of order are covered
    // too.
    const BYTE someRanges[][4] = {{20, 60, 180, 240}, {10, 40, 255, 255}, {0, 0, 200, 250}, {200, 250, 10, 50}};
    std::memcpy(record + 0, someRanges[0], 4);   // grey of the layer
    std::memcpy(record + 12, someRanges[1], 4);  // red of the canvas
    std::memcpy(record + 16, someRanges[2], 4);  // green of the layer
    std::memcpy(record + 28, someRanges[3], 4);  // blue of the canvas
    ASSERT_EQ(BuildBlendRangeTables(record, &ranges), 4);
    std::mt19937 rng(2024);
    // 301 is no multiple of 4, 8 or 16, so a row function working in blocks has a tail to finish.
    const int count = 301;
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
        for (int px : {1, 3}) {
            if (!SelectBlendRowFunction(EBlendMode(mode), px)) continue;
            for (int variant = 0; variant < 32; ++variant) {
                const bool layerMask = variant & 1, canvasMask = variant & 2, keep = variant & 4, withRanges = variant & 8;
                const bool covered = variant & 16;  // every canvas mask byte 255
                if (covered && !canvasMask) continue;
                for (int opacity : {255, 200, 1}) {
                    SCOPED_TRACE(testing::Message() << "mode " << mode << " px " << px << " variant " << variant
                                                    << " opacity " << opacity);
                    auto canvas = Random(size_t(count) * px, rng), layer = Random(size_t(count) * px, rng);
                    auto cmask = Random(count, rng), lmask = Random(count, rng);
                    // Random bytes seldom hit the ends, so 0 and 255 are planted. The next loop
                    // runs later and wins where both apply, as at index 35.
                    for (int i = 0; i < count; i += 7) { cmask[size_t(i)] = 0; lmask[size_t(i + 3) % count] = 255; }
                    for (int i = 0; i < count; i += 5) cmask[size_t(i)] = 255;
                    if (covered) std::fill(cmask.begin(), cmask.end(), BYTE(255));
                    auto wantCanvas = canvas, wantMask = cmask;
                    const SBlendRangeTables* T = withRanges ? &ranges : nullptr;
                    const int layerX = 70, layerY = 131;
                    for (int i = 0; i < count; ++i)
                        ReferencePixel(mode, px, &wantCanvas[size_t(i) * px], &layer[size_t(i) * px],
                                       layerMask ? lmask[size_t(i)] : 255, canvasMask ? cmask[size_t(i)] : 255,
                                       keep || !canvasMask, &wantMask[size_t(i)], uint32_t(opacity), T, layerX + i,
                                       layerY);
                    SBlendRowContext ctx{};
                    // Without a canvas mask the context gets null, while the reference ran with
                    // keep on; cmask must then come out unchanged.
                    SetupBlendRowContext(&ctx, canvas.data(), canvasMask ? cmask.data() : nullptr, layer.data(),
                                         layerMask ? lmask.data() : nullptr, count, opacity, T, layerX, layerY,
                                         BYTE(keep), EBlendMode(mode), nullptr, 1);
                    SelectBlendRowFunction(EBlendMode(mode), px)(&ctx);
                    ASSERT_EQ(canvas, wantCanvas);
                    ASSERT_EQ(cmask, wantMask);
                }
            }
        }
}

// The arithmetic forms the vectorised rows use give the tables' bytes.
TEST(BlendRows, ArithmeticRulesEqualTheTables) {
    const BYTE* lut = GetMask64KLUT();
    const uint32_t* ratio = GetAlphaRatioTable();
    const SProductRule rule;
    for (uint32_t n = 0; n < uint32_t(kMask64KLUTSize); ++n) ASSERT_EQ(rule[n], lut[n]) << n;
    const SBlendRules rules{};
    for (uint32_t a = 0; a < 256; ++a) {
        ASSERT_EQ(rules.sqrt256[a], GetSqrt256Table()[a]) << a;
        // This shortcut serves a fully covered canvas, where n is 255.
        ASSERT_EQ(RatioOfCovered(a), ratio[a * 256 + 255]) << a;
        for (uint32_t n = 0; n < 256; ++n) ASSERT_EQ(RatioRule(a, n), ratio[a * 256 + n]) << a << " / " << n;
    }
}
