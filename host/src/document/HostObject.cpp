// The host object: what each operation keeps, and the tree rules (no cycles,
// at most kHostMaxContainerLevels levels, walks bounded or iterative).
#include "HostObject.h"
#include <algorithm>
#include <cstring>
#include "HostValues.h"

namespace {
// One bit for each interface a type can answer, so FacesOf can join several in one mask and
// Answers can test one with a single AND.
constexpr uint32_t kLayerFace = 1, kContainerFace = 2, kFrameFace = 4, kAdjustmentFace = 8, kExtendedFace = 16,
                   kAlphaFace = 32, kRasterFace = 64, kKind2Face = 128, kKind3Face = 256, kGroupFace = 512,
                   kTextFace = 1024, kCharacterFace = 2048;

// CHostObject derives from all the interfaces, so this mask decides which of them a type shows. A
// group gives 1 + 512 + 2 = 515: layer, group and container. A type with no entry gives 0 and
// answers only as IUnknown and IQGLGraphicDoc.
uint32_t FacesOf(EQGLObjectType type) {
    switch (type) {
        case eQOT_RasterLayer: return kLayerFace | kRasterFace;
        case eQOT_LayerKind2: return kLayerFace | kKind2Face;
        case eQOT_LayerKind3: return kLayerFace | kKind3Face | kContainerFace;
        case eQOT_LayerGroup: return kLayerFace | kGroupFace | kContainerFace;
        case eQOT_LayerKind8: return kLayerFace | kFrameFace | kContainerFace;
        case eQOT_LayerKind7:
        case eQOT_MaskLayer:
        case eQOT_Selection: return kLayerFace;
        case eQOT_AlphaChannel: return kLayerFace | kAlphaFace;
        case eQOT_Adjustment13:
        case eQOT_Adjustment10:
        case eQOT_Adjustment11:
        case eQOT_Adjustment12:
        case eQOT_Adjustment14: return kLayerFace | kAdjustmentFace | kExtendedFace;
        case eQOT_Text: return kContainerFace | kTextFace | kCharacterFace;
        case eQOT_TextCharacter: return kCharacterFace;
        case eQOT_Document:
        case eQOT_ShapeGroup:
        case eQOT_ResourceCollection:
        case eQOT_ObjectSet: return kContainerFace;
        default: break;
    }
    // These adjustment types form one continuous range, the same one HostAdjustmentKindOf tests;
    // the types from 10 to 14 are named one by one in the switch instead.
    if (type >= eQOT_AdjustmentFirst && type <= eQOT_AdjustmentLast9) return kLayerFace | kAdjustmentFace | kExtendedFace;
    return 0;
}
}  // namespace

// Left to the member destructors, the child vector would release each child inside its parent's
// destructor, one stack level for each tree level. Emptying it first avoids that nesting.
CHostObject::~CHostObject() { ReleaseChildrenIteratively(); }

// Gives null both for a null pointer and for an object of another class, so callers need only one
// test before they use host state.
CHostObject* CHostObject::From(IUnknown* object) {
    return object ? dynamic_cast<CHostObject*>(object) : nullptr;
}

bool CHostObject::IsLayerObject() const { return (FacesOf(m_type) & kLayerFace) != 0; }

// An interface with a row depends on the type alone. An id that matches no row and is not the
// renderer's is refused.
bool CHostObject::Answers(REFIID iid) const {
    const uint32_t faces = FacesOf(m_type);
    const struct {
        const IID* iid;
        uint32_t face;
    } rows[] = {{&IID_IQGLLayer, kLayerFace},         {&IID_IQGLContainer, kContainerFace},
                {&IID_IQGLFrame, kFrameFace},         {&IID_IQGLAdjustment, kAdjustmentFace},
                {&IID_IQGLExtendedAdjustment, kExtendedFace}, {&IID_IQGLAlphaChannel, kAlphaFace},
                {&IID_IQGLRasterLayer, kRasterFace},  {&IID_IQGLLayerKind2, kKind2Face},
                {&IID_IQGLLayerKind3, kKind3Face},    {&IID_IQGLLayerGroup, kGroupFace},
                {&IID_IQGLText, kTextFace},           {&IID_IQGLCharacter, kCharacterFace}};
    for (const auto& row : rows)
        if (*row.iid == iid) return (faces & row.face) != 0;
    // The renderer has no row because it depends on state as well as type: the object must be an
    // adjustment and hold a drawing, so the answer changes once SetAdjustmentDrawing has stored
    // one.
    if (iid == IID_IQGLAdjustmentRenderer) return (faces & kAdjustmentFace) && m_drawing;
    return false;
}

