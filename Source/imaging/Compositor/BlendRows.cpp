// Blend modes: one row function template per family, instantiated for each
// operator and pixel width and picked from a table by mode, so a row is one
// call and the operator is inlined into its loop. All arithmetic is integer:
// products of two bytes go through the product table, mixing weights are
// 16.16 shares from the alpha-ratio table with 32768 added for rounding.
#include "BlendRows.h"
#include <array>
#include <cstring>

namespace {

// Holds one row's inputs, unpacked from the context, with absent parts reduced to neutral values:
// a missing mask reads as 255 and inactive range tables become null. The row functions below build
// one on entry and choose their fast or general path from it. It borrows the context's pointers
// and owns nothing.
struct RowState {
    const SBlendTables& T;
    BYTE* canvas;
    BYTE* canvasMask;
    const BYTE* layer;
    const BYTE* layerMask;
    int32_t count;
    uint32_t opacity;
    const SBlendRangeTables* ranges;  // null when absent or inactive
    // True also when there is no canvas mask, so a test of !keep is enough before writing through
    // canvasMask.
    bool keep;

    explicit RowState(const SBlendRowContext* ctx)
        : T(SBlendTables::Get()),
          canvas(ctx->canvasRow),
          canvasMask(ctx->canvasMaskRow),
          layer(ctx->layerRow),
          layerMask(ctx->layerMaskRow),
          count(ctx->pixelCount),
          opacity(uint32_t(ctx->opacity)),
          ranges(ctx->tables && ctx->tables->activeCount > 0 ? ctx->tables : nullptr),
          keep(ctx->keepCanvasMask != 0 || !ctx->canvasMaskRow) {}

