// The adjustment layer's row functions: six families (Normal, Dissolve,
// Separable, Color, Luminance, InPlace), each a per-pixel rule written once
// and instantiated over the source of the adjusted value, the pixel size and
// the mode's operator, so a row is one call and nothing is called per pixel.
// Only the canvas row is written; masks are read, never written.
#pragma once
#include <cstring>
#include <type_traits>
#include "AdjustedValues.h"
#include "ChannelTableMap.h"
#include "imaging/Compositor/BlendOps.h"

namespace adjust {

// What a row reads from its context, with the constant 255 for a missing mask.
struct Row {
    const SBlendTables& T;
    BYTE* canvas;
    const BYTE* canvasMask;
    const BYTE* layerMask;
    int32_t count;
    uint32_t o;
    const BYTE* thresholds;  // Dissolve: this row's line of the threshold table
    int64_t layerX;
    int64_t xStep;

    explicit Row(const SBlendRowContext* ctx)
        : T(SBlendTables::Get()),
          canvas(ctx->canvasRow),
          canvasMask(ctx->canvasMaskRow),
          layerMask(ctx->layerMaskRow),
          count(ctx->pixelCount),
          o(uint32_t(std::clamp(ctx->opacity, 0, 255))),
          thresholds(T.dissolve + size_t(((ctx->layerY % 128) + 128) % 128) * 128),
          layerX(ctx->layerX),
          xStep(ctx->xStep) {}

    uint32_t L(uint32_t p) const { return T.lut[p]; }
    uint32_t Ratio(uint32_t a, uint32_t n) const { return T.ratio[a * 256 + n]; }
    // The pixel's alpha; for the families that blend only over coverage, 0
    // where the canvas has none.
    uint32_t Alpha(uint32_t m) const { return L(m * o); }
    uint32_t CoveredAlpha(uint32_t m, uint32_t c) const { return c ? L(m * o) : 0; }
    // The adjusted value's share for alpha a over coverage c.
    uint32_t Share(uint32_t a, uint32_t c) const { return Ratio(a, c + L((255 - c) * a)); }
};

inline BYTE Mix(uint32_t from, uint32_t to, uint32_t r) { return BYTE((from * (65536 - r) + to * r + 32768) >> 16); }
inline BYTE Weigh(uint32_t X, uint32_t Y, uint32_t r) { return BYTE((X * r + Y * (65536 - r) + 32768) >> 16); }

// Each family's Pixel changes the Px bytes at p for layer-mask byte m,
// canvas-mask byte c and the pixel's place i in the row.
// A PerChannel family gives each channel from that channel alone (for a
// PerChannel source), so a row without masks can be done by one table a channel.

struct Normal {
    static constexpr bool kPerChannel = true;
    template <int Px, class Source>
    static void Pixel(const Row& r, const Source& src, BYTE* p, uint32_t m, uint32_t c, int32_t) {
        const uint32_t a = r.Alpha(m);
        if (!a) return;
        const uint32_t ratio = r.Share(a, c);
        BYTE A[Px];
        src.template Adjust<Px>(p, A);
        if (ratio == 65536) {
            std::memcpy(p, A, Px);  // the full share: the mix is the adjusted value itself
            return;
        }
        for (int k = 0; k < Px; ++k) p[k] = Mix(p[k], A[k], ratio);
    }
};

struct Dissolve {
    static constexpr bool kPerChannel = false;
    template <int Px, class Source>
    static void Pixel(const Row& r, const Source& src, BYTE* p, uint32_t m, uint32_t c, int32_t i) {
        const int64_t x = r.layerX + r.xStep * i;
        const uint32_t a = r.Alpha(m);
        if (a == 0 || a < r.thresholds[((x % 128) + 128) % 128]) return;
        Normal::Pixel<Px>(r, src, p, m, c, i);
    }
};

template <class Op>
struct Separable {
    static constexpr bool kPerChannel = true;
    template <int Px, class Source>
    static void Pixel(const Row& r, const Source& src, BYTE* p, uint32_t m, uint32_t c, int32_t) {
        const uint32_t a = r.CoveredAlpha(m, c);
        if (!a) return;
        const uint32_t ratio = r.Share(a, c);
        BYTE A[Px];
        src.template Adjust<Px>(p, A);
        for (int k = 0; k < Px; ++k) {
            const uint32_t v = p[k], F = Op::Apply(r.T.lut, v, A[k], r.o, 255 - r.o);
            p[k] = Weigh(r.L(F * c + A[k] * (255 - c)), r.L(v * (255 - m) + F * m), ratio);
        }
    }
};

template <bool Hsl, class Combiner>
struct Color {
    static constexpr bool kPerChannel = false;
    template <int Px, class Source>
    static void Pixel(const Row& r, const Source& src, BYTE* p, uint32_t m, uint32_t c, int32_t) {
        static_assert(Px == 3, "colour pixels only");
        const uint32_t a = r.CoveredAlpha(m, c);
        if (!a) return;
        const uint32_t ratio = r.Share(a, c);
        BYTE A[3], E[3];
        src.template Adjust<3>(p, A);
        SQColorFract base, adjusted;
        blendop::ToModel<Hsl>(p, base);
        blendop::ToModel<Hsl>(A, adjusted);
        Combiner::Apply(base, adjusted, &E[0], &E[1], &E[2]);
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = p[k], F = r.L(v * (255 - r.o) + E[k] * r.o);
            p[k] = Weigh(r.L(F * c + A[k] * (255 - c)), r.L(v * (255 - m) + F * m), ratio);
        }
    }
};

