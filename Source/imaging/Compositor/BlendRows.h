// Row functions of the blend modes, their selection by mode and pixel width,
// the row context set-up and the blend-range alpha functions.
#pragma once
#include "BlendOps.h"
#include "BlendTypes.h"

// The row function for a mode and bytes per pixel (1 or 3), or null.
BlendRowFunction SelectBlendRowFunction(EBlendMode mode, int bytesPerPixel);

void SetupBlendRowContext(SBlendRowContext* context, BYTE* canvasRow, BYTE* canvasMaskRow, const BYTE* layerRow,
                          const BYTE* layerMaskRow, int32_t pixelCount, int32_t opacity,
                          const SBlendRangeTables* tables, int32_t layerX, int32_t layerY, BYTE keepCanvasMask,
                          EBlendMode mode, const SAdjustLayerParams* adjustment, int16_t xStep);

// The mode's per-pixel operation as stored in the context, or null.
const void* BlendPixelOpForMode(EBlendMode mode);

BYTE BlendRangeAlphaRGB(const BYTE* layerPixel, const BYTE* canvasPixel, const BYTE* m, const BYTE* c,
                        const SBlendRangeTables* tables, BYTE value);
BYTE BlendRangeAlphaGrey(const BYTE* layerPixel, const BYTE* canvasPixel, const BYTE* m, const BYTE* c,
                         const SBlendRangeTables* tables, BYTE value);
BYTE BlendRangeAlphaNone(const BYTE* layerPixel, const BYTE* canvasPixel, const BYTE* m, const BYTE* c,
                         const SBlendRangeTables* tables, BYTE value);
