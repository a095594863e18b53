// Per-pixel blend operations. Each operator is written once, as a struct
// with a static Apply over the library's tables; the row functions are
// instantiated from them, and the named functions below are the same
// operators for callers that hold a function pointer.
#pragma once
#include <algorithm>
#include <cstdint>
#include "BlendTypes.h"
#include "QColorModels.h"
#include "QLookupTables.h"

struct SBlendTables {
    const BYTE* lut;
    const uint32_t* ratio;  // ratio[a * 256 + n]
    const BYTE* dissolve;   // dissolve[y * 128 + x]
    const BYTE* sqrt256;
    static const SBlendTables& Get() noexcept {
        static const SBlendTables tables{GetMask64KLUT(), GetAlphaRatioTable(), GetDissolveTable(), GetSqrt256Table()};
        return tables;
    }
};

// The product table's rule, n / 255 rounded as (n + 127) / 255, written as
// arithmetic: the same bytes as the table, in a form loops can vectorise.
struct SProductRule {
    uint32_t operator[](uint32_t n) const { return (n + 127) / 255; }
};

// x / d rounded down for x below 2^24 and a quotient below 2^16, d at least
// 1, through a float quotient: its error stays under 2^-9 while a fraction
// k / d is at least 1/255 away from the next integer, so truncating it gives
// the exact integer part, and loops over it vectorise.
inline uint32_t DivideExact(uint32_t x, uint32_t d) {
    return uint32_t(int32_t(float(int32_t(x)) / float(int32_t(d))));  // signed: the conversions vectorise
}

// The alpha-ratio table's rule, a * 65536 / n rounded (65536 when a >= n, 0
// when n = 0), as arithmetic.
inline uint32_t RatioRule(uint32_t a, uint32_t n) {
    const uint32_t q = DivideExact(a * 65536 + n / 2, n + (n == 0));
    // Selections as masks, so the loops that use the rule stay branch-free.
    const uint32_t whole = 0u - uint32_t(a >= n), some = 0u - uint32_t(n != 0);
    return ((q & ~whole) | (65536u & whole)) & some;
}
// The same where n is 255, as on a covered canvas.
inline uint32_t RatioOfCovered(uint32_t a) { return (a * 65536 + 127) / 255; }

// The tables of SBlendTables as their rules, for the vectorised rows.
struct SBlendRules {
    struct SRatio {
        uint32_t operator[](uint32_t i) const { return RatioRule(i >> 8, i & 255); }
    };
    // round(sqrt(v * 255)): no square root of an integer lies within 1/2044
    // of a half, far beyond the float root's error, so rounding it is exact.
    struct SRoot {
        uint32_t operator[](uint32_t v) const {
            return uint32_t(int32_t(__builtin_sqrtf(float(int32_t(v * 255))) + 0.5f));
        }
    };
    SProductRule lut;
    SRatio ratio;
    SRoot sqrt256;
};

// Value form: (base b, layer l, alpha ar, 255 - ar) -> new byte.
typedef BYTE (*BlendValueOp)(BYTE b, BYTE l, BYTE ar, BYTE ia);
// In-place form: writes *b from (b, l, x = c * 255 / n, a, n, c).
typedef void (*BlendInPlaceOp)(BYTE* b, const BYTE* l, uint32_t x, uint32_t a, uint32_t n, uint32_t c);
// Colour-model form: base and layer colours in the model -> output bytes.
typedef void (*BlendColorOp)(const SQColorFract& base, const SQColorFract& layer, BYTE* blue, BYTE* green, BYTE* red);

