// Blend-mode operators at chosen points, and what every row function does
// with no coverage, full dissolve, identity ranges and missing widths.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>
#include "imaging/Compositor/BlendRamp.h"
#include "imaging/Compositor/BlendRows.h"

namespace {
// One call of a value-form operator, which returns the blended byte: base b, layer l and opacity
// ar. The complement 255 - ar is derived at the call.
struct ValueCase { const char* name; BlendValueOp op; BYTE b, l, ar; BYTE want; };
// One call of an in-place operator, which overwrites the base. c is the coverage before blending,
// n the coverage after it, a the layer alpha, and x the share c * 255 / n. Nothing here derives x
// or n, so a new case must keep the four consistent.
struct InPlaceCase { const char* name; BlendInPlaceOp op; BYTE b, l; uint32_t x, a, n, c; BYTE want; };

// Equal seeds give equal bytes, which is what lets two rows start from identical data and be
// compared after different runs.
std::vector<BYTE> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<BYTE> v(n);
    for (BYTE& x : v) x = BYTE(rng());
    return v;
}

// The buffers of one row to blend. Each is filled from its own seed, so masks and colours do not
// repeat one another, and two rows built with the same arguments are equal.
struct Row {
    int px;
    int count;
    std::vector<BYTE> canvas, canvasMask, layer, layerMask;
    Row(int px_, int count_, uint32_t seed)
        : px(px_), count(count_), canvas(RandomBytes(size_t(px_) * count_, seed)),
          canvasMask(RandomBytes(count_, seed + 1)), layer(RandomBytes(size_t(px_) * count_, seed + 2)),
          layerMask(RandomBytes(count_, seed + 3)) {}
    // Blends layer into canvas in place and updates canvasMask with it, so a caller that needs the
    // old bytes must copy them first. The keep flag is 0 here; cases that need it set fill a
    // context themselves.
    void Run(EBlendMode mode, int opacity, const SBlendRangeTables* tables = nullptr, bool withLayerMask = true,
             int layerX = 0, int layerY = 0) {
        SBlendRowContext ctx{};
        SetupBlendRowContext(&ctx, canvas.data(), canvasMask.data(), layer.data(),
                             withLayerMask ? layerMask.data() : nullptr, count, opacity, tables, layerX, layerY, 0,
                             mode, nullptr, 1);
        // Selection gives null for a width the mode does not serve, and the result is called
        // unchecked. Loops over modes have to skip those pairs beforehand.
        SelectBlendRowFunction(mode, px)(&ctx);
    }
};
}  // namespace

TEST(BlendOps, ValueFormAtChosenPoints) {
    // Some of the values worked through: Multiply gives 100 * 200 / 255 = 78, and Screen takes
    // that from the sum, 300 - 78 = 222. Exclusion of two whites is 510 - 510 = 0. Multiply at
    // half opacity has a product of 0, so what remains is the base's share, 100 * 127 / 255,
    // rounded to 50.
    const ValueCase cases[] = {
        {"Overlay low", BlendOverlay, 100, 200, 255, 156},
        {"Overlay at 128 takes the screen form", BlendOverlay, 128, 0, 255, 2},
        {"HardLight high", BlendHardLight, 100, 200, 255, 189},
        {"HardLight at 128 screens", BlendHardLight, 0, 128, 255, 2},
        {"HardLight at 127 multiplies", BlendHardLight, 100, 127, 255, 99},
        {"Multiply by white", BlendMultiply, 77, 255, 255, 77},
        {"Multiply", BlendMultiply, 100, 200, 255, 78},
        {"Screen with black", BlendScreen, 77, 0, 255, 77},
        {"Screen", BlendScreen, 100, 200, 255, 222},
        {"Difference of equals", BlendDifference, 90, 90, 255, 0},
        {"Difference", BlendDifference, 90, 200, 255, 110},
        {"Darken", BlendDarken, 90, 60, 255, 60},
        {"Lighten", BlendLighten, 90, 160, 255, 160},
        {"Exclusion", BlendExclusion, 255, 255, 255, 0},
        {"Multiply at half", BlendMultiply, 100, 0, 128, 50},
        {"Darken at opacity 0", BlendDarken, 90, 0, 0, 90},
        {"Overlay at opacity 0", BlendOverlay, 90, 255, 0, 90},
        {"Difference at opacity 0", BlendDifference, 90, 255, 0, 90},
    };
    for (const ValueCase& c : cases) EXPECT_EQ(c.op(c.b, c.l, c.ar, BYTE(255 - c.ar)), c.want) << c.name;
}

