// Flattening a host document: visible layers bottom to top through the
// module's compositor (offset, opacity, mode, blend ranges); a group on a
// canvas of its own, masked by its mask layer, or with mode 255 straight onto
// its parent. Vector, text and adjustment layers are not drawn.
#include <algorithm>
#include <cmath>
#include "HostGraphic.h"
#include "QConversions.h"
#include "QImageServices.h"

namespace {

// Draws a tree of layers into one 32-bit image by walking the children recursively and blending
// each onto a canvas with QCompositeLayer. Colour and coverage stay in separate bitmaps while
// drawing, which is how the compositor takes them, and Interleave joins them at the end. A group
// on its own canvas is finished and masked first, then blended onto its parent like a single
// layer. Both entry points detach the output before anything else and fill it only after every
// step has succeeded.
constexpr int kPassThrough = 255;
constexpr EQGLPropertyId kBlendModeProperty = 124;

// A canvas: 24-bit colour and its 8-bit coverage, both clear.
struct SCanvas {
    CRowIteratorBands colour;
    CRowIteratorBands coverage;
    // Gives both bitmaps the same size, which the row loops rely on when they walk the two
    // together. Nothing may be drawn if this fails.
    CErrorAutoThrow Make(LONG width, LONG height) {
        CErrorAutoThrow rc = colour.Create(width, height, eQPF_24BitRGB);
        if (rc.IsError()) return rc;
        return coverage.CreateGreyscale(width, height);
    }
};

// Returns 0 when the layer has no blend mode property, or when its value doesn't offer
// IQGLValue06.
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
    // Written as a negated test so that a NaN opacity also gives 0 instead of reaching lround.
    if (!(opacity > 0.0)) return 0;
    // Scales to 0..255 with rounding: 0.5 gives 127.5 and so 128, while 1.7 is first cut to 1 and
    // gives 255.
    return int(std::lround(std::min(opacity, 1.0) * 255.0));
}

// Null stands for a layer without blend ranges. Otherwise the pointer is borrowed from the layer's
// own data, so it must not outlive that.
const SBlendRangeTables* TablesOf(CHostObject& layer) {
    const SBlendRanges* ranges = layer.GetBlendRanges();
    return ranges ? &ranges->tables : nullptr;
}

bool IsGroup(EQGLObjectType type) { return type == eQOT_LayerGroup || type == eQOT_LayerKind8; }
bool IsDrawnRaster(EQGLObjectType type) {
    return type == eQOT_RasterLayer || type == eQOT_LayerKind2 || type == eQOT_LayerKind7;
}