namespace blendop {

struct Darken {
    template <class Lut>
    static BYTE Apply(const Lut& L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia) {
        return L[std::min(b, l) * ar + b * ia];
    }
    template <class Lut>
    static BYTE Full(const Lut&, uint32_t b, uint32_t l) { return BYTE(std::min(b, l)); }
};
struct Lighten {
    template <class Lut>
    static BYTE Apply(const Lut& L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia) {
        return L[std::max(b, l) * ar + b * ia];
    }
    template <class Lut>
    static BYTE Full(const Lut&, uint32_t b, uint32_t l) { return BYTE(std::max(b, l)); }
};
struct Multiply {
    template <class Lut>
    static BYTE Apply(const Lut& L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia) {
        return L[L[l * b] * ar + b * ia];
    }
    template <class Lut>
    static BYTE Full(const Lut& L, uint32_t b, uint32_t l) { return L[l * b]; }
};
struct Screen {
    template <class Lut>
    static BYTE Apply(const Lut& L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia) {
        return L[(255 - L[(255 - b) * (255 - l)]) * ar + b * ia];
    }
    template <class Lut>
    static BYTE Full(const Lut& L, uint32_t b, uint32_t l) { return BYTE(255 - L[(255 - b) * (255 - l)]); }
};
// Overlay and HardLight share their two forms and differ in what is tested.
// Full is each operator at alpha 255, where the outer product-table step
// LUT[f * 255 + b * 0] is f itself, so it is left out.
inline BYTE OverlayFull(uint32_t b, uint32_t l, bool low) {
    const uint32_t multiplied = (l * b) >> 7, screened = 255 - (((255 - l) * (255 - b)) >> 7);
    return BYTE(low ? multiplied : screened);
}
template <class Lut>
inline BYTE OverlayForms(const Lut& L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia, bool low) {
    return low ? L[b * ia + ((l * b) >> 7) * ar] : L[(255 - (((255 - l) * (255 - b)) >> 7)) * ar + b * ia];
}
struct Overlay {
    template <class Lut>
    static BYTE Apply(const Lut& L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia) {
        return OverlayForms(L, b, l, ar, ia, b < 128);
    }
    template <class Lut>
    static BYTE Full(const Lut&, uint32_t b, uint32_t l) { return OverlayFull(b, l, b < 128); }
};
struct HardLight {
    template <class Lut>
    static BYTE Apply(const Lut& L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia) {
        return OverlayForms(L, b, l, ar, ia, l < 128);
    }
    template <class Lut>
    static BYTE Full(const Lut&, uint32_t b, uint32_t l) { return OverlayFull(b, l, l < 128); }
};
struct Difference {
    template <class Lut>
    static BYTE Apply(const Lut& L, uint32_t b, uint32_t l, uint32_t ar, uint32_t) {
        int d = int(b) - int(L[l * ar]);
        return BYTE(d < 0 ? -d : d);
    }
    template <class Lut>
    static BYTE Full(const Lut&, uint32_t b, uint32_t l) { return BYTE(b > l ? b - l : l - b); }
};
struct Exclusion {
    template <class Lut>
    static BYTE Apply(const Lut& L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia) {
        return L[L[l * (255 - b) + (255 - l) * b] * ar + b * ia];
    }
    template <class Lut>
    static BYTE Full(const Lut& L, uint32_t b, uint32_t l) { return L[l * (255 - b) + (255 - l) * b]; }
};

struct SoftLight {
    template <class Tables>
    static BYTE Apply(const Tables& T, uint32_t b, uint32_t l, uint32_t, uint32_t a, uint32_t n, uint32_t c) {
        const auto& L = T.lut;
        uint32_t r = T.ratio[a * 256 + n];
        uint32_t bp = L[32640 + int32_t(c) * (int32_t(b) - 128)];
        // Both forms' indices, the unused one 0, so no branch guards a look-up.
        const bool low = l <= 128;
        const uint32_t lowAt = low ? uint32_t(int32_t(255 - 2 * l) * int32_t(L[bp * bp]) + int32_t(2 * l * bp)) : 0;
        const uint32_t root = T.sqrt256[bp];
        const uint32_t highAt = low ? 0 : 2 * (root * (l - 128) + (255 - l) * bp);
        const uint32_t s = L[low ? lowAt : highAt];
        return BYTE((s * r + (65536 - r) * b) >> 16);
    }
};
// Dodge and Burn decide with selections, not branches, so their rows vectorise.
struct Dodge {
    template <class Tables>
    static BYTE Apply(const Tables& T, uint32_t b, uint32_t l, uint32_t x, uint32_t a, uint32_t, uint32_t) {
        const uint32_t X = x * b, d = T.lut[l * a];
        const uint32_t q = std::min<uint32_t>(DivideExact(X, std::max<uint32_t>(255 - d, 1)), 255);
        return BYTE(X == 0 ? 0 : d == 255 ? 255 : q);
    }
};
struct Burn {
    template <class Tables>
    static BYTE Apply(const Tables& T, uint32_t b, uint32_t l, uint32_t x, uint32_t a, uint32_t, uint32_t) {
        const uint32_t X = x * (255 - b), d = T.lut[(255 - l) * a];
        const uint32_t q = DivideExact(X, std::max<uint32_t>(255 - d, 1));
        return BYTE(X == 0 ? 255 : d == 255 ? 0 : q > 255 ? 0 : 255 - q);
    }
};

// A blue-green-red pixel into a colour model's fractions and back; lumas
// as integers at the library's fraction scale, where the luminance modes
// mix them.
template <bool Hsl>
inline void ToModel(const BYTE* p, SQColorFract& f) {
    if (Hsl) RGB_to_HSL_Fract(p[2], p[1], p[0], f);
    else RGB_to_HSY_Fract(p[2], p[1], p[0], f);
}
template <bool Hsl>
inline void FromModel(const SQColorFract& f, BYTE* p) {
    if (Hsl) HSL_Fract_to_RGB(f, p[2], p[1], p[0]);
    else HSY_Fract_to_RGB(f, p[2], p[1], p[0]);
}
template <bool Hsl>
inline uint32_t LumaInt(const BYTE* p) {
    SQColorFract f;
    ToModel<Hsl>(p, f);
    return uint32_t(f.luma * kQFractIntScale + 0.5);
}

// Colour combiners: which of hue, saturation and luma come from the layer.
template <bool Hsl, bool HueFromLayer, bool SatFromLayer>
struct Combine {
    static void Apply(const SQColorFract& base, const SQColorFract& layer, BYTE* blue, BYTE* green, BYTE* red) {
        SQColorFract out{HueFromLayer ? layer.hue : base.hue, SatFromLayer ? layer.saturation : base.saturation,
                         base.luma};
        if (Hsl) HSL_Fract_to_RGB(out, *red, *green, *blue);
        else HSY_Fract_to_RGB(out, *red, *green, *blue);
    }
};
using HueHSY = Combine<false, true, false>;
using SaturationHSY = Combine<false, false, true>;
using ColorHSY = Combine<false, true, true>;
using HueHSL = Combine<true, true, false>;
using SaturationHSL = Combine<true, false, true>;
using ColorHSL = Combine<true, true, true>;

}  // namespace blendop

