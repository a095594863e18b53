// The graphic write script's record checks: a text's through the shared
// shape-record checker, every other part here.
#include "GraphicWriteChecks.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "NexaMemory.h"
#include "QRowIterator.h"
#include "support/ShapeRecordCheck.h"

namespace gwscript {

namespace {

[[noreturn]] void Broken(const char* record, const std::string& what) {
    std::fprintf(stderr, "graphic write record check: %s: %s\n", record, what.c_str());
    std::abort();
}

void Expect(bool sound, const char* record, const char* what) {
    if (!sound) Broken(record, what);
}

template <size_t N>
void ExpectEnded(const char (&field)[N], const char* record, const char* what) {
    Expect(strnlen(field, N) < N, record, what);
}

// Every row of an attached band read through, so a band smaller than it
// states shows under the sanitizers.
void ExpectReadable(const CRowIteratorBands& band, const char* record, const char* what) {
    if (!band.IsAttached()) return;
    Expect(band.GetWidth() > 0 && band.GetHeight() > 0, record, what);
    volatile BYTE sum = 0;
    for (LONG y = 0; y < band.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        Expect(band.GetRow(row, y).Take() == 0 && row, record, what);
        for (size_t i = 0; i < band.GetBytesPerRow(); ++i) sum = BYTE(sum + row[i]);
        band.ReleaseRow(y);
    }
}

// A block held for count entries of the given size; none only without a count.
void ExpectBlock(IBinAccessor* block, size_t count, size_t entry, const char* record, const char* what) {
    if (!block) {
        Expect(count == 0, record, what);
        return;
    }
    Expect(_QMM_GlobalSize(block) >= count * entry, record, what);
}

void CheckGradient(const SGradientPaint& paint, const char* record) {
    ExpectEnded(paint.name, record, "material name not ended");
    ExpectBlock(paint.colorStops, paint.colorStopCount, sizeof(SColorStop), record, "colour stops");
    ExpectBlock(paint.opacityStops, paint.opacityStopCount, sizeof(STransparencyStop), record, "transparency stops");
}

void CheckStrokeFill(const SStrokeFill& area, const char* record) {
    for (const SShapePaint* paint : {&area.fill, &area.stroke}) {
        CheckGradient(paint->gradient, record);
        ExpectEnded(paint->patternName, record, "pattern name not ended");
        ExpectEnded(paint->textureName, record, "texture name not ended");
    }
    ExpectBlock(area.dashes, area.dashCount, sizeof(uint32_t), record, "dashes");
}

}  // namespace

void CheckLayer(const SLayerData& layer) {
    constexpr const char* kRecord = "layer";
    Expect(layer.size == SLayerData::kSize, kRecord, "size changed");
    ExpectEnded(layer.name, kRecord, "name not ended");
    ExpectEnded(layer.text2, kRecord, "second text not ended");
    ExpectReadable(layer.image, kRecord, "image");
    ExpectReadable(layer.alpha, kRecord, "transparency");
    ExpectReadable(layer.imageWithAlpha, kRecord, "image with alpha");
    ExpectReadable(layer.mask, kRecord, "mask");
    if (layer.kind7.raster120) ExpectReadable(*layer.kind7.raster120, kRecord, "kind-7 raster");
    // The rectangles place the pixels handed with them.
    if (layer.image.IsAttached())
        Expect(layer.rect.right - layer.rect.left == layer.image.GetWidth() &&
                   layer.rect.bottom - layer.rect.top == layer.image.GetHeight(),
               kRecord, "rectangle and image differ");
    if (layer.image.IsAttached() && layer.alpha.IsAttached())
        Expect(layer.alpha.IsSameSizeAs(layer.image), kRecord, "transparency and image differ");
    if (layer.mask.IsAttached())
        Expect(layer.maskRect.right - layer.maskRect.left == layer.mask.GetWidth() &&
                   layer.maskRect.bottom - layer.maskRect.top == layer.mask.GetHeight(),
               kRecord, "mask rectangle and mask differ");
}

void CheckShape(const SShapeData& shape) {
    constexpr const char* kRecord = "shape";
    ExpectEnded(shape.name, kRecord, "name not ended");
    switch (shape.kind) {
    case SHAPE_TEXT: {
        const std::vector<std::string> problems = CheckTextRecord(shape);
        if (!problems.empty()) Broken(kRecord, problems.front());
        // A style element's own blocks, as a path's.
        if (!shape.text.runs) break;
        const auto* runs = static_cast<const STextRun*>(QMM_LOCK(shape.text.runs));
        for (uint32_t i = 0; runs && i < shape.text.runCount; ++i) {
            if (runs[i].kind == TEXT_RUN_STYLE) CheckStrokeFill(runs[i].style.strokeFill, "text style");
            if (runs[i].kind == TEXT_RUN_ATTACHMENT && runs[i].attachment.object)
                ExpectReadable(*static_cast<const CRowIteratorBands*>(runs[i].attachment.object), kRecord,
                               "attachment raster");
        }
        if (runs) QMM_UNLOCK(shape.text.runs);
        break;
    }
    case SHAPE_GROUP: Expect(shape.group.size == SGroupData::kSize, kRecord, "group size"); break;
    case SHAPE_NONE: Broken(kRecord, "handed out without a kind");
    default:
        Expect(shape.kind <= SHAPE_POINT_COUNT, kRecord, "unknown kind");
        Expect(shape.path.size == SPathData::kSize, kRecord, "path size");
        ExpectBlock(shape.path.points, shape.path.pointCount, sizeof(SPathNode), kRecord, "nodes");
        CheckStrokeFill(shape.path.strokeFill, kRecord);
        break;
    }
}

void CheckChannel(const SAlphaChannelData& channel) {
    constexpr const char* kRecord = "alpha channel";
    Expect(channel.size == SAlphaChannelData::kSize, kRecord, "size changed");
    ExpectEnded(channel.name, kRecord, "name not ended");
    ExpectReadable(channel.raster, kRecord, "raster");
    if (!channel.raster.IsAttached()) return;
    Expect(channel.raster.GetPixelFormat() == eQPF_8BitGrey, kRecord, "not 8-bit grey");
    const RECT& at = channel.placement;
    Expect(at.right - at.left == channel.raster.GetWidth() && at.bottom - at.top == channel.raster.GetHeight(),
           kRecord, "placement and raster differ");
}

void CheckSelection(const SSelectionMaskData& selection) {
    constexpr const char* kRecord = "selection";
    Expect(selection.size == SSelectionMaskData::kSize, kRecord, "size changed");
    ExpectReadable(selection.mask, kRecord, "mask");
    if (!selection.mask.IsAttached()) return;
    const RECT& at = selection.placement;
    Expect(at.right - at.left == selection.mask.GetWidth() && at.bottom - at.top == selection.mask.GetHeight(),
           kRecord, "placement and mask differ");
}

void CheckMaterial(const SMaterialData& material) {
    Expect(material.size == SMaterialData::kSize, "material", "size not set");
    CheckGradient(material.paint, "material");
}

void CheckNamedResource(const SNamedResourceData& resource) {
    constexpr const char* kRecord = "named resource";
    Expect(resource.size == SNamedResourceData::kSize, kRecord, "size not set");
    ExpectEnded(resource.name, kRecord, "name not ended");
    ExpectReadable(resource.raster, kRecord, "raster");
}

void CheckNamedRasterResource(const SNamedRasterResourceData& resource) {
    constexpr const char* kRecord = "named raster resource";
    Expect(resource.size == SNamedRasterResourceData::kSize, kRecord, "size not set");
    ExpectEnded(resource.name, kRecord, "name not ended");
    ExpectReadable(resource.colour, kRecord, "colour");
    ExpectReadable(resource.alpha, kRecord, "alpha");
}

}  // namespace gwscript