// Each cast moves the pointer to the base the caller asked for; the bare object address would
// carry the wrong method table for most of them. IUnknown goes through IQGLGraphicDoc because the
// class has several bases that could supply it, and one fixed choice keeps identity comparisons
// valid. No reference is added here.
void* CHostObject::Answer(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IQGLGraphicDoc) return static_cast<IQGLGraphicDoc*>(this);
    if (!Answers(iid)) return nullptr;
    if (iid == IID_IQGLLayer) return static_cast<IQGLLayer*>(this);
    if (iid == IID_IQGLContainer) return static_cast<IQGLContainer*>(this);
    if (iid == IID_IQGLFrame) return static_cast<IQGLFrame*>(this);
    if (iid == IID_IQGLAdjustment) return static_cast<IQGLAdjustment*>(this);
    if (iid == IID_IQGLExtendedAdjustment) return static_cast<IQGLExtendedAdjustment*>(this);
    if (iid == IID_IQGLAlphaChannel) return static_cast<IQGLAlphaChannel*>(this);
    if (iid == IID_IQGLRasterLayer) return static_cast<IQGLRasterLayer*>(this);
    if (iid == IID_IQGLLayerKind2) return static_cast<IQGLLayerKind2*>(this);
    if (iid == IID_IQGLLayerKind3) return static_cast<IQGLLayerKind3*>(this);
    if (iid == IID_IQGLAdjustmentRenderer) return static_cast<IQGLAdjustmentRenderer*>(this);
    if (iid == IID_IQGLText) return static_cast<IQGLText*>(this);
    if (iid == IID_IQGLCharacter) return static_cast<IQGLCharacter*>(this);
    // Only the group interface is left, as the other ids that Answers accepts returned above. A
    // new row in Answers needs its own cast before this line, or its callers would get a group
    // pointer.
    return static_cast<IQGLLayerGroup*>(this);
}

void CHostObject::ReleaseChildrenIteratively() {
    // Children move to a work list; each released object hands its own
    // children over before it goes, so no destructor nests.
    std::vector<CComPtr<IQGLGraphicDoc>> pending;
    for (auto& child : m_children) {
        // The parent pointer is not counted. A child that someone else still holds outlives this
        // object and would otherwise point to freed memory.
        if (CHostObject* c = From(child.p)) c->m_parent = nullptr;
        pending.push_back(std::move(child));
    }
    m_children.clear();
    while (!pending.empty()) {
        CComPtr<IQGLGraphicDoc> next = std::move(pending.back());
        pending.pop_back();
        CHostObject* object = From(next.p);
        // A count of 1 means that only the work list holds the object, so it dies at the end of
        // this pass; its children are taken over first and its destructor finds none. An object
        // with other holders survives and keeps its children.
        if (object && object->m_refs.load() == 1) {
            for (auto& child : object->m_children) {
                if (CHostObject* c = From(child.p)) c->m_parent = nullptr;
                pending.push_back(std::move(child));
            }
            object->m_children.clear();
        }
    }
}

CErrorAutoThrow CHostObject::AddProperty(IQGLProperty* property, int) {
    if (!property) return QERR::InvalidArgument;
    // The property's own id is the key, so adding a second one with the same id replaces the
    // first.
    m_properties[property->GetPropertyId()] = property;
    return QERR::Success;
}

CErrorAutoThrow CHostObject::ObtainValue(EQGLPropertyId id, EQGLValueType type, IQGLValue** out, uint32_t) {
    if (!out) return QERR::InvalidArgument;
    *out = nullptr;
    // The lookup creates an empty entry for an unknown id, filled on the next line. The reference
    // into the map stays valid until the entry is erased.
    CComPtr<IQGLProperty>& property = m_properties[id];
    if (!property) property = NewHostProperty(id);
    CComPtr<IQGLValue> value;
    // The result code is dropped on purpose: a failed read shows as a null value, which the next
    // test handles like a missing one.
    property->GetValue(value.Slot(), true).Take();
    if (!value || value->GetValueType() != type) {
        // A value of another type gives way to the one asked for.
        IQGLValue* made = NewHostValue(type);
        if (!made) {
            // Without this, HasProperty would report an id whose value could not be made. The
            // erase also ends the life of the reference held in property, so nothing may use it
            // afterwards.
            m_properties.erase(id);
            return QERR::InvalidArgument;
        }
        value = made;
        property->SetValue(value).Take();
    }
    return ShareOut<IQGLValue>(value, out);
}

