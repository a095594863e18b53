// Choosing an adjustment layer's row function and per-pixel operation from
// its type, the layer's blend mode and the canvas's bytes per pixel.
#pragma once
#include "AdjustLayerParams.h"
#include "imaging/Compositor/BlendTypes.h"

// The row function for the type, mode and pixel size (3 for a 3-byte canvas,
// anything else the one-byte rows), or null: a type above 8, a mode above 20,
// a pixel size the pair does not serve, or a table the type reads missing
// from the context's descriptor (a null descriptor too). Stores the
// operation and the look-up function the type's variant uses in the context.
BlendRowFunction SelectAdjustmentRowFunction(SBlendRowContext* context, EAdjustLayerType type, EBlendMode mode,
                                             uint8_t bytesPerPixel);

// Stores the table variant of the mode's operation (modes 1, 2, 7, 8 and
// 10 to 16) or the mode's colour combiner (3 to 5, 17 to 19); for other
// modes stores nothing.
void SelectAdjustmentPixelOp(SBlendRowContext* context, EBlendMode mode);
