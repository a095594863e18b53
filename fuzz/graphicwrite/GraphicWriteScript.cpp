// A layered format module taking a document, made of bytes. The first bytes
// build the document (every layer kind, channels, the selection, resources,
// shapes and texts, then edited) and choose the conduit's state (target
// version, layer list, write mode, 16 bits); then each step's first byte
// picks what the module does: layers, shapes, alpha channels, the selection
// and the three resource kinds, each into fresh, reused, wrongly sized or
// null records and walked past their ends, with every free, reset, encode
// parameters, grid and guides and file formats of any bytes, and a host
// that turns hostile midway. Every record
// handed out is checked; the module releases what it was given.
#include "GraphicWriteScript.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include "../ReadScriptParts.h"
#include "EncodeParms.h"
#include "GraphicWriteChecks.h"
#include "GraphicWriteDocument.h"
#include "HostDocument.h"
#include "support/LayerReadyConduit.h"
#include "support/ShapeRecordCheck.h"

namespace {

using namespace readscript;
using gwscript::CheckChannel;
using gwscript::CheckLayer;
using gwscript::CheckMaterial;
using gwscript::CheckNamedRasterResource;
using gwscript::CheckNamedResource;
using gwscript::CheckSelection;
using gwscript::CheckShape;

constexpr int kMaxSteps = 256;
// Walks end at the first code; these bound a conduit that never answers one.
constexpr int kMaxWalk = 128;
constexpr uint16_t kWriteModes[] = {eGWM_Layered, eGWM_Layered | eGWM_RenderAdjustments, eGWM_Merged, eGWM_Flat};
constexpr uint16_t kTargetVersions[] = {15, 5, 6, 7, 12, 10, 11, 14};
constexpr uint32_t kOk = 0;

// Mostly the version the document was read at; any other target otherwise,
// its file version, layer list and blend modes as a set-up derives them
// or as the bytes say.
CLayerReadyConduit::SState StateOf(CScriptBytes& in, int readVersion) {
    CLayerReadyConduit::SState state;
    const uint8_t version = in.Byte();
    state.nativeVersion = version < 128   ? uint16_t(readVersion)
                          : version < 240 ? kTargetVersions[version % std::size(kTargetVersions)]
                                          : uint16_t(version % 20);
    const uint8_t derived = in.Byte();
    if (derived < 200) {
        state.fileVersion = state.nativeVersion >= 5 ? state.nativeVersion - 4u : 0u;
        state.newLayerList = state.nativeVersion >= 6;
        state.newBlendModes = state.nativeVersion >= 6 && state.nativeVersion <= 15;
    } else {
        state.fileVersion = in.Byte() % 13;
        state.newLayerList = in.Bit();
        state.newBlendModes = in.Bit();
    }
    state.writeMode = kWriteModes[in.Byte() % std::size(kWriteModes)];
    state.keep16Bits = in.Bit();
    state.version5Marker = in.Bit();
    return state;
}

void DetachBands(SLayerData& layer) {
    for (CRowIteratorBands* band : {&layer.image, &layer.alpha, &layer.imageWithAlpha, &layer.mask}) band->Detach();
}

// What a module lets go of before it hands a record in as fresh memory.
void LetGo(SLayerData& layer) {
    DetachBands(layer);
    delete std::exchange(layer.kind7.raster120, nullptr);
}
void LetGo(SMaterialData& material) {
    for (IBinAccessor** block : {&material.paint.colorStops, &material.paint.opacityStops})
        if (*block) std::exchange(*block, nullptr)->Release();
    material.paint.colorStopCount = material.paint.opacityStopCount = 0;
}
void LetGo(SNamedResourceData& resource) { resource.raster.Detach(); }
void LetGo(SNamedRasterResourceData& resource) {
    resource.colour.Detach();
    resource.alpha.Detach();
}

template <class Record>
std::unique_ptr<Record> FreshRecord() {
    auto record = std::make_unique<Record>();
    std::memset(static_cast<void*>(record.get()), 0, sizeof *record);
    record->size = Record::kSize;
    return record;
}

class CModule {
public:
    explicit CModule(SConduit* conduit) : m_c(conduit) {}
    ~CModule() {
        if (m_kept) LetGo(*m_kept);
        if (m_shape) ReleaseShapeReferences(*m_shape);
        if (m_channel) m_channel->raster.Detach();
        if (m_material) LetGo(*m_material);
        if (m_named) LetGo(*m_named);
        if (m_namedRaster) LetGo(*m_namedRaster);
    }

