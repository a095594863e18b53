// The adjustment layer's per-pixel operations: each blend operator of the
// ordinary modes (Darken to Burn) with the adjusted value in place of the
// layer's and the opacity in place of the range alpha, in three variants by
// how the adjusted value is obtained (table look-up, lightness percentage,
// channel mix). The operators themselves are the blend modes' own; these
// are the forms the row context's operation slot carries.
#pragma once
#include "AdjustedValues.h"
#include "imaging/Compositor/BlendOps.h"

// Value form (Darken, Lighten, Multiply, Screen, Overlay, HardLight,
// Difference, Exclusion) -> the new channel byte.
typedef BYTE (*AdjustTableValueOp)(BYTE v, BYTE x, BYTE o, BYTE io, const BYTE* table, AdjustLookupFn lookup);
typedef BYTE (*AdjustHslValueOp)(BYTE v, BYTE x, int32_t hueIndex, BYTE o, BYTE io, const int32_t* lightness,
                                 AdjustPercentFn percent);
typedef BYTE (*AdjustMixValueOp)(BYTE v, const SAdjustMixWeights* weights, const BYTE* pixel, BYTE o, BYTE io);
// In-place form (SoftLight, Dodge, Burn), with k = c * 255 / n, the pixel's
// alpha a, the combined alpha n and the canvas coverage c -> the new byte.
typedef BYTE (*AdjustTableInPlaceOp)(BYTE v, BYTE x, uint32_t k, uint32_t a, const BYTE* table, uint32_t n,
                                     uint32_t c, AdjustLookupFn lookup);
typedef BYTE (*AdjustHslInPlaceOp)(BYTE v, BYTE x, int32_t hueIndex, const int32_t* lightness, uint32_t k, uint32_t a,
                                   uint32_t n, uint32_t c, AdjustPercentFn percent);
typedef BYTE (*AdjustMixInPlaceOp)(BYTE v, const BYTE* pixel, uint32_t k, uint32_t a, const SAdjustMixWeights* weights,
                                   uint32_t n, uint32_t c);

namespace adjust {

// Op is a value-form operator of blendop (Apply(L, b, l, ar, ia)).
template <class Op>
BYTE TableValue(BYTE v, BYTE x, BYTE o, BYTE io, const BYTE* table, AdjustLookupFn lookup) {
    return Op::Apply(SBlendTables::Get().lut, v, lookup(x, table), o, io);
}
template <class Op>
BYTE HslValue(BYTE v, BYTE x, int32_t hueIndex, BYTE o, BYTE io, const int32_t* lightness, AdjustPercentFn percent) {
    return Op::Apply(SBlendTables::Get().lut, v, percent(x, lightness, hueIndex), o, io);
}
template <class Op>
BYTE MixValue(BYTE v, const SAdjustMixWeights* weights, const BYTE* pixel, BYTE o, BYTE io) {
    return Op::Apply(SBlendTables::Get().lut, v, MixChannel(*weights, pixel), o, io);
}

// Op is an in-place operator of blendop (Apply(T, b, l, x, a, n, c)).
template <class Op>
BYTE TableInPlace(BYTE v, BYTE x, uint32_t k, uint32_t a, const BYTE* table, uint32_t n, uint32_t c,
                  AdjustLookupFn lookup) {
    return Op::Apply(SBlendTables::Get(), v, lookup(x, table), k, a, n, c);
}
template <class Op>
BYTE HslInPlace(BYTE v, BYTE x, int32_t hueIndex, const int32_t* lightness, uint32_t k, uint32_t a, uint32_t n,
                uint32_t c, AdjustPercentFn percent) {
    return Op::Apply(SBlendTables::Get(), v, percent(x, lightness, hueIndex), k, a, n, c);
}
template <class Op>
BYTE MixInPlace(BYTE v, const BYTE* pixel, uint32_t k, uint32_t a, const SAdjustMixWeights* weights, uint32_t n,
                uint32_t c) {
    return Op::Apply(SBlendTables::Get(), v, MixChannel(*weights, pixel), k, a, n, c);
}

}  // namespace adjust
