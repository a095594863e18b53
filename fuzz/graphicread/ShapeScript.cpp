// Shape records and shared resources made of bytes. A record's plain
// fields take the bytes as they come; its block pointers are blocks of any
// bytes (or none) handed over with their counts chosen apart, so counts can
// run beyond the blocks.
#include "ShapeScript.h"
#include <memory>
#include "ConduitRecords.h"
#include "QFFRelease.h"

namespace readscript {

namespace {

constexpr uint32_t kMaxShapeGroupRun = 100000;

// A count that mostly fits a small block and sometimes runs far beyond it.
template <class Count>
Count CountField(CScriptBytes& in) {
    return in.Bit() ? in.Take<Count>() : Count(in.Byte() % 8);
}

void PaintBlocks(CScriptBytes& in, SGradientPaint& paint) {
    paint.colorStops = HandedBlock(in);
    paint.opacityStops = HandedBlock(in);
    paint.colorStopCount = CountField<uint16_t>(in);
    paint.opacityStopCount = CountField<uint16_t>(in);
}

// Every pointer of a stroke-and-fill area, after its bytes were taken raw.
void StrokeFillBlocks(CScriptBytes& in, SStrokeFill& area) {
    PaintBlocks(in, area.fill.gradient);
    PaintBlocks(in, area.stroke.gradient);
    area.dashes = HandedBlock(in);
    area.dashCount = CountField<uint32_t>(in);
}

// Runs of any kind; a style's doubles and face are raw bytes, an
// attachment may hold a raster the conduit takes or FreeShape deletes.
IBinAccessor* RunBlock(CScriptBytes& in, uint32_t& count) {
    const size_t runs = in.Byte() % 6;
    count = in.Bit() ? in.Take<uint32_t>() : uint32_t(runs);
    if (runs == 0) return in.Bit() ? HandedBlock(in) : nullptr;
    QMMBlock block = QMM_ALLOC(QMM_GHND, runs * sizeof(STextRun));
    auto* entries = static_cast<STextRun*>(QMM_LOCK(block));
    if (!entries) return nullptr;
    for (size_t i = 0; i < runs; ++i) {
        STextRun& run = entries[i];
        run.kind = in.Byte() % 7;
        if (run.kind == TEXT_RUN_STYLE) {
            in.Bytes(&run.style, offsetof(SCharStyle, strokeFill));
            in.Bytes(&run.style.strokeFill, sizeof run.style.strokeFill);
            StrokeFillBlocks(in, run.style.strokeFill);
        } else if (run.kind == TEXT_RUN_ATTACHMENT) {
            run.attachment.value1 = in.Take<double>();
            run.attachment.value2 = in.Take<double>();
            run.attachment.object = in.Bit() ? new CRowIteratorBands(Raster(in)) : nullptr;
        } else {
            in.Bytes(&run.positioned, sizeof run.positioned);
        }
    }
    QMM_UNLOCK(block);
    return block.Detach();
}

void SendShape(CScriptBytes& in, SConduit* conduit) {
    auto shape = std::make_unique<SShapeData>();
    in.Bytes(shape->name, sizeof shape->name);  // need not end
    shape->kind = in.Byte() % 10;
    shape->flag260 = in.Byte() % 3;
    shape->flag261 = in.Byte();
    shape->visible = in.Byte();
    shape->linkIndex = in.Bit() ? in.Take<uint32_t>() : in.Byte() % 6;
    switch (shape->kind) {
    case SHAPE_TEXT: {
        STextData& text = shape->text;
        in.Bytes(&text, offsetof(STextData, runs));
        text.size = in.Byte() < 240 ? STextData::kSize : in.Take<uint32_t>();
        text.runs = RunBlock(in, text.runCount);
        text.perCharacterPositions = in.Byte();
        break;
    }
    case SHAPE_GROUP:
        shape->group.size = SGroupData::kSize;
        shape->group.childCount = CountField<uint32_t>(in);
        break;
    default: {
        SPathData& path = shape->path;
        in.Bytes(&path.strokeFill, sizeof path.strokeFill);
        in.Bytes(path.transform, sizeof path.transform);
        StrokeFillBlocks(in, path.strokeFill);
        path.size = in.Byte() < 240 ? SPathData::kSize : SPathData::kSize + 1;
        path.points = HandedBlock(in);
        path.pointCount = CountField<uint32_t>(in);
        break;
    }
    }
    // The conduit frees the record on every road; FreeShape takes apart only
    // kind data of the right size, so the rest goes back here.
    Call<CONDUIT_CB_AddShape>(conduit, shape.get());
    if (shape->kind == SHAPE_TEXT)
        shape->text.size = STextData::kSize;
    else if (shape->kind != SHAPE_GROUP)
        shape->path.size = SPathData::kSize;
    FreeShape(shape.get()).Take();
}

// Groups that each open the next, then one shape at the bottom.
void SendShapeGroupRun(CScriptBytes& in, SConduit* conduit) {
    const uint32_t count = in.Take<uint32_t>() % (kMaxShapeGroupRun + 1);
    // A group record holds no block, so one record serves the whole run.
    auto group = std::make_unique<SShapeData>();
    group->kind = SHAPE_GROUP;
    group->group.size = SGroupData::kSize;
    group->group.childCount = 1;
    for (uint32_t i = 0; i < count; ++i) Call<CONDUIT_CB_AddShape>(conduit, group.get());
    SendShape(in, conduit);
}

void SendMaterial(CScriptBytes& in, SConduit* conduit) {
    SMaterialData material{};
    in.Bytes(&material.paint, offsetof(SGradientPaint, colorStops));
    material.size = SizeField<SMaterialData>(in);
    PaintBlocks(in, material.paint);
    Call<CONDUIT_CB_AddMaterialResource>(conduit, &material);
    // A refused delivery leaves the blocks with the module.
    for (IBinAccessor* block : {material.paint.colorStops, material.paint.opacityStops})
        if (block) block->Release();
}

void SendNamedResources(CScriptBytes& in, SConduit* conduit) {
    if (in.Bit()) {
        auto resource = std::make_unique<SNamedResourceData>();
        resource->size = SizeField<SNamedResourceData>(in);
        in.Bytes(resource->name, sizeof resource->name);
        resource->raster = Raster(in);
        resource->hasRaster = resource->raster.IsAttached();
        Call<CONDUIT_CB_AddNamedResource>(conduit, resource.get());
    } else {
        auto resource = std::make_unique<SNamedRasterResourceData>();
        resource->size = SizeField<SNamedRasterResourceData>(in);
        in.Bytes(resource->name, sizeof resource->name);
        resource->colour = Raster(in);
        resource->alpha = Raster(in);
        resource->hasRaster = 1;
        Call<CONDUIT_CB_AddNamedRasterResource>(conduit, resource.get());
    }
}

}  // namespace

void SendVectorStep(CScriptBytes& in, SConduit* conduit) {
    switch (in.Byte() % 8) {
    case 0:
    case 1:
    case 2: SendShape(in, conduit); break;
    case 3: Call<CONDUIT_CB_EndShapeLayer>(conduit); break;
    case 4: SendMaterial(in, conduit); break;
    case 5: SendNamedResources(in, conduit); break;
    case 6: {
        // A vector layer to put shapes in.
        auto layer = std::make_unique<SLayerData>();
        layer->size = SLayerData::kSize;
        layer->kind = LAYER_KIND3;
        Call<CONDUIT_CB_AddLayer>(conduit, layer.get());
        break;
    }
    default: SendShapeGroupRun(in, conduit); break;
    }
}

}  // namespace readscript
