// The adjustment descriptor a host's adjustment layer fills and the
// compositor reads: the adjustment type and the tables and values it uses.
// The caller owns the record and every table it points to for the whole call.
#pragma once
#include <cstddef>
#include <cstdint>

// What an adjustment computes from each canvas pixel.
enum EAdjustLayerType : uint32_t {
    eAdjustLevels = 0,            // channel tables
    eAdjustCurves = 1,            // channel tables
    eAdjustBrightnessContrast = 2,// master table
    eAdjustColorBalance = 3,      // channel tables; on grey only Normal and Dissolve
    eAdjustHueSaturation = 4,     // hue, saturation and lightness tables by hue
    eAdjustChannelMixer = 5,      // channel mix
    eAdjustInvert = 6,            // master table
    eAdjustThreshold = 7,         // master table on the pixel's luma
    eAdjustPosterize = 8,         // master table
};
constexpr uint32_t kAdjustLayerTypeCount = 9;

// One output channel's mix: percent of source red, green and blue, and a
// constant in percent of 255.
struct SAdjustMixWeights {
    int32_t red;
    int32_t green;
    int32_t blue;
    int32_t constant;
};
static_assert(sizeof(SAdjustMixWeights) == 16);

struct SAdjustLayerParams {
    static constexpr uint32_t kSize = 1688;

    uint32_t type;                       // EAdjustLayerType
    uint8_t otherData4[1364];
    uint32_t mixMonochrome;              // non-zero: every output takes the red output's weights
    SAdjustMixWeights mixWeights[3];     // blue output, green output, red output
    uint32_t colorize;                   // non-zero: one hue for the whole image
    uint8_t otherData1424[200];
    const uint8_t* channelTables[3];     // blue, green, red; grey pixels use red's
    const uint8_t* masterTable;
    uint8_t otherData1656[8];
    const int32_t* hueShifts;            // [360] degrees, by the pixel's hue
    const int32_t* lightnessPercents;    // [360] -100 to 100, by hue
    const int32_t* saturationShifts;     // [360] added to 0-255 saturation; with colorize the saturation itself
};
static_assert(sizeof(SAdjustLayerParams) == SAdjustLayerParams::kSize);
static_assert(offsetof(SAdjustLayerParams, mixMonochrome) == 1368);
static_assert(offsetof(SAdjustLayerParams, mixWeights) == 1372);
static_assert(offsetof(SAdjustLayerParams, colorize) == 1420);
static_assert(offsetof(SAdjustLayerParams, channelTables) == 1624);
static_assert(offsetof(SAdjustLayerParams, masterTable) == 1648);
static_assert(offsetof(SAdjustLayerParams, hueShifts) == 1664);
static_assert(offsetof(SAdjustLayerParams, lightnessPercents) == 1672);
static_assert(offsetof(SAdjustLayerParams, saturationShifts) == 1680);
