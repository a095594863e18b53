// The adjusted values with their clamps, the percentage functions, the
// per-pixel operations at their branch points, and the row rules that the
// per-pixel reference does not single out.
#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <vector>
#include "imaging/Adjustments/AdjustmentOps.h"
#include "imaging/Adjustments/AdjustmentSelect.h"
#include "imaging/Adjustments/ChannelTableMap.h"
#include "imaging/Compositor/Compositor.h"

namespace {

// Adjustment parameters together with the tables they point to. The tables start neutral: the byte
// tables map v to v and the degree tables hold 0, so a case changes just the entries it needs. The
// pointers in params lead into this object's own arrays, so a copy would still read the tables of
// the object it came from. Pass it by reference and keep it alive while params is in use.
struct Descriptor {
    SAdjustLayerParams params{};
    BYTE channel[3][256], master[256];
    int32_t hue[360] = {}, lightness[360] = {}, saturation[360] = {};
    explicit Descriptor(uint32_t type) {
        params.type = type;
        for (int v = 0; v < 256; ++v) channel[0][v] = channel[1][v] = channel[2][v] = master[v] = BYTE(v);
        for (int k = 0; k < 3; ++k) params.channelTables[k] = channel[k];
        params.masterTable = master;
        params.hueShifts = hue;
        params.lightnessPercents = lightness;
        params.saturationShifts = saturation;
    }
};

// The adjusted value of one colour pixel (blue, green, red): Normal at full
// opacity without masks gives it straight.
std::vector<BYTE> AdjustedPixel(const SAdjustLayerParams& d, std::vector<BYTE> pixel) {
    // none is never created and is passed as it is. The one pixel in canvas is both the input of
    // the adjustment and the place its result is read from.
    CRowIteratorBands canvas, none;
    canvas.Create(1, 1, eQPF_24BitRGB).Take();
    BYTE* row = nullptr;
    canvas.GetRow(row, 0).Take();
    // Three bytes are copied whatever the size of the vector, so pixel must hold at least blue,
    // green and red.
    std::memcpy(row, pixel.data(), 3);
    RECT r{0, 0, 1, 1};
    // EXPECT rather than ASSERT, because the fatal macros need a function that returns void.
    EXPECT_EQ(CompositeLayer(canvas, nullptr, none, nullptr, 255, eBlendNormal, &r, 0, nullptr, nullptr, 0, &d).Take(), 0);
    return {row[0], row[1], row[2]};
}

// Rounds down, so going from byte to degree and back can lose one: byte 249 reads as degree 350
// (249 * 359 / 255), but degree 350 gives byte 248. Expected colours must therefore be built with
// this function even where a case leaves the hue unshifted.
BYTE HueByteOfDegrees(int degrees) { return BYTE(degrees * 255 / 359); }

// A pure colour (blue, green, red) whose hue falls on the given degree of the tables.
std::vector<BYTE> PixelAtDegree(int degrees, BYTE& s, BYTE& l) {
    // Red stays at 255 and the first match wins, so the pixel is the same on each run. The 256 hue
    // bytes cannot reach all 360 degrees: byte 2 gives degree 2 and byte 3 gives degree 4, so
    // degree 3 has no pixel. s and l keep the values of the matching conversion, which callers
    // need for the expected colour.
    for (int g = 0; g < 256; ++g)
        for (int b = 0; b < 256; ++b) {
            BYTE h;
            RGB_to_HSL(255, BYTE(g), BYTE(b), h, s, l);
            if (h * 359 / 255 == degrees) return {BYTE(b), BYTE(g), 255};
        }
    // This marks the test as failed without stopping it, so a pixel still has to be returned.
    ADD_FAILURE() << "no pixel at " << degrees;
    return {0, 0, 0};
}

// The conversion hands back red, green, blue; the result is put in the byte order of the canvas.
std::vector<BYTE> FromHsl(BYTE h, BYTE s, BYTE l) {
    BYTE r, g, b;
    HSL_to_RGB(h, s, l, r, g, b);
    return {b, g, r};
}

}  // namespace

