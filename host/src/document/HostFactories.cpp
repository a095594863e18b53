// The host's factories and its enumerator over a container's children.
#include <vector>
#include "HostGraphic.h"
#include "HostValues.h"

// Creates document objects, properties, values and whole documents on request, and lists what lies
// below a container. CreateObject lets through only the types that IsMadeByFactory accepts.
// CreateEnumerator has CollectItems walk the tree once and gives the finished list to a
// CHostEnumerator, which works on that list alone, so later tree changes don't show in it. The
// creation methods clear a given out pointer before anything can fail. The counters returned here
// are one shared instance for the process, and the enumerators keep their live count in it.
SHostModelCounters& HostModelCounters() {
    static SHostModelCounters counters;
    return counters;
}

// The object factory and the vector enumeration both rely on this list, so a type added here
// becomes creatable and is also listed and descended into.
bool HostIsVectorObject(EQGLObjectType type) {
    switch (type) {
        case eQOT_FramedShape:
        case eQOT_ShapeGroup:
        case eQOT_Path:
        case eQOT_FramedShape2:
        case eQOT_PointShape:
        case eQOT_Text: return true;
        default: return false;
    }
}

namespace {

// Types the object factory makes (a document too, for a reader given none).
bool IsMadeByFactory(EQGLObjectType type) {
    // The range tests accept each value between their two ends, so a type inserted there in the
    // enumeration becomes creatable without a change here.
    return HostIsVectorObject(type) || type == eQOT_Paint || type == eQOT_NamedRasterResource ||
           type == eQOT_TextCharacter || type == eQOT_Material || type == eQOT_NamedResource ||
           (type >= eQOT_AdjustmentFirst && type <= eQOT_LayerKind8) ||
           type == eQOT_MaskLayer || type == eQOT_RasterLayer || type == eQOT_LayerKind3 ||
           (type >= eQOT_Adjustment10 && type <= eQOT_Adjustment14);
}

// A snapshot of the items, taken when the enumerator is made.
class CHostEnumerator final : public IQGLEnumerator {
public:
    // The smart pointers keep the items alive for the life of the enumerator, even if they leave
    // the tree meanwhile.
    explicit CHostEnumerator(std::vector<CComPtr<IQGLGraphicDoc>> items) : m_items(std::move(items)) {
        HostModelCounters().liveEnumerators.fetch_add(1);
    }
    ~CHostEnumerator() { HostModelCounters().liveEnumerators.fetch_sub(1); }

    // The object deletes itself, so it must have been made with new, and no call may follow this
    // one.
    void Destroy(bool) override { delete this; }
    CErrorAutoThrow Reset() override {
        m_next = 0;
        return QERR::Success;
    }
    // The reported count can be shifted by a setting, while the other methods go by the real list.
    // With three items and a bias of 2 this gives 5, yet GetAt(3) is refused.
    int GetCount(int) override { return int(m_items.size()) + HostHostility().enumeratorCountBias; }
    bool IsEmpty(int) override { return m_items.empty(); }
    int IndexOf(IQGLGraphicDoc* item) override {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].p == item) return int(i);
        return -1;
    }
    bool Next(IQGLGraphicDoc** out, int) override {
        if (!out) return false;
        *out = nullptr;
        // Past the end each further call returns false with a null item until Reset moves the
        // cursor back.
        if (m_next >= m_items.size()) return false;
        ShareOut<IQGLGraphicDoc>(m_items[m_next++], out).Take();
        return true;
    }
    CErrorAutoThrow GetAt(IQGLGraphicDoc** out, int index) override {
        if (!out) return QERR::InvalidArgument;
        *out = nullptr;
        // Tested ahead of the index, so with this setting on even a bad index reports OutOfMemory.
        if (HostHostility().failGetAt) return QERR::OutOfMemory;
        if (index < 0 || size_t(index) >= m_items.size()) return QERR::InvalidArgument;
        return ShareOut<IQGLGraphicDoc>(m_items[size_t(index)], out);
    }

private:
    std::vector<CComPtr<IQGLGraphicDoc>> m_items;
    // Used by Next and Reset only; GetAt and IndexOf leave the walk where it is.
    size_t m_next = 0;
};

