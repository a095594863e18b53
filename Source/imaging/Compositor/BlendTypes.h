// Blend modes, blend-range tables and the per-row context of the layer
// compositor.
#pragma once
#include <cstddef>
#include <cstdint>
#include "BlendRanges.h"
#include "wintypes.h"

enum EBlendMode : uint8_t {
    eBlendNormal = 0,
    eBlendDarken = 1,
    eBlendLighten = 2,
    eBlendHue = 3,
    eBlendSaturation = 4,
    eBlendColor = 5,
    eBlendLuminance = 6,
    eBlendMultiply = 7,
    eBlendScreen = 8,
    eBlendDissolve = 9,
    eBlendOverlay = 10,
    eBlendHardLight = 11,
    eBlendSoftLight = 12,
    eBlendDifference = 13,
    eBlendDodge = 14,
    eBlendBurn = 15,
    eBlendExclusion = 16,
    eBlendHueHSL = 17,
    eBlendSaturationHSL = 18,
    eBlendColorHSL = 19,
    eBlendLuminanceHSL = 20,
};
constexpr int kBlendModeCount = 21;

// The 40-byte wire record: per channel 0 to 4, the layer's word then the
// underlying image's word; each word holds points 1 to 4 in address order.
struct SBlendRangeRecord {
    BYTE points[5][2][4];
};
static_assert(sizeof(SBlendRangeRecord) == 40);
constexpr uint32_t kBlendRangeIdentityWord = 0xFFFF0000u;  // (0, 0, 255, 255)

// SBlendRangeTables, the tables a layer composites with, is the head of the
// host's blend-range record (BlendRanges.h).

struct SAdjustLayerParams;

struct SBlendRowContext {
    uint32_t size;                     // always 96
    BYTE* canvasRow;
    BYTE* canvasMaskRow;               // null: no canvas mask
    const BYTE* layerRow;
    const BYTE* layerMaskRow;          // null: no layer mask
    int32_t pixelCount;
    int32_t opacity;
    const SBlendRangeTables* tables;
    int32_t layerX;
    int32_t layerY;
    BYTE keepCanvasMask;
    int16_t xStep;                     // always 1
    const SAdjustLayerParams* adjustment;
    const void* pixelOp;               // the mode's per-pixel operation
    const void* lookupFn;              // the adjustment pass's look-up function
};
static_assert(sizeof(SBlendRowContext) == 96);
static_assert(offsetof(SBlendRowContext, pixelCount) == 40);
static_assert(offsetof(SBlendRowContext, tables) == 48);
static_assert(offsetof(SBlendRowContext, keepCanvasMask) == 64);
static_assert(offsetof(SBlendRowContext, adjustment) == 72);
static_assert(offsetof(SBlendRowContext, pixelOp) == 80);

typedef void (*BlendRowFunction)(const SBlendRowContext* context);
