// AddLayer: a layered file read flat. Each raster layer is laid onto a
// canvas of the header's size and depth with the layer compositor, its
// coverage gathered in an 8-bit canvas alpha; a one-layer file becomes the
// composite image directly. Every layer record of the right size is freed,
// whatever the answer; layers a flat image cannot use are freed unread.
#include <algorithm>
#include <exception>
#include "FlatReadConduit.h"
#include "NexaColorMgr.h"
#include "requests/support/QiroTrace.h"
#include "QFFRelease.h"
#include "imaging/Compositor/Compositor.h"

namespace {

// The largest canvas: 16-bit sides and 2^28 pixels.
constexpr int32_t kMaxCanvasSide = 65535;
constexpr int64_t kMaxCanvasPixels = int64_t(1) << 28;

// The canvas depth: the header's, capped at 24 bits.
int CanvasDepth(const SGraphicAttributes& header) { return header.bitsPerPixel < 24 ? header.bitsPerPixel : 24; }

bool IsCanvasSize(const SGraphicAttributes& header) {
    return header.width > 0 && header.height > 0 && header.width <= kMaxCanvasSide &&
           header.height <= kMaxCanvasSide && int64_t(header.width) * header.height <= kMaxCanvasPixels;
}

// The smallest pixel format of the graphics library holding the depth.
EQPixelFormat CanvasFormat(int depth, bool grey) {
    if (depth <= 1) return eQPF_1Bit;
    if (depth <= 4) return eQPF_4Bit;
    if (grey) return eQPF_8BitGrey;
    return depth <= 8 ? eQPF_8BitIndexed : eQPF_24BitRGB;
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool HasColour(const SLayerData& layer) { return layer.image.IsAttached() || layer.imageWithAlpha.IsAttached(); }

}  // namespace

CErrorAutoThrow CFlatReadConduit::AddLayer(SLayerData* layer) {
    if (!IsValidRecord(layer)) return QERR::InvalidArgument;
    // The record is freed on every way out; an error raised while flattening
    // drops the flattening so far, and the callback answers its code.
    struct SLayerRelease {
        SLayerData* layer;
        CFlatReadConduit& conduit;
        int exceptions = std::uncaught_exceptions();
        ~SLayerRelease() {
            if (std::uncaught_exceptions() > exceptions) {
                conduit.m_canvas.Detach();
                conduit.m_canvasAlpha.Detach();
            }
            ::FreeLayer(layer).Take();
        }
    } release{layer, *this};
    return FlattenLayer(*layer);
}

CErrorAutoThrow CFlatReadConduit::FlattenLayer(SLayerData& layer) {
    if (!m_imageTarget) return QERR::InvalidArgument;
    // A composite arrived: it is the image.
    if (m_imageTarget->IsAttached()) return QERR::Success;
    if (layer.kind > LAYER_KIND2) return QERR::Success;
    const SImageInfo* info = Info();
    if (!info || CanvasDepth(info->attributes) == 0 || !IsCanvasSize(info->attributes)) return QERR::InvalidArgument;

    if (info->attributes.layerCount == 1 && !layer.mask.IsAttached()) return DeliverSingleLayer(layer);

    const bool canvasHadImage = m_canvas.IsAttached();
    if (!canvasHadImage) MakeCanvas().ThrowIfError();
    if (canvasHadImage || layer.alpha.IsAttached()) m_singleLayerNoAlpha = 0;
    if (!HasColour(layer) || IsEmpty(layer.rect) || !(layer.flags & kLayerVisible)) return QERR::Success;
    if (SkipsMaskedLayer(layer, canvasHadImage)) return QERR::Success;
    CompositeOntoCanvas(layer);
    return QERR::Success;
}

// The layer is the whole image: handed on as the composite, whose answer
// is the layer's.
CErrorAutoThrow CFlatReadConduit::DeliverSingleLayer(SLayerData& layer) {
    const SGraphicAttributes& header = Info()->attributes;
    if (!layer.imageWithAlpha.IsAttached()) {
        QMMBlock colour, alpha;
        if (layer.image.IsAttached()) layer.image.CopyToDIB(colour).ThrowIfError();
        if (layer.alpha.IsAttached()) layer.alpha.CopyToDIB(alpha).ThrowIfError();
        return SetCompositeDibWithAlpha(&colour, &alpha);
    }
    CRowIteratorBands& image = layer.imageWithAlpha;
    if (CanvasDepth(header) < 24 && !header.greyscale) {
        RGBQUAD entries[256];
        const int count = std::min(ReadPalette(entries), CQPixelFormat(image.GetPixelFormat()).GetMaxPaletteCount());
        if (count > 0 && image.HasWritablePalette()) image.SetPalette(entries, count).ThrowIfError();
    }
    if (CQPixelFormat(image.GetPixelFormat()).Is16bit()) return SetCompositeImage(&image);
    QMMBlock dib;
    image.CopyToDIB(dib).ThrowIfError();
    return SetCompositeDib(&dib);
}

CErrorAutoThrow CFlatReadConduit::MakeCanvas() {
    const SGraphicAttributes& header = Info()->attributes;
    const CColorRef black(0, 0, 0, 255);
    const EQPixelFormat format = CanvasFormat(CanvasDepth(header), header.greyscale != 0);
    CErrorAutoThrow rc = m_canvas.Create(header.width, header.height, format, &black);
    if (!rc.IsError()) rc = m_canvasAlpha.Create(header.width, header.height, eQPF_8BitGrey, &black);
    if (!rc.IsError() && CanvasDepth(header) < 24 && !header.greyscale) {
        RGBQUAD entries[256];
        const int count = std::min(ReadPalette(entries), CQPixelFormat(format).GetMaxPaletteCount());
        if (count > 0) rc = m_canvas.SetPalette(entries, count);
    }
    return rc;
}

// A masked layer whose mask is not to be applied stays off a canvas that
// already shows something, unless it brings what it needs of its own.
bool CFlatReadConduit::SkipsMaskedLayer(const SLayerData& layer, bool canvasHadImage) const noexcept {
    if (!layer.mask.IsAttached() || layer.maskOptions[1] != 0) return false;
    const bool hasAlpha = layer.alpha.IsAttached();
    if (!canvasHadImage && !hasAlpha) return false;
    return !hasAlpha || (IsEmpty(layer.maskRect) && layer.maskOptions[2] == 0);
}

void CFlatReadConduit::CompositeOntoCanvas(SLayerData& layer) {
    SBlendRangeTables tables;
    BuildBlendRangeTables(layer.blendRanges, &tables);
    SColorSpecRGB colorSpec{};
    CColorManager* colors = CColorManager::Instance();
    if (colors) colors->GetColorSpecRGB(colorSpec);

    CRowIteratorBands image, alpha;
    if (layer.image.IsAttached()) image = layer.image;
    if (layer.alpha.IsAttached()) {
        alpha = layer.alpha;
    } else if (layer.imageWithAlpha.IsAttached()) {
        VConduit::SplitAlphaChannel(layer.imageWithAlpha, image, alpha).ThrowIfError();
    }
    // A layer the compositor cannot lay leaves the canvas as it was.
    const QiroErrorCode dropped =
        CompositeLayer(m_canvas, &m_canvasAlpha, image, alpha.IsAttached() ? &alpha : nullptr, layer.opacity,
                       EBlendMode(layer.blendMode), &layer.rect, 0, &tables, colors ? &colorSpec : nullptr, 0, nullptr);
    if (dropped) RTRACE_INFO(u"CFlatReadConduit::AddLayer")(u"layer not composited: %d\n", dropped);
}
