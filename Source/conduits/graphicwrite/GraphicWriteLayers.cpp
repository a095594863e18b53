// The layer hand-out of the graphic write conduit: the enumeration, the layer
// count and active layer, the host object of a layer on either layer list,
// the choice of filler by object type and the freeing of a record.
#include <algorithm>
#include <cstring>
#include <iterator>
#include "conduits/ConduitText.h"
#include "GraphicWriteConduit.h"
#include "QFFRelease.h"
#include "requests/startup/QiroFileUtilApp.h"
#include "requests/startup/QiroResourceManager.h"
#include "requests/support/OperationGuard.h"

namespace {

constexpr UINT kMergedLayerName = 21407;
constexpr ENativeFileVersion kFrameNameVersion = 10;
// A type-40 object goes as kind 8 at version 10 when its last child is one of these.
constexpr EQGLObjectType kFrameChildTypes[] = {eQOT_FramedShape, eQOT_FramedShape2};

// What the filler left of a record: its bands and both flag bits are the
// filler's to set, so a record handed in again starts without them.
void ForgetFilledParts(SLayerData& layer) {
    for (CRowIteratorBands* band : {&layer.image, &layer.alpha, &layer.imageWithAlpha, &layer.mask}) band->Detach();
    layer.flags &= uint8_t(~(kLayerVisible | kLayerHasMask));
}

void PrepareRecord(SLayerData& layer) {
    // The size field tells a record filled before from raw memory. A used one loses its bands and
    // two flag bits but keeps its other fields, among them the raster pointer that
    // FillLayerKind3Data later deletes. Zeroing it instead would lose that pointer.
    if (layer.size == SLayerData::kSize) {
        ForgetFilledParts(layer);
        return;
    }
    // Raw memory is cleared without detaching anything, because its bands hold nothing valid yet.
    std::memset(reinterpret_cast<BYTE*>(&layer) + sizeof layer.size, 0, SLayerData::kSize - sizeof layer.size);
    layer.size = SLayerData::kSize;
}

// The object types a filler of their own writes.
bool IsListedLayerType(EQGLObjectType type) {
    switch (type) {
        case eQOT_RasterLayer:
        case eQOT_LayerGroup:
        case eQOT_LayerKind8:
        case eQOT_MaskLayer:
        case eQOT_LayerKind3:
        case eQOT_LayerKind2:
        case eQOT_LayerKind7: return true;
        default: return false;
    }
}

bool IsFrameChild(EQGLObjectType type) {
    return std::find(std::begin(kFrameChildTypes), std::end(kFrameChildTypes), type) != std::end(kFrameChildTypes);
}

}  // namespace

CErrorAutoThrow CGraphicWriteConduit::ResetLayerEnumeration() {
    m_currentLayer.Release();
    // GetLayer increments before it looks up, so -1 makes the next call start at layer 0.
    m_layerIndex = -1;
    m_shapeIndex = -1;
    if (m_layerEnumerator) nexa::Quietly([&] { m_layerEnumerator->Reset().Take(); });
    if (m_childEnumerator) {
        nexa::Quietly([&] { m_childEnumerator->Reset().Take(); });
        // Counted again after the reset, with a failing or negative count held to 0.
        m_childCount = std::max(0, nexa::GuardedOr(0, [&] { return m_childEnumerator->GetCount(0); }));
    }
    return QERR::Success;
}

int CGraphicWriteConduit::GetLayerCount() {
    if (m_newLayerList) return m_layerEnumerator ? std::max(0, m_layerEnumerator->GetCount(0)) : 0;
    if (!m_documentObject) return 0;
    // On the old list masks are not layers of their own: 5 layer objects with 2 masks among them
    // count as 3. GetLayerObject passes over masks in the same way, so index and count agree.
    const int count = m_documentObject->CountObjects(kQGLEnumerateLayers, false) -
                      m_documentObject->CountObjects(kQGLEnumerateMasks, false);
    return std::max(0, count);
}