TEST(BlendOps, InPlaceFormAtChosenPoints) {
    // Burn light is 255 - 14025 / 250 = 255 - 56 = 199. The last case starts from black and still
    // ends at 64, the result the case before it gets from base 128: with coverage 0 the stored
    // base has no weight and 128 stands in for it.
    const InPlaceCase cases[] = {
        {"Dodge of black", BlendDodge, 0, 255, 255, 255, 255, 255, 0},
        {"Dodge with white", BlendDodge, 1, 255, 255, 255, 255, 255, 255},
        {"Dodge", BlendDodge, 100, 100, 255, 255, 255, 255, 164},  // 25500 / 155
        {"Burn of white", BlendBurn, 255, 0, 255, 255, 255, 255, 255},
        {"Burn with black", BlendBurn, 254, 0, 255, 255, 255, 255, 0},
        {"Burn", BlendBurn, 200, 200, 255, 255, 255, 255, 185},  // 255 - 14025 / 200
        {"Burn light", BlendBurn, 200, 250, 255, 255, 255, 255, 199},
        {"SoftLight at 128 keeps the base", BlendSoftLight, 100, 128, 255, 255, 255, 255, 100},
        {"SoftLight high", BlendSoftLight, 64, 255, 255, 255, 255, 255, 127},  // 2 * sqrt[64] * 127 / 255
        {"SoftLight low", BlendSoftLight, 128, 0, 255, 255, 255, 255, 64},
        {"SoftLight on no coverage is pulled to 128 and mixed", BlendSoftLight, 0, 0, 0, 255, 255, 0, 64},
    };
    for (const InPlaceCase& c : cases) {
        // The operator writes through its first pointer, so it gets a copy and the case stays
        // constant.
        BYTE b = c.b;
        c.op(&b, &c.l, c.x, c.a, c.n, c.c);
        EXPECT_EQ(b, c.want) << c.name;
    }
}

TEST(BlendRows, WidthsServedByEachMode) {
    for (int mode = 0; mode < 26; ++mode) {
        // Hue, saturation, colour and luminance need three channels, so these modes have no
        // one-byte row function.
        bool colourOnly = (mode >= 3 && mode <= 6) || (mode >= 17 && mode <= 20);
        EXPECT_EQ(SelectBlendRowFunction(EBlendMode(mode), 3) != nullptr, mode <= 20) << mode;
        EXPECT_EQ(SelectBlendRowFunction(EBlendMode(mode), 1) != nullptr, mode <= 20 && !colourOnly) << mode;
        EXPECT_EQ(SelectBlendRowFunction(EBlendMode(mode), 4), nullptr);
    }
}

TEST(BlendRows, NoOpacityOrNoMaskLeavesEveryModeUnchanged) {
    for (int px : {1, 3}) {
        for (int mode = 0; mode <= 20; ++mode) {
            if (!SelectBlendRowFunction(EBlendMode(mode), px)) continue;
            SCOPED_TRACE(testing::Message() << "mode " << mode << " px " << px);
            // The masks stay random here, so opacity alone has to hold the layer back. The second
            // half turns this round: full opacity and a layer mask of zeros.
            Row zeroOpacity(px, 64, 11 + mode);
            auto canvas = zeroOpacity.canvas;
            auto mask = zeroOpacity.canvasMask;
            zeroOpacity.Run(EBlendMode(mode), 0);
            EXPECT_EQ(zeroOpacity.canvas, canvas);
            EXPECT_EQ(zeroOpacity.canvasMask, mask);
            Row zeroMask(px, 64, 37 + mode);
            std::fill(zeroMask.layerMask.begin(), zeroMask.layerMask.end(), 0);
            canvas = zeroMask.canvas;
            mask = zeroMask.canvasMask;
            zeroMask.Run(EBlendMode(mode), 255);
            EXPECT_EQ(zeroMask.canvas, canvas);
            EXPECT_EQ(zeroMask.canvasMask, mask);
        }
    }
}