    void Step(CScriptBytes& in) {
        switch (in.Byte() % 17) {
        case 0: FreshLayer(in); break;
        case 1: KeptLayer(in); break;
        case 2:
            if (in.Bit())
                Call<CONDUIT_CB_GetLayer>(m_c, static_cast<SLayerData*>(nullptr));
            else
                Call<CONDUIT_CB_FreeLayer>(m_c, static_cast<SLayerData*>(nullptr));
            break;
        case 3: FreeKeptLayer(in); break;
        case 4: Call<CONDUIT_CB_ResetLayerEnumeration>(m_c); break;
        case 5: Shape(in); break;
        case 6: LayerWalk(in.Bit()); break;
        case 7: Channel(in); break;
        case 8: Selection(in); break;
        case 9: ResourceCount(in); break;
        case 10: Resource(in); break;
        case 11: ResourceWalk(in.Byte() % 3); break;
        case 12: Parms(in); break;
        case 13: Grid(in); break;
        case 14: Format(in); break;
        case 15: Hostile(in); break;
        default: {
            SGraphicAttributes header{};
            header.size = SizeField<SGraphicAttributes>(in);
            Call<CONDUIT_CB_GetGraphicAttributes>(m_c, &header);
            break;
        }
        }
    }

private:
    // Layers.
    QiroErrorCode TakeLayer(SLayerData& layer) {
        const QiroErrorCode rc = Call<CONDUIT_CB_GetLayer>(m_c, &layer);
        if (rc == kOk) CheckLayer(layer);
        return rc;
    }
    void FreshLayer(CScriptBytes& in) {
        auto layer = FreshRecord<SLayerData>();
        layer->size = SizeField<SLayerData>(in);
        const bool shapes = in.Bit();
        if (TakeLayer(*layer) == kOk && shapes) ShapeWalk();
        layer->size = SizeField<SLayerData>(in);
        Call<CONDUIT_CB_FreeLayer>(m_c, layer.get());
        LetGo(*layer);
    }
    // The kept record again, bands and all; a module handing it in at
    // another size lets go of what it holds first.
    void KeptLayer(CScriptBytes& in) {
        if (!m_kept) m_kept = FreshRecord<SLayerData>();
        if (in.Bit()) {
            const uint32_t size = SizeField<SLayerData>(in);
            if (size != SLayerData::kSize) LetGo(*m_kept);
            m_kept->size = size;
        }
        if (m_kept->size != SLayerData::kSize) LetGo(*m_kept);
        TakeLayer(*m_kept);
    }
    void FreeKeptLayer(CScriptBytes& in) {
        if (!m_kept) return;
        const uint32_t size = m_kept->size;
        m_kept->size = SizeField<SLayerData>(in);
        Call<CONDUIT_CB_FreeLayer>(m_c, m_kept.get());
        m_kept->size = size;
    }
    // From the first layer until a code, each freed, the shapes of each when asked.
    void LayerWalk(bool shapes) {
        Call<CONDUIT_CB_ResetLayerEnumeration>(m_c);
        for (int i = 0; i < kMaxWalk; ++i) {
            auto layer = FreshRecord<SLayerData>();
            const QiroErrorCode rc = TakeLayer(*layer);
            if (rc == kOk && shapes) ShapeWalk();
            Call<CONDUIT_CB_FreeLayer>(m_c, layer.get());
            LetGo(*layer);
            if (rc != kOk) break;
        }
    }

