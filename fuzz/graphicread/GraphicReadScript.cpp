// A layered format module made of bytes. The first bytes choose the set-up;
// then each step's first byte picks a callback and the following bytes fill
// its record: sizes one off, counts beyond their blocks, names without a NUL,
// layers before the header, long runs of nested groups, and vector layers
// with their shapes and shared resources. A read is silent, or asks a user
// who answers the font question with OK or Cancel.
#include "GraphicReadScript.h"
#include <memory>
#include <utility>
#include "HostDocument.h"
#include "ShapeScript.h"
#include "afxdriver.h"
#include "../ReadScriptParts.h"
#include "conduits/graphicread/GraphicReadConduit.h"

namespace {

using namespace readscript;

constexpr int kMaxGroupRun = 2000;

// A user who presses OK or Cancel, a few times at most, by the script's byte.
class CScriptUser final : public IDialogDriver {
public:
    explicit CScriptUser(uint8_t choices) : m_choices(choices) {}
    bool Step(CDialogSession& session) override {
        if (m_steps >= 4) return false;
        session.Click((m_choices >> m_steps++) & 1 ? IDOK : IDCANCEL);
        return true;
    }

private:
    uint8_t m_choices;
    int m_steps = 0;
};

void AddLayer(CScriptBytes& in, SConduit* conduit) {
    std::unique_ptr<SLayerData> layer = LayerRecord(in);
    in.Bytes(layer->name + 16, sizeof layer->name - 16);  // a name that need not end
    in.Bytes(layer->text2, 4);
    layer->rect2 = Rect(in);
    layer->blendRangeCount = in.Byte() & 1;
    layer->childCount = in.Bit() ? in.Take<uint32_t>() : in.Byte() % 4;
    layer->adjustKind = in.Byte() % 16;
    in.Bytes(layer->adjustParams, 64);
    in.Bytes(layer->styles, sizeof layer->styles);
    if (in.Bit()) {
        layer->kind7.raster120 = new CRowIteratorBands(Raster(in));
        in.Bytes(layer->kind7.text121, sizeof layer->kind7.text121);
    }
    Call<CONDUIT_CB_AddLayer>(conduit, layer.get());
    // FreeLayer takes apart only a record of the right size; the rest stays the module's.
    if (layer->size != SLayerData::kSize) delete std::exchange(layer->kind7.raster120, nullptr);
}

// Groups that each open the next: the model's depth limit refuses the rest.
void GroupRun(CScriptBytes& in, SConduit* conduit) {
    const int count = in.Take<uint16_t>() % kMaxGroupRun;
    for (int i = 0; i < count; ++i) {
        auto group = std::make_unique<SLayerData>();
        group->size = SLayerData::kSize;
        group->kind = LAYER_GROUP;
        group->childCount = 1;
        Call<CONDUIT_CB_AddLayer>(conduit, group.get());
    }
}

void Records(CScriptBytes& in, SConduit* conduit) {
    switch (in.Byte() % 6) {
    case 0: SendHeader(in, conduit); break;
    case 1: SendPalette(in, conduit); break;
    case 2: SendGrid(in, conduit); break;
    case 3: SendCreator(in, conduit); break;
    case 4: {
        CEncodeParmsHolder parms;
        Call<CONDUIT_CB_GetEncodeParms>(conduit, parms.Get());
        parms->version = in.Byte() % 20;
        Call<CONDUIT_CB_SetEncodeParms>(conduit, parms.Get());
        break;
    }
    default:
        Call<CONDUIT_CB_SetLayerCount>(conduit, in.Take<uint16_t>());
        break;
    }
}

void Rasters(CScriptBytes& in, SConduit* conduit) {
    switch (in.Byte() % 8) {
    case 0: {
        CRowIteratorBands image = Raster(in);
        Call<CONDUIT_CB_AddRasterLayerImage>(conduit, &image);
        break;
    }
    case 1: {
        QMMBlock dib = Block(in);
        Call<CONDUIT_CB_AddRasterLayerDib>(conduit, &dib);
        break;
    }
    case 2: {
        QMMBlock dib = Block(in), alpha = Block(in);
        Call<CONDUIT_CB_AddRasterLayerDibWithAlpha>(conduit, &dib, &alpha);
        break;
    }
    case 3: {
        CRowIteratorBands image = Raster(in), alpha = Raster(in);
        Call<CONDUIT_CB_SetCompositeImageWithAlpha>(conduit, &image, &alpha);
        break;
    }
    case 4: {
        QMMBlock dib = Block(in), alpha = Block(in);
        Call<CONDUIT_CB_SetCompositeDibWithAlpha>(conduit, &dib, &alpha);
        break;
    }
    case 5: {
        auto channel = std::make_unique<SAlphaChannelData>();
        channel->size = SizeField<SAlphaChannelData>(in);
        in.Bytes(channel->name, sizeof channel->name);
        channel->raster = Raster(in);
        channel->placement = Rect(in);
        Call<CONDUIT_CB_AddAlphaChannel>(conduit, channel.get());
        break;
    }
    case 6: {
        SSelectionMaskData selection{};
        selection.size = SizeField<SSelectionMaskData>(in);
        selection.mask = Raster(in);
        selection.placement = Rect(in);
        Call<CONDUIT_CB_AddSelectionMask>(conduit, &selection);
        break;
    }
    default: {
        SShapeData shape{};
        Call<CONDUIT_CB_AddShape>(conduit, &shape);
        break;
    }
    }
}

}  // namespace

int RunGraphicReadScript(const uint8_t* data, size_t size) {
    CScriptBytes in(data, size);
    CHostDocumentFactories factories;
    CComPtr<IQGLGraphic> document;
    if (factories.CreateDocument(document.Slot()).Take()) return 0;
    CEncodeParmsHolder parms(EQiroFileFormats(in.Bit() ? 45 : 19));
    const int begun = HostModelCounters().changesBegun, ended = HostModelCounters().changesEnded;
    const bool alpha = in.Bit(), silent = in.Bit();
    CScriptUser user(in.Byte());
    CDialogDriverScope asked(&user);
    {
        CGraphicReadConduit conduit;
        if (conduit.SetUpForGraphic(parms.Get(), document, factories.Objects(), factories.Properties(),
                                    factories.Values(), alpha, silent)
                .Take())
            return 0;
        SConduit* record = conduit.GetConduit();
        while (in.More()) {
            switch (in.Byte() % 5) {
            case 0: AddLayer(in, record); break;
            case 1: Records(in, record); break;
            case 2: Rasters(in, record); break;
            case 3: SendVectorStep(in, record); break;
            default: GroupRun(in, record); break;
            }
        }
        conduit.Finish().Take();
        // Small documents are flattened once.
        if (document->GetWidth() * int64_t(document->GetHeight()) <= 4096) {
            CRowIteratorBands flat;
            bool made = false;
            document->RenderImage(&flat, true, false, &made, true, false).Take();
        }
    }
    if (HostModelCounters().changesBegun - begun != HostModelCounters().changesEnded - ended) __builtin_trap();
    return 0;
}