TEST(BlendRows, IdentityRangesEqualNoRanges) {
    SBlendRangeTables identity;
    identity.activeCount = 10;  // active, but every ramp lets every value through
    // The flags deny that the ramps are neutral although each ramp entry is 255. Together with the
    // non-zero count this describes active ranges that change nothing.
    std::memset(identity.identityThis, 0, 5);
    std::memset(identity.identityUnder, 0, 5);
    std::memset(identity.rampsThis, 255, sizeof(identity.rampsThis));
    std::memset(identity.rampsUnder, 255, sizeof(identity.rampsUnder));
    for (int px : {1, 3})
        for (int mode = 0; mode <= 20; ++mode) {
            if (!SelectBlendRowFunction(EBlendMode(mode), px)) continue;
            // Both rows come from the same seed, so any difference afterwards is due to the
            // ranges.
            Row with(px, 48, 100 + mode), without(px, 48, 100 + mode);
            with.Run(EBlendMode(mode), 200, &identity);
            without.Run(EBlendMode(mode), 200, nullptr);
            EXPECT_EQ(with.canvas, without.canvas) << mode << " " << px;
            EXPECT_EQ(with.canvasMask, without.canvasMask) << mode << " " << px;
        }
    // The alpha handed in, 77, must come back untouched from each of the three variants.
    const BYTE l[3] = {1, 2, 3}, b[3] = {4, 5, 6}, m = 255, c = 255;
    EXPECT_EQ(BlendRangeAlphaRGB(l, b, &m, &c, &identity, 77), 77);
    EXPECT_EQ(BlendRangeAlphaGrey(l, b, &m, &c, &identity, 77), 77);
    EXPECT_EQ(BlendRangeAlphaNone(l, b, &m, &c, &identity, 77), 77);
}

TEST(BlendRows, RangesHoldBackTheLayer) {
    SBlendRangeTables t;
    BYTE record[40];
    // Ten words of four bytes, two for each of five channels, the layer side first. 0, 0, 255, 255
    // is the neutral word, so after the change at byte 8 just word 2 counts as active and the
    // build returns 1.
    for (int w = 0; w < 10; ++w) { record[4 * w] = 0; record[4 * w + 1] = 0; record[4 * w + 2] = 255; record[4 * w + 3] = 255; }
    const BYTE dark[4] = {128, 128, 255, 255};  // layer red below 128 does not show
    std::memcpy(record + 8, dark, 4);
    ASSERT_EQ(BuildBlendRangeTables(record, &t), 1);
    // Pixels are blue, green, red, so the last byte is the red that the range looks at: 100 lies
    // below 128 and 200 above it.
    const BYTE lo[3] = {0, 0, 100}, hi[3] = {0, 0, 200}, base[3] = {9, 9, 9}, full = 255;
    EXPECT_EQ(BlendRangeAlphaRGB(lo, base, &full, &full, &t, 255), 0);
    EXPECT_EQ(BlendRangeAlphaRGB(hi, base, &full, &full, &t, 255), 255);
    // The grey variant obeys the same word: its single layer byte is 100, so the alpha of 200
    // falls to 0.
    EXPECT_EQ(BlendRangeAlphaGrey(lo + 2, base, &full, &full, &t, 200), 0);
}

