// What the layered writer asks of the host: the kind queries of layers, the
// adjustment traits, counting and copying objects, and the document's
// palette, flatness, top layers and merged image.
#include <algorithm>
#include <vector>
#include "HostGraphic.h"

namespace {
// Answers the layered writer's questions about host objects and makes copies of them. Counting and
// copying walk the child lists directly, and copying is split in two: CopyStateTo transfers an
// object's own fields, CopyChildrenTo rebuilds the tree beneath it, and each CopyObject combines
// them. The document part adds the palette, the tests for a flat image and an opaque background,
// and a merged image that comes from the stored one or from rendering. The limit below caps the
// palette a document keeps.
constexpr int kMaxPaletteEntries = 256;

bool IsAdjustmentType(EQGLObjectType type) {
    return (type >= eQOT_AdjustmentFirst && type <= eQOT_Adjustment13) ||
           (type >= eQOT_Adjustment10 && type <= eQOT_Adjustment14);
}
}  // namespace

bool CHostObject::IsExtendedLayer() { return m_type == eQOT_LayerKind7; }
bool CHostObject::IsRasterLayer() { return m_type == eQOT_RasterLayer || m_type == eQOT_LayerKind2; }
bool CHostObject::IsGroupLayer() { return m_type == eQOT_LayerGroup; }
bool CHostObject::IsAdjustmentLayer() { return IsAdjustmentType(m_type); }
bool CHostObject::IsMask() { return m_type == eQOT_MaskLayer; }

// An object without a document is never active. Otherwise the document's active layer is fetched
// as a counted reference, which the smart pointer releases, and compared as the same interface
// type so that the addresses are comparable.
bool CHostObject::IsActive() {
    if (!m_document) return false;
    CComPtr<IQGLGraphicDoc> active;
    m_document->GetActiveLayer(active.Slot()).Take();
    return active.p == static_cast<IQGLGraphicDoc*>(this);
}

// The rectangle is the raster's size moved by the offset, with right and bottom exclusive: a 100
// by 50 raster at (10, 20) gives 10, 20, 110, 70. Without a raster it is empty but still sits at
// the offset.
RECT CHostObject::GetBounds(int) {
    const LONG width = m_raster ? m_raster->GetWidth() : 0;
    const LONG height = m_raster ? m_raster->GetHeight() : 0;
    return RECT{m_offset.x, m_offset.y, m_offset.x + width, m_offset.y + height};
}

CErrorAutoThrow CHostObject::SetAdjustmentFlags(uint32_t flags) {
    m_adjustmentFlags = flags;
    return QERR::Success;
}

CErrorAutoThrow CHostObject::GetAdjustmentFlags(uint32_t* out) {
    if (!out) return QERR::InvalidArgument;
    *out = m_adjustmentFlags;
    return QERR::Success;
}

// The class is either one of the three enumerate constants, which match a whole family, or an
// exact object type. Asked for eQOT_RasterLayer, a document with one raster layer beside a group
// of two more counts 1, or 3 when deep. The object itself is not counted. The walk uses
// m_children, so the childCountBias added by GetChildCount has no effect here.
int CHostObject::CountObjects(EQGLObjectType childClass, bool deep) {
    const auto counts = [&](CHostObject& object) {
        if (childClass == kQGLEnumerateLayers) return object.IsLayerObject();
        if (childClass == kQGLEnumerateMasks) return object.m_type == eQOT_MaskLayer;
        if (childClass == kQGLEnumerateVectorObjects) return HostIsVectorObject(object.m_type);
        return childClass == object.m_type;
    };
    int count = 0;
    // An explicit stack replaces recursion. The visiting order does not matter, as only the total
    // is returned.
    std::vector<CHostObject*> pending{this};
    while (!pending.empty()) {
        CHostObject* container = pending.back();
        pending.pop_back();
        for (const auto& child : container->m_children) {
            CHostObject* object = From(child.p);
            if (!object) continue;
            if (counts(*object)) ++count;
            // Descends whether or not the object matched, so matches below a container of another
            // type are found.
            if (deep) pending.push_back(object);
        }
    }
    return count;
}

