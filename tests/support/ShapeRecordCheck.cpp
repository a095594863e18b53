// The shape record's checker (texts: sizes, the element block, kinds, faces)
// and the release a module's free performs.
#include "ShapeRecordCheck.h"
#include <algorithm>
#include <cstring>
#include <utility>
#include "NexaMemory.h"
#include "QRowIterator.h"

namespace {

template <size_t N>
bool Terminated(const char (&field)[N]) {
    return strnlen(field, N) < N;
}

void Release(IBinAccessor*& block) {
    if (block) block->Release();
    block = nullptr;
}

void ReleaseStrokeFill(SStrokeFill& block) {
    Release(block.dashes);
    block.dashCount = 0;
    for (SShapePaint* paint : {&block.fill, &block.stroke}) {
        Release(paint->gradient.colorStops);
        Release(paint->gradient.opacityStops);
        paint->gradient.colorStopCount = paint->gradient.opacityStopCount = 0;
    }
}

void ReleaseTextElements(STextData& text) {
    if (!text.runs) return;
    auto* runs = static_cast<STextRun*>(QMM_LOCK(text.runs));
    const size_t count = std::min<size_t>(text.runCount, _QMM_GlobalSize(text.runs) / sizeof(STextRun));
    for (size_t i = 0; runs && i < count; ++i) {
        if (runs[i].kind == TEXT_RUN_STYLE) ReleaseStrokeFill(runs[i].style.strokeFill);
        if (runs[i].kind == TEXT_RUN_ATTACHMENT)
            delete static_cast<CRowIteratorBands*>(std::exchange(runs[i].attachment.object, nullptr));
    }
    if (runs) QMM_UNLOCK(text.runs);
    Release(text.runs);
    text.runCount = 0;
}

}  // namespace

void ReleaseShapeReferences(SShapeData& record) {
    switch (record.kind) {
        case SHAPE_TEXT: ReleaseTextElements(record.text); break;
        case SHAPE_GROUP:
        case SHAPE_NONE: break;
        default:
            ReleaseStrokeFill(record.path.strokeFill);
            Release(record.path.points);
            record.path.pointCount = 0;
            break;
    }
}

std::vector<std::string> CheckTextRecord(const SShapeData& record) {
    std::vector<std::string> problems;
    if (!Terminated(record.name)) problems.push_back("name: not terminated in its field");
    const STextData& text = record.text;
    if (text.size != STextData::kSize) problems.push_back("text data size changed");
    if (!text.runs) {
        if (text.runCount != 0) problems.push_back("elements: a count without a block");
        return problems;
    }
    if (_QMM_GlobalSize(text.runs) < size_t(text.runCount) * sizeof(STextRun)) {
        problems.push_back("elements: block smaller than its count");
        return problems;
    }
    const auto* runs = static_cast<const STextRun*>(QMM_LOCK(text.runs));
    if (!runs) return {"elements: the block cannot be locked"};
    for (uint32_t i = 0; i < text.runCount; ++i) {
        const STextRun& run = runs[i];
        if (run.kind < TEXT_RUN_CHARACTER || run.kind > TEXT_RUN_ATTACHMENT)
            problems.push_back("element " + std::to_string(i) + ": unknown kind");
        if (run.kind == TEXT_RUN_STYLE && !Terminated(run.style.faceName))
            problems.push_back("element " + std::to_string(i) + ": face not terminated in its field");
        if (run.kind == TEXT_RUN_STYLE && run.style.strokeFill.dashCount && !run.style.strokeFill.dashes)
            problems.push_back("element " + std::to_string(i) + ": dashes counted without a block");
    }
    QMM_UNLOCK(text.runs);
    return problems;
}