CErrorAutoThrow CHostObject::GetProperty(IQGLProperty** out, EQGLPropertyId id, uint32_t) {
    if (!out) return QERR::InvalidArgument;
    if (HostHostility().failProperties) {
        *out = nullptr;
        return QERR::OutOfMemory;
    }
    auto found = m_properties.find(id);
    // A missing id is passed on as null and, unlike in ObtainValue, creates no entry.
    return ShareOut<IQGLProperty>(found == m_properties.end() ? nullptr : found->second.p, out);
}

CErrorAutoThrow CHostObject::GetChild(int index, IQGLGraphicDoc** out) {
    if (!out) return QERR::InvalidArgument;
    *out = nullptr;
    // The test uses the children really held, not GetChildCount, whose answer a test can change.
    if (index < 0 || size_t(index) >= m_children.size()) return QERR::InvalidArgument;
    return ShareOut<IQGLGraphicDoc>(m_children[size_t(index)], out);
}

// The count stops at one past kHostMaxContainerLevels. That bounds the walk and is still large
// enough to fail the level test in InsertChild.
int CHostObject::Depth() const {
    int depth = 0;
    for (const CHostObject* p = m_parent; p && depth <= kHostMaxContainerLevels; p = p->m_parent) ++depth;
    return depth;
}

// The number of levels below this object: 0 without children, 1 for a group that holds only plain
// layers. Like Depth it stops one past the limit.
int CHostObject::SubtreeHeight() const {
    // Breadth first, level by level; the tree itself is never deeper than the limit.
    int height = 0;
    std::vector<const CHostObject*> level{this};
    while (height <= kHostMaxContainerLevels) {
        std::vector<const CHostObject*> next;
        for (const CHostObject* object : level)
            for (const auto& child : object->m_children)
                if (const CHostObject* c = From(child.p)) next.push_back(c);
        if (next.empty()) break;
        level.swap(next);
        ++height;
    }
    return height;
}

// Walks up from the given object, beginning with the object itself. The step limit still lets the
// walk reach the root from the deepest level InsertChild permits.
bool CHostObject::IsSelfOrAncestorOf(const CHostObject* object) const {
    int steps = 0;
    for (const CHostObject* p = object; p && steps <= kHostMaxContainerLevels; p = p->m_parent, ++steps)
        if (p == this) return true;
    return false;
}

CErrorAutoThrow CHostObject::InsertChild(IQGLGraphicDoc* child, bool) {
    CHostObject* object = From(child);
    // Putting an object into itself or into one of its descendants would close a cycle of counted
    // references. This and the level test run before anything changes, so a refused call leaves
    // both trees as they were.
    if (!object || object->IsSelfOrAncestorOf(this)) return QERR::InvalidArgument;
    // The deepest level after the insertion. For a container at depth 2 and a group holding one
    // layer it is 2 + 1 + 1 = 4, which may equal the limit but not pass it.
    if (Depth() + 1 + object->SubtreeHeight() > kHostMaxContainerLevels) return QERR::InvalidArgument;
    // The old parent may hold the only counted reference, so this one must exist before Detach
    // drops it. A child already in this container moves to the end of the list.
    CComPtr<IQGLGraphicDoc> keep(child);
    if (object->m_parent) object->m_parent->Detach(object);
    m_children.push_back(keep);
    object->m_parent = this;
    return QERR::Success;
}

void CHostObject::Detach(CHostObject* child) {
    auto at = std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return From(c.p) == child; });
    if (at == m_children.end()) return;
    // Must come before the erase, which may release the last reference and destroy the child.
    // Callers that use the child afterwards hold a reference of their own.
    child->m_parent = nullptr;
    m_children.erase(at);
}

CErrorAutoThrow CHostObject::RemoveChild(IQGLGraphicDoc* child) {
    CHostObject* object = From(child);
    // Only a direct child can be removed; a deeper descendant is refused.
    if (!object || object->m_parent != this) return QERR::InvalidArgument;
    CComPtr<IQGLGraphicDoc> keep(child);
    Detach(object);
    return QERR::Success;
}

