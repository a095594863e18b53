// Layer compositor: lays one layer onto a canvas with its opacity, blend
// mode, layer mask, blend ranges and the canvas coverage. Indexed canvases
// of 1, 4 and 8 bits take the layer's pixels by copy; 8-bit grey and 24-bit
// canvases blend a row at a time through the mode's row function, or with
// an adjustment descriptor are adjusted in place by its row function. Every
// layout is checked before a pixel is read, and the area is clipped to the
// canvas, the layer and the mask in 64-bit arithmetic.
#include "Compositor.h"
#include <algorithm>
#include <cstring>
#include "BlendRows.h"
#include "imaging/Adjustments/AdjustmentSelect.h"
#include "QPixelAccess.h"
#include "requests/support/OperationGuard.h"

namespace {

// Where the area lies: canvas columns [x0, x1) and rows [y0, y1), and the
// offsets from canvas to layer and to mask coordinates.
struct Placement {
    int64_t x0, x1, y0, y1;
    int64_t layerDx, layerDy;  // layer x = canvas x - layerDx
    int64_t maskDx, maskDy;
};

bool IsAttachedImage(const CRowIterator* img) { return img && img->IsAttached(); }

// Rows of one image: straight from its pixels when it shows them directly,
// else through GetRow and ReleaseRow (band views and shown formats).
class CRowAccess final {
public:
    explicit CRowAccess(const CRowIterator* image) : m_image(image) {
        m_direct = image && image->IsAttached() && image->GetTile(m_tile).Take() == QERR::Success;
    }
    CErrorAutoThrow Get(LONG y, BYTE*& row) const {
        if (m_direct) {
            row = m_tile.firstRow + int64_t(y) * m_tile.stride;
            return QERR::Success;
        }
        const BYTE* p = nullptr;
        CErrorAutoThrow rc = m_image->GetRow(p, y);
        row = const_cast<BYTE*>(p);
        return rc;
    }
    void Release(LONG y) const {
        if (!m_direct) m_image->ReleaseRow(y);
    }

private:
    const CRowIterator* m_image;
    STile m_tile{};
    bool m_direct = false;
};

bool SamePhase(int64_t a, int64_t b, int pixelsPerByte) { return a % pixelsPerByte == b % pixelsPerByte; }

// Copies count indexed pixels; whole bytes only where both rows share the
// bit or nibble phase, and never a pixel outside the area.
void CopyIndexedRun(BYTE* dst, int64_t dx, const BYTE* src, int64_t sx, int64_t count, int bits) {
    const int perByte = 8 / bits;
    int64_t i = 0;
    if (bits == 8) {
        std::memcpy(dst + dx, src + sx, size_t(count));
        return;
    }
    if (SamePhase(dx, sx, perByte)) {
        for (; i < count && (dx + i) % perByte != 0; ++i)
            QPutIndex(dst, LONG(dx + i), bits, QGetIndex(src, LONG(sx + i), bits));
        int64_t whole = (count - i) / perByte;
        if (whole > 0) {
            std::memcpy(dst + (dx + i) / perByte, src + (sx + i) / perByte, size_t(whole));
            i += whole * perByte;
        }
    }
    for (; i < count; ++i) QPutIndex(dst, LONG(dx + i), bits, QGetIndex(src, LONG(sx + i), bits));
}

void CopyIndexedRow(int bits, BYTE* canvasRow, BYTE* canvasMaskRow, const BYTE* layerRow, const BYTE* maskRow,
                    const Placement& p, int64_t count) {
    const int64_t cx = p.x0, lx = p.x0 - p.layerDx;
    if (!maskRow) {
        CopyIndexedRun(canvasRow, cx, layerRow, lx, count, bits);
        return;
    }
    const int64_t mx = p.x0 - p.maskDx;
    for (int64_t i = 0; i < count; ++i) {
        BYTE m = maskRow[mx + i];
        // A 1-bit canvas takes every pixel of the area; the others only where the mask covers.
        if (bits != 1 && m == 0) continue;
        QPutIndex(canvasRow, LONG(cx + i), bits, QGetIndex(layerRow, LONG(lx + i), bits));
        if (canvasMaskRow) canvasMaskRow[cx + i] = m;
    }
}

// Where the layer lands on the canvas: the area is the layer's size from
// layer origin (0, 0) when the mask has the layer's size or there is none,
// else the mask's size read at canvas pixels when the layer has the
// canvas's size; false when the mask fits neither. The area is clipped to
// the canvas and kept inside the layer.
bool PlaceLayer(int64_t lw, int64_t lh, bool hasLayerMask, int64_t mw, int64_t mh, int64_t cw, int64_t ch,
                const RECT& rect, Placement& p) {
    const int64_t left = rect.left, top = rect.top;
    int64_t areaW, areaH;
    bool layerAtCanvas = false;
    if ((lw == mw && lh == mh) || !hasLayerMask) {
        areaW = lw; areaH = lh;
    } else if (lw == cw && lh == ch) {
        areaW = mw; areaH = mh;
        layerAtCanvas = true;
    } else {
        return false;
    }
    p.x0 = std::max<int64_t>(left, 0);
    p.y0 = std::max<int64_t>(top, 0);
    p.x1 = std::min<int64_t>(left + areaW, cw);
    p.y1 = std::min<int64_t>(top + areaH, ch);
    p.layerDx = layerAtCanvas ? 0 : left;
    p.layerDy = layerAtCanvas ? 0 : top;
    p.maskDx = left;
    p.maskDy = top;
    p.x0 = std::max(p.x0, p.layerDx);
    p.y0 = std::max(p.y0, p.layerDy);
    p.x1 = std::min(p.x1, p.layerDx + lw);
    p.y1 = std::min(p.y1, p.layerDy + lh);
    return true;
}

// The adjustment pass: the canvas is adjusted in place, row by row, by the
// row function chosen once for the layer; the layer's pixels are not read
// and the canvas mask is not written.
CErrorAutoThrow AdjustArea(CRowIterator& canvas, CRowIterator* canvasMask, CRowIterator* layerMask,
                           const Placement& p, int bytesPerPixel, SBlendRowContext& ctx, BlendRowFunction rowFunction,
                           int opacity, const SBlendRangeTables* tables, BYTE keep, EBlendMode mode,
                           const SAdjustLayerParams* adjustment) {
    const int64_t count = p.x1 - p.x0;
    const CRowAccess canvasRows(&canvas), canvasMaskRows(canvasMask), layerMaskRows(layerMask);
    for (int64_t y = p.y0; y < p.y1; ++y) {
        const LONG cy = LONG(y), ly = LONG(y - p.layerDy), my = LONG(y - p.maskDy);
        BYTE* canvasRow = nullptr;
        BYTE* canvasMaskRow = nullptr;
        BYTE* maskRow = nullptr;
        CErrorAutoThrow rc = canvasRows.Get(cy, canvasRow);
        if (rc.IsError()) return rc;
        if (canvasMask) canvasMaskRows.Get(cy, canvasMaskRow).Take();
        if (layerMask) layerMaskRows.Get(my, maskRow).Take();
        const int64_t lx = p.x0 - p.layerDx, mx = p.x0 - p.maskDx;
        // Leaves the operation and look-up slots as the selector set them.
        SetupBlendRowContext(&ctx, canvasRow + p.x0 * bytesPerPixel, canvasMaskRow ? canvasMaskRow + p.x0 : nullptr,
                             nullptr, maskRow ? maskRow + mx : nullptr, int32_t(count), opacity, tables, int32_t(lx),
                             int32_t(ly), keep, mode, adjustment, 1);
        rowFunction(&ctx);
        if (layerMask) layerMaskRows.Release(my);
        if (canvasMask) canvasMaskRows.Release(cy);
        canvasRows.Release(cy);
    }
    return QERR::Success;
}

}  // namespace

