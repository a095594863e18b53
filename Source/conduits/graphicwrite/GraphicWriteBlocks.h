// The memory blocks a write record holds: each released at most once, its
// field cleared with the count that described it, so a refused or refilled
// record never hands a stale block on.
#pragma once
#include "ConduitRecords.h"
#include "NexaMemory.h"

namespace graphicwrite {

inline void ReleaseBlock(IBinAccessor*& block) noexcept {
    if (block) block->Release();
    block = nullptr;
}

inline void ReleaseStopBlocks(SGradientPaint& paint) noexcept {
    ReleaseBlock(paint.colorStops);
    ReleaseBlock(paint.opacityStops);
    paint.colorStopCount = paint.opacityStopCount = 0;
}

}  // namespace graphicwrite