    // Shapes: each record checked, then released as a module frees it.
    QiroErrorCode TakeShape(SShapeData& shape) {
        const QiroErrorCode rc = Call<CONDUIT_CB_GetShape>(m_c, &shape);
        if (rc == kOk) CheckShape(shape);
        return rc;
    }
    void ShapeWalk() {
        for (int i = 0; i < kMaxWalk; ++i) {
            auto shape = std::make_unique<SShapeData>();
            std::memset(static_cast<void*>(shape.get()), 0, sizeof *shape);
            const QiroErrorCode rc = TakeShape(*shape);
            ReleaseShapeReferences(*shape);
            if (rc != kOk) break;
        }
    }
    void Shape(CScriptBytes& in) {
        switch (in.Byte() % 4) {
        case 0: {  // a record of any bytes
            auto shape = std::make_unique<SShapeData>();
            in.Bytes(shape.get(), 64 + in.Byte());
            std::memset(static_cast<void*>(&shape->kind), 0, sizeof *shape - offsetof(SShapeData, kind));
            TakeShape(*shape);
            ReleaseShapeReferences(*shape);
            break;
        }
        case 1:  // the kept record, released, its other fields as the last shape left them
            if (!m_shape) {
                m_shape = std::make_unique<SShapeData>();
                std::memset(static_cast<void*>(m_shape.get()), 0, sizeof *m_shape);
            }
            ReleaseShapeReferences(*m_shape);
            TakeShape(*m_shape);
            break;
        case 2: Call<CONDUIT_CB_GetShape>(m_c, static_cast<SShapeData*>(nullptr)); break;
        default: ShapeWalk(); break;
        }
    }

    // Alpha channels: the count, the first, the next (past the end too),
    // frees and resets, into the kept record at any size or a null one.
    void Channel(CScriptBytes& in) {
        if (!m_channel) m_channel = FreshRecord<SAlphaChannelData>();
        SAlphaChannelData* record = m_channel.get();
        const uint8_t choice = in.Byte();
        const bool fit = choice & 0x10;
        if (choice & 0x20) record->size = SizeField<SAlphaChannelData>(in);
        if (choice & 0x40) record = nullptr;
        switch (choice % 6) {
        case 0: {
            uint32_t count = 0;
            Call<CONDUIT_CB_GetAlphaChannelCount>(m_c, record ? &count : nullptr);
            break;
        }
        case 1: TakeChannel<CONDUIT_CB_GetFirstAlphaChannel>(fit, record); break;
        case 2: TakeChannel<CONDUIT_CB_GetNextAlphaChannel>(fit, record); break;
        case 3: Call<CONDUIT_CB_FreeAlphaChannel>(m_c, record); break;
        case 4: Call<CONDUIT_CB_ResetAlphaChannelEnumeration>(m_c); break;
        default: {  // the count, the first, then the next ones and one past them
            uint32_t count = 0;
            Call<CONDUIT_CB_GetAlphaChannelCount>(m_c, &count);
            auto channel = FreshRecord<SAlphaChannelData>();
            TakeChannel<CONDUIT_CB_GetFirstAlphaChannel>(fit, channel.get());
            for (int i = 0; i < kMaxWalk; ++i) {
                Call<CONDUIT_CB_FreeAlphaChannel>(m_c, channel.get());
                if (TakeChannel<CONDUIT_CB_GetNextAlphaChannel>(fit, channel.get()) != kOk) break;
            }
            Call<CONDUIT_CB_FreeAlphaChannel>(m_c, channel.get());
            channel->raster.Detach();
            break;
        }
        }
        m_channel->size = SAlphaChannelData::kSize;
    }
    template <uint32_t I>
    QiroErrorCode TakeChannel(bool fit, SAlphaChannelData* channel) {
        const QiroErrorCode rc = Call<I>(m_c, fit, channel);
        if (rc == kOk && channel) CheckChannel(*channel);
        return rc;
    }

    void Selection(CScriptBytes& in) {
        auto selection = FreshRecord<SSelectionMaskData>();
        selection->size = SizeField<SSelectionMaskData>(in);
        SSelectionMaskData* record = in.Byte() < 240 ? selection.get() : nullptr;
        if (Call<CONDUIT_CB_GetSelectionMask>(m_c, record) == kOk && record) CheckSelection(*record);
        Call<CONDUIT_CB_FreeSelectionMask>(m_c, record);
        selection->mask.Detach();
    }

