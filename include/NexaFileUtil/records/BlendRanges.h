// A layer's blend ranges as the host takes them: the compositor's ten
// 256-entry tables, headed by their count and identity flags, then the
// four points per channel and source they were built from.
#pragma once
#include <cstddef>
#include <cstdint>
#include "wintypes.h"

constexpr int kBlendRangeChannels = 5;

// The compositor's tables (the head of SBlendRanges).
struct SBlendRangeTables {
    int32_t activeCount;                   // tables, of the ten, that are not the identity
    BYTE identityThis[kBlendRangeChannels];   // 1: the layer's channel lets every value through
    BYTE identityUnder[kBlendRangeChannels];  // the same for the underlying image
    BYTE rampsThis[kBlendRangeChannels][256];
    BYTE rampsUnder[kBlendRangeChannels][256];
};
static_assert(offsetof(SBlendRangeTables, identityThis) == 4);
static_assert(offsetof(SBlendRangeTables, identityUnder) == 9);
static_assert(offsetof(SBlendRangeTables, rampsThis) == 14);
static_assert(offsetof(SBlendRangeTables, rampsUnder) == 1294);
static_assert(sizeof(SBlendRangeTables) == 2576);

// Four points of one source: start and end of the rise, start and end of the fall.
struct SBlendRangePoints {
    BYTE a, b, c, d;
};
struct SBlendRangeChannel {
    SBlendRangePoints layer;
    SBlendRangePoints under;
};

struct SBlendRanges {
    static constexpr size_t kSize = 2616;

    SBlendRangeTables tables;  // bytes 2574 and 2575 are its tail padding
    SBlendRangeChannel ranges[kBlendRangeChannels];
};
static_assert(sizeof(SBlendRanges) == SBlendRanges::kSize);
static_assert(offsetof(SBlendRanges, tables.identityThis) == 4 && offsetof(SBlendRanges, tables.rampsUnder) == 1294);
static_assert(offsetof(SBlendRanges, ranges) == 2576 && sizeof(SBlendRangeChannel) == 8);