CErrorAutoThrow CHostObject::TakeChild(int index, IQGLGraphicDoc** out) {
    if (!out) return QERR::InvalidArgument;
    *out = nullptr;
    if (index < 0 || index >= KeptChildCount()) return QERR::InvalidArgument;
    // This second reference keeps the child alive through Detach and is then handed to the caller,
    // who must release it.
    CComPtr<IQGLGraphicDoc> taken = m_children[size_t(index)];
    Detach(From(taken.p));
    *out = taken.Detach();
    return QERR::Success;
}

// Returns the position that GetChild and TakeChild accept, or -1, which both refuse.
int CHostObject::FindChild(IQGLGraphicDoc* child) {
    for (size_t i = 0; i < m_children.size(); ++i)
        if (From(m_children[i].p) == From(child)) return int(i);
    return -1;
}

CErrorAutoThrow CHostObject::GetParent(IQGLGraphicDoc** out) {
    return ShareOut<IQGLGraphicDoc>(m_parent ? static_cast<IQGLGraphicDoc*>(m_parent) : nullptr, out);
}

CErrorAutoThrow CHostObject::GetObjectSet(IQGLGraphicDoc** out) {
    if (out) *out = nullptr;
    return QERR::NotSupported;  // only the document has one
}

CErrorAutoThrow CHostObject::SetName(const CString& name) {
    m_name = name;
    return QERR::Success;
}

CErrorAutoThrow CHostObject::SetSecondText(const CString& text) {
    m_secondText = text;
    return QERR::Success;
}

CErrorAutoThrow CHostObject::SetObjectReference(IQGLGraphicDoc* object, EQGLPropertyId id, bool) {
    // A reference up the tree would keep the tree alive from inside.
    CHostObject* target = From(object);
    // The test also covers a reference from the object to itself. A null object passes it and
    // clears the entry below.
    if (target && target->IsSelfOrAncestorOf(this)) return QERR::InvalidArgument;
    if (object) m_references[id] = object;
    else m_references.erase(id);
    return QERR::Success;
}

CErrorAutoThrow CHostObject::GetObjectReference(EQGLPropertyId id, IQGLGraphicDoc** out) {
    auto found = m_references.find(id);
    return ShareOut<IQGLGraphicDoc>(found == m_references.end() ? nullptr : found->second.p, out);
}

CErrorAutoThrow CHostObject::AttachToMaterial(IQGLGraphicDoc* material) {
    m_material = material;
    return QERR::Success;
}

// Brackets may nest. The shared counters add up over all objects, while m_changeDepth belongs to
// this one.
CErrorAutoThrow CHostObject::BeginChange() {
    ++m_changeDepth;
    HostModelCounters().changesBegun.fetch_add(1);
    return QERR::Success;
}

CErrorAutoThrow CHostObject::EndChange(bool) {
    // A refused call leaves the shared counter alone too, so an unmatched end is not counted as an
    // ended change.
    if (m_changeDepth == 0) return QERR::InvalidArgument;  // no change is open
    --m_changeDepth;
    HostModelCounters().changesEnded.fetch_add(1);
    return QERR::Success;
}

CErrorAutoThrow CHostObject::CompleteObject(int) {
    // CompleteLayer raises the same counter, so CompletedCount gives the sum of both calls.
    ++m_completed;
    return QERR::Success;
}

CErrorAutoThrow CHostObject::AttachDocument(IQGLGraphic* document, int, int, int) {
    m_document = document;
    return QERR::Success;
}

// Layer kind 3 is the layer that holds vector objects.
bool CHostObject::HoldsVectorObjects() { return m_type == eQOT_LayerKind3; }

// Masks, alpha channels and the selection carry the layer face but take no blending.
// TakesBlendMode gives the same answer, so a change here alters both.
bool CHostObject::TakesBlendRanges() {
    return IsLayerObject() && m_type != eQOT_MaskLayer && m_type != eQOT_AlphaChannel && m_type != eQOT_Selection;
}

bool CHostObject::TakesLayerStyles() {
    return m_type == eQOT_RasterLayer || m_type == eQOT_LayerKind3;
}

CErrorAutoThrow CHostObject::CompleteLayer() {
    ++m_completed;
    return QERR::Success;
}