    // Resources: the counts, one delivery of a kind into a fresh, kept
    // (any size) or null record, and walks to one past the count.
    void ResourceCount(CScriptBytes& in) {
        uint32_t count = 0;
        uint32_t* out = in.Byte() < 240 ? &count : nullptr;
        switch (in.Byte() % 3) {
        case 0: Call<CONDUIT_CB_GetMaterialResourceCount>(m_c, out); break;
        case 1: Call<CONDUIT_CB_GetNamedResourceCount>(m_c, out); break;
        default: Call<CONDUIT_CB_GetNamedRasterResourceCount>(m_c, out); break;
        }
    }
    void Resource(CScriptBytes& in) {
        const uint8_t kind = in.Byte() % 3, use = in.Byte() % 4;
        if (kind == 0) Deliver<CONDUIT_CB_GetMaterialResource>(in, use, m_material, CheckMaterial);
        if (kind == 1) Deliver<CONDUIT_CB_GetNamedResource>(in, use, m_named, CheckNamedResource);
        if (kind == 2) Deliver<CONDUIT_CB_GetNamedRasterResource>(in, use, m_namedRaster, CheckNamedRasterResource);
    }
    // A kept record of its own size still holds the last delivery: the
    // conduit lets that go as it fills the record again.
    template <uint32_t I, class Record>
    void Deliver(CScriptBytes& in, uint8_t use, std::unique_ptr<Record>& kept, void (*check)(const Record&)) {
        if (use == 0) {
            Call<I>(m_c, static_cast<Record*>(nullptr));
            return;
        }
        std::unique_ptr<Record> fresh;
        Record* record = nullptr;
        if (use == 1) {
            fresh = FreshRecord<Record>();
            record = fresh.get();
        } else {
            if (!kept) kept = FreshRecord<Record>();
            record = kept.get();
        }
        if (use == 3) {
            const uint32_t size = SizeField<Record>(in);
            if (size != Record::kSize) {
                LetGo(*record);
                in.Bytes(record, sizeof(uint32_t) + in.Byte() % 64);  // fresh memory of any bytes
            }
            record->size = size;
        }
        if (Call<I>(m_c, record) == kOk) check(*record);
        if (fresh) LetGo(*fresh);
    }
    void ResourceWalk(uint8_t kind) {
        uint32_t count = 0;
        if (kind == 0) Call<CONDUIT_CB_GetMaterialResourceCount>(m_c, &count);
        if (kind == 1) Call<CONDUIT_CB_GetNamedResourceCount>(m_c, &count);
        if (kind == 2) Call<CONDUIT_CB_GetNamedRasterResourceCount>(m_c, &count);
        for (uint32_t i = 0; i <= count && i < uint32_t(kMaxWalk); ++i) {
            if (kind == 0) WalkOne<CONDUIT_CB_GetMaterialResource, SMaterialData>(CheckMaterial);
            if (kind == 1) WalkOne<CONDUIT_CB_GetNamedResource, SNamedResourceData>(CheckNamedResource);
            if (kind == 2) WalkOne<CONDUIT_CB_GetNamedRasterResource, SNamedRasterResourceData>(CheckNamedRasterResource);
        }
    }
    template <uint32_t I, class Record>
    void WalkOne(void (*check)(const Record&)) {
        auto record = FreshRecord<Record>();
        if (Call<I>(m_c, record.get()) == kOk) check(*record);
        LetGo(*record);
    }

    // A host that counts more than it holds, fails its enumerators, rasters
    // or properties, or answers any opacity, from here on.
    static void Hostile(CScriptBytes& in) {
        static const double kOpacities[] = {0.0, 1.0, -1.0, 0.5, 2.0, 1e300, NAN, INFINITY};
        SHostHostility& host = HostHostility();
        const uint8_t choice = in.Byte();
        host.enumeratorCountBias = choice % 4;
        host.childCountBias = (choice >> 2) % 3;
        host.failGetAt = choice & 0x10;
        host.failRaster = choice & 0x20;
        host.failProperties = choice & 0x40;
        host.opacityOverride = choice & 0x80;
        host.opacity = kOpacities[in.Byte() % std::size(kOpacities)];
    }

