// The answers tests can turn hostile (counts, failing operations, opacity),
// and the child types the layered write asks of containers.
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

double CHostObject::GetOpacity() {
    const SHostHostility& hostility = HostHostility();
    return hostility.opacityOverride ? hostility.opacity : m_opacity;
}