TEST(BlendRows, DissolveCopiesAtFullAndNeverAtNone) {
    for (int px : {1, 3}) {
        // 300 pixels from column 130 pass the end of a 128-wide threshold row twice, so the wrap
        // is covered as well.
        Row full(px, 300, 5);
        full.Run(eBlendDissolve, 255, nullptr, false, 130, 300);
        EXPECT_EQ(full.canvas, full.layer);
        EXPECT_EQ(full.canvasMask, std::vector<BYTE>(300, 255));
        Row none(px, 300, 6);
        // A layer mask of 0 must never pass, which requires each threshold in this table row to be
        // at least 1.
        std::fill(none.layerMask.begin(), none.layerMask.end(), 0);
        auto before = none.canvas;
        none.Run(eBlendDissolve, 255, nullptr, true, 130, 300);
        EXPECT_EQ(none.canvas, before);
    }
    // The threshold read for the first pixel is column layerX mod 128 of row layerY mod 128.
    const BYTE* d = GetDissolveTable();
    BYTE threshold = d[44 * 128 + 2];
    Row one(1, 1, 9);
    one.canvas[0] = 0;
    one.layer[0] = 200;
    // An alpha equal to the threshold passes and one less does not, which pins the comparison as
    // alpha >= threshold.
    one.layerMask[0] = threshold;
    one.Run(eBlendDissolve, 255, nullptr, true, 130, 300);
    EXPECT_EQ(one.canvas[0], 200);
    // With a threshold of 1 the value below it is 0, which the run with an empty layer mask has
    // already covered.
    if (threshold > 1) {
        Row below(1, 1, 9);
        below.canvas[0] = 0;
        below.layerMask[0] = BYTE(threshold - 1);
        below.Run(eBlendDissolve, 255, nullptr, true, 130, 300);
        EXPECT_EQ(below.canvas[0], 0);
    }
}

TEST(BlendRows, NormalTakesTheLayerByItsShare) {
    Row r(3, 3, 1);
    r.canvasMask = {255, 0, 255};
    r.layerMask = {255, 255, 128};
    r.canvas = {10, 20, 30, 40, 50, 60, 0, 0, 0};
    r.layer = {200, 201, 202, 203, 204, 205, 254, 254, 254};
    r.Run(eBlendNormal, 255);
    EXPECT_EQ(std::vector<BYTE>(r.canvas.begin(), r.canvas.begin() + 6),
              (std::vector<BYTE>{200, 201, 202, 203, 204, 205}));
    EXPECT_EQ(r.canvasMask[1], 255);  // no coverage and a full layer give full coverage
    EXPECT_EQ(r.canvas[6], 127);      // 254 * 32897 / 65536
    EXPECT_EQ(r.canvasMask[2], 255);
    // The fast paths give what the general path gives.
    Row fast(3, 200, 3), general(3, 200, 3);
    fast.Run(eBlendNormal, 255);
    // Opacity 254, the first below the fast path: a = m * o / 255, n = c + (255 - c) * a / 255,
    // each channel mixed by the share a / n, and the canvas mask becomes n.
    const Row before = general;
    general.Run(eBlendNormal, 254);
    const BYTE* lut = GetMask64KLUT();
    const uint32_t* ratio = GetAlphaRatioTable();
    int mixed = 0;
    for (size_t i = 0; i < 200; ++i) {
        const uint32_t a = lut[before.layerMask[i] * 254u], c = before.canvasMask[i];
        // With a = 0 the pixel is left alone and the ratio is not looked up. Otherwise n is at
        // least a, and the ratio is a / n in 65536ths: a = 128 and n = 255 give 32897.
        const uint32_t n = a ? c + lut[(255 - c) * a] : c, r = a ? ratio[a * 256 + n] : 0;
        for (size_t k = 3 * i; k < 3 * i + 3; ++k)
            ASSERT_EQ(general.canvas[k], BYTE((before.canvas[k] * (65536 - r) + before.layer[k] * r + 32768) >> 16)) << i;
        ASSERT_EQ(general.canvasMask[i], n) << i;
        // Counts the pixels whose blue really changed. Without the check on this count the loop
        // could pass on data that never mixes.
        mixed += a != 0 && general.canvas[3 * i] != before.canvas[3 * i];
    }
    EXPECT_GT(mixed, 100);
    Row generalFull(3, 200, 3);
    SBlendRowContext ctx{};
    SetupBlendRowContext(&ctx, generalFull.canvas.data(), generalFull.canvasMask.data(), generalFull.layer.data(),
                         generalFull.layerMask.data(), 200, 255, nullptr, 0, 0, 1, eBlendNormal, nullptr, 1);
    SelectBlendRowFunction(eBlendNormal, 3)(&ctx);  // keep flag set: the general loop at opacity 255
    // The colours alone are compared, not the canvas masks.
    EXPECT_EQ(fast.canvas, generalFull.canvas);
}

