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

// Value form: (base b, layer l, alpha ar, 255 - ar) -> new byte.
typedef BYTE (*BlendValueOp)(BYTE b, BYTE l, BYTE ar, BYTE ia);
// In-place form: writes *b from (b, l, x = c * 255 / n, a, n, c).
typedef void (*BlendInPlaceOp)(BYTE* b, const BYTE* l, uint32_t x, uint32_t a, uint32_t n, uint32_t c);
// Colour-model form: base and layer colours in the model -> output bytes.
typedef void (*BlendColorOp)(const SQColorFract& base, const SQColorFract& layer, BYTE* blue, BYTE* green, BYTE* red);

namespace blendop {

struct Darken {
    static BYTE Apply(const BYTE* L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia) {
        return L[std::min(b, l) * ar + b * ia];
    }
    static BYTE Full(const BYTE*, uint32_t b, uint32_t l) { return BYTE(std::min(b, l)); }
};
struct Lighten {
    static BYTE Apply(const BYTE* L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia) {
        return L[std::max(b, l) * ar + b * ia];
    }
    static BYTE Full(const BYTE*, uint32_t b, uint32_t l) { return BYTE(std::max(b, l)); }
};
struct Multiply {
    static BYTE Apply(const BYTE* L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia) {
        return L[L[l * b] * ar + b * ia];
    }
    static BYTE Full(const BYTE* L, uint32_t b, uint32_t l) { return L[l * b]; }
};
struct Screen {
    static BYTE Apply(const BYTE* L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia) {
        return L[(255 - L[(255 - b) * (255 - l)]) * ar + b * ia];
    }
    static BYTE Full(const BYTE* L, uint32_t b, uint32_t l) { return BYTE(255 - L[(255 - b) * (255 - l)]); }
};
// Overlay and HardLight share their two forms and differ in what is tested.
// Full is each operator at alpha 255, where the outer product-table step
// LUT[f * 255 + b * 0] is f itself, so it is left out.
inline BYTE OverlayFull(uint32_t b, uint32_t l, bool low) {
    const uint32_t multiplied = (l * b) >> 7, screened = 255 - (((255 - l) * (255 - b)) >> 7);
    return BYTE(low ? multiplied : screened);
}
inline BYTE OverlayForms(const BYTE* L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia, bool low) {
    return low ? L[b * ia + ((l * b) >> 7) * ar] : L[(255 - (((255 - l) * (255 - b)) >> 7)) * ar + b * ia];
}
struct Overlay {
    static BYTE Apply(const BYTE* L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia) {
        return OverlayForms(L, b, l, ar, ia, b < 128);
    }
    static BYTE Full(const BYTE*, uint32_t b, uint32_t l) { return OverlayFull(b, l, b < 128); }
};
struct HardLight {
    static BYTE Apply(const BYTE* L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia) {
        return OverlayForms(L, b, l, ar, ia, l < 128);
    }
    static BYTE Full(const BYTE*, uint32_t b, uint32_t l) { return OverlayFull(b, l, l < 128); }
};
struct Difference {
    static BYTE Apply(const BYTE* L, uint32_t b, uint32_t l, uint32_t ar, uint32_t) {
        int d = int(b) - int(L[l * ar]);
        return BYTE(d < 0 ? -d : d);
    }
    static BYTE Full(const BYTE*, uint32_t b, uint32_t l) { return BYTE(b > l ? b - l : l - b); }
};
struct Exclusion {
    static BYTE Apply(const BYTE* L, uint32_t b, uint32_t l, uint32_t ar, uint32_t ia) {
        return L[L[l * (255 - b) + (255 - l) * b] * ar + b * ia];
    }
    static BYTE Full(const BYTE* L, uint32_t b, uint32_t l) { return L[l * (255 - b) + (255 - l) * b]; }
};

struct SoftLight {
    static BYTE Apply(const SBlendTables& T, uint32_t b, uint32_t l, uint32_t, uint32_t a, uint32_t n, uint32_t c) {
        const BYTE* L = T.lut;
        uint32_t r = T.ratio[a * 256 + n];
        uint32_t bp = L[32640 + int32_t(c) * (int32_t(b) - 128)];
        uint32_t s;
        if (l <= 128)
            s = L[uint32_t(int32_t(255 - 2 * l) * int32_t(L[bp * bp]) + int32_t(2 * l * bp))];
        else
            s = L[2 * (T.sqrt256[bp] * (l - 128) + (255 - l) * bp)];
        return BYTE((s * r + (65536 - r) * b) >> 16);
    }
};
struct Dodge {
    static BYTE Apply(const SBlendTables& T, uint32_t b, uint32_t l, uint32_t x, uint32_t a, uint32_t, uint32_t) {
        uint32_t X = x * b, d = T.lut[l * a];
        if (X == 0) return 0;
        if (d == 255) return 255;
        return BYTE(std::min<uint32_t>(X / (255 - d), 255));
    }
};
struct Burn {
    static BYTE Apply(const SBlendTables& T, uint32_t b, uint32_t l, uint32_t x, uint32_t a, uint32_t, uint32_t) {
        uint32_t X = x * (255 - b), d = T.lut[(255 - l) * a];
        if (X == 0) return 255;
        if (d == 255) return 0;
        uint32_t q = X / (255 - d);
        return BYTE(q > 255 ? 0 : 255 - q);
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
