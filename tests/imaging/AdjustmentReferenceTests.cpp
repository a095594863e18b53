// Adjustment layers through the compositor against a per-pixel reading of
// the adjustment rules, written out plainly: every type with every mode on
// grey and colour canvases, random rows, masks holding 0 and 255 or
// missing, and opacities at the ends and the middle.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>
#include "AdjustLayerParams.h"
#include "imaging/BlendReference.h"
#include "imaging/Compositor/Compositor.h"

namespace {
using namespace blendref;

// The descriptor with tables of its own, filled at random; hue, saturation,
// lightness and mix values reach beyond their documented ranges.
struct Descriptor {
    // The pointers in here lead to the arrays below, so the object has to stay in place and alive
    // while the compositor uses it. A copy would still read the first object's tables.
    SAdjustLayerParams params{};
    BYTE channel[3][256], master[256];
    // One entry for each degree of hue, indexed 0 to 359.
    int32_t hue[360], lightness[360], saturation[360];

    Descriptor(uint32_t type, bool flag, std::mt19937& rng) {
        params.type = type;
        // Both ends are included in the range.
        auto in = [&](int lo, int hi) { return int32_t(std::uniform_int_distribution<int>(lo, hi)(rng)); };
        for (auto& table : channel) for (BYTE& v : table) v = BYTE(rng());
        for (BYTE& v : master) v = BYTE(rng());
        for (int d = 0; d < 360; ++d) { hue[d] = in(-1000, 1000); lightness[d] = in(-150, 150); saturation[d] = in(-300, 300); }
        // Braced values are evaluated from left to right, so the draws reach the same fields on
        // each run.
        for (SAdjustMixWeights& w : params.mixWeights) w = {in(-150, 150), in(-150, 150), in(-150, 150), in(-60, 60)};
        // One flag sets both switches. Adjusted reads colorize only for type 4 and mixMonochrome
        // only for type 5, so they do not disturb each other.
        params.colorize = flag;
        params.mixMonochrome = flag;
        params.channelTables[0] = channel[0];
        params.channelTables[1] = channel[1];
        params.channelTables[2] = channel[2];
        params.masterTable = master;
        params.hueShifts = hue;
        params.lightnessPercents = lightness;
        params.saturationShifts = saturation;
    }
};

// The remainder takes the sign of the dividend in C++, so -10 stays -10 at first; adding 360 and
// reducing again gives 350.
int64_t Modulo360(int64_t v) { return ((v % 360) + 360) % 360; }
BYTE Clamp(int64_t v) { return BYTE(v < 0 ? 0 : v > 255 ? 255 : v); }

// The adjusted value of every channel of a pixel (blue, green, red).
void Adjusted(const SAdjustLayerParams& d, int px, const BYTE* p, BYTE* A) {
    // Works on the whole pixel because types 4, 5 and 7 mix channels. A type above 8 leaves A
    // unset, so callers check Served first.
    switch (d.type) {
    case 0: case 1: case 3:
        // A grey pixel goes through the red table alone.
        if (px == 1) A[0] = d.channelTables[2][p[0]];
        else for (int k = 0; k < 3; ++k) A[k] = d.channelTables[k][p[k]];
        return;
    case 2: case 6: case 8:
        for (int k = 0; k < px; ++k) A[k] = d.masterTable[p[k]];
        return;
    case 7:
        if (px == 1) A[0] = d.masterTable[p[0]];
        else A[0] = A[1] = A[2] = d.masterTable[(30 * p[2] + 59 * p[1] + 11 * p[0]) / 100];
        return;
    case 4: {
        BYTE h, s, l, rgb[3];
        RGB_to_HSL(p[2], p[1], p[0], h, s, l);
        int64_t index, newHue, newSat;
        if (!d.colorize) {
            // Scales the hue byte to a degree: 128 gives 128 * 359 / 255 = 180.
            index = h * 359 / 255;
            // Wraps the shifted degree and scales it back to a byte. Degree 180 with a shift of
            // -200 gives 340, then 340 * 255 / 359 = 241.
            newHue = Modulo360(d.hueShifts[index] + 360 + index) * 255 / 359;
            newSat = Clamp(s + int64_t(d.saturationShifts[index]));
        } else {
            // With colorize on, the first hue entry alone sets the hue, so all pixels get the same
            // one. An entry of -30 gives degree 330.
            index = Modulo360(int64_t(d.hueShifts[0]) + 360);
            newHue = index * 255 / 359;
            // The saturation entry replaces the pixel's own saturation here, where the other
            // branch adds to it.
            newSat = Clamp(d.saturationShifts[index]);
        }
        HSL_to_RGB(BYTE(newHue), BYTE(newSat), l, rgb[2], rgb[1], rgb[0]);
        // The random entries reach 150 either way. Without the limit, the scaling below could
        // leave the byte range.
        const int percent = std::clamp(d.lightnessPercents[index], -100, 100);
        // Negative percentages pull towards 0 and positive ones towards 255: 200 becomes 100 at
        // -50, and 200 + 55 * 50 / 100 = 227 at 50.
        for (int k = 0; k < 3; ++k)
            A[k] = percent < 0 ? BYTE(rgb[k] + rgb[k] * percent / 100) : BYTE(rgb[k] + (255 - rgb[k]) * percent / 100);
        return;
    }
    case 5:
        for (int k = 0; k < 3; ++k) {
            // Monochrome applies the third set of weights to all channels, so the result is grey.
            const SAdjustMixWeights& w = d.mixMonochrome ? d.mixWeights[2] : d.mixWeights[k];
            // The constant is a percentage of 255. Weights of 50 for red and green and a constant
            // of 10, on red 100 and green 200, give 17550 / 100 = 175.
            A[k] = Clamp((int64_t(w.red) * p[2] + int64_t(w.green) * p[1] + int64_t(w.blue) * p[0] + int64_t(w.constant) * 255) / 100);
        }
        return;
    }
}

// The second range has no upper end, so modes above 20 must be ruled out beforehand, as Served
// does.
bool IsColourMode(int mode) { return (mode >= 3 && mode <= 6) || mode >= 17; }

// Which (type, mode, pixel size) has a row function.
bool Served(uint32_t type, int mode, int px) {
    if (type > 8 || mode > 20) return false;
    if (px == 3) return true;
    if (IsColourMode(mode) || type == 4 || type == 5) return false;
    return type != 3 || mode == 0 || mode == 9;
}

// One canvas pixel p under layer-mask byte m and canvas-mask byte c, at
// layer coordinates (x, y).
void ReferencePixel(const SAdjustLayerParams& d, int mode, int px, BYTE* p, uint32_t m, uint32_t c, uint32_t o,
                    int64_t x, int64_t y) {
    BYTE A[3];
    Adjusted(d, px, p, A);
    const uint32_t a = L(m * o);
    // With no effective opacity the pixel keeps its value in every mode, so nothing further is
    // worked out.
    if (a == 0) return;
    const uint32_t n = c + L((255 - c) * a), r = Ratio(a, n);
    // The weight r is a fraction of 65536, and 32768 rounds to the nearest value: 101 and 100 at
    // half weight give 101.
    auto mixIn = [&](uint32_t X, uint32_t Y) { return BYTE((X * r + Y * (65536 - r) + 32768) >> 16); };
    if (mode == 0 || mode == 9) {
        // The threshold table repeats every 128 pixels, so x = 130 reads column 2. A pixel that
        // passes is mixed just as in Normal.
        if (mode == 9 && a < GetDissolveTable()[(y % 128) * 128 + x % 128]) return;
        for (int k = 0; k < px; ++k) p[k] = BYTE((p[k] * (65536 - r) + A[k] * r + 32768) >> 16);
        return;
    }
    // Normal and Dissolve have returned by now. The other modes leave a pixel alone where the
    // canvas mask is 0, and this also keeps n above 0 for the division further down.
    if (c == 0) return;
    if (mode == 6 || mode == 20) {
        const bool hsl = mode == 20;
        const uint32_t t = L((255 - c) * a), rt = Ratio(t, c + t), u = L((255 - a) * c);
        BYTE mixed[3];
        // Mixed into a separate array because the luma step below still needs the original p.
        for (int k = 0; k < 3; ++k) mixed[k] = BYTE((p[k] * (65536 - rt) + A[k] * rt + 32768) >> 16);
        SQColorFract f;
        ToModel(hsl, mixed, f);
        // The luma is the weighted mean of the adjusted and the old pixel. Since a is not 0 here,
        // the divisor cannot be 0.
        f.luma = double((LumaOf(hsl, A) * a + LumaOf(hsl, p) * u) / (u + a)) / kQFractIntScale;
        if (hsl) HSL_Fract_to_RGB(f, p[2], p[1], p[0]);
        else HSY_Fract_to_RGB(f, p[2], p[1], p[0]);
        return;
    }
    if (mode == 12 || mode == 14 || mode == 15) {
        const uint32_t k = c * 255 / n;
        for (int ch = 0; ch < px; ++ch) p[ch] = BYTE(InPlaceOp(mode, p[ch], A[ch], k, a, n, c));
        return;
    }
    BYTE E[3] = {};
    // Combined before the loop, which overwrites p one channel at a time while the colour modes
    // need all three old values.
    if (IsColourMode(mode)) CombinedColour(mode, p, A, E);
    for (int k = 0; k < px; ++k) {
        // ValueOp receives the opacity itself; a combined colour is faded here instead.
        const uint32_t F = IsColourMode(mode) ? L(p[k] * (255 - o) + E[k] * o) : ValueOp(mode, p[k], A[k], o);
        // Opacity is already contained in F, so only the layer mask m weighs it against the old
        // pixel.
        p[k] = mixIn(L(F * c + A[k] * (255 - c)), L(p[k] * (255 - m) + F * m));
    }
}

// 8-bit image from bytes, one row after another.
CRowIteratorBands Image(LONG w, LONG h, EQPixelFormat format, const std::vector<BYTE>& bytes) {
    CRowIteratorBands img;
    img.Create(w, h, format).Take();
    const size_t rowBytes = size_t(w) * (format == eQPF_24BitRGB ? 3 : 1);
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = nullptr;
        img.GetRow(row, y).Take();
        // Copied by row, so the bytes need not match the image's own row spacing.
        std::memcpy(row, bytes.data() + size_t(y) * rowBytes, rowBytes);
    }
    return img;
}

