// The shape record's checker (texts: sizes, the element block, kinds, faces)
// and the release a module's free performs.
#include "ShapeRecordCheck.h"
#include <algorithm>
#include <cstring>
#include <utility>
#include "NexaMemory.h"
#include "QRowIterator.h"

namespace {

// Checks shape and material records for structural problems and, separately, frees what a shape
// record holds. The Check functions only read: they append one message per problem, and nested
// parts pass a growing prefix down, so a bad dash block in a text reads like "element 2 style
// dashes: ...". The Release functions go the same way through the record, but free inner blocks
// before the block that contains their pointers, and zero pointers and counts as they go. Both
// sides switch on the record's kind, and any kind that is not text, group or none is treated as a
// path.
template <size_t N>
bool Terminated(const char (&field)[N]) {
    return strnlen(field, N) < N;
}

void Release(IBinAccessor*& block) {
    // Null is accepted, and the reference parameter clears the caller's own field, so releasing
    // the same field twice does nothing the second time.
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
    // The smaller of the stated count and what the block can hold: a runCount of 5 over room for
    // two runs visits two.
    const size_t count = std::min<size_t>(text.runCount, _QMM_GlobalSize(text.runs) / sizeof(STextRun));
    // If the lock fails, the walk is skipped but the block is still released and the count cleared
    // below.
    for (size_t i = 0; runs && i < count; ++i) {
        if (runs[i].kind == TEXT_RUN_STYLE) ReleaseStrokeFill(runs[i].style.strokeFill);
        // The object must be a CRowIteratorBands made with new, as the delete goes through that
        // type. The exchange leaves null behind in the run.
        if (runs[i].kind == TEXT_RUN_ATTACHMENT)
            delete static_cast<CRowIteratorBands*>(std::exchange(runs[i].attachment.object, nullptr));
    }
    if (runs) QMM_UNLOCK(text.runs);
    // Comes after the walk and the unlock, because the pointers to the styles' blocks and the
    // rasters are stored inside this block.
    Release(text.runs);
    text.runCount = 0;
}

// A count of entries needs a block that holds them; no count, no need.
void CheckBlock(std::vector<std::string>& problems, IBinAccessor* block, size_t count, size_t entry,
                const std::string& what) {
    if (!block) {
        if (count) problems.push_back(what + ": a count without a block");
        return;
    }
    // A larger block passes: three dashes of 4 bytes need 12, so 16 is accepted and 8 is reported.
    if (_QMM_GlobalSize(block) < count * entry) problems.push_back(what + ": block smaller than its count");
}

void CheckMaterial(std::vector<std::string>& problems, const SGradientPaint& material, const std::string& what) {
    if (!Terminated(material.name)) problems.push_back(what + " name: not terminated in its field");
    CheckBlock(problems, material.colorStops, material.colorStopCount, sizeof(SColorStop), what + " colour stops");
    CheckBlock(problems, material.opacityStops, material.opacityStopCount, sizeof(STransparencyStop),
               what + " transparency stops");
}

void CheckStrokeFill(std::vector<std::string>& problems, const SStrokeFill& block, const std::string& what) {
    CheckBlock(problems, block.dashes, block.dashCount, sizeof(uint32_t), what + " dashes");
    for (auto [paint, name] : {std::pair{&block.fill, " fill"}, std::pair{&block.stroke, " stroke"}}) {
        CheckMaterial(problems, paint->gradient, what + name + " material");
        if (!Terminated(paint->patternName)) problems.push_back(what + name + " raster resource: not terminated");
        if (!Terminated(paint->textureName)) problems.push_back(what + name + " resource: not terminated");
    }
}

}  // namespace

std::vector<std::string> CheckShapeRecord(const SShapeData& record) {
    switch (record.kind) {
        // The text checker tests the name itself, so this returns without reaching the name test
        // at the end.
        case SHAPE_TEXT: return CheckTextRecord(record);
        case SHAPE_NONE: break;
        case SHAPE_GROUP:
            // A group of the wrong size is reported alone, before its name is looked at.
            if (record.group.size != SGroupData::kSize) return {"group data size changed"};
            break;
        // Collects every problem of a path instead of stopping at the first.
        default: {
            std::vector<std::string> problems;
            if (!Terminated(record.name)) problems.push_back("name: not terminated in its field");
            if (record.path.size != SPathData::kSize) problems.push_back("path data size changed");
            CheckBlock(problems, record.path.points, record.path.pointCount, sizeof(SPathNode), "nodes");
            CheckStrokeFill(problems, record.path.strokeFill, "path");
            return problems;
        }
    }
    if (!Terminated(record.name)) return {"name: not terminated in its field"};
    return {};
}

std::vector<std::string> CheckMaterialRecord(const SMaterialData& record) {
    std::vector<std::string> problems;
    if (record.size != SMaterialData::kSize) problems.push_back("material record size changed");
    CheckMaterial(problems, record.paint, "material");
    return problems;
}

void ReleaseShapeReferences(SShapeData& record) {
    switch (record.kind) {
        case SHAPE_TEXT: ReleaseTextElements(record.text); break;
        case SHAPE_GROUP:
        case SHAPE_NONE: break;
        // Mirrors the default branch of CheckShapeRecord: the remaining kinds keep their blocks in
        // the path data.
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
    // Must come before the loop, which trusts runCount as its bound; returning here keeps it from
    // reading past the block.
    if (_QMM_GlobalSize(text.runs) < size_t(text.runCount) * sizeof(STextRun)) {
        problems.push_back("elements: block smaller than its count");
        return problems;
    }
    const auto* runs = static_cast<const STextRun*>(QMM_LOCK(text.runs));
    if (!runs) return {"elements: the block cannot be locked"};
    for (uint32_t i = 0; i < text.runCount; ++i) {
        const STextRun& run = runs[i];
        // The range test relies on the known kinds being numbered without gaps between these two.
        if (run.kind < TEXT_RUN_CHARACTER || run.kind > TEXT_RUN_ATTACHMENT)
            problems.push_back("element " + std::to_string(i) + ": unknown kind");
        if (run.kind == TEXT_RUN_STYLE && !Terminated(run.style.faceName))
            problems.push_back("element " + std::to_string(i) + ": face not terminated in its field");
        if (run.kind == TEXT_RUN_STYLE)
            CheckStrokeFill(problems, run.style.strokeFill, "element " + std::to_string(i) + " style");
    }
    // The messages are strings of their own, so none of them refers to the block after the unlock.
    QMM_UNLOCK(text.runs);
    return problems;
}
