// The layer reader's data tables: kind interfaces, the adjustment settings
// copies and the layer-style map, each applied by one short loop.
#include "LayerRecordTables.h"
#include <cmath>
#include <cstring>
#include "NexaUnknown.h"

namespace graphicread {

namespace {

struct SKindInterface {
    uint32_t kind;
    IID iid;
};
constexpr SKindInterface kKindInterfaces[] = {
    {0, MakeGuid("{85D91570-52A9-46DD-9E1C-E13B7213AE5D}")},
    {1, MakeGuid("{85D91570-52A9-46DD-9E1C-E13B7213AE5D}")},
    {2, MakeGuid("{3D8A936E-9811-4971-B078-7D163DD59697}")},
    {3, MakeGuid("{24FF05BB-1CA9-4C62-B9DD-2CE254551D3B}")},
    {5, MakeGuid("{19656C7A-548F-4FA6-9A56-47C23334CCEE}")},
    {8, MakeGuid("{51DAB585-9DD9-4EC6-A632-F2DD7C702E16}")},
};

// One copy into the adjustment record: `bytes` from record byte `from` to
// settings byte `to`; a flag row stores 1 when the record byte is not 0.
struct SAdjustmentCopy {
    uint32_t adjustKind;
    uint16_t to;
    uint16_t from;
    uint16_t bytes;  // 0: a flag row
};
constexpr SAdjustmentCopy kAdjustmentCopies[] = {
    {2, 4, 1384, 1200},   {1, 1208, 1384, 96}, {3, 1312, 1384, 8},   {9, 1320, 1384, 4},
    {8, 1324, 1384, 4},   {4, 1328, 1384, 0},  {4, 1332, 1388, 36},  {6, 1368, 1384, 0},
    {6, 1372, 1388, 48},  {5, 1420, 1384, 0},  {5, 1424, 1388, 192},
};

// One field of the style block: `bytes` from record byte `from` to style byte `to`.
struct SStyleCopy {
    uint16_t from;
    uint8_t bytes;
    uint8_t to;
};
constexpr SStyleCopy kStyleCopies[] = {
    {2920, 1, 13},  {2924, 4, 16},  {2932, 1, 20},  {2936, 4, 24},  {2940, 4, 28},  {2944, 4, 32},
    {2960, 1, 36},  {2964, 4, 40},  {2968, 4, 44},  {2972, 16, 48}, {2988, 1, 64},  {2992, 4, 68},
    {2996, 4, 72},  {3000, 16, 76}, {3016, 1, 92},  {3020, 4, 96},  {3024, 4, 100}, {3028, 4, 104},
    {3044, 1, 108}, {3056, 4, 112}, {3072, 1, 116}, {3076, 4, 120}, {3080, 4, 124}, {3084, 4, 128},
    {3088, 4, 132}, {3092, 4, 136}, {3100, 1, 140}, {3104, 4, 144}, {3108, 4, 148},
};
constexpr uint16_t kStylesSwitch = 2928, kStyleLastValue = 3112, kStyleBlock = 2920, kStyleBlockBytes = 292;
constexpr uint32_t kStyleBlockFilled = 7;

const BYTE* RecordBytes(const SLayerData& layer) { return reinterpret_cast<const BYTE*>(&layer); }

}  // namespace

const IID* KindInterfaceOf(uint32_t kind) noexcept {
    for (const SKindInterface& row : kKindInterfaces)
        if (row.kind == kind) return &row.iid;
    return nullptr;
}

void FillAdjustmentSettings(const SLayerData& layer, SAdjustmentSettings& settings) noexcept {
    std::memset(&settings, 0, sizeof settings);
    settings.type = int32_t(layer.adjustKind) - 1;
    auto* to = reinterpret_cast<BYTE*>(&settings);
    const BYTE* from = RecordBytes(layer);
    for (const SAdjustmentCopy& row : kAdjustmentCopies) {
        if (row.adjustKind != layer.adjustKind) continue;
        if (row.bytes) {
            std::memcpy(to + row.to, from + row.from, row.bytes);
        } else {
            const uint32_t flag = from[row.from] != 0 ? 1 : 0;
            std::memcpy(to + row.to, &flag, sizeof flag);
        }
    }
}

void WriteAdjustmentSettings(const SAdjustmentSettings& settings, uint32_t adjustKind, SLayerData& layer) noexcept {
    const auto* from = reinterpret_cast<const BYTE*>(&settings);
    auto* to = reinterpret_cast<BYTE*>(&layer);
    for (const SAdjustmentCopy& row : kAdjustmentCopies) {
        if (row.adjustKind != adjustKind) continue;
        if (row.bytes) {
            std::memcpy(to + row.from, from + row.to, row.bytes);
        } else {
            uint32_t flag = 0;
            std::memcpy(&flag, from + row.to, sizeof flag);
            to[row.from] = flag != 0 ? 1 : 0;
        }
    }
}

bool HasLayerStyles(const SLayerData& layer) noexcept {
    uint32_t value = 0;
    std::memcpy(&value, RecordBytes(layer) + kStylesSwitch, sizeof value);
    return value != 0;
}

// The last value is stored as is when it is 0 or more, else as -v - 1
// with the flag word telling so (a value that is not a number counts as negative).
void FillLiveStyle(const SLayerData& layer, SQGLLiveStyleData& style) noexcept {
    auto* to = reinterpret_cast<BYTE*>(&style);
    const BYTE* from = RecordBytes(layer);
    for (const SStyleCopy& row : kStyleCopies) std::memcpy(to + row.to, from + row.from, row.bytes);
    float last = 0;
    std::memcpy(&last, from + kStyleLastValue, sizeof last);
    if (last >= 0) {
        style.float152 = last;
        style.value8 = 0;
    } else {
        style.float152 = -last - 1.0f;
        style.value8 = SQGLLiveStyleData::kNegatedLast;
    }
}

// The writer's form of the same map: every field back to its place, the
// switch word 7 and the last value always stored as -v - 1.
void WriteLiveStyle(const SQGLLiveStyleData& style, SLayerData& layer) noexcept {
    BYTE* to = reinterpret_cast<BYTE*>(&layer);
    const auto* from = reinterpret_cast<const BYTE*>(&style);
    std::memset(to + kStyleBlock, 0, kStyleBlockBytes);
    for (const SStyleCopy& row : kStyleCopies) std::memcpy(to + row.from, from + row.to, row.bytes);
    std::memcpy(to + kStylesSwitch, &kStyleBlockFilled, sizeof kStyleBlockFilled);
    const float last = -(style.float152 + 1.0f);
    std::memcpy(to + kStyleLastValue, &last, sizeof last);
}

}  // namespace graphicread
