// Rasters a module delivers without a layer record become raster layers at
// the top of the tree (named by number), or the thumbnail source of a
// thumbnail read; extra alpha channels become channels of the document.
#include <memory>
#include "GraphicReadSteps.h"

using namespace graphicread;

namespace {

// Turns rasters without a layer record, and extra alpha channels, into objects of the document.
// The raster entry points check their input and meet in DeliverRasterLayer, which either builds a
// layer through CreateRasterLayerFromComposite or fills the raster target of a thumbnail read.
// Both builders follow one order: create the object, get its layer interface, open a change, fill
// and name it, complete it, end the change. The raster conversion reads m_palette, so a palette
// has to be delivered before the rasters that need it.
constexpr EQGLPropertyId kPropBlendMode = 124, kProp152 = 152;
constexpr uint32_t kCompositeLayerColour = 0x0040FFFF;

bool HoldsBlock(const QMMBlock* block) { return block && *block != QMM_NULL; }

}  // namespace

CErrorAutoThrow CGraphicReadConduit::AddRasterLayerDib(QMMBlock* dib) {
    if (!HoldsBlock(dib)) return QERR::InvalidArgument;
    return DeliverRasterLayer(dib, nullptr, nullptr);
}

CErrorAutoThrow CGraphicReadConduit::AddRasterLayerImage(CRowIteratorBands* image) {
    if (!image || !image->IsAttached()) return QERR::InvalidArgument;
    return DeliverRasterLayer(nullptr, nullptr, image);
}

CErrorAutoThrow CGraphicReadConduit::AddRasterLayerDibWithAlpha(QMMBlock* dib, QMMBlock* alpha) {
    if (!HoldsBlock(dib)) return QERR::InvalidArgument;
    return DeliverRasterLayer(dib, alpha, nullptr);
}

