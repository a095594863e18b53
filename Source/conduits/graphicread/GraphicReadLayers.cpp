// One layer record becomes one host layer: the indexed background, the
// masked layer of the older layer model, insertion into the open group,
// the counting that closes groups, and the current layer and shape
// container for what follows.
#include "GraphicReadSteps.h"
#include <memory>
#include "QFFRelease.h"
#include "conduits/typed/ModelTables.h"

using namespace graphicread;

namespace {

bool IsGroupKind(uint32_t kind) { return kind == LAYER_GROUP || kind == LAYER_CONTAINER8; }

// A masked layer of the older layer model comes as a group with the
// layer and its mask; the group carries the layer's own blending.
bool IsMaskedOldModelLayer(const SLayerData& layer, bool modernLayers) {
    return layer.kind <= LAYER_KIND3 && (layer.flags & kLayerHasMask) && !modernLayers;
}

}  // namespace

// The record goes back through FreeLayer on every road, a refusal included.
CErrorAutoThrow CGraphicReadConduit::AddLayer(SLayerData* layer) {
    if (!layer) return QERR::InvalidArgument;
    CErrorAutoThrow rc = IsValidRecord(layer) ? Guard([&] { return AddLayerRecord(*layer); })
                                              : CErrorAutoThrow(QERR::InvalidArgument);
    ::FreeLayer(layer).Take();
    return rc;
}

CErrorAutoThrow CGraphicReadConduit::AddLayerRecord(SLayerData& layer) {
    if (!m_currentContainer || !HasDocumentAndFactories()) return QERR::InvalidArgument;
    if (layer.kind == LAYER_KIND3 && m_document->GetLayerCount(true, true, true) == 0) {
        const CQPixelFormat format = m_document->GetPixelFormat();
        const int width = m_document->GetWidth(), height = m_document->GetHeight();
        if (format.IsIndexedColor() && width > 0 && height > 0) {
            CRowIteratorBands background;
            if (!background.CreateIndexed(width, height, format.GetFormat(), nullptr, -1).IsError())
                Discard(CreateRasterLayerFromComposite(background, CRowIteratorBands()));
        }
    }
    const bool masked = IsMaskedOldModelLayer(layer, m_modernLayers);
    CComPtr<IQGLGraphicDoc> object;
    if (masked) {
        Discard(CreateLayerWithMask(layer, object));
        if (m_activeLayer > uint32_t(m_document->GetLayerCount(true, true, true))) m_activeLayer += 2;
    } else {
        Discard(CreateLayerObject(layer, object));
    }
    if (!object) return QERR::OutOfMemory;
    CChangeScope change(object);  // begun by the maker
    CComQIPtr<IQGLLayer> layerInterface = Ask<IQGLLayer>(object.p);
    if (!layerInterface) return QERR::MissingHostInterface;

    m_currentContainer->InsertChild(object, true);
    m_document->LayersChanged();
    if (masked) {
        for (int i = 0; i < 2; ++i) {
            CComPtr<IQGLGraphicDoc> child;
            object->GetChild(i, child.Slot());
            CComQIPtr<IQGLLayer> childLayer = Ask<IQGLLayer>(child.p);
            if (!childLayer) continue;
            child->BeginChange();
            CChangeScope childChange(child);
            childLayer->NotifyInserted();
            childChange.End(true);
        }
    }
    CountGroupChild();
    if (IsGroupKind(layer.kind)) {
        m_layerGroups.push_back({0, layer.childCount});
        m_currentContainer = object;
    } else {
        // Closing one group can close its parent in the same call.
        while (!m_layerGroups.empty() && m_layerGroups.back().added >= m_layerGroups.back().expected &&
               m_currentContainer) {
            CComPtr<IQGLGraphicDoc> parent;
            m_currentContainer->GetParent(parent.Slot());
            m_currentContainer = parent;
            m_layerGroups.pop_back();
        }
    }
    layerInterface->NotifyInserted();
    change.End(true);
    const RECT bounds = m_document->GetBounds();
    if (CComQIPtr<IQGLContainer> container = Ask<IQGLContainer>(object.p))
        container->SetContainerBounds(&bounds, 0, 0);

    m_currentLayer.Release();
    if (masked)
        object->GetChild(0, m_currentLayer.Slot());
    else
        m_currentLayer = object;
    CComQIPtr<IQGLLayer> current = Ask<IQGLLayer>(m_currentLayer.p);
    if ((current && current->HoldsVectorObjects()) || layer.kind == LAYER_CONTAINER8)
        m_currentShapeContainer = m_currentLayer;
    else
        m_currentShapeContainer.Release();
    m_shapeGroups.clear();
    return QERR::Success;
}