// Gathers only the pixel bytes of each row, in the same packed order that Image takes, so the
// result compares directly with the expected vector.
std::vector<BYTE> Bytes(const CRowIterator& img) {
    const size_t rowBytes = size_t(img.GetWidth()) * (img.GetBPP() / 8);
    std::vector<BYTE> out;
    for (LONG y = 0; y < img.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        img.GetRow(row, y).Take();
        out.insert(out.end(), row, row + rowBytes);
    }
    return out;
}

// Random bytes with 0 and 255 at fixed places, so both ends always occur.
std::vector<BYTE> MaskBytes(size_t n, std::mt19937& rng) {
    std::vector<BYTE> v(n);
    // Five positions repeat: a 0, a 255, then three random bytes.
    for (size_t i = 0; i < n; ++i) v[i] = i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : BYTE(rng());
    return v;
}

}  // namespace

TEST(AdjustmentLayer, EveryTypeAndModeFollowsThePerPixelRules) {
    // At (3, 1) the 17 by 3 mask covers columns 3 to 19 and rows 1 to 3. Canvas pixels remain on
    // all four sides to show any write outside the area.
    constexpr LONG kW = 23, kH = 5, kLeft = 3, kTop = 1, kMaskW = 17, kMaskH = 3;
    // A fixed seed makes a failure repeatable. All data comes from this one sequence, so changing
    // the loops changes the data of later combinations.
    std::mt19937 rng(4711);
    CRowIteratorBands noLayer;
    // Twelve type and flag pairs, 21 modes, two pixel sizes, four opacities and four mask choices
    // make 8064 combinations. Type 9 is included as one that must change nothing.
    for (uint32_t type = 0; type <= 9; ++type)
        for (bool flag : {false, true}) {
            if (flag && type != 4 && type != 5) continue;  // colorize and monochrome
            for (int mode = 0; mode <= 20; ++mode)
                for (int px : {1, 3})
                    for (int opacity : {0, 1, 128, 255})
                        for (int masks = 0; masks < 4; ++masks) {
                            const bool layerMask = masks & 1, canvasMask = masks & 2;
                            SCOPED_TRACE(testing::Message() << "type " << type << " flag " << flag << " mode " << mode << " px "
                                                            << px << " opacity " << opacity << " masks " << masks);
                            const Descriptor d(type, flag, rng);
                            std::vector<BYTE> pixels(size_t(kW * kH * px));
                            for (BYTE& v : pixels) v = BYTE(rng());
                            const std::vector<BYTE> cover = MaskBytes(size_t(kW * kH), rng);
                            const std::vector<BYTE> lmask = MaskBytes(size_t(kMaskW * kMaskH), rng);
                            CRowIteratorBands canvas = Image(kW, kH, px == 3 ? eQPF_24BitRGB : eQPF_8BitGrey, pixels);
                            CRowIteratorBands coverImg = Image(kW, kH, eQPF_8BitGrey, cover);
                            CRowIteratorBands maskImg = Image(kMaskW, kMaskH, eQPF_8BitGrey, lmask);

                            // Without a mask the layer counts as canvas-sized at (left, top); with
                            // a smaller mask the area is the mask's, read at canvas pixels.
                            std::vector<BYTE> want = pixels;
                            for (LONG y = kTop; y < kH; ++y)
                                for (LONG x = kLeft; x < kW; ++x) {
                                    if (layerMask && (x >= kLeft + kMaskW || y >= kTop + kMaskH)) continue;
                                    // The mask is read from its own corner, while the canvas mask
                                    // is read at canvas coordinates.
                                    const uint32_t m = layerMask ? lmask[size_t((y - kTop) * kMaskW + x - kLeft)] : 255;
                                    const uint32_t c = canvasMask ? cover[size_t(y * kW + x)] : 255;
                                    // These coordinates only steer the Dissolve pattern. Canvas
                                    // pixel (5, 2) uses (5, 2) with a layer mask and (2, 1)
                                    // without one.
                                    const int64_t lx = layerMask ? x : x - kLeft, ly = layerMask ? y : y - kTop;
                                    // A combination without a row function keeps the original
                                    // pixels in want, and the call below must still succeed.
                                    if (Served(type, mode, px))
                                        ReferencePixel(d.params, mode, px, &want[size_t(y * kW + x) * px], m, c,
                                                       uint32_t(opacity), lx, ly);
                                }
                            RECT r{kLeft, kTop, kLeft + 1, kTop + 1};
                            ASSERT_EQ(CompositeLayer(canvas, canvasMask ? &coverImg : nullptr, noLayer,
                                                     layerMask ? &maskImg : nullptr, opacity, EBlendMode(mode), &r, 0,
                                                     nullptr, nullptr, 0, &d.params).Take(), 0);
                            ASSERT_EQ(Bytes(canvas), want);
                            // Compared even when no canvas mask was passed; the compositor may
                            // read the mask but not write it.
                            ASSERT_EQ(Bytes(coverImg), cover);
                        }
        }
}
