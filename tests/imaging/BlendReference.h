// The blend rules written out plainly, per pixel, as the reference the
// row-function tests compare against: products through the product table,
// mixing weights from the alpha-ratio table.
#pragma once
#include <algorithm>
#include <cstdint>
#include "QColorModels.h"
#include "QLookupTables.h"

namespace blendref {
inline const BYTE* Lut() { return GetMask64KLUT(); }
inline uint32_t Ratio(uint32_t a, uint32_t n) { return GetAlphaRatioTable()[a * 256 + n]; }
inline uint32_t L(uint32_t p) { return Lut()[p]; }

inline uint32_t ValueOp(int mode, uint32_t b, uint32_t l, uint32_t ar) {
    const uint32_t ia = 255 - ar;
    switch (mode) {
    case 1: return L(std::min(b, l) * ar + b * ia);
    case 2: return L(std::max(b, l) * ar + b * ia);
    case 7: return L(L(l * b) * ar + b * ia);
    case 8: return L((255 - L((255 - b) * (255 - l))) * ar + b * ia);
    case 10: case 11: {
        bool low = mode == 10 ? b < 128 : l < 128;
        return low ? L(b * ia + ((l * b) >> 7) * ar) : L((255 - (((255 - l) * (255 - b)) >> 7)) * ar + b * ia);
    }
    case 13: { int d = int(b) - int(L(l * ar)); return uint32_t(d < 0 ? -d : d); }
    case 16: return L(L(l * (255 - b) + (255 - l) * b) * ar + b * ia);
    }
    return 0;
}

inline uint32_t InPlaceOp(int mode, uint32_t b, uint32_t l, uint32_t x, uint32_t a, uint32_t n, uint32_t c) {
    if (mode == 12) {
        uint32_t r = Ratio(a, n);
        int64_t bp = L(uint32_t(32640 + int64_t(c) * (int64_t(b) - 128)));
        int64_t s = l <= 128 ? L(uint32_t((255 - 2 * int64_t(l)) * L(uint32_t(bp * bp)) + 2 * int64_t(l) * bp))
                             : L(uint32_t(2 * (GetSqrt256Table()[bp] * (int64_t(l) - 128) + (255 - int64_t(l)) * bp)));
        return uint32_t((uint64_t(s) * r + (65536 - r) * uint64_t(b)) >> 16);
    }
    if (mode == 14) {
        uint32_t X = x * b, D = L(l * a);
        if (X == 0) return 0;
        if (D == 255) return 255;
        return std::min<uint32_t>(X / (255 - D), 255);
    }
    uint32_t X = x * (255 - b), D = L((255 - l) * a);
    if (X == 0) return 255;
    if (D == 255) return 0;
    uint32_t q = X / (255 - D);
    return q > 255 ? 0 : 255 - q;
}

// The colour a combiner gives: which of hue, saturation and luma come from the layer.
inline void CombinedColour(int mode, const BYTE* b, const BYTE* l, BYTE* out) {
    const bool hsl = mode >= 17;
    const int kind = hsl ? mode - 17 : mode - 3;  // 0 hue, 1 saturation, 2 colour
    SQColorFract base, layer;
    if (hsl) { RGB_to_HSL_Fract(b[2], b[1], b[0], base); RGB_to_HSL_Fract(l[2], l[1], l[0], layer); }
    else { RGB_to_HSY_Fract(b[2], b[1], b[0], base); RGB_to_HSY_Fract(l[2], l[1], l[0], layer); }
    SQColorFract mixed{kind != 1 ? layer.hue : base.hue, kind != 0 ? layer.saturation : base.saturation, base.luma};
    if (hsl) HSL_Fract_to_RGB(mixed, out[2], out[1], out[0]);
    else HSY_Fract_to_RGB(mixed, out[2], out[1], out[0]);
}

inline void ToModel(bool hsl, const BYTE* p, SQColorFract& f) {
    if (hsl) RGB_to_HSL_Fract(p[2], p[1], p[0], f);
    else RGB_to_HSY_Fract(p[2], p[1], p[0], f);
}
// A luma as the integer the luminance modes divide, at the library's fraction scale.
inline uint64_t LumaOf(bool hsl, const BYTE* p) {
    SQColorFract f;
    ToModel(hsl, p, f);
    return uint64_t(f.luma * kQFractIntScale + 0.5);
}

}  // namespace blendref