// One raster delivery: a packed colour block (with an optional packed
// alpha) or an image.
CErrorAutoThrow CGraphicReadConduit::DeliverRasterLayer(QMMBlock* dib, QMMBlock* alphaBlock,
                                                        const CRowIteratorBands* image) {
    return Guard([&]() -> CErrorAutoThrow {
        if (WantsImage()) {
            // An image has no separate alpha delivery, so an unattached CRowIteratorBands stands
            // for "no alpha".
            if (image) return CreateRasterLayerFromComposite(*image, CRowIteratorBands());
            CRowIteratorBands colour, alpha;
            CErrorAutoThrow rc = colour.CreateFromDIB(*dib);
            if (rc.IsError()) return rc;
            // A null or empty alpha block is no error: alpha stays unattached and the colour goes
            // on alone.
            if (HoldsBlock(alphaBlock)) {
                rc = alpha.CreateFromDIB(*alphaBlock);
                if (rc.IsError()) return rc;
            }
            return CreateRasterLayerFromComposite(colour, alpha);
        }
        // Only the first raster fills the target. Once it is attached, later deliveries return
        // Success and change nothing.
        if (HasThumbnailTarget() && m_rasterTarget && !m_rasterTarget->IsAttached())
            return image ? m_rasterTarget->Attach(*image) : m_rasterTarget->CreateFromDIB(*dib);
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::CreateRasterLayerFromComposite(const CRowIteratorBands& image,
                                                                    const CRowIteratorBands& alpha) {
    if (!image.IsAttached() || !HasDocumentAndFactories()) return QERR::InvalidArgument;
    CComPtr<IQGLGraphicDoc> layer;
    m_objects->CreateObject(eQOT_RasterLayer, layer.Slot());
    if (!layer) return QERR::OutOfMemory;
    CComQIPtr<IQGLLayer> li = Ask<IQGLLayer>(layer.p);
    if (!li) return QERR::MissingHostInterface;
    layer->BeginChange();
    // From here an early return ends the change with false through the scope, so nothing that can
    // fail should come between BeginChange and this line.
    CChangeScope change(layer);
    // Whatever the open group, such a layer goes to the top of the tree.
    m_documentObject->InsertChild(layer, true);
    m_document->LayersChanged();
    CRowIteratorBands* converted = nullptr;
    // The conversion's own code is dropped. What counts is whether it left a raster, and a null
    // one is answered with OutOfMemory below.
    Discard(ConvertRasterForHost(SHostRasterContext{m_document, &m_palette}, image, alpha, &converted));
    std::unique_ptr<CRowIteratorBands> raster(converted);
    if (!raster) return QERR::OutOfMemory;
    const EQPixelFormat format = raster->GetPixelFormat();
    // The document takes the format of the converted raster, not that of the delivered one.
    m_document->SetPixelFormat(format);
    const bool hasAlpha = CQPixelFormat(format).IsAlphaChannelPresent();
    // release() hands the raster over, so the format and the alpha flag have to be read before
    // this line.
    li->SetRaster(raster.release());
    layer->SetName(MakeRasterLayerName(!hasAlpha));
    const POINT origin{0, 0};
    li->SetOffset(&origin, 0);
    li->SetVisible(true);
    li->SetOpacity(1.0);
    PutProperty<IQGLValue06>(m_properties, m_values, layer, kPropBlendMode, int32_t(0));
    PutProperty<IQGLValue26, ETypedWrite::SetDirect>(m_properties, m_values, layer, kProp152, kCompositeLayerColour);
    if (li->TakesBlendRanges() && hasAlpha) li->ApplyCompositeAlpha();
    li->CompleteLayer();
    if (hasAlpha) li->NotifyInserted();
    // Without this call the scope would end the change with false, even though the layer is
    // finished.
    change.End(true);
    return QERR::Success;
}

// The first name "Layer k" from k = the layer count that no child bears, in
// any letter case; at most child count + 1 tries, so a text that gives the
// same name for every k ends too, with the last candidate.
CString CGraphicReadConduit::MakeRasterLayerName(bool noAlpha) {
    // Only a raster with alpha gets a numbered name. One without alpha takes the fixed string,
    // even if another child already bears it.
    if (noAlpha || !m_documentObject) return ModuleString(kStrRasterLayer);
    const int count = m_document ? m_document->GetLayerCount(true, true, true) : 0;
    if (count < 1) return CString();
    const int children = m_documentObject->GetChildCount();
    CString candidate;
    // With a layer count of 2 and three children, two of them named "Layer 2" and "Layer 3", k = 2
    // and k = 3 are taken and k = 4 is free, so "Layer 4" is returned. The new layer is already
    // inserted when this runs, so it is one of the children compared.
    for (int k = count, tries = 0; tries <= children; ++k, ++tries) {
        candidate = ModuleString(kStrNumberedLayer, k);
        bool taken = false;
        for (int i = 0; i < children && !taken; ++i) {
            CComPtr<IQGLGraphicDoc> child;
            m_documentObject->GetChild(i, child.Slot());
            taken = child && child->GetName().CompareNoCase(candidate.GetString()) == 0;
        }
        if (!taken) break;
    }
    return candidate;
}

CErrorAutoThrow CGraphicReadConduit::AddAlphaChannel(SAlphaChannelData* channel) {
    if (!IsValidRecord(channel)) return QERR::InvalidArgument;
    return Guard([&]() -> CErrorAutoThrow {
        // A read that wants no image accepts the channel and ignores it, so the module can go on
        // delivering.
        if (!WantsImage() || !HasDocumentAndFactories()) return QERR::Success;
        return DeliverAlphaChannel(*channel);
    });
}

CErrorAutoThrow CGraphicReadConduit::DeliverAlphaChannel(SAlphaChannelData& channel) {
    CComPtr<IQGLGraphicDoc> object;
    m_objects->CreateObject(eQOT_AlphaChannel, object.Slot());
    if (!object) return QERR::OutOfMemory;
    CComQIPtr<IQGLLayer> li = Ask<IQGLLayer>(object.p);
    if (!li) return QERR::MissingHostInterface;
    object->BeginChange();
    CChangeScope change(object);
    CString name = FieldText(channel.name);
    // The channel joins the document only at the end, so the count does not include it yet: with
    // two channels present, the third gets number 3.
    if (name.IsEmpty()) name = ModuleString(kStrNumberedChannel, m_document->GetAlphaChannelCount() + 1);
    object->SetName(name);
    // A raster that cannot be set does not stop the channel; it is still completed and added.
    Discard(SetGreyLayerRaster(li, channel.raster, channel.placement.left, channel.placement.top));
    li->CompleteLayer();
    li->NotifyInserted();
    change.End(true);
    if (!Ask<IQGLAlphaChannel>(object.p)) return QERR::MissingHostInterface;
    m_document->AddAlphaChannel(object, -1);
    return QERR::Success;
}
