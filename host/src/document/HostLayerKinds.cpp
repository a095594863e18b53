// What the layered writer asks of the host's other layer kinds: a group's
// representative raster layer, the extent calls of channels and the
// selection, the adjustment kind of a layer type and the drawing a test
// gives an adjustment layer.
#include <algorithm>
#include <cstring>
#include "HostGraphic.h"

namespace {

struct SAdjustmentType {
    EQGLObjectType type;
    int kind;
};
constexpr SAdjustmentType kExtendedAdjustmentTypes[] = {
    {eQOT_Adjustment10, 10}, {eQOT_Adjustment11, 11}, {eQOT_Adjustment12, 12},
    {eQOT_Adjustment13, 13}, {eQOT_Adjustment14, 14},
};

// The 8-bit pixels of `from` placed at (dx, dy) of a new zeroed raster of the size.
CErrorAutoThrow PlacedCopy(const CRowIteratorBands& from, LONG width, LONG height, LONG dx, LONG dy,
                           CRowIteratorBands& out) {
    CErrorAutoThrow rc = out.CreateGreyscale(width, height);
    if (rc.IsError()) return rc;
    for (LONG y = 0; y < height; ++y) {
        BYTE* to = nullptr;
        if (CErrorAutoThrow got = out.GetRow(to, y); got.IsError()) return got;
        std::memset(to, 0, size_t(width));
        const LONG sy = y - dy;
        if (sy >= 0 && sy < from.GetHeight()) {
            const BYTE* row = nullptr;
            if (CErrorAutoThrow got = from.GetRow(row, sy); got.IsError()) {
                out.ReleaseRow(y);
                return got;
            }
            for (LONG x = std::max<LONG>(0, dx); x < width && x - dx < from.GetWidth(); ++x) to[x] = row[x - dx];
            from.ReleaseRow(sy);
        }
        out.ReleaseRow(y);
    }
    return QERR::Success;
}

// The bounds of the non-zero pixels of an 8-bit raster, empty when none.
RECT NonZeroBounds(const CRowIteratorBands& raster) {
    RECT bounds{raster.GetWidth(), raster.GetHeight(), 0, 0};
    for (LONG y = 0; y < raster.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        if (raster.GetRow(row, y).Take()) continue;
        for (LONG x = 0; x < raster.GetWidth(); ++x) {
            if (!row[x]) continue;
            bounds.left = std::min(bounds.left, x);
            bounds.right = std::max(bounds.right, x + 1);
            bounds.top = std::min(bounds.top, y);
            bounds.bottom = std::max(bounds.bottom, y + 1);
        }
        raster.ReleaseRow(y);
    }
    return bounds;
}

}  // namespace

int HostAdjustmentKindOf(EQGLObjectType type) {
    if (type >= eQOT_AdjustmentFirst && type <= eQOT_AdjustmentLast9) return int(type) - eQOT_AdjustmentFirst + 1;
    for (const SAdjustmentType& row : kExtendedAdjustmentTypes)
        if (row.type == type) return row.kind;
    return 0;
}

CErrorAutoThrow CHostObject::RenderAdjustment(CRowIteratorBands* out, const RECT* rect, bool* success, bool) {
    if (!out || !rect || !success) return QERR::InvalidArgument;
    if (!m_drawing) {
        *success = false;
        return QERR::Success;
    }
    return m_drawing(out, *rect, success);
}

bool HostSetAdjustmentDrawing(IQGLGraphicDoc* layer, THostAdjustmentDrawing drawing) {
    CHostObject* object = CHostObject::From(layer);
    if (!object || !HostAdjustmentKindOf(object->GetObjectType())) return false;
    object->SetAdjustmentDrawing(std::move(drawing));
    return true;
}

// A raster layer with the group's names, blending and visibility whose
// pixels are the group's content on the canvas.
CErrorAutoThrow CHostObject::GetRepresentativeLayer(IQGLGraphicDoc** out) {
    if (!out) return QERR::InvalidArgument;
    *out = nullptr;
    auto* layer = new CHostObject(eQOT_RasterLayer);
    CComPtr<IQGLGraphicDoc> keep(static_cast<IQGLGraphicDoc*>(layer));
    layer->m_properties = m_properties;
    layer->m_name = m_name;
    layer->m_secondText = m_secondText;
    layer->m_visible = m_visible;
    layer->m_opacity = m_opacity;
    layer->m_maskOption = m_maskOption;
    if (m_blendRanges) layer->m_blendRanges = std::make_unique<SBlendRanges>(*m_blendRanges);
    layer->m_document = m_document;
    if (m_document) {
        auto image = std::make_unique<CRowIteratorBands>();
        // A group the host cannot draw still stands as a layer, without pixels.
        CErrorAutoThrow rc = RenderHostLayerContent(*this, m_document->GetWidth(), m_document->GetHeight(), *image);
        if (!rc.Take() && image->IsAttached()) layer->m_raster = std::move(image);
    }
    return ShareOut<IQGLGraphicDoc>(keep, out);
}

// Only 8-bit pixels (channels, the selection) change extent; a layer
// without pixels gets a zeroed raster of the rectangle.
CErrorAutoThrow CHostObject::SetExtent(const RECT* rect) {
    if (!rect || rect->right < rect->left || rect->bottom < rect->top) return QERR::InvalidArgument;
    if (m_raster && m_raster->GetPixelFormat() != eQPF_8BitGrey) return QERR::InvalidArgument;
    const LONG width = rect->right - rect->left, height = rect->bottom - rect->top;
    if (width == 0 || height == 0) {
        m_raster.reset();
        m_offset = POINT{rect->left, rect->top};
        return QERR::Success;
    }
    auto placed = std::make_unique<CRowIteratorBands>();
    const CRowIteratorBands empty;
    CErrorAutoThrow rc = PlacedCopy(m_raster ? *m_raster : empty, width, height, m_offset.x - rect->left,
                                    m_offset.y - rect->top, *placed);
    if (rc.IsError()) return rc;
    m_raster = std::move(placed);
    m_offset = POINT{rect->left, rect->top};
    return QERR::Success;
}

CErrorAutoThrow CHostObject::TrimExtent() {
    if (!m_raster || m_raster->GetPixelFormat() != eQPF_8BitGrey) return QERR::Success;
    const RECT bounds = NonZeroBounds(*m_raster);
    // All zero: nothing to trim to, the pixels stay as they are.
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return QERR::Success;
    if (bounds.left == 0 && bounds.top == 0 && bounds.right == m_raster->GetWidth() &&
        bounds.bottom == m_raster->GetHeight())
        return QERR::Success;
    const RECT onCanvas{m_offset.x + bounds.left, m_offset.y + bounds.top, m_offset.x + bounds.right,
                        m_offset.y + bounds.bottom};
    return SetExtent(&onCanvas);
}
