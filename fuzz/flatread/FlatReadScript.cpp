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
#include "../ReadScriptParts.h"

namespace {

using namespace readscript;


// The caller's side of the read: everything the conduit is pointed at to write into. It is
// allocated before the conduit and freed after it, because the conduit is given addresses of these
// members at set-up and, for the options, in the middle of a script.
struct SScriptTargets {
    SImageInfo info;
    CRowIteratorBands image;
    CRowIteratorBands thumbnail;
    SThumbnailSpecs specs{};
    SOpenOptions options{};
    uint8_t buffer[64] = {};
};

// What a target showed before a delivery, to hold a refusal to its promise.
struct SShown {
    // True when the image is attached and its tile could also be fetched; if either fails,
    // firstRow is null.
    bool attached;
    BYTE* firstRow;
    static SShown Of(const CRowIterator& image) {
        STile tile{};
        const bool attached = image.IsAttached() && image.GetTile(tile).Take() == 0;
        return {attached, attached ? tile.firstRow : nullptr};
    }
};

// Traps when a call that answered an error still left a raster in the target: one attached where
// there was none, or a first row at another address. Success codes are not examined. The test
// compares addresses, so pixels changed in place or a target that lost its raster pass unnoticed.
void CheckRefusal(QiroErrorCode code, const SShown& before, const CRowIterator& target) {
    if (code == 0) return;
    const SShown after = SShown::Of(target);
    if (after.attached && (!before.attached || after.firstRow != before.firstRow)) __builtin_trap();
}

// The hook's palette block, when the specifications get one, is the caller's.
CErrorAutoThrow SetUp(CScriptBytes& in, CFlatReadConduit& conduit, SScriptTargets& t, IBinAccessor* palette) {
    // A braced list is evaluated left to right, so the script's bytes land in these fields in a
    // fixed order and a saved input keeps its meaning.
    t.specs.dib = {SizeField<SDibSpecs>(in), Side(in), Side(in), in.Take<uint16_t>(), 0};
    if (in.Bit()) t.specs.imageBuffer = t.buffer;
    if (in.Bit()) t.specs.palette = palette;
    // Picks one of the four set-up entries, so a byte of 6 gives 6 % 4 = 2, the information and
    // thumbnail form. The last entry is the general one, where each target but the encode
    // parameters may be missing.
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

// The target's state has to be taken before the call, since the check afterwards compares against
// it. The layer stays owned here whatever the callback answers.
void AddLayer(CScriptBytes& in, SConduit* conduit, const CRowIterator& target) {
    std::unique_ptr<SLayerData> layer = LayerRecord(in);
    const SShown before = SShown::Of(target);
    CheckRefusal(Call<CONDUIT_CB_AddLayer>(conduit, layer.get()), before, target);
    // A refused record is still the module's to release.
    layer->image.Detach();
    layer->alpha.Detach();
    layer->imageWithAlpha.Detach();
    layer->mask.Detach();
}

// Hands over one raster or memory block, alone or with an alpha, by one of seven callbacks. The
// callback gets the address of a local, so it can take the content out of it. Each case keeps its
// code for the shared refusal check after the switch, by which time the case's locals are gone.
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

// Both records are read before the byte that picks the callback, so each choice starts from the
// same script position even if it ignores one of them.
void Thumbnail(CScriptBytes& in, SConduit* conduit) {
    SDibSpecs offered{SizeField<SDibSpecs>(in), Side(in), Side(in), in.Take<uint16_t>(), 0};
    SDibSpecs image{SizeField<SDibSpecs>(in), Side(in), Side(in), in.Take<uint16_t>(), 0};
    switch (in.Byte() % 3) {
    case 0: Call<CONDUIT_CB_IsThumbnailSizeAcceptable>(conduit, &offered, in.Bit() ? &image : nullptr); break;
    case 1: Call<CONDUIT_CB_GetThumbnailSpecs>(conduit, &offered); break;
    default: {
        SThumbnailData record;
        // Zeroing has to come before the assignments below: done later it would wipe the size and
        // overwrite the raster slots without releasing what they hold.
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        record.size = SizeField<SThumbnailData>(in);
        record.image = Raster(in);
        record.alpha = Raster(in);
        Call<CONDUIT_CB_SetEmbeddedThumbnail>(conduit, &record);
    }
    }
}

// Sends one piece of non-pixel data. The answers are dropped here, as the refusal check concerns
// the target raster.
void Metadata(CScriptBytes& in, SConduit* conduit) {
    switch (in.Byte() % 9) {
    case 0: SendHeader(in, conduit); break;
    case 1: SendPalette(in, conduit); break;
    case 2: SendGrid(in, conduit); break;
    case 3: SendCreator(in, conduit); break;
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
        // The text is cut at its first zero or at 16 characters, whichever comes first.
        iptc.SetString(2, in.Byte(), std::string(text.data(), strnlen(text.data(), 16)));
        Call<CONDUIT_CB_SetIptcInfo>(conduit, in.Bit() ? &iptc : static_cast<const CIPTC*>(nullptr));
        break;
    }
    case 7: {
        SEncodeParms parms;
        // The whole record is raw bytes at first, so the size and the two pointers must be
        // replaced before the call; otherwise arbitrary bytes would stand as addresses.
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
        // One variable serves all five calls, so whatever the getters write into it is what the
        // two last setters send. The layer count keeps the low 16 bits: 0x00010002 becomes 2.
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
        // The slots are read again after the call, so a block whose slot the callback emptied is
        // not released a second time here.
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
        // The count comes from its own byte and is not tied to the size of the points block, so it
        // may claim more points than the block holds.
        shape->path.pointCount = in.Byte();
        // Half the choices send no record at all; the points block is still released below,
        // because the shape stays here.
        Call<CONDUIT_CB_AddShape>(conduit, in.Bit() ? shape.get() : nullptr);
        if (shape->path.points) shape->path.points->Release();
        break;
    }
    case 6: {
        SOpenOptions copy;
        in.Bytes(&copy, sizeof copy);
        copy.size = SizeField<SOpenOptions>(in);
        // The attached options get their true size, while the copy's size comes from the script.
        // Attaching goes first so that the set or get that follows finds a record in place.
        options.size = SOpenOptions::kSize;
        Call<CONDUIT_CB_AttachOpenOptions>(conduit, &options);
        if (in.Bit()) Call<CONDUIT_CB_SetOpenOptions>(conduit, static_cast<const SOpenOptions*>(&copy));
        else Call<CONDUIT_CB_GetOpenOptions>(conduit, &copy);
        break;
    }
    // These calls take no bytes beyond the choice, and the last two are given a null output.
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

// Plays one script: set-up, up to 64 steps, then finish and perhaps reset. It returns 0 whenever
// it returns; a broken promise shows as a trap instead.
int RunFlatReadScript(const uint8_t* data, size_t size) {
    CScriptBytes in(data, size);
    auto targets = std::make_unique<SScriptTargets>();
    QMMBlock palette = QMM_ALLOC(QMM_GHND, 1024);
    {
        // The inner block ends the conduit's life before the targets and the IPTC copy are cleaned
        // up.
        CFlatReadConduit conduit;
        CErrorAutoThrow rc = SetUp(in, conduit, *targets, palette);
        SConduit* record = conduit.GetConduit();
        const bool setUp = !rc.IsError();
        rc.Take();
        // A failed set-up skips the steps and goes straight to the finish. A step begun on the
        // last byte still runs, with zeros for the rest of its record.
        for (int steps = 0; setUp && in.More() && steps < 64; ++steps) {
            switch (in.Byte() % 5) {
            case 0: AddLayer(in, record, targets->image); break;
            case 1: Deliver(in, record, targets->image); break;
            case 2: Thumbnail(in, record); break;
            case 3: Metadata(in, record); break;
            default: Others(in, record, targets->options); break;
            }
        }
        // The bit plays a caller who drops a good result, and it is read only if the finish
        // succeeded. It can be 1 only while bytes remain, that is after a failed set-up or all 64
        // steps; a script that ran out reads 0 and keeps its result.
        const bool failed = conduit.Finish().Take() != 0 || in.Bit();
        if (failed) conduit.Reset();
        // Checked while the conduit still exists, so it is the reset itself, not the destructor,
        // that has to empty both targets.
        if (failed && (targets->image.IsAttached() || targets->thumbnail.IsAttached())) __builtin_trap();
    }
    // The record's holder owns the IPTC copy.
    delete targets->info.iptc;
    // Cleared because the targets are destroyed on return and must not carry a freed pointer.
    targets->info.iptc = nullptr;
    return 0;
}