TEST(AdjustedValues, EachSourceWithItsClamps) {
    BYTE s350, l350, s11, l11;
    const std::vector<BYTE> at350 = PixelAtDegree(350, s350, l350), at11 = PixelAtDegree(11, s11, l11);
    using Setup = std::function<void(Descriptor&)>;
    // Gives the outputs equal weights, in percent and in the order red, green, blue, constant. The
    // returned lambda captures w by value because it runs after the outer call has ended.
    auto mix = [](SAdjustMixWeights w) { return [w](Descriptor& d) { for (auto& set : d.params.mixWeights) set = w; }; };
    auto everyLightness = [](int p) { return [p](Descriptor& d) { for (int32_t& v : d.lightness) v = p; }; };
    struct Case { const char* name; uint32_t type; Setup setup; std::vector<BYTE> pixel, want; };
    // The hue cases worked through: 350 - 1000 = -650, the remainder by 360 is -290, and adding
    // 360 gives 70. INT_MIN + 11 lands on 243 in the same way. Under colorize, hue[0] = -30 gives
    // degree 330 and saturation[330] = 200 becomes the saturation itself. lightness[0] = -100 must
    // have no effect there, since a lookup at entry 0 instead of 330 would turn the pixel black.
    const Case cases[] = {
        {"luma of pure red reads entry 76", 7, [](Descriptor& d) { d.master[76] = 200; }, {0, 0, 255}, {200, 200, 200}},
        {"channel tables by channel", 0, [](Descriptor& d) { d.channel[0][1] = 9; d.channel[1][2] = 8; d.channel[2][3] = 7; },
         {1, 2, 3}, {9, 8, 7}},
        {"master table on every channel", 6, [](Descriptor& d) { for (int v = 0; v < 256; ++v) d.master[v] = BYTE(255 - v); },
         {1, 2, 3}, {254, 253, 252}},
        {"mix: every output the red value", 5, mix({100, 0, 0, 0}), {10, 20, 30}, {30, 30, 30}},
        {"mix: a constant of 100 % is 255", 5, mix({0, 0, 0, 100}), {10, 20, 30}, {255, 255, 255}},
        {"mix: -100 % red on pure red is 0", 5, mix({-100, 0, 0, 0}), {0, 0, 255}, {0, 0, 0}},
        {"mix: a sum of -1 is 0", 5, mix({-1, 0, 0, 0}), {0, 0, 1}, {0, 0, 0}},
        {"mix: the largest weight does not wrap", 5, mix({INT_MAX, INT_MAX, INT_MAX, INT_MAX}), {255, 255, 255}, {255, 255, 255}},
        {"mix: the smallest weight does not wrap", 5, mix({INT_MIN, INT_MIN, INT_MIN, INT_MIN}), {255, 255, 255}, {0, 0, 0}},
        {"mix: outputs in blue, green, red order", 5,
         [](Descriptor& d) { d.params.mixWeights[0] = {0, 0, 100, 0}; d.params.mixWeights[1] = {0, 100, 0, 0}; d.params.mixWeights[2] = {50, 0, 0, 0}; },
         {10, 20, 30}, {10, 20, 15}},
        {"mix: monochrome takes the red output's weights", 5,
         [](Descriptor& d) { d.params.mixWeights[0] = {0, 0, 100, 0}; d.params.mixWeights[2] = {50, 0, 0, 0}; d.params.mixMonochrome = 1; },
         {10, 20, 30}, {15, 15, 15}},
        {"lightness -100 is black", 4, everyLightness(-100), {40, 90, 200}, {0, 0, 0}},
        {"lightness +100 is white", 4, everyLightness(100), {40, 90, 200}, {255, 255, 255}},
        {"lightness beyond -100 is -100", 4, everyLightness(-500), {40, 90, 200}, {0, 0, 0}},
        {"lightness beyond +100 is +100", 4, everyLightness(INT_MAX), {40, 90, 200}, {255, 255, 255}},
        {"hue 350 shifted by 30 wraps to 20", 4, [](Descriptor& d) { d.hue[350] = 30; }, at350,
         FromHsl(HueByteOfDegrees(20), s350, l350)},
        {"a hue shift below -360 still lands in 0 to 359", 4, [](Descriptor& d) { d.hue[350] = -1000; }, at350,
         FromHsl(HueByteOfDegrees(70), s350, l350)},
        {"the smallest hue shift does not wrap", 4, [](Descriptor& d) { d.hue[11] = INT_MIN; }, at11,
         FromHsl(HueByteOfDegrees(int((int64_t(INT_MIN) + 371) % 360 + 360) % 360), s11, l11)},
        {"a saturation shift beyond 255 is 255", 4, [](Descriptor& d) { d.saturation[350] = INT_MAX; }, at350,
         FromHsl(HueByteOfDegrees(350), 255, l350)},
        {"colorize: the hue from entry 0, the index from it", 4,
         [](Descriptor& d) { d.params.colorize = 1; d.hue[0] = -30; d.saturation[330] = 200; d.lightness[0] = -100; },
         at11, FromHsl(HueByteOfDegrees(330), 200, l11)},
        {"colorize: a shift below -360 still indexes 0 to 359", 4,
         [](Descriptor& d) { d.params.colorize = 1; d.hue[0] = -750; d.saturation[330] = 90; }, at11,
         FromHsl(HueByteOfDegrees(330), 90, l11)},
    };
    for (const Case& c : cases) {
        // A fresh descriptor for each case keeps the table changes of one setup out of the next.
        Descriptor d(c.type);
        c.setup(d);
        EXPECT_EQ(AdjustedPixel(d.params, c.pixel), c.want) << c.name;
    }
}