    // Document records.
    void Parms(CScriptBytes& in) {
        CEncodeParmsHolder parms;
        Call<CONDUIT_CB_GetEncodeParms>(m_c, parms.Get());
        if (in.Bit())
            parms->version = kTargetVersions[in.Byte() % std::size(kTargetVersions)];
        else
            in.Bytes(reinterpret_cast<uint8_t*>(parms.Get()) + 4, 60);  // any bytes but the shared array's holder
        parms->size = SizeField<SEncodeParms>(in);
        Call<CONDUIT_CB_SetEncodeParms>(m_c, parms.Get());
        parms->size = SEncodeParms::kSize;
    }
    void Grid(CScriptBytes& in) {
        SGridGuideInfo grid{};
        if (in.Bit()) {
            grid.size = SizeField<SGridGuideInfo>(in);
            Call<CONDUIT_CB_GetGridGuideInfo>(m_c, &grid);
            return;
        }
        // Guides whose block may be smaller than their count.
        in.Bytes(&grid, offsetof(SGridGuideInfo, guides));
        grid.size = SizeField<SGridGuideInfo>(in);
        grid.guideCount = in.Byte() % 8;
        QMMBlock block = Block(in);
        grid.guides = block;
        Call<CONDUIT_CB_SetGridGuideInfo>(m_c, &grid);
    }
    void Format(CScriptBytes& in) {
        if (in.Bit()) {
            Call<CONDUIT_CB_SetFileFormat>(m_c, in.Take<uint32_t>());
            return;
        }
        uint32_t format = 0;
        Call<CONDUIT_CB_GetFileFormat>(m_c, &format);
    }

    SConduit* m_c;
    std::unique_ptr<SLayerData> m_kept;
    std::unique_ptr<SShapeData> m_shape;
    std::unique_ptr<SAlphaChannelData> m_channel;
    std::unique_ptr<SMaterialData> m_material;
    std::unique_ptr<SNamedResourceData> m_named;
    std::unique_ptr<SNamedRasterResourceData> m_namedRaster;
};

}  // namespace

int RunGraphicWriteScript(const uint8_t* data, size_t size) {
    const int objectsBefore = HostModelCounters().liveObjects.load();
    const int enumeratorsBefore = HostModelCounters().liveEnumerators.load();
    const size_t blocksBefore = QMM_GetStats().liveBlocks;
    HostHostility().Reset();
    {
        CScriptBytes in(data, size);
        CHostDocumentFactories factories;
        CComPtr<IQGLGraphic> document;
        factories.CreateDocument(document.Slot()).Take();
        const int readVersion = gwscript::BuildDocument(in, factories, document);
        CEncodeParmsHolder parms;
        parms->formatId = EQiroFileFormats(45);
        auto conduit = std::make_unique<CLayerReadyConduit>();
        conduit->Ready(document, factories.Objects(), parms.Get(), StateOf(in, readVersion)).Take();
        const uint8_t preparation = in.Byte();
        // As a layered preparation collects them, unless the bytes say not.
        if (!(preparation & 1)) conduit->Collect().Take();
        // A composite of the canvas's size, as a set-up renders it; none without a canvas.
        CRowIteratorBands composite;
        if (!(preparation & 2) && document->GetWidth() > 0 && document->GetHeight() > 0 &&
            composite.Create(document->GetWidth(), document->GetHeight(), eQPF_24BitRGB).Take() == 0)
            conduit->SetComposite(composite);
        {
            CModule module(conduit->GetConduit());
            for (int step = 0; step < kMaxSteps && in.More(); ++step) module.Step(in);
        }
        conduit.reset();
        HostHostility().Reset();
    }
    if (HostModelCounters().liveObjects.load() != objectsBefore ||
        HostModelCounters().liveEnumerators.load() != enumeratorsBefore || QMM_GetStats().liveBlocks != blocksBefore)
        std::abort();
    return 0;
}