// The operators as plain functions (value, in-place and colour-model forms).
BYTE BlendDarken(BYTE b, BYTE l, BYTE ar, BYTE ia);
BYTE BlendLighten(BYTE b, BYTE l, BYTE ar, BYTE ia);
BYTE BlendMultiply(BYTE b, BYTE l, BYTE ar, BYTE ia);
BYTE BlendScreen(BYTE b, BYTE l, BYTE ar, BYTE ia);
BYTE BlendOverlay(BYTE b, BYTE l, BYTE ar, BYTE ia);
BYTE BlendHardLight(BYTE b, BYTE l, BYTE ar, BYTE ia);
BYTE BlendDifference(BYTE b, BYTE l, BYTE ar, BYTE ia);
BYTE BlendExclusion(BYTE b, BYTE l, BYTE ar, BYTE ia);
void BlendSoftLight(BYTE* b, const BYTE* l, uint32_t x, uint32_t a, uint32_t n, uint32_t c);
void BlendDodge(BYTE* b, const BYTE* l, uint32_t x, uint32_t a, uint32_t n, uint32_t c);
void BlendBurn(BYTE* b, const BYTE* l, uint32_t x, uint32_t a, uint32_t n, uint32_t c);
void CombineHueHSY(const SQColorFract& base, const SQColorFract& layer, BYTE* blue, BYTE* green, BYTE* red);
void CombineSaturationHSY(const SQColorFract& base, const SQColorFract& layer, BYTE* blue, BYTE* green, BYTE* red);
void CombineColorHSY(const SQColorFract& base, const SQColorFract& layer, BYTE* blue, BYTE* green, BYTE* red);
void CombineHueHSL(const SQColorFract& base, const SQColorFract& layer, BYTE* blue, BYTE* green, BYTE* red);
void CombineSaturationHSL(const SQColorFract& base, const SQColorFract& layer, BYTE* blue, BYTE* green, BYTE* red);
void CombineColorHSL(const SQColorFract& base, const SQColorFract& layer, BYTE* blue, BYTE* green, BYTE* red);