    uint32_t M(int32_t i) const { return layerMask ? layerMask[i] : 255u; }
    uint32_t C(int32_t i) const { return canvasMask ? canvasMask[i] : 255u; }
    // The index is a product of two bytes, or a weighted sum whose weights add up to 255, so it
    // stays within 0 to 65025.
    uint32_t Lut(uint32_t p) const { return T.lut[p]; }
    uint32_t Ratio(uint32_t a, uint32_t n) const { return T.ratio[a * 256 + n]; }
};

// Pixel bytes are in blue, green, red order. The weights add up to 100, so white stays 255, while
// pure red gives 30 * 255 / 100 = 76.
inline uint32_t GreyOfRange(const BYTE* p) { return (59u * p[1] + 30u * p[2] + 11u * p[0]) / 100u; }

// Scales v by the ramp values of the layer pixel and of the canvas pixel under it. A side whose
// mask or coverage is 0 takes no part, as its colour has no meaning there. Three-byte pixels use
// table 0 for grey and tables 1 to 3 for red, green and blue; one-byte pixels use table 1 alone.
template <int Px>
inline uint32_t RangeAlpha(const RowState& s, const BYTE* l, const BYTE* b, uint32_t m, uint32_t c, uint32_t v) {
    const SBlendRangeTables* R = s.ranges;
    if (!R) return v;
    const BYTE* L = s.T.lut;
    uint32_t A = 255;
    if constexpr (Px == 3) {
        // The identity flag only saves working out the grey. The colour ramps need no such test,
        // because an identity ramp is filled with 255.
        if (!R->identityThis[0] && m) A = R->rampsThis[0][GreyOfRange(l)];
        if (!R->identityUnder[0] && c) A = L[R->rampsUnder[0][GreyOfRange(b)] * A];
        if (m) {
            A = L[R->rampsThis[1][l[2]] * A];
            A = L[A * R->rampsThis[2][l[1]]];
            A = L[A * R->rampsThis[3][l[0]]];
        }
        if (c) {
            A = L[R->rampsUnder[1][b[2]] * A];
            A = L[A * R->rampsUnder[2][b[1]]];
            A = L[A * R->rampsUnder[3][b[0]]];
        }
    } else {
        if (m) A = L[R->rampsThis[1][l[0]] * 255];
        if (c) A = L[R->rampsUnder[1][b[0]] * A];
    }
    return L[A * v];
}

// The weights add up to 65536, so the sum stays far below 32 bits. From 100 to 200 at r = 32768
// the sum is 9863168, which shifts down to 150; r = 0 returns from and r = 65536 returns to.
inline BYTE Mix(uint32_t from, uint32_t to, uint32_t r) { return BYTE((from * (65536 - r) + to * r + 32768) >> 16); }

// A row whose canvas is covered throughout: no canvas mask, or every byte 255.
inline bool RowCovered(const RowState& s) {
    if (!s.canvasMask) return true;
    BYTE all = 255;
    // Any byte below 255 has a clear bit, and the AND keeps that bit clear to the end. An empty
    // row counts as covered.
    for (int32_t i = 0; i < s.count; ++i) all &= s.canvasMask[i];
    return all == 255;
}

// The rows below carry no blend ranges, so the alpha is the mask times the
// opacity. They go in chunks of pixels: a pass over the pixels works out
// each one's share (and coverage), spread to its bytes, then a pass over the
// bytes mixes. Both are arithmetic over the tables' rules with no branch or
// look-up, so the compiler vectorises them. A pixel of alpha 0 keeps its
// bytes and coverage, as in the general rows (its share is 0 there).
constexpr int32_t kChunkPixels = 256;
// Wider vectors where the processor has them, picked once at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define NEXA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define NEXA_VECTOR_CLONES
#endif

// Each pixel's value to each of its bytes.
template <int Px>
inline void Spread(const uint32_t* ofPixel, uint32_t* ofByte, int32_t pixels) {
    for (int32_t i = 0; i < pixels; ++i)
        for (int k = 0; k < Px; ++k) ofByte[i * Px + k] = ofPixel[i];
}

// The flags are compile-time constants, so each instance loses the branches it does not need.
// Without HasCanvasMask the coverage pointer is not touched and may be null; WriteCoverage is
// therefore used only together with HasCanvasMask.
template <int Px, bool HasMask, bool HasCanvasMask, bool WriteCoverage>
NEXA_VECTOR_CLONES void NormalRowWithoutRanges(BYTE* canvas, BYTE* coverage, const BYTE* layer, const BYTE* mask, int32_t count,
                            uint32_t opacity) {
    const SProductRule L;
    uint32_t ofPixel[kChunkPixels], share[kChunkPixels * Px];
    for (int32_t start = 0; start < count; start += kChunkPixels) {
        const int32_t pixels = std::min(kChunkPixels, count - start);
        for (int32_t i = 0; i < pixels; ++i) {
            const uint32_t m = HasMask ? mask[start + i] : 255u, c = HasCanvasMask ? coverage[start + i] : 255u;
            // The alpha fills its share of what is still uncovered: c = 204 and a = 100 add 51 *
            // 100 / 255 = 20, so n = 224. The old coverage must be read here, before the same byte
            // is overwritten below.
            const uint32_t a = L[m * opacity], n = c + L[(255 - c) * a];
            ofPixel[i] = HasCanvasMask ? RatioRule(a, n) : RatioOfCovered(a);
            if (WriteCoverage) coverage[start + i] = BYTE(n);
        }
        Spread<Px>(ofPixel, share, pixels);
        // Widened before the multiplication, so a long row's byte offset cannot overflow 32 bits.
        BYTE* b = canvas + size_t(start) * Px;
        const BYTE* l = layer + size_t(start) * Px;
        for (int32_t j = 0; j < pixels * Px; ++j) b[j] = Mix(b[j], l[j], share[j]);
    }
}

// The general separable row with c fixed at 255. There X reduces to the operator's result f, and
// the coverage is already full, so no coverage is passed in or written. With no ranges, ar is
// simply the opacity.
template <int Px, class Op, bool HasMask>
NEXA_VECTOR_CLONES void SeparableRowCovered(BYTE* canvas, const BYTE* layer, const BYTE* mask, int32_t count, uint32_t ar) {
    const SProductRule L;
    const uint32_t ia = 255 - ar;
    uint32_t ofPixel[kChunkPixels], maskOfPixel[kChunkPixels], share[kChunkPixels * Px], maskOf[kChunkPixels * Px];
    for (int32_t start = 0; start < count; start += kChunkPixels) {
        const int32_t pixels = std::min(kChunkPixels, count - start);
        for (int32_t i = 0; i < pixels; ++i) {
            const uint32_t m = HasMask ? mask[start + i] : 255u;
            ofPixel[i] = RatioOfCovered(L[m * ar]);
            maskOfPixel[i] = m;
        }
        Spread<Px>(ofPixel, share, pixels);
        Spread<Px>(maskOfPixel, maskOf, pixels);
        BYTE* bytes = canvas + size_t(start) * Px;
        const BYTE* l = layer + size_t(start) * Px;
        for (int32_t j = 0; j < pixels * Px; ++j) {
            const uint32_t b = bytes[j], m = maskOf[j], r = share[j], f = Op::Apply(L, b, uint32_t(l[j]), ar, ia);
            // Y is the canvas moved towards f by the mask alone, then mixed with f by the share.
            // Without a mask Y equals f, so v is f whatever the share is.
            const uint32_t Y = L[f * m + b * (255 - m)], v = (f * r + Y * (65536 - r) + 32768) >> 16;
            // Chosen after the arithmetic rather than by skipping, which keeps the loop free of
            // branches while giving the same result as the general row's early continue.
            bytes[j] = BYTE(r ? v : b);  // the share is 0 exactly where the alpha is
        }
    }
}

// On a covered canvas the in-place operators see n = c = 255 and x = 255.
template <int Px, class Op, bool HasMask>
NEXA_VECTOR_CLONES void InPlaceRowCovered(BYTE* canvas, const BYTE* layer, const BYTE* mask,
                                          int32_t count, uint32_t ar) {
    // Offers the tables' members as computed rules, so the same operator code runs here without
    // memory look-ups.
    const SBlendRules T{};
    uint32_t alphaOfPixel[kChunkPixels], alphaOf[kChunkPixels * Px];
    for (int32_t start = 0; start < count; start += kChunkPixels) {
        const int32_t pixels = std::min(kChunkPixels, count - start);
        for (int32_t i = 0; i < pixels; ++i) alphaOfPixel[i] = T.lut[(HasMask ? mask[start + i] : 255u) * ar];
        Spread<Px>(alphaOfPixel, alphaOf, pixels);
        BYTE* bytes = canvas + size_t(start) * Px;
        const BYTE* l = layer + size_t(start) * Px;
        for (int32_t j = 0; j < pixels * Px; ++j) {
            const uint32_t b = bytes[j], a = alphaOf[j];
            // The operator runs even for a = 0 and its result is then dropped, unlike in the
            // general row, which skips such pixels. An operator used here must therefore cope with
            // a zero alpha.
            const BYTE v = Op::Apply(T, b, uint32_t(l[j]), 255, a, 255, 255);
            bytes[j] = a ? v : BYTE(b);
        }
    }
}

// Tries the cheapest path first: a plain copy, then the chunked rows without ranges, then the
// pixel loop that evaluates the ranges.
template <int Px>
void BlendRowNormal(const SBlendRowContext* ctx) {
    RowState s(ctx);
    // Must come before the copy below, where a negative count turned into size_t would become a
    // huge length.
    if (s.count < 1) return;
    if (!s.layerMask && s.opacity == 255 && !s.ranges) {
        // Every pixel gets the full share: the canvas takes the layer, the coverage becomes full.
        std::memcpy(s.canvas, s.layer, size_t(s.count) * Px);
        if (!s.keep) std::memset(s.canvasMask, 255, size_t(s.count));
        return;
    }
    if (!s.ranges) {
        const bool covered = RowCovered(s);
        // A covered row takes the variant without coverage even when a canvas mask exists, since
        // adding to a coverage of 255 leaves it at 255. Otherwise keep decides whether the new
        // coverage is stored.
        auto row = s.layerMask ? (covered ? NormalRowWithoutRanges<Px, true, false, false>
                                  : s.keep ? NormalRowWithoutRanges<Px, true, true, false>
                                           : NormalRowWithoutRanges<Px, true, true, true>)
                               : (covered ? NormalRowWithoutRanges<Px, false, false, false>
                                  : s.keep ? NormalRowWithoutRanges<Px, false, true, false>
                                           : NormalRowWithoutRanges<Px, false, true, true>);
        row(s.canvas, s.canvasMask, s.layer, s.layerMask, s.count, s.opacity);
        return;
    }
    const bool fast = Px == 3 && !s.keep && s.opacity == 255 && !s.ranges;
    for (int32_t i = 0; i < s.count; ++i) {
        BYTE* b = s.canvas + size_t(i) * Px;
        const BYTE* l = s.layer + size_t(i) * Px;
        uint32_t m = s.M(i), c = s.C(i);
        uint32_t a = fast ? m : RangeAlpha<Px>(s, l, b, m, c, s.Lut(m * s.opacity));
        if (!a) continue;
        // The share is the alpha's part of the new coverage. On an uncovered canvas n equals a, so
        // even a faint pixel takes the layer's colour in full and its faintness is carried by the
        // coverage.
        uint32_t n = c + s.Lut((255 - c) * a), r = s.Ratio(a, n);
        for (int k = 0; k < Px; ++k) b[k] = Mix(b[k], l[k], r);
        if (!s.keep) s.canvasMask[i] = BYTE(n);
    }
}

// The operator works on each byte by itself, which is why one template serves both pixel widths.
// Two shortcuts handle rows without ranges; the loop after them covers ranges and partly covered
// canvases.
template <int Px, class Op>
void BlendRowSeparable(const SBlendRowContext* ctx) {
    RowState s(ctx);
    const BYTE* L = s.T.lut;
    if (!s.layerMask && !s.canvasMask && !s.ranges && s.opacity == 255) {
        // Full share and full coverage everywhere: each byte is the operator at alpha 255.
        for (int32_t i = 0; i < s.count * Px; ++i) s.canvas[i] = Op::Full(L, s.canvas[i], s.layer[i]);
        return;
    }
    if (!s.ranges && RowCovered(s)) {
        (s.layerMask ? SeparableRowCovered<Px, Op, true> : SeparableRowCovered<Px, Op, false>)(
            s.canvas, s.layer, s.layerMask, s.count, s.opacity);
        return;
    }
    for (int32_t i = 0; i < s.count; ++i) {
        BYTE* b = s.canvas + size_t(i) * Px;
        const BYTE* l = s.layer + size_t(i) * Px;
        uint32_t m = s.M(i), c = s.C(i);
        // Here ar is the opacity after the ranges, without the mask. The operator takes ar, while
        // the mask enters separately through a and Y, so folding it into ar would apply it twice.
        uint32_t ar = RangeAlpha<Px>(s, l, b, m, c, s.opacity), ia = 255 - ar;
        uint32_t a = L[m * ar];
        if (!a) continue;
        uint32_t n = c + L[(255 - c) * a];
        if (a == 255 && c == 255) {
            // Full share and full coverage: the mix reduces to the operator at alpha 255.
            for (int k = 0; k < Px; ++k) b[k] = Op::Full(L, b[k], l[k]);
        } else {
            uint32_t r = s.Ratio(a, n);
            for (int k = 0; k < Px; ++k) {
                uint32_t X = l[k], Y = b[k];
                // With no coverage there is no canvas colour to blend with, so X stays the layer's
                // byte and the full share copies it.
                if (c) {
                    uint32_t f = Op::Apply(L, b[k], l[k], ar, ia);
                    // X is the layer's colour, moved towards the operator's result only as far as
                    // the canvas is covered. With l = 200, f = 100 and c = 51 it is (200 * 204 +
                    // 100 * 51) / 255 = 180.
                    X = L[l[k] * (255 - c) + f * c];
                    Y = L[f * m + b[k] * (255 - m)];
                }
                b[k] = BYTE((X * r + Y * (65536 - r) + 32768) >> 16);
            }
        }
        if (!s.keep) s.canvasMask[i] = BYTE(n);
    }
}

// Follows the general separable row, but the combiner needs all three channels at once, so this
// family has no one-byte form. Hsl selects the colour model and must match the one the combiner
// expects.
template <bool Hsl, class Combiner>
void BlendRowColorModel(const SBlendRowContext* ctx) {
    RowState s(ctx);
    const BYTE* L = s.T.lut;
    for (int32_t i = 0; i < s.count; ++i) {
        BYTE* b = s.canvas + size_t(i) * 3;
        const BYTE* l = s.layer + size_t(i) * 3;
        uint32_t m = s.M(i), c = s.C(i);
        uint32_t ar = RangeAlpha<3>(s, l, b, m, c, s.opacity);
        uint32_t a = L[m * ar];
        if (!a) continue;
        uint32_t n = c + L[(255 - c) * a], r = s.Ratio(a, n);
        uint32_t X[3] = {l[0], l[1], l[2]}, Y[3] = {b[0], b[1], b[2]};
        if (c) {
            // Both pixels are converted, and b is copied to Y, before any byte of b is written.
            // Writing channel by channel any earlier would feed changed values to the combiner.
            SQColorFract base, lay;
            blendop::ToModel<Hsl>(b, base);
            blendop::ToModel<Hsl>(l, lay);
            BYTE o[3];
            Combiner::Apply(base, lay, &o[0], &o[1], &o[2]);
            for (int k = 0; k < 3; ++k) {
                // The combiner takes no alpha, so the opacity is applied here: b = 100, o = 200
                // and ar = 51 give (100 * 204 + 200 * 51) / 255 = 120.
                uint32_t f = L[b[k] * (255 - ar) + o[k] * ar];
                X[k] = L[l[k] * (255 - c) + f * c];
                Y[k] = L[b[k] * (255 - m) + f * m];
            }
        }
        for (int k = 0; k < 3; ++k) b[k] = BYTE((Y[k] * (65536 - r) + X[k] * r + 32768) >> 16);
        if (!s.keep) s.canvasMask[i] = BYTE(n);
    }
}

// Keeps the canvas pixel's colour and replaces its luma with an average of both lumas. Unlike the
// colour-model rows, the mask is already part of a.
template <bool Hsl>
void BlendRowLuminance(const SBlendRowContext* ctx) {
    RowState s(ctx);
    const BYTE* L = s.T.lut;
    for (int32_t i = 0; i < s.count; ++i) {
        BYTE* b = s.canvas + size_t(i) * 3;
        const BYTE* l = s.layer + size_t(i) * 3;
        uint32_t m = s.M(i), c = s.C(i);
        uint32_t a = RangeAlpha<3>(s, l, b, m, c, L[m * s.opacity]);
        if (!a) continue;
        // An uncovered canvas has no colour to keep, so the layer pixel is taken whole.
        if (c == 0) {
            std::memcpy(b, l, 3);
        } else {
            // t is the layer's part that falls on uncovered canvas, and only that part brings in
            // the layer's colour. At full coverage t is 0 and mixed is just the canvas pixel.
            uint32_t t = L[(255 - c) * a], r = s.Ratio(t, c + t);
            BYTE mixed[3];
            for (int k = 0; k < 3; ++k) mixed[k] = BYTE((l[k] * r + 32768 + b[k] * (65536 - r)) >> 16);
            uint32_t yb = blendop::LumaInt<Hsl>(b), yl = blendop::LumaInt<Hsl>(l);
            SQColorFract mf;
            blendop::ToModel<Hsl>(mixed, mf);
            uint32_t t2 = L[(255 - a) * c];
            // The weights are what remains of the canvas and the layer's alpha. At c = 255 and a =
            // 51 they are 204 and 51, so the luma is four fifths canvas and one fifth layer. The
            // divisor cannot be 0 because a is not, and the 64-bit products cannot overflow.
            uint64_t y = (uint64_t(t2) * yb + uint64_t(a) * yl) / (t2 + a);
            mf.luma = double(y) / kQFractIntScale;
            // b is written last, since mixed and yb were both read from it.
            blendop::FromModel<Hsl>(mf, b);
        }
        if (!s.keep) s.canvasMask[i] = BYTE(c + L[(255 - c) * a]);
    }
}

// Takes or leaves each pixel whole, by comparing its alpha with a 128 by 128 threshold pattern
// that repeats over the layer. A pixel taken gets the layer's colour and full coverage, so partial
// alpha shows as density rather than as mixing.
template <int Px>
void BlendRowDissolve(const SBlendRowContext* ctx) {
    RowState s(ctx);
    const BYTE* L = s.T.lut;
    // The remainder of a negative number is negative in C++, so 128 is added and the remainder
    // taken again: row -1 becomes 127, and the pattern continues unbroken across zero.
    const BYTE* thresholds = s.T.dissolve + size_t(((ctx->layerY % 128) + 128) % 128) * 128;
    // Kept in 64 bits so that stepping along the row cannot overflow near the limits of layerX.
    int64_t x = ctx->layerX;
    for (int32_t i = 0; i < s.count; ++i, x += ctx->xStep) {
        BYTE* b = s.canvas + size_t(i) * Px;
        const BYTE* l = s.layer + size_t(i) * Px;
        uint32_t m = s.M(i), c = s.C(i);
        uint32_t a = RangeAlpha<Px>(s, l, b, m, c, L[m * s.opacity]);
        // Alpha 0 is tested by itself, because it would pass a threshold of 0. An alpha equal to
        // its threshold is taken.
        if (a == 0 || a < thresholds[((x % 128) + 128) % 128]) continue;
        std::memcpy(b, l, Px);
        if (!s.keep) s.canvasMask[i] = 255;
    }
}

// For operators that do the mixing themselves: they receive the alpha and coverages and return the
// finished byte, so no share is applied afterwards.
template <int Px, class Op>
void BlendRowInPlace(const SBlendRowContext* ctx) {
    RowState s(ctx);
    const BYTE* L = s.T.lut;
    if (!s.ranges && RowCovered(s)) {
        (s.layerMask ? InPlaceRowCovered<Px, Op, true> : InPlaceRowCovered<Px, Op, false>)(
            s.canvas, s.layer, s.layerMask, s.count, s.opacity);
        return;
    }
    for (int32_t i = 0; i < s.count; ++i) {
        BYTE* b = s.canvas + size_t(i) * Px;
        const BYTE* l = s.layer + size_t(i) * Px;
        uint32_t m = s.M(i), c = s.C(i);
        uint32_t ar = RangeAlpha<Px>(s, l, b, m, c, s.opacity);
        uint32_t a = L[m * ar];
        if (!a) continue;
        // x is the old coverage as a part of the new one, on a scale of 255: c = 100 and n = 200
        // give 127. A non-zero a makes n non-zero, so the division depends on the continue above.
        uint32_t n = c + L[(255 - c) * a], x = c * 255 / n;
        for (int k = 0; k < Px; ++k) b[k] = Op::Apply(s.T, b[k], l[k], x, a, n, c);
        if (!s.keep) s.canvasMask[i] = BYTE(n);
    }
}

// A mode's row functions and per-pixel operation; the operation's address
// is taken through a function so the table stays a constant.
struct ModeRows {
    // A null row function means the mode has no form for that pixel width, and a null pixelOp
    // means it has no per-pixel operation. Callers reach both through the selectors below.
    BlendRowFunction row3 = nullptr;
    BlendRowFunction row1 = nullptr;
    const void* (*pixelOp)() = nullptr;
};

// The caller passes ia as 255 - ar; nothing here checks or derives it.
template <class Op>
BYTE ValueOp(BYTE b, BYTE l, BYTE ar, BYTE ia) {
    return Op::Apply(SBlendTables::Get().lut, b, l, ar, ia);
}
template <class Op>
void InPlaceOp(BYTE* b, const BYTE* l, uint32_t x, uint32_t a, uint32_t n, uint32_t c) {
    *b = Op::Apply(SBlendTables::Get(), *b, *l, x, a, n, c);
}
template <auto Function>
const void* AddressOf() {
    // A reinterpret_cast is not allowed in a constant expression, but the address of this function
    // is. The signature is lost in the result, so a user must cast back to the one of the mode's
    // family: ValueOp, InPlaceOp or a combiner.
    return reinterpret_cast<const void*>(Function);
}

using namespace blendop;
template <class Op>
constexpr ModeRows Separable() {
    return {BlendRowSeparable<3, Op>, BlendRowSeparable<1, Op>, AddressOf<&ValueOp<Op>>};
}
template <class Op>
constexpr ModeRows InPlace() {
    return {BlendRowInPlace<3, Op>, BlendRowInPlace<1, Op>, AddressOf<&InPlaceOp<Op>>};
}
template <bool Hsl, class Combiner>
constexpr ModeRows ColorModel() {
    return {BlendRowColorModel<Hsl, Combiner>, nullptr, AddressOf<&Combiner::Apply>};
}

struct SModeRow {
    EBlendMode mode;
    ModeRows rows;
};

// Keyed by mode: the table below is indexed from these keys, so an order
// slip cannot misplace a mode, and a mode missing or given twice fails to compile.
constexpr SModeRow kModes[] = {
    {eBlendNormal, {BlendRowNormal<3>, BlendRowNormal<1>, nullptr}},
    {eBlendDarken, Separable<Darken>()},
    {eBlendLighten, Separable<Lighten>()},
    {eBlendHue, ColorModel<false, HueHSY>()},
    {eBlendSaturation, ColorModel<false, SaturationHSY>()},
    {eBlendColor, ColorModel<false, ColorHSY>()},
    {eBlendLuminance, {BlendRowLuminance<false>, nullptr, nullptr}},
    {eBlendMultiply, Separable<Multiply>()},
    {eBlendScreen, Separable<Screen>()},
    {eBlendDissolve, {BlendRowDissolve<3>, BlendRowDissolve<1>, nullptr}},
    {eBlendOverlay, Separable<Overlay>()},
    {eBlendHardLight, Separable<HardLight>()},
    {eBlendSoftLight, InPlace<SoftLight>()},
    {eBlendDifference, Separable<Difference>()},
    {eBlendDodge, InPlace<Dodge>()},
    {eBlendBurn, InPlace<Burn>()},
    {eBlendExclusion, Separable<Exclusion>()},
    {eBlendHueHSL, ColorModel<true, HueHSL>()},
    {eBlendSaturationHSL, ColorModel<true, SaturationHSL>()},
    {eBlendColorHSL, ColorModel<true, ColorHSL>()},
    {eBlendLuminanceHSL, {BlendRowLuminance<true>, nullptr, nullptr}},
};

constexpr bool EveryModeOnce() {
    int seen[kBlendModeCount] = {};
    for (const SModeRow& row : kModes) {
        // The range test comes first to protect the array index. The increment returns the old
        // count, so a mode's second row makes the condition true.
        if (unsigned(row.mode) >= unsigned(kBlendModeCount) || seen[row.mode]++) return false;
    }
    // With every key in range and none repeated, a row count equal to the mode count leaves no
    // mode out.
    return std::size(kModes) == size_t(kBlendModeCount);
}
static_assert(EveryModeOnce(), "one row for every blend mode");

constexpr std::array<ModeRows, kBlendModeCount> IndexByMode() {
    std::array<ModeRows, kBlendModeCount> rows{};
    for (const SModeRow& row : kModes) rows[row.mode] = row.rows;
    return rows;
}
constexpr std::array<ModeRows, kBlendModeCount> kModeRows = IndexByMode();

}  // namespace

