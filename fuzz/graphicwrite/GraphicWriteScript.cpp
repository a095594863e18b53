// A layered format module taking a document, made of bytes. The first bytes
// choose the conduit's state (versions, layer list, write mode, 16 bits);
// then each step's first byte picks a callback: layers into fresh, reused,
// wrongly sized or null records, frees of any size, resets, encode
// parameters, grid and guides and file formats of any bytes.
#include "GraphicWriteScript.h"
#include <cstdlib>
#include <memory>
#include "../ReadScriptParts.h"
#include "EncodeParms.h"
#include "HostDocument.h"
#include "support/LayerReadyConduit.h"

namespace {

using namespace readscript;

constexpr int kMaxSteps = 512;
constexpr uint16_t kWriteModes[] = {eGWM_Flat, eGWM_Layered, eGWM_Merged, eGWM_Layered | eGWM_RenderAdjustments};

CComPtr<IQGLGraphicDoc> AddLayer(CHostDocumentFactories& factories, IQGLGraphic* document, IQGLGraphicDoc* parent,
                                 EQGLObjectType type, EQPixelFormat format, POINT at) {
    CComPtr<IQGLGraphicDoc> object;
    factories.CreateObject(type, object.Slot()).Take();
    CComQIPtr<IQGLLayer> layer(object.p);
    if (!layer) return object;
    layer->AttachDocument(document, 0, 0, 0);
    auto raster = std::make_unique<CRowIteratorBands>();
    const CColorRef fill(40, 80, 120, 200);
    if (format != eQPF_Unknown && raster->Create(5, 4, format, &fill).Take() == 0) layer->SetRaster(raster.release());
    layer->SetOffset(&at, 0);
    parent->InsertChild(object, true).Take();
    return object;
}

// Every layer kind the hand-out meets, with rasters of colour, alpha, 16 bits and palettes.
void BuildDocument(CHostDocumentFactories& factories, IQGLGraphic* document) {
    CComQIPtr<IQGLGraphicDoc> top(document);
    document->SetSize(8, 8).Take();
    AddLayer(factories, document, top, eQOT_RasterLayer, eQPF_24BitRGB, {0, 0});
    CComPtr<IQGLGraphicDoc> active = AddLayer(factories, document, top, eQOT_RasterLayer, eQPF_32BitRGBA, {-2, 3});
    AddLayer(factories, document, top, eQOT_RasterLayer, eQPF_64BitRGBA, {1, 1});
    AddLayer(factories, document, top, eQOT_RasterLayer, eQPF_8BitIndexed, {0, 0});
    AddLayer(factories, document, top, eQOT_RasterLayer, eQPF_Unknown, {0, 0});
    CComPtr<IQGLGraphicDoc> group = AddLayer(factories, document, top, eQOT_LayerGroup, eQPF_Unknown, {0, 0});
    AddLayer(factories, document, group, eQOT_RasterLayer, eQPF_16BitGreyAlpha, {0, 0});
    AddLayer(factories, document, top, eQOT_MaskLayer, eQPF_8BitGrey, {0, 0});
    AddLayer(factories, document, top, eQOT_LayerKind8, eQPF_Unknown, {0, 0});
    AddLayer(factories, document, top, EQGLObjectType(23), eQPF_Unknown, {0, 0});
    document->SetActiveLayer(active).Take();
}

CLayerReadyConduit::SState StateOf(CScriptBytes& in) {
    CLayerReadyConduit::SState state;
    state.nativeVersion = in.Byte() % 20;
    state.fileVersion = in.Byte() % 13;
    state.newLayerList = in.Bit();
    state.newBlendModes = in.Bit();
    state.writeMode = kWriteModes[in.Byte() % std::size(kWriteModes)];
    state.keep16Bits = in.Bit();
    return state;
}

void DetachBands(SLayerData& layer) {
    for (CRowIteratorBands* band : {&layer.image, &layer.alpha, &layer.imageWithAlpha, &layer.mask}) band->Detach();
}

class CModule {
public:
    explicit CModule(SConduit* conduit) : m_c(conduit) {}
    ~CModule() { DropKept(); }

