// FreeLayer and FreePrimary.
#include "ConduitRasterRecords.h"
#include "QFFRelease.h"

CErrorAutoThrow FreeLayer(SLayerData* layer) {
    if (!layer || layer->size != SLayerData::kSize) return CErrorAutoThrow();
    layer->image.Detach();
    layer->alpha.Detach();
    layer->imageWithAlpha.Detach();
    layer->mask.Detach();
    // A kind-7 raster the reader did not hand on is the record's to free.
    delete layer->kind7.raster120;
    layer->kind7.raster120 = nullptr;
    return CErrorAutoThrow();
}

void FreePrimary(IBinAccessor* block) { _QMM_GlobalFree(block, __FILE__, __LINE__); }
