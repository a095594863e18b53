// FreeShape: a vector object record gives back every block it holds.
#include <algorithm>
#include <utility>
#include "ConduitRecords.h"
#include "QFFRelease.h"
#include "QRowIterator.h"

namespace {

// Releases the blocks a shape record owns, working from the inside out: FreeShape picks the text
// or path part by kind, and the helpers go down to paints, dashes and runs. Each released pointer
// is nulled and its count zeroed, so a second call on the same record finds nothing left to
// release.
template <class Count>
void ReleaseBlock(IBinAccessor*& block, Count& count) {
    if (block) block->Release();
    block = nullptr;
    count = 0;
}

void ReleasePaint(SShapePaint& paint) {
    ReleaseBlock(paint.gradient.colorStops, paint.gradient.colorStopCount);
    ReleaseBlock(paint.gradient.opacityStops, paint.gradient.opacityStopCount);
}

void ReleaseStrokeFill(SStrokeFill& area) {
    ReleasePaint(area.fill);
    ReleasePaint(area.stroke);
    ReleaseBlock(area.dashes, area.dashCount);
}

// The character styles among the runs hold stroke-and-fill blocks of their
// own; an attachment the conduit did not take still holds its raster.
void ReleaseRuns(STextData& text) {
    if (!text.runs) return;
    SIZE_T bytes = _QMM_GlobalSize(text.runs);
    auto* runs = static_cast<STextRun*>(_QMM_GlobalLock(text.runs, __FILE__, __LINE__));
    if (runs) {
        // The smaller of the stated count and what the block can hold, so the loop stays inside
        // the block.
        size_t count = std::min<size_t>(text.runCount, bytes / sizeof(STextRun));
        for (size_t i = 0; i < count; ++i)
            if (runs[i].kind == TEXT_RUN_STYLE) ReleaseStrokeFill(runs[i].style.strokeFill);
            else if (runs[i].kind == TEXT_RUN_ATTACHMENT)
                delete static_cast<CRowIteratorBands*>(std::exchange(runs[i].attachment.object, nullptr));
        _QMM_GlobalUnlock(text.runs, __FILE__, __LINE__);
    }
    // Goes last, because the pointers released in the loop live inside this block.
    ReleaseBlock(text.runs, text.runCount);
}

}  // namespace

CErrorAutoThrow FreeShape(SShapeData* shape) {
    if (!shape) return CErrorAutoThrow();
    switch (shape->kind) {
        case SHAPE_TEXT:
            // A part whose size field does not match its structure is left untouched.
            if (shape->text.size == STextData::kSize) ReleaseRuns(shape->text);
            break;
        case SHAPE_GROUP:
            break;
        // Every kind other than text and group is treated as a path.
        default:
            if (shape->path.size == SPathData::kSize) {
                ReleaseStrokeFill(shape->path.strokeFill);
                ReleaseBlock(shape->path.points, shape->path.pointCount);
            }
            break;
    }
    return CErrorAutoThrow();
}