    void Step(CScriptBytes& in) {
        switch (in.Byte() % 10) {
        case 0: {  // a fresh record of a stated size
            auto layer = std::make_unique<SLayerData>();
            layer->size = SizeField<SLayerData>(in);
            Call<CONDUIT_CB_GetLayer>(m_c, layer.get());
            layer->size = SLayerData::kSize;
            Call<CONDUIT_CB_FreeLayer>(m_c, layer.get());
            DetachBands(*layer);
            break;
        }
        case 1:  // the kept record again, bands and all
            if (!m_kept) m_kept = std::make_unique<SLayerData>();
            if (in.Bit()) m_kept->size = SizeField<SLayerData>(in);
            if (m_kept->size != SLayerData::kSize) DetachBands(*m_kept);
            Call<CONDUIT_CB_GetLayer>(m_c, m_kept.get());
            break;
        case 2: Call<CONDUIT_CB_GetLayer>(m_c, static_cast<SLayerData*>(nullptr)); break;
        case 3:
            if (m_kept) {
                const uint32_t size = m_kept->size;
                m_kept->size = SizeField<SLayerData>(in);
                Call<CONDUIT_CB_FreeLayer>(m_c, m_kept.get());
                m_kept->size = size;
            }
            break;
        case 4: Call<CONDUIT_CB_ResetLayerEnumeration>(m_c); break;
        case 5: {  // parameters of any bytes but the shared array's holder
            CEncodeParmsHolder parms;
            Call<CONDUIT_CB_GetEncodeParms>(m_c, parms.Get());
            in.Bytes(reinterpret_cast<uint8_t*>(parms.Get()) + 4, 60);
            parms->size = SizeField<SEncodeParms>(in);
            Call<CONDUIT_CB_SetEncodeParms>(m_c, parms.Get());
            parms->size = SEncodeParms::kSize;
            break;
        }
        case 6: {  // guides whose block may be smaller than their count
            SGridGuideInfo grid{};
            in.Bytes(&grid, offsetof(SGridGuideInfo, guides));
            grid.size = SizeField<SGridGuideInfo>(in);
            grid.guideCount = in.Byte() % 8;
            QMMBlock block = Block(in);
            grid.guides = block;
            Call<CONDUIT_CB_SetGridGuideInfo>(m_c, &grid);
            break;
        }
        case 7: Call<CONDUIT_CB_SetFileFormat>(m_c, in.Take<uint32_t>()); break;
        case 8: {
            SGridGuideInfo grid{};
            grid.size = SizeField<SGridGuideInfo>(in);
            Call<CONDUIT_CB_GetGridGuideInfo>(m_c, &grid);
            uint32_t format = 0;
            Call<CONDUIT_CB_GetFileFormat>(m_c, &format);
            break;
        }
        default: {
            SGraphicAttributes header{};
            header.size = SizeField<SGraphicAttributes>(in);
            Call<CONDUIT_CB_GetGraphicAttributes>(m_c, &header);
            break;
        }
        }
    }

private:
    void DropKept() {
        if (m_kept) DetachBands(*m_kept);
    }

    SConduit* m_c;
    std::unique_ptr<SLayerData> m_kept;
};

}  // namespace

int RunGraphicWriteScript(const uint8_t* data, size_t size) {
    const int objectsBefore = HostModelCounters().liveObjects.load();
    const int enumeratorsBefore = HostModelCounters().liveEnumerators.load();
    const size_t blocksBefore = QMM_GetStats().liveBlocks;
    {
        CScriptBytes in(data, size);
        CHostDocumentFactories factories;
        CComPtr<IQGLGraphic> document;
        factories.CreateDocument(document.Slot()).Take();
        BuildDocument(factories, document);
        CEncodeParmsHolder parms;
        parms->formatId = EQiroFileFormats(45);
        auto conduit = std::make_unique<CLayerReadyConduit>();
        conduit->Ready(document, factories.Objects(), parms.Get(), StateOf(in)).Take();
        CRowIteratorBands composite;
        if (in.Bit() && composite.Create(8, 8, eQPF_24BitRGB).Take() == 0) conduit->SetComposite(composite);
        {
            CModule module(conduit->GetConduit());
            for (int step = 0; step < kMaxSteps && in.More(); ++step) module.Step(in);
        }
        conduit.reset();
    }
    if (HostModelCounters().liveObjects.load() != objectsBefore ||
        HostModelCounters().liveEnumerators.load() != enumeratorsBefore || QMM_GetStats().liveBlocks != blocksBefore)
        std::abort();
    return 0;
}