CErrorAutoThrow CompositeLayer(CRowIterator& canvas, CRowIterator* canvasMask, CRowIterator& layer,
                               CRowIterator* layerMask, int opacity, EBlendMode mode, const RECT* layerRect,
                               int keepCanvasMask, const SBlendRangeTables* tables, const SColorSpecRGB* colorSpec,
                               int, const SAdjustLayerParams* adjustment) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!canvas.IsAttached()) return QERR::InvalidArgument;
        if ((!adjustment && !layer.IsAttached()) || !layerRect) return QERR::InvalidArgument;
        opacity = std::clamp(opacity, 0, 255);

        const bool hasCanvasMask = IsAttachedImage(canvasMask);
        const bool hasLayerMask = IsAttachedImage(layerMask);
        const int64_t cw = canvas.GetWidth(), ch = canvas.GetHeight();
        if (hasCanvasMask && (canvasMask->GetBPP() != 8 || canvasMask->GetWidth() != cw || canvasMask->GetHeight() != ch))
            return QERR::InvalidArgument;
        if (hasLayerMask && layerMask->GetBPP() != 8) return QERR::InvalidArgument;
        const int64_t mw = hasLayerMask ? layerMask->GetWidth() : cw, mh = hasLayerMask ? layerMask->GetHeight() : ch;

        const bool grey = IsDIBGreyScaled(canvas);
        const int depthCode = canvas.GetBPP() + (grey ? 1 : 0);
        const bool copyPath = depthCode == 1 || depthCode == 4 || depthCode == 8;
        const bool blendPath = depthCode == 9 || depthCode == 24;
        const int bytesPerPixel = canvas.GetBPP() / 8;
        const BYTE keep = BYTE(keepCanvasMask != 0);
        Placement p;

        if (adjustment) {
            // The layer stands for a canvas-sized image when it has no pixels
            // or the canvas is 24-bit; otherwise its own size places the area.
            const bool canvasSized = !layer.IsAttached() || canvas.GetBPP() == 24;
            const int64_t lw = canvasSized ? cw : layer.GetWidth(), lh = canvasSized ? ch : layer.GetHeight();
            if (!PlaceLayer(lw, lh, hasLayerMask, mw, mh, cw, ch, *layerRect, p)) return QERR::InvalidArgument;
            if (!blendPath || p.x1 <= p.x0 || p.y1 <= p.y0) return QERR::Success;
            SBlendRowContext ctx{};
            ctx.adjustment = adjustment;
            BlendRowFunction rowFunction = SelectAdjustmentRowFunction(
                &ctx, EAdjustLayerType(adjustment->type), mode, uint8_t(bytesPerPixel));
            if (!rowFunction) return QERR::Success;
            return AdjustArea(canvas, hasCanvasMask ? canvasMask : nullptr, hasLayerMask ? layerMask : nullptr, p,
                              bytesPerPixel, ctx, rowFunction, opacity, tables, keep, mode, adjustment);
        }

        CRowIteratorBands greyLayer;
        CRowIterator* source = &layer;
        if (grey && layer.GetBPP() != 8) {
            CErrorAutoThrow rc = GreyScaleDIB(nullptr, layer, greyLayer, colorSpec);
            if (rc.IsError()) return rc;
            source = &greyLayer;
        }

        const int64_t lw = source->GetWidth(), lh = source->GetHeight();
        if (!PlaceLayer(lw, lh, hasLayerMask, mw, mh, cw, ch, *layerRect, p)) return QERR::InvalidArgument;
        if (!copyPath && !blendPath) return QERR::Success;
        if (source->GetBPP() != canvas.GetBPP()) return QERR::Success;  // no conversion is added
        BlendRowFunction rowFunction = blendPath ? SelectBlendRowFunction(mode, bytesPerPixel) : nullptr;
        if (blendPath && !rowFunction) return QERR::Success;
        const int64_t count = p.x1 - p.x0;
        if (count <= 0 || p.y1 <= p.y0) return QERR::Success;

        const CRowAccess canvasRows(&canvas), layerRows(source), canvasMaskRows(hasCanvasMask ? canvasMask : nullptr),
            layerMaskRows(hasLayerMask ? layerMask : nullptr);
        for (int64_t y = p.y0; y < p.y1; ++y) {
            const LONG cy = LONG(y), ly = LONG(y - p.layerDy), my = LONG(y - p.maskDy);
            BYTE* canvasRow = nullptr;
            BYTE* canvasMaskRow = nullptr;
            BYTE* layerRow = nullptr;
            BYTE* maskRow = nullptr;
            CErrorAutoThrow rc = canvasRows.Get(cy, canvasRow);
            if (rc.IsError()) return rc;
            CErrorAutoThrow rl = layerRows.Get(ly, layerRow);
            if (rl.IsError()) { canvasRows.Release(cy); return rl; }
            if (hasCanvasMask) canvasMaskRows.Get(cy, canvasMaskRow).Take();
            if (hasLayerMask) layerMaskRows.Get(my, maskRow).Take();

            if (copyPath) {
                // A kept canvas mask is not written on the copy paths either.
                CopyIndexedRow(depthCode, canvasRow, keep ? nullptr : canvasMaskRow, layerRow, maskRow, p, count);
            } else {
                const int64_t lx = p.x0 - p.layerDx, mx = p.x0 - p.maskDx;
                SBlendRowContext ctx{};
                SetupBlendRowContext(&ctx, canvasRow + p.x0 * bytesPerPixel, canvasMaskRow ? canvasMaskRow + p.x0 : nullptr,
                                     layerRow + lx * bytesPerPixel, maskRow ? maskRow + mx : nullptr, int32_t(count),
                                     opacity, tables, int32_t(lx), int32_t(ly), keep, mode, nullptr, 1);
                rowFunction(&ctx);
            }
            if (hasLayerMask) layerMaskRows.Release(my);
            if (hasCanvasMask) canvasMaskRows.Release(cy);
            layerRows.Release(ly);
            canvasRows.Release(cy);
        }
        return QERR::Success;
    });
}