TEST(AdjustedValues, PercentagesTowardBlackAndWhite) {
    struct Case { BYTE value; int32_t percent; bool towardBlack; BYTE want; };
    // A negative percent takes that share of the value away: 200 at -33 keeps 67 %, which is 134.
    // A positive one adds that share of the distance to 255: 100 at 50 gains half of 155 and is
    // cut to 177. With the opposite sign the sums leave the byte, 200 + 200 = 400 and 10 - 245 =
    // -235, and end at 255 and 0.
    const Case cases[] = {
        {200, -50, true, 100}, {200, -33, true, 134}, {255, -100, true, 0}, {200, 0, true, 200},
        {100, 50, false, 177}, {0, 100, false, 255}, {100, 0, false, 100},
        {200, -300, true, 0}, {200, 300, false, 255},  // beyond the range: taken as -100 and +100
        {200, 100, true, 255}, {10, -100, false, 0},    // the other sign stays inside the byte
    };
    for (const Case& c : cases) {
        // The percent sits at entry 2 among zeros, so a lookup at another entry would return the
        // value unchanged.
        const int32_t table[4] = {0, 0, c.percent, 0};
        EXPECT_EQ(c.towardBlack ? PercentTowardBlack(c.value, table, 2) : PercentTowardWhite(c.value, table, 2), c.want)
            << int(c.value) << " " << c.percent;
    }
    BYTE table[256] = {};
    table[7] = 42;
    EXPECT_EQ(TableLookup(7, table), 42);
}

namespace {
BYTE kIdentity[256];
// The array starts zeroed, and the initializer of this flag fills it as a side effect. Without the
// fill the operations below would see an adjusted value of 0 whatever A is.
const bool kIdentityFilled = [] { for (int v = 0; v < 256; ++v) kIdentity[v] = BYTE(v); return true; }();

// The table variant of a mode's operation with an identity table, so the adjusted value is x.
BYTE Value(int mode, BYTE b, BYTE A, BYTE o) {
    SBlendRowContext ctx{};
    SelectAdjustmentPixelOp(&ctx, EBlendMode(mode));
    // pixelOp does not carry the real signature, so the cast must name the one that belongs to the
    // mode; a call through the wrong type is undefined behaviour. Modes 12, 14 and 15 take the
    // in-place signature and go through InPlace.
    return reinterpret_cast<AdjustTableValueOp>(ctx.pixelOp)(b, A, o, BYTE(255 - o), kIdentity, TableLookup);
}
BYTE InPlace(int mode, BYTE b, BYTE A, uint32_t a, uint32_t c) {
    SBlendRowContext ctx{};
    SelectAdjustmentPixelOp(&ctx, EBlendMode(mode));
    // n is the coverage after blending, c + (255 - c) * a / 255, and k is the share of the old
    // coverage in it. With a = 255, c = 255 gives n = 255 and k = 255, while c = 0 gives n = 255
    // and k = 0. a and c must not both be 0, as n is the divisor.
    const uint32_t n = c + GetMask64KLUT()[(255 - c) * a], k = c * 255 / n;
    return reinterpret_cast<AdjustTableInPlaceOp>(ctx.pixelOp)(b, A, k, a, kIdentity, n, c, TableLookup);
}
}  // namespace