CErrorAutoThrow CHostObject::NotifyInserted() {
    ++m_inserted;
    return QERR::Success;
}

CErrorAutoThrow CHostObject::SetOffset(const POINT* offset, int) {
    if (!offset) return QERR::InvalidArgument;
    // The canvas position of the raster's top left pixel; SetExtent and TrimExtent compute from it
    // and move it together with the pixels.
    m_offset = *offset;
    return QERR::Success;
}

CErrorAutoThrow CHostObject::SetRaster(CRowIteratorBands* raster) {
    // The object takes ownership and deletes the raster it held before, so the caller must not
    // delete what it passed. Null leaves the layer without pixels.
    m_raster.reset(raster);
    return QERR::Success;
}

// A layer without pixels is a success with a detached raster, so callers must test for attachment
// and not only the result. The failure path detaches too, so no earlier pixels stay in the output.
CErrorAutoThrow CHostObject::GetRaster(CRowIteratorBands* out) {
    if (!out) return QERR::InvalidArgument;
    if (HostHostility().failRaster) {
        out->Detach();
        return QERR::OutOfMemory;
    }
    if (m_raster) *out = *m_raster;
    else out->Detach();
    return QERR::Success;
}

CErrorAutoThrow CHostObject::SetVisible(bool visible) {
    m_visible = visible;
    return QERR::Success;
}

CErrorAutoThrow CHostObject::SetOpacity(double opacity) {
    // Kept as given, without a range check.
    m_opacity = opacity;
    return QERR::Success;
}

CErrorAutoThrow CHostObject::SetMaskOption(uint8_t option) {
    m_maskOption = option;
    return QERR::Success;
}

// The new style object is not tied to the layer; HasStyles stays false until AttachStyleObject is
// called with one.
CErrorAutoThrow CHostObject::CreateStyleObject(IQGLStyleObject** out) { return HandOut(NewHostStyleObject(), out); }

CErrorAutoThrow CHostObject::AttachStyleObject(IQGLStyleObject* style, int) {
    m_style = style;
    return QERR::Success;
}

CErrorAutoThrow CHostObject::GetStyleObject(IQGLStyleObject** out) { return ShareOut<IQGLStyleObject>(m_style, out); }

CErrorAutoThrow CHostObject::SetBlendRanges(SBlendRanges* ranges) {
    // Takes ownership, and null removes the ranges. A pointer got earlier from GetBlendRanges is
    // invalid after this.
    m_blendRanges.reset(ranges);
    return QERR::Success;
}

CErrorAutoThrow CHostObject::ApplyCompositeAlpha() {
    // Only counts the call; the pixels stay unchanged.
    ++m_compositeAlpha;
    return QERR::Success;
}

CErrorAutoThrow CHostObject::SetContainerBounds(const RECT* bounds, int, int) {
    if (!bounds) return QERR::InvalidArgument;
    m_containerBounds = *bounds;
    return QERR::Success;
}

CErrorAutoThrow CHostObject::SetAdjustmentSettings(const SAdjustmentSettings* settings) {
    if (!settings) return QERR::InvalidArgument;
    // Holds a copy, so the caller's record may go away. Its presence tells GetAdjustmentSettings
    // that a record was given.
    m_adjustment = std::make_unique<SAdjustmentSettings>(*settings);
    return QERR::Success;
}

CErrorAutoThrow CHostObject::GetAdjustmentSettings(SAdjustmentSettings* out) {
    if (!out) return QERR::InvalidArgument;
    if (m_adjustment) {
        *out = *m_adjustment;
        return QERR::Success;
    }
    // A layer never given a record has its kind's empty one.
    std::memset(static_cast<void*>(out), 0, sizeof *out);
    // The record counts kinds from 0 while HostAdjustmentKindOf counts from 1: eQOT_Adjustment13
    // gives 13 and is stored as 12. It must follow the memset, which would clear it.
    out->type = HostAdjustmentKindOf(m_type) - 1;
    return QERR::Success;
}

int32_t CHostObject::GetAdjustmentObject(IUnknown** out) {
    if (!out) return -1;
    // Made on the first request and then kept, so later calls give the same object. The AddRef
    // below gives each caller a reference of its own beside the one held here.
    if (!m_adjustmentParameters) m_adjustmentParameters = NewHostAdjustmentParameters();
    *out = m_adjustmentParameters;
    (*out)->AddRef();
    return 0;
}