TEST(BlendRows, ColourModesWithoutCoverageTakeTheLayerColour) {
    for (EBlendMode mode : {eBlendHue, eBlendSaturation, eBlendColor, eBlendHueHSL, eBlendColorHSL, eBlendLuminance,
                            eBlendLuminanceHSL}) {
        Row r(3, 1, 4);
        // Without coverage the base colour has no say, so even a mode that normally takes just hue
        // or luma must copy the layer exactly.
        r.canvasMask[0] = 0;
        r.layerMask[0] = 255;
        r.Run(mode, 255);
        EXPECT_EQ(r.canvas, r.layer) << int(mode);
        EXPECT_EQ(r.canvasMask[0], 255);
    }
    // Full coverage: hue from a red layer onto a grey base keeps the base's grey (no saturation).
    Row h(3, 1, 4);
    h.canvasMask[0] = h.layerMask[0] = 255;
    h.canvas = {128, 128, 128};
    h.layer = {0, 0, 255};
    h.Run(eBlendHue, 255);
    EXPECT_EQ(h.canvas, (std::vector<BYTE>{128, 128, 128}));
    // This runs on the result of the hue blend, which is still the grey 128 with full coverage.
    h.Run(eBlendColor, 255);  // colour takes hue and saturation: a red of the base's luma
    EXPECT_GT(h.canvas[2], h.canvas[1]);
    Row y(3, 1, 4);
    y.canvasMask[0] = y.layerMask[0] = 255;
    // A base of red 200 has a luma of about 60 and the grey layer one of 90, so the blend has to
    // brighten the red. The tolerance of 1 allows for rounding to bytes.
    y.canvas = {0, 0, 200};
    y.layer = {90, 90, 90};
    y.Run(eBlendLuminance, 255);
    SQColorFract f;
    // The conversion takes red, green, blue, while the row stores blue first.
    RGB_to_HSY_Fract(y.canvas[2], y.canvas[1], y.canvas[0], f);
    EXPECT_NEAR(f.luma * 255, 90, 1.0);  // the layer's luma on the base's colour
}

TEST(BlendRows, WholeRowShortcutsMatchThePixelPath) {
    // No masks at full opacity takes the row shortcuts; full masks with the
    // keep flag set take the per-pixel path. Both must give the same bytes.
    for (int px : {1, 3})
        for (int mode = 0; mode <= 20; ++mode) {
            if (!SelectBlendRowFunction(EBlendMode(mode), px)) continue;
            Row shortcut(px, 97, 500 + mode), pixelPath(px, 97, 500 + mode);
            // Masks of 255 mean the same as no masks, so the two contexts describe one blend by
            // different routes.
            std::fill(pixelPath.canvasMask.begin(), pixelPath.canvasMask.end(), 255);
            std::fill(pixelPath.layerMask.begin(), pixelPath.layerMask.end(), 255);
            SBlendRowContext fast{}, slow{};
            // The length of 97 is no multiple of an even block size, so a shortcut working in
            // blocks also has a remainder to handle.
            SetupBlendRowContext(&fast, shortcut.canvas.data(), nullptr, shortcut.layer.data(), nullptr, 97, 255,
                                 nullptr, 0, 0, 0, EBlendMode(mode), nullptr, 1);
            SetupBlendRowContext(&slow, pixelPath.canvas.data(), pixelPath.canvasMask.data(), pixelPath.layer.data(),
                                 pixelPath.layerMask.data(), 97, 255, nullptr, 0, 0, 1, EBlendMode(mode), nullptr, 1);
            SelectBlendRowFunction(EBlendMode(mode), px)(&fast);
            SelectBlendRowFunction(EBlendMode(mode), px)(&slow);
            EXPECT_EQ(shortcut.canvas, pixelPath.canvas) << "mode " << mode << " px " << px;
        }
}