TEST(AdjustmentOperations, BranchPointsAndEnds) {
    ASSERT_TRUE(kIdentityFilled);
    struct Case { const char* name; BYTE got, want; };
    // The cases at 128 tell the two halves of a mode apart by value: doubling the product 100 *
    // 128 / 255 would give about 100, while the screen form gives 102. The Dodge and Burn pairs
    // sit where the divisor is zero: base 0 stays 0 and 255 stays 255, but 1 jumps to 255 and 254
    // drops to 0.
    const Case cases[] = {
        {"Darken at full opacity is the minimum", Value(1, 100, 50, 255), 50},
        {"Lighten at full opacity is the maximum", Value(2, 100, 50, 255), 100},
        {"Multiply at full opacity is the product", Value(7, 100, 50, 255), 20},
        {"Difference at full opacity is the distance", Value(13, 50, 100, 255), 50},
        {"Overlay at b = 128 screens", Value(10, 128, 100, 255), 102},
        {"HardLight at A = 128 screens", Value(11, 100, 128, 255), 102},
        {"HardLight at A = 127 multiplies", Value(11, 100, 127, 255), 99},
        {"Dodge of 0 is 0", InPlace(14, 0, 255, 255, 255), 0},
        {"Dodge by 255 at full alpha is 255", InPlace(14, 1, 255, 255, 255), 255},
        {"Burn of 255 is 255", InPlace(15, 255, 0, 255, 255), 255},
        {"Burn by 0 at full alpha is 0", InPlace(15, 254, 0, 255, 255), 0},
        {"SoftLight at A = 128 takes the lower form", InPlace(12, 200, 128, 255, 255), 200},
        {"SoftLight over no coverage pulls the base to 128", InPlace(12, 30, 200, 255, 0), InPlace(12, 128, 200, 255, 255)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    for (int mode : {1, 2, 7, 8, 10, 11, 13, 16})
        for (int b : {0, 77, 255}) EXPECT_EQ(Value(mode, BYTE(b), 200, 0), b) << "opacity 0 keeps the base, mode " << mode;

    // The other variants obtain the value themselves: a lightness percentage and a mix.
    SBlendRowContext hsl{}, mixed{};
    // Selection is called for the pixelOp it leaves in the context; the returned row function is
    // not needed here.
    SelectAdjustmentRowFunction(&hsl, eAdjustHueSaturation, eBlendLighten, 3);
    SelectAdjustmentRowFunction(&mixed, eAdjustChannelMixer, eBlendDarken, 3);
    const int32_t lightness[4] = {0, 0, 0, 50};
    // Index 3 finds 50 %, which lifts 100 to 177, and Lighten prefers that to the base 50.
    EXPECT_EQ(reinterpret_cast<AdjustHslValueOp>(hsl.pixelOp)(50, 100, 3, 255, 0, lightness, PercentTowardWhite), 177);
    const SAdjustMixWeights minusOne{-1, 0, 0, 0};
    const BYTE redOfOne[3] = {0, 0, 1};
    // The negative sum must stop at 0. If it wrapped to 255, Darken would keep the base 90.
    EXPECT_EQ(reinterpret_cast<AdjustMixValueOp>(mixed.pixelOp)(90, &minusOne, redOfOne, 255, 0), 0);
}

TEST(AdjustmentRows, DissolveReadsTheThresholdsAtTheLayerPlace) {
    Descriptor d(2);
    // The adjusted value is 0 everywhere while the row holds 200, so a changed byte marks exactly
    // the pixels that passed.
    std::memset(d.master, 0, sizeof d.master);
    std::vector<BYTE> row(8 * 3, 200);
    SBlendRowContext ctx{};
    ctx.adjustment = &d.params;
    BlendRowFunction rowFunction = SelectAdjustmentRowFunction(&ctx, eAdjustBrightnessContrast, eBlendDissolve, 3);
    ASSERT_NE(rowFunction, nullptr);
    ctx.canvasRow = row.data();
    ctx.pixelCount = 8;
    ctx.opacity = 128;
    ctx.layerX = 130;  // column 2
    ctx.layerY = 300;  // row 44
    ctx.xStep = 1;
    rowFunction(&ctx);
    for (int i = 0; i < 8; ++i) {
        // The thresholds repeat every 128 columns and rows: 130 mod 128 = 2 and 300 mod 128 = 44.
        // Eight pixels from column 2 stay inside one table row, so the index needs no wrap. A
        // threshold equal to the opacity passes.
        const bool passes = 128 >= GetDissolveTable()[44 * 128 + 2 + i];
        EXPECT_EQ(row[size_t(i) * 3] != 200, passes) << i;
    }
}

TEST(AdjustmentRows, CoverageZeroBlendsOnlyUnderNormalAndDissolve) {
    Descriptor d(6);
    for (int v = 0; v < 256; ++v) d.master[v] = BYTE(255 - v);
    for (int mode : {0, 9, 1, 3, 6, 12, 17, 20}) {
        BYTE pixel[3] = {10, 20, 30}, cover = 0;
        SBlendRowContext ctx{};
        ctx.adjustment = &d.params;
        BlendRowFunction rowFunction = SelectAdjustmentRowFunction(&ctx, eAdjustInvert, EBlendMode(mode), 3);
        ctx.canvasRow = pixel;
        ctx.canvasMaskRow = &cover;
        ctx.pixelCount = 1;
        ctx.opacity = 255;
        ctx.xStep = 1;
        rowFunction(&ctx);
        // With coverage 0 the share a / n is 1, so the inverted 255 - 10 = 245 replaces the base
        // outright.
        const bool blended = mode == 0 || mode == 9;
        EXPECT_EQ(pixel[0] != 10, blended) << mode;
        if (blended) {
            EXPECT_EQ(pixel[0], 245) << "with n = a the adjusted value shows fully, mode " << mode;
        }
        EXPECT_EQ(cover, 0) << "the canvas mask is never written, mode " << mode;
    }
}

TEST(AdjustmentRows, LuminanceWithIdentityTablesKeepsEveryPixel) {
    Descriptor d(1);
    std::mt19937 rng(99);
    // Identity tables leave the adjusted luma equal to that of the base, so there is nothing to
    // move. The comparison is exact: a trip to hue and luma and back that rounds one byte
    // differently fails, whatever the random masks and coverage are.
    for (int mode : {6, 20}) {
        std::vector<BYTE> row(64 * 3), mask(64), cover(64);
        for (BYTE& v : row) v = BYTE(rng());
        for (BYTE& v : mask) v = BYTE(rng());
        for (BYTE& v : cover) v = BYTE(rng());
        const std::vector<BYTE> before = row;
        SBlendRowContext ctx{};
        ctx.adjustment = &d.params;
        BlendRowFunction rowFunction = SelectAdjustmentRowFunction(&ctx, eAdjustCurves, EBlendMode(mode), 3);
        ctx.canvasRow = row.data();
        ctx.canvasMaskRow = cover.data();
        ctx.layerMaskRow = mask.data();
        ctx.pixelCount = 64;
        ctx.opacity = 200;
        ctx.xStep = 1;
        rowFunction(&ctx);
        EXPECT_EQ(row, before) << mode;
    }
}

// Rows that reduce to tables, at every length around the blocks the wide
// loop takes, against the tables applied byte by byte.
TEST(AdjustmentRows, ChannelTableMapAtEveryLength) {
    std::mt19937 rng(5);
    BYTE tables[3][256];
    for (auto& table : tables) for (BYTE& v : table) v = BYTE(rng());
    for (int px : {1, 3})
        for (int32_t count = 0; count <= 450; ++count) {
            // Seven spare bytes follow the pixels. They take part in the comparison, so a wide
            // store past the last pixel shows up, and count 0 must change nothing at all.
            std::vector<BYTE> row(size_t(count) * px + 7);
            for (BYTE& v : row) v = BYTE(rng());
            std::vector<BYTE> want = row;
            // Three-byte rows cycle through the tables by channel; single-byte rows use the first
            // table throughout.
            for (size_t i = 0; i < size_t(count) * px; ++i) want[i] = tables[px == 3 ? i % 3 : 0][want[i]];
            const BYTE* const byChannel[3] = {tables[0], tables[1], tables[2]};
            MapChannelTables(row.data(), count, px, byChannel);
            ASSERT_EQ(row, want) << "px " << px << " count " << count;
        }
}
