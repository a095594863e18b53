// What the layered write asks of host objects beyond what the read side
// set: child types and counts, the layer list's tests, the active layer,
// layer bounds and styles; and the answers tests can turn hostile.
#include <vector>
#include "HostObject.h"

SHostHostility& HostHostility() {
    static SHostHostility hostility;
    return hostility;
}

int CHostObject::GetChildCount() { return int(m_children.size()) + HostHostility().childCountBias; }

EQGLObjectType CHostObject::GetChildObjectType(int index) {
    if (index < 0 || size_t(index) >= m_children.size()) return eQOT_None;
    const CHostObject* child = ChildAt(index);
    return child ? child->m_type : eQOT_None;
}

// Class 5 counts the layer list's layers, masks included; class 7 the masks.
// A deep count walks the tree with a work list, so depth costs no stack.
int CHostObject::CountObjects(EQGLObjectType objectClass, bool deep) {
    auto counts = [objectClass](CHostObject& object) {
        if (objectClass == kQGLCountMasks) return object.IsMask();
        return objectClass == kQGLEnumerateLayers && object.IsLayer();
    };
    int count = 0;
    std::vector<CHostObject*> pending;
    for (size_t i = 0; i < m_children.size(); ++i) pending.push_back(ChildAt(int(i)));
    while (!pending.empty()) {
        CHostObject* object = pending.back();
        pending.pop_back();
        if (!object) continue;
        count += counts(*object) ? 1 : 0;
        if (deep)
            for (size_t i = 0; i < object->m_children.size(); ++i) pending.push_back(object->ChildAt(int(i)));
    }
    return count;
}

bool CHostObject::IsLayer() {
    return HasLayerFace() && m_type != eQOT_AlphaChannel && m_type != eQOT_Selection;
}

bool CHostObject::IsActive() {
    if (!m_document) return false;
    CComPtr<IQGLGraphicDoc> active;
    m_document->GetActiveLayer(active.Slot()).Take();
    return active && CHostObject::From(active.p) == this;
}

RECT CHostObject::GetBounds(int) {
    const LONG width = m_raster ? m_raster->GetWidth() : 0, height = m_raster ? m_raster->GetHeight() : 0;
    return RECT{m_offset.x, m_offset.y, m_offset.x + width, m_offset.y + height};
}

double CHostObject::GetOpacity() {
    const SHostHostility& hostility = HostHostility();
    return hostility.opacityOverride ? hostility.opacity : m_opacity;
}