int CGraphicWriteConduit::GetActiveLayerIndex() {
    if (!m_layerEnumerator) return 0;
    // Stays 0 when no layer reports itself active, so the first layer is then the answer.
    int active = 0;
    const int count = std::max(0, m_layerEnumerator->GetCount(0));
    for (int i = 0; i < count; ++i) {
        CComPtr<IQGLGraphicDoc> item;
        // A host that counted more than it hands out ends the walk.
        if (m_layerEnumerator->GetAt(item.Slot(), i).Take() || !item) break;
        CComQIPtr<IQGLLayer> layer(item.p);
        if (layer && layer->IsActive()) {
            active = i;
            break;
        }
    }
    // The enumerator is shared with the rest of the conduit, so it is put back to its start after
    // the walk.
    m_layerEnumerator->Reset().Take();
    return active;
}

// On success the caller owns the reference handed out; GetLayer attaches it to m_currentLayer
// without adding another. On failure the out pointer is null.
CErrorAutoThrow CGraphicWriteConduit::GetLayerObject(int index, IQGLGraphicDoc** out) {
    if (!out) return QERR::InvalidArgument;
    *out = nullptr;
    if (index < 0 || index >= GetLayerCount()) return QERR::MissingHostInterface;
    CComPtr<IQGLGraphicDoc> found;
    if (m_newLayerList) {
        if (!m_layerEnumerator) return QERR::MissingHostInterface;
        if (m_layerEnumerator->GetAt(found.Slot(), index).Take()) found.Release();
    } else if (m_documentObject) {
        // Counts matching children, not all of them. With a layer, a mask and a layer as children,
        // index 1 finds the child at position 2.
        int position = 0;
        const int children = m_documentObject->GetChildCount();
        for (int i = 0; i < children && !found; ++i) {
            CComPtr<IQGLGraphicDoc> child;
            if (m_documentObject->GetChild(i, child.Slot()).Take() || !child) break;
            CComQIPtr<IQGLLayer> layer(child.p);
            if (!layer || !layer->IsLayer() || layer->IsMask()) continue;
            if (position++ == index) found = child;
        }
    }
    if (!found) return QERR::MissingHostInterface;
    *out = found.Detach();
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::GetLayer(SLayerData* layer) {
    if (!layer || !m_document || !m_documentObject || !m_imageRecord) return QERR::InvalidArgument;
    // Compared as a whole, while other modes are tested as bits. This path leaves the layer index
    // alone.
    if (m_writeMode == eGWM_Merged) return FillMergedLayer(*layer);
    PrepareRecord(*layer);
    // Moved on before the lookup, so a layer that fails is not tried again by the next call.
    ++m_layerIndex;
    m_shapeIndex = -1;
    m_currentLayer.Release();
    IQGLGraphicDoc* object = nullptr;
    nexa::Guarded(nexa::kRequestFailures, [&] { return GetLayerObject(m_layerIndex, &object); }).Take();
    m_currentLayer.Attach(object);
    if (!m_currentLayer) return QERR::MissingHostInterface;
    // The last layer's enumerator has to go before the fillers run, since FillOldListPair and
    // FillLayerByType may make a new one for this layer.
    DestroyEnumerator(m_childEnumerator);
    m_childCount = 0;

    const QiroErrorCode rc = FillLayerByType(*layer, m_currentLayer).Take();
    if (rc == QERR::InvalidArgument) return rc;
    // Runs after whichever filler was used, and a failure here does not cost the layer.
    if (layer->image.IsAttached() && CQPixelFormat(layer->image.GetPixelFormat()).IsIndexedColor())
        nexa::Guarded(nexa::kRequestFailures, [&] { return MatchIndexedDepth(layer->image); }).Take();
    // Until the other layer kinds are written, their refusal reaches the module.
    return rc == QERR::NotSupported ? rc : QERR::Success;
}

// 101 only for an object no filler takes; a filler's own failure is
// dropped, save the 124 of a kind not written yet.
CErrorAutoThrow CGraphicWriteConduit::FillLayerByType(SLayerData& layer, IQGLGraphicDoc* object) {
    const EQGLObjectType type = object->GetObjectType();
    // Worked out once, because it picks the filler and later decides whether a child enumerator is
    // made.
    const bool frame = type == eQOT_LayerKind8 && UsesFrameFiller(object);
    auto filler = [&]() -> CErrorAutoThrow {
        switch (type) {
            case eQOT_RasterLayer: return FillRasterLayer(&layer, object);
            case eQOT_LayerGroup: return FillGroupLayer(&layer, object);
            case eQOT_LayerKind8: return frame ? FillLayerKind8(&layer, object) : FillGroupLayer(&layer, object);
            case eQOT_MaskLayer: return FillMaskLayer(&layer, object);
            case eQOT_LayerKind3: return FillLayerKind3(&layer, object);
            case eQOT_LayerKind2: return FillLayerKind2(&layer, object);
            case eQOT_LayerKind7: return FillLayerKind7(&layer, object);
            default: return FillAdjustmentLayer(&layer, object, (m_writeMode & eGWM_RenderAdjustments) != 0);
        }
    };
    // On the old list a mask is written with its layer by FillOldListPair, not as a record of its
    // own.
    if (type == eQOT_MaskLayer && !m_newLayerList) return QERR::InvalidArgument;
    // The default case above treats any other type as an adjustment, so an unlisted object must
    // offer one of the two adjustment interfaces.
    if (!IsListedLayerType(type) && !CComQIPtr<IQGLAdjustment>(object) && !CComQIPtr<IQGLExtendedAdjustment>(object))
        return QERR::InvalidArgument;
    const QiroErrorCode rc = nexa::Guarded(nexa::kRequestFailures, filler).Take();
    // Made after the filler and regardless of its result, so the objects inside can be listed even
    // when the record is incomplete.
    if (type == eQOT_LayerKind3 || frame) MakeChildEnumerator();
    return rc == QERR::NotSupported ? QERR::NotSupported : QERR::Success;
}

bool CGraphicWriteConduit::UsesFrameFiller(IQGLGraphicDoc* object) {
    // Above version 10 every kind-8 object uses the frame filler and below it none does. At
    // exactly 10 the last child decides, and an object without children is written as a group.
    if (m_nativeFileVersion > kFrameNameVersion) return true;
    if (m_nativeFileVersion < kFrameNameVersion) return false;
    const int last = object->GetChildCount() - 1;
    return last >= 0 && IsFrameChild(object->GetChildObjectType(last));
}

void CGraphicWriteConduit::MakeChildEnumerator() {
    if (!m_factory || !m_currentLayer) return;
    nexa::Quietly([&] {
        IQGLEnumerator* made = nullptr;
        CErrorAutoThrow rc =
            m_factory->CreateEnumerator(&made, m_currentLayer, kQGLEnumerateVectorObjects, 0, 0, true);
        // Stored before the code is taken and the count read, so that the member already holds the
        // enumerator if a later step fails.
        m_childEnumerator = made;
        rc.Take();
        m_childCount = made ? std::max(0, made->GetCount(0)) : 0;
    });
}

// Merged writing hands out the composite as the one visible layer, each time.
CErrorAutoThrow CGraphicWriteConduit::FillMergedLayer(SLayerData& layer) {
    if (!HasComposite()) return QERR::InvalidArgument;
    PrepareRecord(layer);
    CString name;
    {
        // The inner block keeps the resource manager alive just for loading the name.
        CQiroResourceManager resources(kQiroModuleName);
        name.LoadString(kMergedLayerName);
    }
    WideToUtf8(name, layer.name, int(sizeof layer.name));
    layer.kind = LAYER_RASTER;
    layer.image = *m_compositePointer;
    const SGraphicAttributes& header = m_imageRecord->attributes;
    FillCanvasLayerFields(layer, RECT{0, 0, header.width, header.height});
    // Assigned, not combined, so a mask bit or any other flag left in a reused record is dropped.
    layer.flags = kLayerVisible;
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::FreeLayer(SLayerData* layer) {
    // The record is checked before the free function sees it, so an invalid one is refused and
    // left untouched.
    if (!IsValidRecord(layer)) return QERR::InvalidArgument;
    ::FreeLayer(layer).Take();
    return QERR::Success;
}
