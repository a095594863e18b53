// Flattening a host document: visible layers bottom to top through the
// module's compositor (offset, opacity, mode, blend ranges); a group on a
// canvas of its own, masked by its mask layer, or with mode 255 straight onto
// its parent. Vector, text and adjustment layers are not drawn.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "HostGraphic.h"
#include "QConversions.h"
#include "QImageServices.h"

namespace {

constexpr int kPassThrough = 255;
constexpr EQGLPropertyId kBlendModeProperty = 124;

// A canvas: 24-bit colour and its 8-bit coverage, both clear.
struct SCanvas {
    CRowIteratorBands colour;
    CRowIteratorBands coverage;
    CErrorAutoThrow Make(LONG width, LONG height) {
        CErrorAutoThrow rc = colour.Create(width, height, eQPF_24BitRGB);
        if (rc.IsError()) return rc;
        return coverage.CreateGreyscale(width, height);
    }
};

int BlendModeOf(CHostObject& layer) {
    CComPtr<IQGLProperty> property;
    layer.GetProperty(property.Slot(), kBlendModeProperty, 2).Take();
    if (!property) return 0;
    CComPtr<IQGLValue> value;
    property->GetValue(value.Slot(), true).Take();
    CComQIPtr<IQGLValue06> mode(value.p);
    int32_t found = 0;
    if (mode) mode->Get(&found).Take();
    return found;
}

int OpacityOf(CHostObject& layer) {
    const double opacity = layer.GetOpacity();
    if (!(opacity > 0.0)) return 0;
    return int(std::lround(std::min(opacity, 1.0) * 255.0));
}

const SBlendRangeTables* TablesOf(CHostObject& layer) {
    const SBlendRanges* ranges = layer.GetBlendRanges();
    return ranges ? &ranges->tables : nullptr;
}

bool IsGroup(EQGLObjectType type) { return type == eQOT_LayerGroup || type == eQOT_LayerKind8; }
bool IsDrawnRaster(EQGLObjectType type) {
    return type == eQOT_RasterLayer || type == eQOT_LayerKind2 || type == eQOT_LayerKind7;
}

// Rows a raster is split in at a time: a multiple of the dissolve pattern's
// 128 rows, so a strip's own row numbers keep the pattern's phase, and small
// enough that the split rows are still in cache when they are composited.
constexpr LONG kStripRows = 128;

// Blue, green, red, alpha into colour and alpha, four pixels a step as
// little-endian words (four loads and four stores in place of sixteen each).
void SplitFourBytes(const BYTE* src, LONG w, BYTE* c, BYTE* a) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    LONG x = 0;
    for (; x + 4 <= w; x += 4) {
        uint32_t p[4], colour[3], alpha;
        std::memcpy(p, src + 4 * x, sizeof p);
        colour[0] = (p[0] & 0xFFFFFFu) | p[1] << 24;
        colour[1] = ((p[1] >> 8) & 0xFFFFu) | p[2] << 16;
        colour[2] = ((p[2] >> 16) & 0xFFu) | p[3] << 8;
        alpha = p[0] >> 24 | (p[1] >> 24) << 8 | (p[2] >> 24) << 16 | (p[3] >> 24) << 24;
        std::memcpy(c + 3 * x, colour, sizeof colour);
        std::memcpy(a + x, &alpha, sizeof alpha);
    }
    for (; x < w; ++x) {
        c[3 * x] = src[4 * x], c[3 * x + 1] = src[4 * x + 1], c[3 * x + 2] = src[4 * x + 2];
        a[x] = src[4 * x + 3];
    }
}

// How one raster row becomes 24-bit colour and 8-bit coverage (255 without an
// alpha band); 16-bit samples give their high byte. Decided once per raster.
struct SRowSplit {
    enum EForm { eLookup, eLookupAlpha, eGrey, eColour } form;
    int channels, sampleBytes;
    bool alpha;

    explicit SRowSplit(EQPixelFormat format) {
        const CQPixelFormat pf(format);
        channels = pf.GetChannelCount();
        sampleBytes = pf.Is16bit() ? 2 : 1;
        alpha = pf.HasAlpha();
        form = format == eQPF_8BitIndexedAlpha ? eLookupAlpha
               : pf.IsIndexedColor()          ? eLookup
               : pf.IsGreyscale()             ? eGrey
                                              : eColour;
    }

