// FreeLayer and FreePrimary.
#include "ConduitRasterRecords.h"
#include "QFFRelease.h"

CErrorAutoThrow FreeLayer(SLayerData* layer) {
    if (!layer || layer->size != SLayerData::kSize) return CErrorAutoThrow();
    layer->image.Detach();
    layer->alpha.Detach();
    layer->imageWithAlpha.Detach();
    layer->mask.Detach();
    return CErrorAutoThrow();
}

void FreePrimary(IBinAccessor* block) { _QMM_GlobalFree(block, __FILE__, __LINE__); }