// Expects a freshly made copy: the raster, blend ranges and adjustment are written only when
// present here, so older ones in the copy would survive. Document and children are left to the
// caller.
void CHostObject::CopyStateTo(CHostObject& copy) const {
    copy.m_properties = m_properties;
    copy.m_references = m_references;
    copy.m_name = m_name;
    copy.m_secondText = m_secondText;
    copy.m_offset = m_offset;
    if (m_raster) copy.m_raster = std::make_unique<CRowIteratorBands>(*m_raster);
    copy.m_visible = m_visible;
    copy.m_opacity = m_opacity;
    copy.m_maskOption = m_maskOption;
    copy.m_style = m_style;
    if (m_blendRanges) copy.m_blendRanges = std::make_unique<SBlendRanges>(*m_blendRanges);
    copy.m_containerBounds = m_containerBounds;
    copy.m_frameValue = m_frameValue;
    if (m_adjustment) copy.m_adjustment = std::make_unique<SAdjustmentSettings>(*m_adjustment);
    copy.m_adjustmentFlags = m_adjustmentFlags;
    copy.m_adjustmentParameters = m_adjustmentParameters;
}

// Rebuilds the children depth first, each with its own subtree complete before it is inserted. The
// document argument is the one the new objects will belong to, which differs from the source's
// when a whole document is copied.
CErrorAutoThrow CHostObject::CopyChildrenTo(CHostObject& copy, IQGLGraphic* document) const {
    for (const auto& child : m_children) {
        CHostObject* object = From(child.p);
        if (!object) continue;
        auto* childCopy = new CHostObject(object->m_type);
        // A new object's count is 0, so this reference keeps it alive until the parent has its
        // own, and frees it on an early return.
        CComPtr<IQGLGraphicDoc> keep(static_cast<IQGLGraphicDoc*>(childCopy));
        object->CopyStateTo(*childCopy);
        childCopy->m_document = document;
        CErrorAutoThrow rc = object->CopyChildrenTo(*childCopy, document);
        if (rc.IsError()) return rc;
        rc = copy.InsertChild(keep, false);
        if (rc.IsError()) return rc;
    }
    return QERR::Success;
}

// The copy belongs to the same document but is not inserted anywhere. The out pointer is cleared
// first, so it stays null if copying the children fails.
CErrorAutoThrow CHostObject::CopyObject(IQGLGraphicDoc** out) {
    if (!out) return QERR::InvalidArgument;
    *out = nullptr;
    auto* copy = new CHostObject(m_type);
    CComPtr<IQGLGraphicDoc> keep(static_cast<IQGLGraphicDoc*>(copy));
    CopyStateTo(*copy);
    copy->m_document = m_document;
    CErrorAutoThrow rc = CopyChildrenTo(*copy, m_document);
    if (rc.IsError()) return rc;
    // ShareOut adds the caller's reference before keep drops its own, so the copy leaves with the
    // caller's.
    return ShareOut<IQGLGraphicDoc>(keep, out);
}

// The document's copy keeps its size, format, resolution, palette and
// parameters, and the same layers; the active layer is the copy's own.
CErrorAutoThrow CHostGraphic::CopyObject(IQGLGraphicDoc** out) {
    if (!out) return QERR::InvalidArgument;
    *out = nullptr;
    auto* copy = new CHostGraphic;
    CComPtr<IQGLGraphicDoc> keep(static_cast<IQGLGraphicDoc*>(static_cast<CHostObject*>(copy)));
    CopyStateTo(*copy);
    copy->m_width = m_width;
    copy->m_height = m_height;
    copy->m_format = m_format;
    copy->m_resolution = m_resolution;
    copy->m_transparentIndex = m_transparentIndex;
    copy->m_merged = m_merged;
    copy->m_multiLayer = m_multiLayer;
    copy->m_extras = m_extras;
    copy->m_palette = m_palette;
    // The new document is passed, not the old one, so that the copied layers refer to the copy.
    CErrorAutoThrow rc = CopyChildrenTo(*copy, copy);
    if (rc.IsError()) return rc;
    if (m_active) {
        // The active layer is carried over by its position among the children, because m_active
        // itself points into the source document. If it is not found there, the copy's active
        // layer is not set here.
        const int at = FindChild(m_active);
        if (at >= 0) copy->m_active = static_cast<IQGLGraphicDoc*>(copy->ChildAt(at));
    }
    return ShareOut<IQGLGraphicDoc>(keep, out);
}