    void Row(const CRowIterator& raster, const BYTE* src, LONG w, BYTE* c, BYTE* a) const {
        const int high = sampleBytes - 1;  // little-endian: the high byte comes second
        const size_t step = size_t(channels) * sampleBytes;
        switch (form) {
        case eLookup:
        case eLookupAlpha:
            for (LONG x = 0; x < w; ++x) {
                BYTE* dst = c + 3 * x;
                QReadBGR(raster, src, x, dst[0], dst[1], dst[2]);
                a[x] = form == eLookupAlpha ? src[2 * x + 1] : 255;
            }
            return;
        case eGrey:
            for (LONG x = 0; x < w; ++x) {
                const BYTE* px = src + x * step;
                c[3 * x] = c[3 * x + 1] = c[3 * x + 2] = px[high];
                a[x] = alpha ? px[sampleBytes + high] : 255;
            }
            return;
        case eColour:
            if (step == 4 && alpha) return SplitFourBytes(src, w, c, a);
            for (LONG x = 0; x < w; ++x) {
                const BYTE* px = src + x * step;
                for (int k = 0; k < 3; ++k) c[3 * x + k] = px[k * sampleBytes + high];
                a[x] = alpha ? px[3 * sampleBytes + high] : 255;
            }
            return;
        }
    }
};

// Rows [top, top + rows) of the raster into the strip's first rows.
CErrorAutoThrow SplitRows(const CRowIterator& raster, const SRowSplit& split, LONG top, LONG rows,
                          CRowIteratorBands& colour, CRowIteratorBands& alpha) {
    const LONG w = raster.GetWidth();
    for (LONG y = 0; y < rows; ++y) {
        const BYTE* src = nullptr;
        BYTE* c = nullptr;
        BYTE* a = nullptr;
        CErrorAutoThrow got = raster.GetRow(src, top + y);
        if (got.IsError()) return got;
        colour.GetRow(c, y).Take();
        alpha.GetRow(a, y).Take();
        split.Row(raster, src, w, c, a);
        raster.ReleaseRow(top + y);
        colour.ReleaseRow(y);
        alpha.ReleaseRow(y);
    }
    return QERR::Success;
}

// Multiplies the coverage by the group's mask layer, placed at its offset;
// outside the mask nothing shows.
void ApplyMask(CRowIteratorBands& coverage, CHostObject& mask) {
    const CRowIteratorBands* raster = mask.Raster();
    if (!raster || !raster->IsAttached() || raster->GetBPP() != 8) return;
    const POINT at = mask.GetOffset();
    for (LONG y = 0; y < coverage.GetHeight(); ++y) {
        BYTE* row = nullptr;
        coverage.GetRow(row, y).Take();
        const LONG my = y - at.y;
        const BYTE* m = nullptr;
        const bool inside = my >= 0 && my < raster->GetHeight() && raster->GetRow(m, my).Take() == QERR::Success;
        for (LONG x = 0; x < coverage.GetWidth(); ++x) {
            const LONG mx = x - at.x;
            const unsigned value = inside && mx >= 0 && mx < raster->GetWidth() ? m[mx] : 0u;
            row[x] = BYTE((row[x] * value + 127) / 255);
        }
        if (inside) raster->ReleaseRow(my);
        coverage.ReleaseRow(y);
    }
}

CHostObject* MaskLayerOf(CHostObject& group) {
    for (int i = 0; i < group.KeptChildCount(); ++i)
        if (CHostObject* child = group.ChildAt(i); child && child->GetObjectType() == eQOT_MaskLayer) return child;
    return nullptr;
}

// Depth is bounded: the tree holds at most kHostMaxContainerLevels levels.
CErrorAutoThrow RenderChildren(CHostObject& container, SCanvas& canvas);

CErrorAutoThrow RenderGroup(CHostObject& group, SCanvas& canvas) {
    const int mode = BlendModeOf(group);
    if (mode == kPassThrough) return RenderChildren(group, canvas);
    SCanvas own;
    CErrorAutoThrow rc = own.Make(canvas.colour.GetWidth(), canvas.colour.GetHeight());
    if (rc.IsError()) return rc;
    rc = RenderChildren(group, own);
    if (rc.IsError()) return rc;
    if (CHostObject* mask = MaskLayerOf(group)) ApplyMask(own.coverage, *mask);
    const RECT at{0, 0, own.colour.GetWidth(), own.colour.GetHeight()};
    return QCompositeLayer(canvas.colour, &canvas.coverage, own.colour, &own.coverage, OpacityOf(group), mode, &at, 0,
                           TablesOf(group));
}