// Answers null for a mode out of range, a pixel width other than 1 or 3, or a colour mode asked
// for one-byte pixels, so the result must be tested before the call.
BlendRowFunction SelectBlendRowFunction(EBlendMode mode, int bytesPerPixel) {
    if (unsigned(mode) >= unsigned(kBlendModeCount)) return nullptr;
    return bytesPerPixel == 3 ? kModeRows[mode].row3 : bytesPerPixel == 1 ? kModeRows[mode].row1 : nullptr;
}

// Null also for the normal, dissolve and two luminance modes, whose rows carry no separate
// operation.
const void* BlendPixelOpForMode(EBlendMode mode) {
    if (unsigned(mode) >= unsigned(kBlendModeCount) || !kModeRows[mode].pixelOp) return nullptr;
    return kModeRows[mode].pixelOp();
}

// Stores the row and table pointers without copying what they point to, so the buffers must
// outlive the context's use. lookupFn is not set here.
void SetupBlendRowContext(SBlendRowContext* context, BYTE* canvasRow, BYTE* canvasMaskRow, const BYTE* layerRow,
                          const BYTE* layerMaskRow, int32_t pixelCount, int32_t opacity,
                          const SBlendRangeTables* tables, int32_t layerX, int32_t layerY, BYTE keepCanvasMask,
                          EBlendMode mode, const SAdjustLayerParams* adjustment, int16_t xStep) {
    context->size = sizeof(SBlendRowContext);
    context->canvasRow = canvasRow;
    context->canvasMaskRow = canvasMaskRow;
    context->layerRow = layerRow;
    context->layerMaskRow = layerMaskRow;
    context->pixelCount = pixelCount;
    context->opacity = opacity;
    context->tables = tables;
    context->layerX = layerX;
    context->layerY = layerY;
    context->keepCanvasMask = keepCanvasMask;
    context->xStep = xStep;
    context->adjustment = adjustment;
    // With an adjustment, pixelOp keeps whatever the context held before and mode is not used.
    if (!adjustment) context->pixelOp = BlendPixelOpForMode(mode);
}

