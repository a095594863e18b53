// Mapping a row's bytes through one 256-entry table per channel, the inner
// loop of every adjustment row that reduces to tables (no masks, a source
// that works channel by channel).
#pragma once
#include <cstdint>
#include "wintypes.h"

// Each pixel's channel k (blue, green, red on 3-byte pixels; the one value
// on 1-byte pixels, through tables[0]) becomes tables[k][value].
void MapChannelTables(BYTE* pixels, int32_t count, int bytesPerPixel, const BYTE* const tables[3]);