// The raster as 24-bit colour and 8-bit coverage (255 without an alpha band);
// 16-bit samples give their high byte.
CErrorAutoThrow SplitRaster(const CRowIterator& raster, CRowIteratorBands& colour, CRowIteratorBands& alpha) {
    const LONG w = raster.GetWidth(), h = raster.GetHeight();
    const EQPixelFormat format = raster.GetPixelFormat();
    const CQPixelFormat pf(format);
    CErrorAutoThrow rc = colour.Create(w, h, eQPF_24BitRGB);
    if (rc.IsError()) return rc;
    rc = alpha.CreateGreyscale(w, h);
    if (rc.IsError()) return rc;
    const int channels = pf.GetChannelCount();
    const int sampleBytes = pf.Is16bit() ? 2 : 1;
    const int high = sampleBytes - 1;  // little-endian: the high byte comes second
    for (LONG y = 0; y < h; ++y) {
        const BYTE* src = nullptr;
        BYTE* c = nullptr;
        BYTE* a = nullptr;
        // The source row is checked before the two target rows are taken, so this early return
        // leaves none of them held.
        CErrorAutoThrow got = raster.GetRow(src, y);
        if (got.IsError()) return got;
        colour.GetRow(c, y).Take();
        alpha.GetRow(a, y).Take();
        for (LONG x = 0; x < w; ++x) {
            BYTE* dst = c + 3 * x;
            BYTE coverage = 255;
            // Palette formats have to be caught before the general branches, because their bytes
            // are indexes and mean nothing as colour samples.
            if (pf.IsIndexedColor() && format != eQPF_8BitIndexedAlpha) {
                QReadBGR(raster, src, x, dst[0], dst[1], dst[2]);
            } else if (format == eQPF_8BitIndexedAlpha) {
                QReadBGR(raster, src, x, dst[0], dst[1], dst[2]);
                // Pixels are pairs of index and alpha here: pixel 3 has its index at byte 6 and
                // its alpha at byte 7.
                coverage = src[2 * x + 1];
            } else if (pf.IsGreyscale()) {
                const BYTE* px = src + size_t(x) * channels * sampleBytes;
                dst[0] = dst[1] = dst[2] = px[high];
                // Alpha follows the one grey sample, so its byte within the pixel is 1 for 8-bit
                // samples and 3 for 16-bit ones.
                if (pf.HasAlpha()) coverage = px[sampleBytes + high];
            } else {
                // With four 16-bit channels, pixel 5 starts at byte 5 * 4 * 2 = 40. Its colour
                // then comes from bytes 41, 43 and 45, and its alpha from byte 47.
                const BYTE* px = src + size_t(x) * channels * sampleBytes;
                for (int k = 0; k < 3; ++k) dst[k] = px[k * sampleBytes + high];
                if (pf.HasAlpha()) coverage = px[3 * sampleBytes + high];
            }
            a[x] = coverage;
        }
        raster.ReleaseRow(y);
        colour.ReleaseRow(y);
        alpha.ReleaseRow(y);
    }
    return QERR::Success;
}

// Multiplies the coverage by the group's mask layer, placed at its offset;
// outside the mask nothing shows.
void ApplyMask(CRowIteratorBands& coverage, CHostObject& mask) {
    const CRowIteratorBands* raster = mask.Raster();
    // Without a usable 8-bit raster the mask is ignored and the coverage stays as it was, unlike
    // the area outside a valid mask, which is cleared.
    if (!raster || !raster->IsAttached() || raster->GetBPP() != 8) return;
    const POINT at = mask.GetOffset();
    for (LONG y = 0; y < coverage.GetHeight(); ++y) {
        BYTE* row = nullptr;
        coverage.GetRow(row, y).Take();
        // Turns a canvas row into a mask row: with the mask at y = 10, canvas row 12 reads mask
        // row 2, and canvas row 4 gives -6, which lies outside.
        const LONG my = y - at.y;
        const BYTE* m = nullptr;
        // The range tests come first so that GetRow is asked only for rows the mask has. A row
        // that can't be read counts as outside, which clears the coverage there.
        const bool inside = my >= 0 && my < raster->GetHeight() && raster->GetRow(m, my).Take() == QERR::Success;
        for (LONG x = 0; x < coverage.GetWidth(); ++x) {
            const LONG mx = x - at.x;
            const unsigned value = inside && mx >= 0 && mx < raster->GetWidth() ? m[mx] : 0u;
            // Adding 127 rounds to the nearest value: 100 under a mask value of 201 gives (20100 +
            // 127) / 255 = 79, where plain division would give 78. A mask value of 255 changes
            // nothing.
            row[x] = BYTE((row[x] * value + 127) / 255);
        }
        if (inside) raster->ReleaseRow(my);
        coverage.ReleaseRow(y);
    }
}

// The first mask layer in child order is the one used; null means the group is unmasked.
CHostObject* MaskLayerOf(CHostObject& group) {
    for (int i = 0; i < group.KeptChildCount(); ++i)
        if (CHostObject* child = group.ChildAt(i); child && child->GetObjectType() == eQOT_MaskLayer) return child;
    return nullptr;
}

// Depth is bounded: the tree holds at most kHostMaxContainerLevels levels.
CErrorAutoThrow RenderChildren(CHostObject& container, SCanvas& canvas);

