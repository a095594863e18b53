// The host's adjustment record for adjustment kinds 1 to 9, as the layered
// reader fills it from a layer record and the host keeps it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "wintypes.h"

struct SAdjustmentSettings {
    static constexpr size_t kSize = 1688;

    int32_t type;               // adjustment kind - 1
    BYTE curves[1200];          // kind 2: the four channel blocks
    BYTE reserved1204[4];
    BYTE levels[96];            // kind 1
    BYTE reserved1304[8];
    uint32_t kind3[2];
    uint32_t kind9;
    uint32_t kind8;
    uint32_t kind4Flag;
    uint32_t kind4[9];
    uint32_t kind6Flag;
    uint32_t kind6[12];
    uint32_t kind5Flag;
    uint32_t kind5[48];
    BYTE reserved1616[72];
};
static_assert(sizeof(SAdjustmentSettings) == SAdjustmentSettings::kSize);
static_assert(offsetof(SAdjustmentSettings, curves) == 4 && offsetof(SAdjustmentSettings, levels) == 1208);
static_assert(offsetof(SAdjustmentSettings, kind3) == 1312 && offsetof(SAdjustmentSettings, kind9) == 1320);
static_assert(offsetof(SAdjustmentSettings, kind8) == 1324 && offsetof(SAdjustmentSettings, kind4Flag) == 1328);
static_assert(offsetof(SAdjustmentSettings, kind4) == 1332 && offsetof(SAdjustmentSettings, kind6Flag) == 1368);
static_assert(offsetof(SAdjustmentSettings, kind6) == 1372 && offsetof(SAdjustmentSettings, kind5Flag) == 1420);
static_assert(offsetof(SAdjustmentSettings, kind5) == 1424 && offsetof(SAdjustmentSettings, reserved1616) == 1616);

// What the extended adjustment object takes: the layer record from its
// adjustKind field on (adjustment kinds 10 to 14).
constexpr size_t kExtendedAdjustmentBytes = 1848;