namespace {
// Runs the row code's range rule on a single pixel through a minimal context, so both give the
// same result. Building a RowState also drops tables with no active range, in which case value
// comes back unchanged. A null m or c counts as 255.
BYTE RangeAlphaNamed(int px, const BYTE* lp, const BYTE* bp, const BYTE* m, const BYTE* c,
                     const SBlendRangeTables* tables, BYTE value) {
    SBlendRowContext ctx{};
    ctx.tables = tables;
    // The cast only satisfies the field's type; the range rule does not write through it.
    ctx.canvasMaskRow = const_cast<BYTE*>(c);
    RowState s(&ctx);
    uint32_t mv = m ? *m : 255, cv = c ? *c : 255;
    return BYTE(px == 3 ? RangeAlpha<3>(s, lp, bp, mv, cv, value) : RangeAlpha<1>(s, lp, bp, mv, cv, value));
}
}  // namespace

BYTE BlendRangeAlphaRGB(const BYTE* lp, const BYTE* bp, const BYTE* m, const BYTE* c, const SBlendRangeTables* t,
                        BYTE value) {
    return RangeAlphaNamed(3, lp, bp, m, c, t, value);
}
BYTE BlendRangeAlphaGrey(const BYTE* lp, const BYTE* bp, const BYTE* m, const BYTE* c, const SBlendRangeTables* t,
                         BYTE value) {
    return RangeAlphaNamed(1, lp, bp, m, c, t, value);
}
// Shares the signature of the two functions above, so it fits the same function pointer.
BYTE BlendRangeAlphaNone(const BYTE*, const BYTE*, const BYTE*, const BYTE*, const SBlendRangeTables*, BYTE value) {
    return value;
}