// Replaces the whole palette. A count of 300 keeps 256 entries, a negative count keeps none, and
// null entries clear the palette whatever the count.
void CHostGraphic::SetDocumentPalette(const RGBQUAD* entries, int count) {
    const int kept = entries ? std::clamp(count, 0, kMaxPaletteEntries) : 0;
    m_palette.assign(entries, entries + kept);
}

// Hands out the document's own storage, not a copy: the caller must not free it, and it is valid
// only until the palette is next set or the document goes away.
CErrorAutoThrow CHostGraphic::GetPalette(const RGBQUAD** entries, int* count) {
    if (!entries || !count) return QERR::InvalidArgument;
    *entries = m_palette.empty() ? nullptr : m_palette.data();
    *count = int(m_palette.size());
    return QERR::Success;
}

int CHostGraphic::GetTopLayerCount() { return CountObjects(kQGLEnumerateLayers, false); }

// One plain raster layer in a document never announced as multi-layer.
bool CHostGraphic::IsFlat(int, bool) {
    if (m_multiLayer || KeptChildCount() != 1) return false;
    CHostObject* only = ChildAt(0);
    return only && only->GetObjectType() == eQOT_RasterLayer;
}

// The bottom layer is a visible raster without alpha covering the canvas.
bool CHostGraphic::HasOpaqueBackground(int, bool) {
    for (int i = 0; i < KeptChildCount(); ++i) {
        CHostObject* bottom = ChildAt(i);
        // Children that are not layers are passed over; the first layer found decides the answer
        // and the loop goes no further.
        if (!bottom || !bottom->IsLayerObject()) continue;
        const CRowIteratorBands* raster = bottom->Raster();
        if (bottom->GetObjectType() != eQOT_RasterLayer || !bottom->IsVisible() || !raster) return false;
        const RECT bounds = bottom->GetBounds(0);
        // On a 100 by 80 canvas, a raster of that size at (0, 0) covers it. Moved to (1, 0), its
        // left edge is 1 and the test fails.
        return !CQPixelFormat(raster->GetPixelFormat()).HasAlpha() && bounds.left <= 0 && bounds.top <= 0 &&
               bounds.right >= m_width && bounds.bottom >= m_height;
    }
    return false;
}

// Success alone does not mean there is an image: with nothing to merge the call succeeds, leaving
// out detached and produced false. Callers need to check produced.
CErrorAutoThrow CHostGraphic::ProduceMergedImage(CRowIteratorBands* out, bool* produced, bool) {
    if (produced) *produced = false;
    if (!out) return QERR::InvalidArgument;
    // Detached before any work, so a failure cannot leave an earlier image in the caller's hands.
    out->Detach();
    CRowIteratorBands image;
    if (m_merged.IsAttached()) {
        image = m_merged;
    } else {
        bool made = false;
        CErrorAutoThrow rendered = RenderImage(&image, true, false, &made, true, false);
        if (rendered.IsError()) return rendered;
    }
    if (!image.IsAttached()) return QERR::Success;
    // The caller gets pixels of its own, never the document's.
    CErrorAutoThrow owned = image.OwnCopy();
    if (owned.IsError()) return owned;
    *out = image;
    if (produced) *produced = true;
    return QERR::Success;
}

// Answers false, changing nothing, when the document is null or not the host's own class.
bool HostSetDocumentPalette(IQGLGraphic* document, const RGBQUAD* entries, int count) {
    auto* host = dynamic_cast<CHostGraphic*>(document);
    if (!host) return false;
    host->SetDocumentPalette(entries, count);
    return true;
}

bool HostSetDocumentExtras(IQGLGraphic* document, bool extras) {
    auto* host = dynamic_cast<CHostGraphic*>(document);
    if (!host) return false;
    host->SetDocumentExtras(extras);
    return true;
}