// Layers: every layer below the parent in tree order, a layer group itself
// first (its own item, ahead of its members). Vector objects: every one
// below the parent, nested groups included, in tree order.
std::vector<CComPtr<IQGLGraphicDoc>> CollectItems(CHostObject& parent, EQGLObjectType childClass) {
    std::vector<CComPtr<IQGLGraphicDoc>> items;
    // An explicit stack replaces recursion, so deeply nested groups don't use up the call stack.
    std::vector<CHostObject*> pending;
    if (childClass == kQGLEnumerateLayers) {
        // Each layer comes before the layers it holds, as a layered file lists them.
        if (parent.GetObjectType() == eQOT_LayerGroup) items.emplace_back(static_cast<IQGLGraphicDoc*>(&parent));
        // Children are pushed last to first so that the first one is popped first. For A holding
        // a1 and a2, followed by B, the stack yields A, a1, a2, B.
        for (int i = parent.KeptChildCount() - 1; i >= 0; --i) pending.push_back(parent.ChildAt(i));
        while (!pending.empty()) {
            CHostObject* object = pending.back();
            pending.pop_back();
            // An object that isn't a layer is dropped with everything beneath it, so layers below
            // it are not listed.
            if (!object || !object->IsLayerObject()) continue;
            items.emplace_back(static_cast<IQGLGraphicDoc*>(object));
            for (int i = object->KeptChildCount() - 1; i >= 0; --i) pending.push_back(object->ChildAt(i));
        }
        return items;
    }
    // The same walk as for layers, but the parent is never listed, even when it is a group itself.
    for (int i = parent.KeptChildCount() - 1; i >= 0; --i) pending.push_back(parent.ChildAt(i));
    while (!pending.empty()) {
        CHostObject* object = pending.back();
        pending.pop_back();
        // The vector test cuts off whole branches too: shapes inside a non-vector child are not
        // reached.
        if (!object || !HostIsVectorObject(object->GetObjectType())) continue;
        items.emplace_back(static_cast<IQGLGraphicDoc*>(object));
        for (int i = object->KeptChildCount() - 1; i >= 0; --i) pending.push_back(object->ChildAt(i));
    }
    return items;
}

}  // namespace

CErrorAutoThrow CHostDocumentFactories::CreateObject(EQGLObjectType type, IQGLGraphicDoc** out) {
    if (out) *out = nullptr;
    // The type is checked before NewHostObject runs, so a refused request builds nothing.
    if (!out || !IsMadeByFactory(type)) return QERR::InvalidArgument;
    return HandOut<IQGLGraphicDoc>(NewHostObject(type), out);
}

CErrorAutoThrow CHostDocumentFactories::CreateEnumerator(IQGLEnumerator** out, IQGLGraphicDoc* parent,
                                                         EQGLObjectType childClass, int, int, bool) {
    if (out) *out = nullptr;
    CHostObject* container = CHostObject::From(parent);
    // Only the two listed child classes are supported, and the parent must be one that From can
    // turn into a CHostObject. The unnamed arguments have no effect.
    if (!out || !container || (childClass != kQGLEnumerateLayers && childClass != kQGLEnumerateVectorObjects))
        return QERR::InvalidArgument;
    *out = new CHostEnumerator(CollectItems(*container, childClass));
    return QERR::Success;
}

CErrorAutoThrow CHostDocumentFactories::CreatePropertyHolder(IQGLGraphicDoc** out) {
    if (out) *out = nullptr;
    return HandOut<IQGLGraphicDoc>(new CHostObject(eQOT_PropertyHolder), out);
}

CErrorAutoThrow CHostDocumentFactories::CreateProperty(EQGLPropertyId id, IQGLProperty** out) {
    if (out) *out = nullptr;
    return HandOut<IQGLProperty>(NewHostProperty(id), out);
}

CErrorAutoThrow CHostDocumentFactories::CreateValue(EQGLValueType type, IQGLValue** out) {
    if (out) *out = nullptr;
    IQGLValue* value = NewHostValue(type);
    // A type for which no value can be made is reported as a bad argument here, before HandOut
    // sees the null.
    if (!value) return QERR::InvalidArgument;
    return HandOut<IQGLValue>(value, out);
}

CErrorAutoThrow CHostDocumentFactories::CreateDocument(IQGLGraphic** out) {
    if (out) *out = nullptr;
    return HandOut<IQGLGraphic>(new CHostGraphic, out);
}
