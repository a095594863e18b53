// SOpenOptions: the 60-byte open options that a read attaches to its conduit;
// format modules read them and record up to five warnings in them.
#pragma once
#include <cstddef>
#include <cstdint>
#include "EQiroFileFormats.h"

struct SOpenOptions {
    static constexpr uint32_t kSize = 60;
    static constexpr uint32_t kMaxWarnings = 5;

    uint32_t size;
    uint32_t option4;
    uint32_t option8;
    uint32_t option12;
    EQiroFileFormats formatId;
    uint32_t pixelsWanted;
    uint32_t modePixels;
    uint32_t modeOther;
    uint32_t resolvedMode;
    uint32_t warningCount;
    int32_t warnings[kMaxWarnings];  // QiroErrorCode, in the order recorded
};
static_assert(sizeof(SOpenOptions) == 60);
static_assert(offsetof(SOpenOptions, formatId) == 16 && offsetof(SOpenOptions, pixelsWanted) == 20);
static_assert(offsetof(SOpenOptions, modePixels) == 24 && offsetof(SOpenOptions, resolvedMode) == 32);
static_assert(offsetof(SOpenOptions, warningCount) == 36 && offsetof(SOpenOptions, warnings) == 40);