// These eight return the new byte and leave the canvas alone. They are the same instances whose
// addresses the mode table gives out, so a named call and a call through pixelOp agree.
BYTE BlendDarken(BYTE b, BYTE l, BYTE ar, BYTE ia) { return ValueOp<Darken>(b, l, ar, ia); }
BYTE BlendLighten(BYTE b, BYTE l, BYTE ar, BYTE ia) { return ValueOp<Lighten>(b, l, ar, ia); }
BYTE BlendMultiply(BYTE b, BYTE l, BYTE ar, BYTE ia) { return ValueOp<Multiply>(b, l, ar, ia); }
BYTE BlendScreen(BYTE b, BYTE l, BYTE ar, BYTE ia) { return ValueOp<Screen>(b, l, ar, ia); }
BYTE BlendOverlay(BYTE b, BYTE l, BYTE ar, BYTE ia) { return ValueOp<Overlay>(b, l, ar, ia); }
BYTE BlendHardLight(BYTE b, BYTE l, BYTE ar, BYTE ia) { return ValueOp<HardLight>(b, l, ar, ia); }
BYTE BlendDifference(BYTE b, BYTE l, BYTE ar, BYTE ia) { return ValueOp<Difference>(b, l, ar, ia); }
BYTE BlendExclusion(BYTE b, BYTE l, BYTE ar, BYTE ia) { return ValueOp<Exclusion>(b, l, ar, ia); }
// These three write their result through b, so the old canvas value is gone after the call.
void BlendSoftLight(BYTE* b, const BYTE* l, uint32_t x, uint32_t a, uint32_t n, uint32_t c) { InPlaceOp<SoftLight>(b, l, x, a, n, c); }
void BlendDodge(BYTE* b, const BYTE* l, uint32_t x, uint32_t a, uint32_t n, uint32_t c) { InPlaceOp<Dodge>(b, l, x, a, n, c); }
void BlendBurn(BYTE* b, const BYTE* l, uint32_t x, uint32_t a, uint32_t n, uint32_t c) { InPlaceOp<Burn>(b, l, x, a, n, c); }
// Both pixels must already be in the model that ToModel<false> produces. The results come out in
// blue, green, red order, matching the bytes of a pixel.
void CombineHueHSY(const SQColorFract& b, const SQColorFract& l, BYTE* B, BYTE* G, BYTE* R) { HueHSY::Apply(b, l, B, G, R); }
void CombineSaturationHSY(const SQColorFract& b, const SQColorFract& l, BYTE* B, BYTE* G, BYTE* R) { SaturationHSY::Apply(b, l, B, G, R); }
void CombineColorHSY(const SQColorFract& b, const SQColorFract& l, BYTE* B, BYTE* G, BYTE* R) { ColorHSY::Apply(b, l, B, G, R); }
// The HSL combiners need pixels converted with ToModel<true>; both models share one struct type,
// so the compiler cannot catch a mix-up.
void CombineHueHSL(const SQColorFract& b, const SQColorFract& l, BYTE* B, BYTE* G, BYTE* R) { HueHSL::Apply(b, l, B, G, R); }
void CombineSaturationHSL(const SQColorFract& b, const SQColorFract& l, BYTE* B, BYTE* G, BYTE* R) { SaturationHSL::Apply(b, l, B, G, R); }
void CombineColorHSL(const SQColorFract& b, const SQColorFract& l, BYTE* B, BYTE* G, BYTE* R) { ColorHSL::Apply(b, l, B, G, R); }