template <bool Hsl>
struct Luminance {
    static constexpr bool kPerChannel = false;
    template <int Px, class Source>
    static void Pixel(const Row& r, const Source& src, BYTE* p, uint32_t m, uint32_t c, int32_t) {
        static_assert(Px == 3, "colour pixels only");
        const uint32_t a = r.CoveredAlpha(m, c);
        if (!a) return;
        const uint32_t t = r.L((255 - c) * a), ratio = r.Ratio(t, c + t);
        BYTE A[3], mixed[3];
        src.template Adjust<3>(p, A);
        for (int k = 0; k < 3; ++k) mixed[k] = Mix(p[k], A[k], ratio);
        const uint64_t yb = blendop::LumaInt<Hsl>(p), ya = blendop::LumaInt<Hsl>(A), u = r.L((255 - a) * c);
        SQColorFract out;
        blendop::ToModel<Hsl>(mixed, out);
        out.luma = double((ya * a + yb * u) / (u + a)) / kQFractIntScale;
        blendop::FromModel<Hsl>(out, p);
    }
};

template <class Op>
struct InPlace {
    static constexpr bool kPerChannel = true;
    template <int Px, class Source>
    static void Pixel(const Row& r, const Source& src, BYTE* p, uint32_t m, uint32_t c, int32_t) {
        const uint32_t a = r.CoveredAlpha(m, c);
        if (!a) return;
        const uint32_t n = c + r.L((255 - c) * a), k = c * 255 / n;
        BYTE A[Px];
        src.template Adjust<Px>(p, A);
        for (int ch = 0; ch < Px; ++ch) p[ch] = Op::Apply(r.T, p[ch], A[ch], k, a, n, c);
    }
};

// Without masks every pixel of the row has the same alphas, so a family
// and source that work channel by channel reduce to one table a channel.
template <class Family, class Source, int Px>
void AdjustRowByTables(const Row& r, const Source& src) {
    if (std::is_same_v<Family, Normal> && r.o == 255) {
        // Full share over full coverage: the source's own tables.
        const BYTE* const own[3] = {src.template TableOf<Px>(0), src.template TableOf<Px>(1), src.template TableOf<Px>(2)};
        return MapChannelTables(r.canvas, r.count, Px, own);
    }
    BYTE tables[Px][256];
    for (int v = 0; v < 256; ++v) {
        BYTE p[Px];
        std::memset(p, v, Px);
        Family::template Pixel<Px>(r, src, p, 255, 255, 0);
        for (int k = 0; k < Px; ++k) tables[k][v] = p[k];
    }
    const BYTE* const composed[3] = {tables[0], tables[Px == 3 ? 1 : 0], tables[Px == 3 ? 2 : 0]};
    MapChannelTables(r.canvas, r.count, Px, composed);
}

template <class Family, class Source, int Px>
void AdjustRow(const SBlendRowContext* ctx) {
    const Row r(ctx);
    if (r.count < 1 || r.o == 0) return;  // opacity 0 leaves every pixel
    const Source src(*ctx->adjustment);
    if (!r.layerMask && !r.canvasMask) {
        if constexpr (Family::kPerChannel && Source::kPerChannel) return AdjustRowByTables<Family, Source, Px>(r, src);
        // Normal at full opacity over full coverage: every pixel takes its adjusted value.
        if (std::is_same_v<Family, Normal> && r.o == 255) return AdjustRun<Px>(src, r.canvas, r.count);
    }
    BYTE* p = r.canvas;
    for (int32_t i = 0; i < r.count; ++i, p += Px)
        Family::template Pixel<Px>(r, src, p, r.layerMask ? r.layerMask[i] : 255u, r.canvasMask ? r.canvasMask[i] : 255u, i);
}

}  // namespace adjust