CErrorAutoThrow RenderGroup(CHostObject& group, SCanvas& canvas) {
    const int mode = BlendModeOf(group);
    // The children blend directly with what already lies on the parent's canvas. Opacity, mask and
    // blend ranges of the group are read only on the path below.
    if (mode == kPassThrough) return RenderChildren(group, canvas);
    SCanvas own;
    // As large as the parent's canvas, so the children's offsets hold on it without shifting and
    // the finished group goes back at 0, 0.
    CErrorAutoThrow rc = own.Make(canvas.colour.GetWidth(), canvas.colour.GetHeight());
    if (rc.IsError()) return rc;
    rc = RenderChildren(group, own);
    if (rc.IsError()) return rc;
    // Has to wait until all children are drawn, because it scales the coverage they have built up
    // together.
    if (CHostObject* mask = MaskLayerOf(group)) ApplyMask(own.coverage, *mask);
    const RECT at{0, 0, own.colour.GetWidth(), own.colour.GetHeight()};
    return QCompositeLayer(canvas.colour, &canvas.coverage, own.colour, &own.coverage, OpacityOf(group), mode, &at, 0,
                           TablesOf(group));
}

CErrorAutoThrow RenderRaster(CHostObject& layer, SCanvas& canvas) {
    const CRowIteratorBands* raster = layer.Raster();
    // A layer without pixels is a normal case: it adds nothing, and the layers above it still get
    // drawn.
    if (!raster || !raster->IsAttached()) return QERR::Success;
    CRowIteratorBands colour, alpha;
    CErrorAutoThrow rc = SplitRaster(*raster, colour, alpha);
    if (rc.IsError()) return rc;
    const POINT at = layer.GetOffset();
    // Right and bottom are exclusive: a raster 100 wide at x = 20 spans 20 to 120.
    const RECT rect{at.x, at.y, at.x + colour.GetWidth(), at.y + colour.GetHeight()};
    const int mode = BlendModeOf(layer);
    // A raster has no children to pass through, so mode 255 is replaced by 0, the same mode that
    // BlendModeOf gives a layer without the property.
    return QCompositeLayer(canvas.colour, &canvas.coverage, colour, &alpha, OpacityOf(layer),
                           mode == kPassThrough ? 0 : mode, &rect, 0, TablesOf(layer));
}

// Child 0 is the lowest layer. Each child blends with the result of those before it, so the order
// can't be changed, and the first error ends the walk.
CErrorAutoThrow RenderChildren(CHostObject& container, SCanvas& canvas) {
    for (int i = 0; i < container.KeptChildCount(); ++i) {
        CHostObject* child = container.ChildAt(i);
        // Skipping an invisible group also skips everything inside it.
        if (!child || !child->IsLayerObject() || !child->IsVisible()) continue;
        const EQGLObjectType type = child->GetObjectType();
        // Other kinds, mask layers among them, put nothing on the canvas; a mask takes effect only
        // through ApplyMask.
        CErrorAutoThrow rc = IsGroup(type) ? RenderGroup(*child, canvas)
                             : IsDrawnRaster(type) ? RenderRaster(*child, canvas)
                                                   : CErrorAutoThrow();
        if (rc.IsError()) return rc;
    }
    return QERR::Success;
}

// Colour and coverage interleaved into one 32-bit image.
CErrorAutoThrow Interleave(const SCanvas& canvas, CRowIteratorBands& out) {
    // Built in a local bitmap, so out stays detached if the image can't be created.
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

// Draws what a container holds, with its mask applied, on a canvas of the given size. The
// container's own opacity, mode and blend ranges are not applied.
CErrorAutoThrow RenderHostLayerContent(CHostObject& container, LONG width, LONG height, CRowIteratorBands& out) {
    out.Detach();
    // An empty area counts as success with nothing in out, so a caller must also check that an
    // image is attached.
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

// Takes the canvas size from the document and, unlike RenderHostLayerContent, looks for no mask at
// the top level.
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