// One child more in the open group; a full kind-8 container moves its first
// child, unless a raster or mask layer, behind the others.
void CGraphicReadConduit::CountGroupChild() {
    if (m_layerGroups.empty()) return;
    SGroupCount& top = m_layerGroups.back();
    top.added += 1;
    if (!m_currentContainer || m_currentContainer->GetObjectType() != eQOT_LayerKind8 || top.added < top.expected)
        return;
    CComPtr<IQGLGraphicDoc> first;
    m_currentContainer->GetChild(0, first.Slot());
    if (!first) return;
    const EQGLObjectType type = first->GetObjectType();
    if (type == eQOT_RasterLayer || type == eQOT_MaskLayer) return;
    CComPtr<IQGLGraphicDoc> taken;
    m_currentContainer->TakeChild(0, taken.Slot());
    if (taken) m_currentContainer->InsertChild(taken, true);
}

CErrorAutoThrow CGraphicReadConduit::CreateLayerObject(SLayerData& layer, CComPtr<IQGLGraphicDoc>& out) {
    if (!m_objects) return QERR::InvalidArgument;
    EQGLObjectType type = eQOT_None;
    if (nexa::typed::LayerObjectType(layer.kind, layer.adjustKind, &type) != QERR::Success) return QERR::InvalidArgument;
    CComPtr<IQGLGraphicDoc> object;
    m_objects->CreateObject(type, object.Slot());
    if (!object) return QERR::OutOfMemory;
    object->BeginChange();
    // A filler that fails leaves a partly filled layer, never an error.
    switch (layer.kind) {
        case LAYER_RASTER0:
        case LAYER_RASTER: Discard(FillRasterLayer(layer, object)); break;
        case LAYER_KIND2: Discard(FillLayerKind2(layer, object)); break;
        case LAYER_KIND3: Discard(FillLayerKind3(layer, object)); break;
        case LAYER_ADJUSTMENT: Discard(FillAdjustmentLayer(layer, object)); break;
        case LAYER_GROUP: Discard(FillGroupLayer(layer, object)); break;
        case LAYER_MASK: Discard(FillMaskLayer(layer, object, false)); break;
        case LAYER_KIND7: Discard(FillLayerKind7(layer, object)); break;
        case LAYER_CONTAINER8: Discard(FillLayerKind8(layer, object)); break;
    }
    out = object;
    return QERR::Success;
}

CErrorAutoThrow CGraphicReadConduit::CreateLayerWithMask(SLayerData& layer, CComPtr<IQGLGraphicDoc>& out) {
    if (!HasDocumentAndFactories()) return QERR::InvalidArgument;
    CComPtr<IQGLGraphicDoc> group;
    m_objects->CreateObject(eQOT_LayerGroup, group.Slot());
    if (!group) return QERR::OutOfMemory;
    group->BeginChange();
    CChangeScope groupChange(group);
    // The inner layer draws plainly; the group carries the blending.
    auto inner = std::make_unique<SLayerData>(layer);
    inner->kind7.raster120 = nullptr;  // the record's own; FreeLayer deletes it
    inner->opacity = 255;
    inner->blendMode = 0;
    for (size_t i = 0; i < sizeof inner->blendRanges; i += 4) {
        inner->blendRanges[i] = 0;
        inner->blendRanges[i + 1] = 0;
        inner->blendRanges[i + 2] = 255;
        inner->blendRanges[i + 3] = 255;
    }
    Discard(FillGroupLayer(layer, group));
    const CString name = FieldText(layer.name);
    if (!name.IsEmpty()) group->SetName(ModuleString(kStrMaskedGroup, name));
    CComPtr<IQGLGraphicDoc> content;
    Discard(CreateLayerObject(*inner, content));
    if (!content) return QERR::OutOfMemory;
    CChangeScope contentChange(content);
    group->InsertChild(content, true);
    contentChange.End(true);
    CComPtr<IQGLGraphicDoc> mask;
    m_objects->CreateObject(eQOT_MaskLayer, mask.Slot());
    if (!mask) return QERR::OutOfMemory;
    mask->BeginChange();
    CChangeScope maskChange(mask);
    Discard(FillMaskLayer(*inner, mask, true));
    if (!name.IsEmpty()) mask->SetName(ModuleString(kStrMaskLayer, name));
    group->InsertChild(mask, true);
    maskChange.End(true);
    groupChange.Dismiss();  // ended by AddLayer once the group is in
    out = group;
    return QERR::Success;
}