// A 24-bit raster is laid on as it is; any other goes through strips of
// colour and coverage split from it, each laid at its own rows.
CErrorAutoThrow RenderRaster(CHostObject& layer, SCanvas& canvas) {
    const CRowIteratorBands* raster = layer.Raster();
    if (!raster || !raster->IsAttached()) return QERR::Success;
    const POINT at = layer.GetOffset();
    const LONG w = raster->GetWidth(), h = raster->GetHeight();
    const int ownMode = BlendModeOf(layer), mode = ownMode == kPassThrough ? 0 : ownMode;
    const int opacity = OpacityOf(layer);
    const SBlendRangeTables* tables = TablesOf(layer);
    if (raster->GetPixelFormat() == eQPF_24BitRGB) {
        CRowIteratorBands colour(*raster);
        const RECT rect{at.x, at.y, at.x + w, at.y + h};
        return QCompositeLayer(canvas.colour, &canvas.coverage, colour, nullptr, opacity, mode, &rect, 0, tables);
    }
    const SRowSplit split(raster->GetPixelFormat());
    CRowIteratorBands colour, alpha;
    CErrorAutoThrow rc = colour.Create(w, std::min(h, kStripRows), eQPF_24BitRGB);
    if (rc.IsError()) return rc;
    rc = alpha.CreateGreyscale(w, std::min(h, kStripRows));
    if (rc.IsError()) return rc;
    for (LONG top = 0; top < h; top += kStripRows) {
        const LONG rows = std::min(kStripRows, h - top);
        rc = SplitRows(*raster, split, top, rows, colour, alpha);
        if (rc.IsError()) return rc;
        CRowIteratorBands stripColour, stripAlpha;
        stripColour.Attach(colour, RECT{0, 0, w, rows}).Take();
        stripAlpha.Attach(alpha, RECT{0, 0, w, rows}).Take();
        const RECT rect{at.x, at.y + top, at.x + w, at.y + top + rows};
        rc = QCompositeLayer(canvas.colour, &canvas.coverage, stripColour, &stripAlpha, opacity, mode, &rect, 0,
                             tables);
        if (rc.IsError()) return rc;
    }
    return QERR::Success;
}

CErrorAutoThrow RenderChildren(CHostObject& container, SCanvas& canvas) {
    for (int i = 0; i < container.KeptChildCount(); ++i) {
        CHostObject* child = container.ChildAt(i);
        if (!child || !child->IsLayerObject() || !child->IsVisible()) continue;
        const EQGLObjectType type = child->GetObjectType();
        CErrorAutoThrow rc = IsGroup(type) ? RenderGroup(*child, canvas)
                             : IsDrawnRaster(type) ? RenderRaster(*child, canvas)
                                                   : CErrorAutoThrow();
        if (rc.IsError()) return rc;
    }
    return QERR::Success;
}

// Colour and coverage interleaved into one 32-bit image.
CErrorAutoThrow Interleave(const SCanvas& canvas, CRowIteratorBands& out) {
    CRowIteratorBands image;
    const LONG w = canvas.colour.GetWidth(), h = canvas.colour.GetHeight();
    CErrorAutoThrow rc = image.Create(w, h, eQPF_32BitRGBA);
    if (rc.IsError()) return rc;
    for (LONG y = 0; y < h; ++y) {
        const BYTE *c = nullptr, *a = nullptr;
        BYTE* d = nullptr;
        canvas.colour.GetRow(c, y).Take();
        canvas.coverage.GetRow(a, y).Take();
        image.GetRow(d, y).Take();
        for (LONG x = 0; x < w; ++x) {
            d[4 * x] = c[3 * x];
            d[4 * x + 1] = c[3 * x + 1];
            d[4 * x + 2] = c[3 * x + 2];
            d[4 * x + 3] = a[x];
        }
        canvas.colour.ReleaseRow(y);
        canvas.coverage.ReleaseRow(y);
        image.ReleaseRow(y);
    }
    out = image;
    return QERR::Success;
}

}  // namespace

CErrorAutoThrow RenderHostLayerContent(CHostObject& container, LONG width, LONG height, CRowIteratorBands& out) {
    out.Detach();
    if (width <= 0 || height <= 0) return QERR::Success;
    if (!QGetImagingProvider() || !QGetImagingProvider()->compositeLayer) return QERR::NotSupported;
    SCanvas canvas;
    CErrorAutoThrow rc = canvas.Make(width, height);
    if (rc.IsError()) return rc;
    rc = RenderChildren(container, canvas);
    if (rc.IsError()) return rc;
    if (CHostObject* mask = MaskLayerOf(container)) ApplyMask(canvas.coverage, *mask);
    return Interleave(canvas, out);
}

CErrorAutoThrow RenderHostDocument(CHostGraphic& document, CRowIteratorBands& out) {
    out.Detach();
    if (document.GetWidth() <= 0 || document.GetHeight() <= 0) return QERR::Success;
    // Without the module's compositor nothing can be drawn.
    if (!QGetImagingProvider() || !QGetImagingProvider()->compositeLayer) return QERR::NotSupported;
    SCanvas canvas;
    CErrorAutoThrow rc = canvas.Make(document.GetWidth(), document.GetHeight());
    if (rc.IsError()) return rc;
    rc = RenderChildren(document, canvas);
    if (rc.IsError()) return rc;
    return Interleave(canvas, out);
}
