// A format module made of bytes. The first bytes choose the set-up; then
// each step's first byte picks a callback and the following bytes fill its
// record. Records hold only what a real module can hand over: raw bytes
// where a record has no pointers, and real rasters and memory blocks (or
// none) in its raster and block slots.
#include "FlatReadScript.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>
#include "ConduitRasterRecords.h"
#include "IPTC.h"
#include "SConduit.h"
#include "conduits/flatread/FlatReadConduit.h"
#include "../ScriptBytes.h"

namespace {


// Sizes a module may state: small ones mostly, and the edges around them.
int32_t Side(CScriptBytes& in) {
    static constexpr int32_t kEdges[] = {0, -1, 1, 65535, 65536, 70000, INT32_MIN, INT32_MAX};
    const uint8_t choice = in.Byte();
    if (choice & 0x80) return kEdges[choice % std::size(kEdges)];
    return choice % 24;
}

// A size field: right most of the time, one off or anything otherwise.
template <class Record>
uint32_t SizeField(CScriptBytes& in) {
    const uint8_t choice = in.Byte();
    if (choice < 200) return Record::kSize;
    if (choice < 228) return Record::kSize - 1;
    if (choice < 250) return Record::kSize + 1;
    return in.Take<uint32_t>();
}

// A small raster of any pixel format, or none.
CRowIteratorBands Raster(CScriptBytes& in) {
    CRowIteratorBands image;
    const uint8_t format = in.Byte() % (kQPixelFormatCount + 2);
    if (format == 0 || format >= kQPixelFormatCount) return image;
    const LONG width = 1 + in.Byte() % 12, height = 1 + in.Byte() % 12;
    RGBQUAD palette[256];
    const int colours = in.Byte();
    in.Bytes(palette, sizeof palette[0] * size_t(std::min(colours, 8)));
    if (image.Create(width, height, EQPixelFormat(format), nullptr, reinterpret_cast<const BYTE*>(palette),
                     colours ? std::min(colours, 8) : -1)
            .Take())
        return image;
    FillRows(in, image);
    return image;
}

// A block of any bytes, of the DIB form of a raster, or none.
QMMBlock Block(CScriptBytes& in) {
    QMMBlock block;
    switch (in.Byte() % 3) {
    case 0:
        return block;
    case 1: {
        CRowIteratorBands image = Raster(in);
        if (image.IsAttached() && image.CopyToDIB(block).Take()) block = QMM_NULL;
        return block;
    }
    default: {
        const size_t bytes = in.Byte() * 4u + in.Byte() % 4;
        block = QMM_ALLOC(QMM_GHND, bytes);
        if (void* p = QMM_LOCK(block)) {
            in.Bytes(p, bytes);
            QMM_UNLOCK(block);
        }
        return block;
    }
    }
}

// Hands out a fresh reference that the receiver takes over, as a record's
// block pointer does.
IBinAccessor* HandedBlock(CScriptBytes& in) {
    QMMBlock block = Block(in);
    if (block) block->AddRef();
    return block;
}

// Left and top may lie before the canvas; the edges wrap rather than overflow.
int32_t Before(int32_t side) { return int32_t(uint32_t(side) - 4u); }
RECT Rect(CScriptBytes& in) { return {Before(Side(in)), Before(Side(in)), Side(in), Side(in)}; }

// Text of at least 127 bytes that need not hold a NUL within them.
std::vector<char> Text(CScriptBytes& in) {
    std::vector<char> text(127 + in.Byte() % 4);
    in.Bytes(text.data(), text.size());
    if (in.Bit()) text.back() = 0;
    return text;
}

struct SScriptTargets {
    SImageInfo info;
    CRowIteratorBands image;
    CRowIteratorBands thumbnail;
    SThumbnailSpecs specs{};
    SOpenOptions options{};
    uint8_t buffer[64] = {};
};

template <uint32_t I, class... Args>
QiroErrorCode Call(SConduit* conduit, Args... args) {
    typename ConduitCallbackOf<I>::type callback;
    std::memcpy(&callback, reinterpret_cast<uint8_t*>(conduit) + 40 + 8 * I, sizeof callback);
    CONDUIT_HANDLE handle = reinterpret_cast<uint8_t*>(conduit) + 8;
    if constexpr (std::is_same_v<decltype(callback(handle, args...)), bool>) {
        return callback(handle, args...) ? 1 : 0;
    } else {
        return callback(handle, args...).Take();
    }
}

// What a target showed before a delivery, to hold a refusal to its promise.
struct SShown {
    bool attached;
    BYTE* firstRow;
    static SShown Of(const CRowIterator& image) {
        STile tile{};
        const bool attached = image.IsAttached() && image.GetTile(tile).Take() == 0;
        return {attached, attached ? tile.firstRow : nullptr};
    }
};

void CheckRefusal(QiroErrorCode code, const SShown& before, const CRowIterator& target) {
    if (code == 0) return;
    const SShown after = SShown::Of(target);
    if (after.attached && (!before.attached || after.firstRow != before.firstRow)) __builtin_trap();
}

// The hook's palette block, when the specifications get one, is the caller's.
CErrorAutoThrow SetUp(CScriptBytes& in, CFlatReadConduit& conduit, SScriptTargets& t, IBinAccessor* palette) {
    t.specs.dib = {SizeField<SDibSpecs>(in), Side(in), Side(in), in.Take<uint16_t>(), 0};
    if (in.Bit()) t.specs.imageBuffer = t.buffer;
    if (in.Bit()) t.specs.palette = palette;
    switch (in.Byte() % 4) {
    case 0:
        return conduit.SetUpForImage(&t.info, &t.image, in.Bit(), in.Bit());
    case 1:
        return conduit.SetUpForInfo(&t.info.encodeParms, &t.info, in.Bit(), in.Bit());
    case 2:
        return conduit.SetUpForVornelInfoThumb(&t.info.encodeParms, &t.specs, &t.thumbnail, &t.info);
    default:
        return conduit.SetUp(&t.info.encodeParms, in.Bit() ? &t.info : nullptr, in.Bit() ? &t.image : nullptr,
                             in.Bit() ? &t.thumbnail : nullptr, in.Bit() ? &t.specs : nullptr, in.Bit());
    }
}

void AddLayer(CScriptBytes& in, SConduit* conduit, const CRowIterator& target) {
    auto layer = std::make_unique<SLayerData>();
    std::memset(static_cast<void*>(layer.get()), 0, sizeof *layer);
    layer->size = SizeField<SLayerData>(in);
    layer->kind = in.Byte() % 10;
    in.Bytes(layer->name, 16);
    layer->image = Raster(in);
    layer->alpha = Raster(in);
    layer->imageWithAlpha = Raster(in);
    layer->mask = Raster(in);
    layer->rect = Rect(in);
    layer->maskRect = Rect(in);
    layer->flags = in.Byte();
    layer->opacity = in.Byte();
    layer->blendMode = in.Byte();
    in.Bytes(layer->maskOptions, sizeof layer->maskOptions);
    in.Bytes(layer->blendRanges, sizeof layer->blendRanges);
    const SShown before = SShown::Of(target);
    CheckRefusal(Call<CONDUIT_CB_AddLayer>(conduit, layer.get()), before, target);
    // A refused record is still the module's to release.
    layer->image.Detach();
    layer->alpha.Detach();
    layer->imageWithAlpha.Detach();
    layer->mask.Detach();
}

void Deliver(CScriptBytes& in, SConduit* conduit, const CRowIterator& target) {
    const SShown before = SShown::Of(target);
    QiroErrorCode code = 0;
    switch (in.Byte() % 7) {
    case 0: { QMMBlock dib = Block(in); code = Call<CONDUIT_CB_SetCompositeDib>(conduit, &dib); break; }
    case 1: {
        QMMBlock dib = Block(in), alpha = Block(in);
        code = Call<CONDUIT_CB_SetCompositeDibWithAlpha>(conduit, &dib, &alpha);
        break;
    }
    case 2: { CRowIteratorBands image = Raster(in); code = Call<CONDUIT_CB_SetCompositeImage>(conduit, &image); break; }
    case 3: {
        CRowIteratorBands image = Raster(in), alpha = Raster(in);
        code = Call<CONDUIT_CB_SetCompositeImageWithAlpha>(conduit, &image, &alpha);
        break;
    }
    case 4: { QMMBlock dib = Block(in); code = Call<CONDUIT_CB_AddRasterLayerDib>(conduit, &dib); break; }
    case 5: {
        QMMBlock dib = Block(in), alpha = Block(in);
        code = Call<CONDUIT_CB_AddRasterLayerDibWithAlpha>(conduit, &dib, &alpha);
        break;
    }
    default: { CRowIteratorBands image = Raster(in); code = Call<CONDUIT_CB_AddRasterLayerImage>(conduit, &image); break; }
    }
    CheckRefusal(code, before, target);
}

void Thumbnail(CScriptBytes& in, SConduit* conduit) {
    SDibSpecs offered{SizeField<SDibSpecs>(in), Side(in), Side(in), in.Take<uint16_t>(), 0};
    SDibSpecs image{SizeField<SDibSpecs>(in), Side(in), Side(in), in.Take<uint16_t>(), 0};
    switch (in.Byte() % 3) {
    case 0: Call<CONDUIT_CB_IsThumbnailSizeAcceptable>(conduit, &offered, in.Bit() ? &image : nullptr); break;
    case 1: Call<CONDUIT_CB_GetThumbnailSpecs>(conduit, &offered); break;
    default: {
        SThumbnailData record;
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        record.size = SizeField<SThumbnailData>(in);
        record.image = Raster(in);
        record.alpha = Raster(in);
        Call<CONDUIT_CB_SetEmbeddedThumbnail>(conduit, &record);
    }
    }
}

void Metadata(CScriptBytes& in, SConduit* conduit) {
    switch (in.Byte() % 9) {
    case 0: {
        SGraphicAttributes header;
        in.Bytes(&header, sizeof header);
        header.size = SizeField<SGraphicAttributes>(in);
        header.width = Side(in);
        header.height = Side(in);
        Call<CONDUIT_CB_SetGraphicAttributes>(conduit, &header);
        break;
    }
    case 1: {
        SPaletteData palette{};
        palette.size = SizeField<SPaletteData>(in);
        QMMBlock block = Block(in);
        palette.block = block;
        palette.count = in.Take<uint32_t>() >> (in.Byte() % 32);
        Call<CONDUIT_CB_SetPalette>(conduit, &palette);
        break;
    }
    case 2: {
        SGridGuideInfo grid;
        in.Bytes(&grid, sizeof grid);
        grid.size = SizeField<SGridGuideInfo>(in);
        grid.guides = HandedBlock(in);
        Call<CONDUIT_CB_SetGridGuideInfo>(conduit, &grid);
        if (grid.guides) grid.guides->Release();  // a refused record stays the module's
        break;
    }
    case 3: {
        auto creator = std::make_unique<SCreatorInfo>();
        in.Bytes(creator.get(), sizeof *creator);
        creator->size = SizeField<SCreatorInfo>(in);
        Call<CONDUIT_CB_SetCreatorInfo>(conduit, creator.get());
        break;
    }
    case 4: {
        std::vector<char> text = Text(in);
        if (in.Bit()) Call<CONDUIT_CB_SetImageInfoString1>(conduit, static_cast<const char*>(text.data()));
        else Call<CONDUIT_CB_SetImageInfoString2>(conduit, static_cast<const char*>(text.data()));
        break;
    }
    case 5: { QMMBlock exif = Block(in); Call<CONDUIT_CB_SetExifBlock>(conduit, &exif); break; }
    case 6: {
        CIPTC iptc;
        const std::vector<char> text = Text(in);
        iptc.SetString(2, in.Byte(), std::string(text.data(), strnlen(text.data(), 16)));
        Call<CONDUIT_CB_SetIptcInfo>(conduit, in.Bit() ? &iptc : static_cast<const CIPTC*>(nullptr));
        break;
    }
    case 7: {
        SEncodeParms parms;
        in.Bytes(&parms, sizeof parms);
        parms.size = SizeField<SEncodeParms>(in);
        parms.sharedArray = nullptr;
        parms.sharedArrayRefs = nullptr;
        if (in.Bit()) Call<CONDUIT_CB_SetEncodeParms>(conduit, static_cast<const SEncodeParms*>(&parms));
        else Call<CONDUIT_CB_GetEncodeParms>(conduit, &parms);
        EncodeParmsRelease(parms);
        break;
    }
    default: {
        uint32_t value = in.Take<uint32_t>();
        Call<CONDUIT_CB_SetFileFormat>(conduit, value);
        Call<CONDUIT_CB_GetFileFormat>(conduit, &value);
        Call<CONDUIT_CB_GetEncodeValue32>(conduit, &value);
        Call<CONDUIT_CB_SetImageInfoValue>(conduit, value);
        Call<CONDUIT_CB_SetLayerCount>(conduit, uint16_t(value));
    }
    }
}

// Records a flat image frees, open options, queries and write-side calls.
void Others(CScriptBytes& in, SConduit* conduit, SOpenOptions& options) {
    switch (in.Byte() % 8) {
    case 0: {
        SSelectionMaskData mask;
        std::memset(static_cast<void*>(&mask), 0, sizeof mask);
        mask.size = SizeField<SSelectionMaskData>(in);
        mask.mask = Raster(in);
        Call<CONDUIT_CB_AddSelectionMask>(conduit, &mask);
        break;
    }
    case 1: {
        SAlphaChannelData channel;
        std::memset(static_cast<void*>(&channel), 0, sizeof channel);
        channel.size = SizeField<SAlphaChannelData>(in);
        channel.raster = Raster(in);
        Call<CONDUIT_CB_AddAlphaChannel>(conduit, &channel);
        break;
    }
    case 2: {
        SMaterialData material{};
        material.size = SizeField<SMaterialData>(in);
        material.paint.colorStops = HandedBlock(in);
        material.paint.opacityStops = HandedBlock(in);
        Call<CONDUIT_CB_AddMaterialResource>(conduit, &material);
        if (material.paint.colorStops) material.paint.colorStops->Release();
        if (material.paint.opacityStops) material.paint.opacityStops->Release();
        break;
    }
    case 3: {
        auto resource = std::make_unique<SNamedRasterResourceData>();
        std::memset(static_cast<void*>(resource.get()), 0, sizeof *resource);
        resource->size = SizeField<SNamedRasterResourceData>(in);
        resource->colour = Raster(in);
        resource->alpha = Raster(in);
        Call<CONDUIT_CB_AddNamedRasterResource>(conduit, resource.get());
        break;
    }
    case 4: {
        auto resource = std::make_unique<SNamedResourceData>();
        std::memset(static_cast<void*>(resource.get()), 0, sizeof *resource);
        resource->size = SizeField<SNamedResourceData>(in);
        resource->raster = Raster(in);
        Call<CONDUIT_CB_AddNamedResource>(conduit, resource.get());
        break;
    }
    case 5: {
        auto shape = std::make_unique<SShapeData>();
        std::memset(static_cast<void*>(shape.get()), 0, sizeof *shape);
        shape->kind = in.Byte() % 9;
        shape->path.points = HandedBlock(in);
        shape->path.pointCount = in.Byte();
        Call<CONDUIT_CB_AddShape>(conduit, in.Bit() ? shape.get() : nullptr);
        if (shape->path.points) shape->path.points->Release();
        break;
    }
    case 6: {
        SOpenOptions copy;
        in.Bytes(&copy, sizeof copy);
        copy.size = SizeField<SOpenOptions>(in);
        options.size = SOpenOptions::kSize;
        Call<CONDUIT_CB_AttachOpenOptions>(conduit, &options);
        if (in.Bit()) Call<CONDUIT_CB_SetOpenOptions>(conduit, static_cast<const SOpenOptions*>(&copy));
        else Call<CONDUIT_CB_GetOpenOptions>(conduit, &copy);
        break;
    }
    default: {
        Call<CONDUIT_CB_WantsImage>(conduit);
        Call<CONDUIT_CB_ShowImportOptions>(conduit);
        Call<CONDUIT_CB_HasThumbnailTarget>(conduit);
        Call<CONDUIT_CB_EndShapeLayer>(conduit);
        Call<CONDUIT_CB_GetLayer>(conduit, static_cast<SLayerData*>(nullptr));
        Call<CONDUIT_CB_GetCompositeImage>(conduit, static_cast<CRowIteratorBands*>(nullptr));
    }
    }
}

}  // namespace

int RunFlatReadScript(const uint8_t* data, size_t size) {
    CScriptBytes in(data, size);
    auto targets = std::make_unique<SScriptTargets>();
    QMMBlock palette = QMM_ALLOC(QMM_GHND, 1024);
    {
        CFlatReadConduit conduit;
        CErrorAutoThrow rc = SetUp(in, conduit, *targets, palette);
        SConduit* record = conduit.GetConduit();
        const bool setUp = !rc.IsError();
        rc.Take();
        for (int steps = 0; setUp && in.More() && steps < 64; ++steps) {
            switch (in.Byte() % 5) {
            case 0: AddLayer(in, record, targets->image); break;
            case 1: Deliver(in, record, targets->image); break;
            case 2: Thumbnail(in, record); break;
            case 3: Metadata(in, record); break;
            default: Others(in, record, targets->options); break;
            }
        }
        const bool failed = conduit.Finish().Take() != 0 || in.Bit();
        if (failed) conduit.Reset();
        if (failed && (targets->image.IsAttached() || targets->thumbnail.IsAttached())) __builtin_trap();
    }
    // The record's holder owns the IPTC copy.
    delete targets->info.iptc;
    targets->info.iptc = nullptr;
    return 0;
}
