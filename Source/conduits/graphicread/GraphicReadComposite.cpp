// The composite deliveries (packed or as images, with or without a separate
// alpha), the embedded thumbnail, and the transparent colour of a file
// that has no layers.
#include "GraphicReadSteps.h"
#include "QConversions.h"
#include "QImageServices.h"
#include "conduits/ConduitText.h"
#include "imaging/Compositor/Compositor.h"

using namespace graphicread;

namespace {
// A null pointer and a pointer to a null handle both count as absent: the DIB setters refuse such
// an image, and treat such an alpha as not supplied.
bool HoldsBlock(const QMMBlock* block) { return block && *block != QMM_NULL; }
}  // namespace

// A PNG read whose options ask for its alpha as a channel of its own.
bool CGraphicReadConduit::IsPngWithAlphaOption() const noexcept {
    return m_openOptions && m_openOptions->formatId == 42 && m_encodeParms && m_encodeParms->alphaChannel;
}

// Without the alpha option the composite alpha only mattes the composite.
CErrorAutoThrow CGraphicReadConduit::KeepCompositeAlpha() {
    if (WantsAlphaChannels()) return QERR::Success;
    CErrorAutoThrow rc = MatteOntoWhite(m_composite, m_compositeAlpha);
    // The alpha goes even when matting failed, so no half-used matte is left behind; the failure
    // still reaches the caller through rc.
    m_compositeAlpha.Detach();
    return rc;
}

// The PNG alpha as a named channel of the document (the alpha option's
// +77 clear); the record's raster is made by `fill`.
template <class Fill>
static CErrorAutoThrow DeliverPngAlphaChannel(CGraphicReadConduit& conduit, Fill&& fill) {
    SAlphaChannelData channel{};
    channel.size = SAlphaChannelData::kSize;
    WideToUtf8(ModuleString(kStrPngAlphaChannel).GetString(), channel.name, sizeof channel.name);
    CErrorAutoThrow rc = fill(channel.raster);
    if (!rc.IsError()) {
        // The placement comes from the raster's own size, so it has to follow the fill: 300 by 200
        // gives 0, 0, 300, 200.
        channel.placement = RECT{0, 0, channel.raster.GetWidth(), channel.raster.GetHeight()};
        rc = conduit.AddAlphaChannel(&channel);
    }
    channel.raster.Detach();
    return rc;
}

CErrorAutoThrow CGraphicReadConduit::SetCompositeDib(QMMBlock* dib) {
    if (!HoldsBlock(dib)) return QERR::InvalidArgument;
    m_composite.Detach();
    return m_composite.CreateFromDIB(*dib);
}

CErrorAutoThrow CGraphicReadConduit::SetCompositeImage(CRowIteratorBands* image) {
    // Arguments are tested before anything is detached, so a refused call keeps the earlier
    // composite.
    if (!image || !image->IsAttached()) return QERR::InvalidArgument;
    m_composite.Detach();
    return m_composite.Attach(*image);
}

CErrorAutoThrow CGraphicReadConduit::SetCompositeImageWithAlpha(CRowIteratorBands* image, CRowIteratorBands* alpha) {
    if (!image || !image->IsAttached()) return QERR::InvalidArgument;
    m_composite.Detach();
    m_compositeAlpha.Detach();
    CErrorAutoThrow rc = m_composite.Attach(*image);
    // A missing alpha is no error: rc holds the success of the attach, and the composite stands
    // alone.
    if (rc.IsError() || !alpha || !alpha->IsAttached()) return rc;
    if (IsPngWithAlphaOption()) {
        // A thumbnail read drops the alpha: no channel is added and the composite is not matted.
        if (m_encodeParms->thumbnailRead) return QERR::Success;
        // The channel takes the alpha directly, so m_compositeAlpha stays detached and
        // KeepCompositeAlpha is not run.
        return DeliverPngAlphaChannel(*this, [&](CRowIteratorBands& raster) { return raster.Attach(*alpha); });
    }
    rc = m_compositeAlpha.Attach(*alpha);
    if (rc.IsError()) return rc;
    return KeepCompositeAlpha();
}

CErrorAutoThrow CGraphicReadConduit::SetCompositeDibWithAlpha(QMMBlock* dib, QMMBlock* alpha) {
    if (!HoldsBlock(dib)) return QERR::InvalidArgument;
    m_composite.Detach();
    m_compositeAlpha.Detach();
    CErrorAutoThrow rc = m_composite.CreateFromDIB(*dib);
    if (rc.IsError() || !HoldsBlock(alpha)) return rc;
    if (IsPngWithAlphaOption()) {
        if (m_encodeParms->thumbnailRead) return QERR::Success;
        return DeliverPngAlphaChannel(*this, [&](CRowIteratorBands& raster) { return raster.CreateFromDIB(*alpha); });
    }
    rc = m_compositeAlpha.CreateFromDIB(*alpha);
    if (rc.IsError()) return rc;
    return KeepCompositeAlpha();
}

CErrorAutoThrow CGraphicReadConduit::SetEmbeddedThumbnail(SThumbnailData* thumbnail) {
    if (!IsValidRecord(thumbnail)) return QERR::InvalidArgument;
    thumbnail->alpha.Detach();
    // The first attached thumbnail wins: once the target is filled, later images are detached and
    // still answered with success.
    if (HasThumbnailTarget() && !m_thumbnailTarget->IsAttached() && thumbnail->image.IsAttached()) {
        *m_thumbnailTarget = thumbnail->image;
        return QERR::Success;
    }
    thumbnail->image.Detach();
    return QERR::Success;
}

bool CGraphicReadConduit::IsThumbnailSizeAcceptable(const SDibSpecs* candidate, const SDibSpecs* full) {
    if (!IsValidRecord(candidate) || !m_thumbnailSpecs) return false;
    const uint32_t W = uint32_t(m_thumbnailSpecs->dib.width), H = uint32_t(m_thumbnailSpecs->dib.height);
    const uint32_t cw = uint32_t(candidate->width), ch = uint32_t(candidate->height);
    // The wanted width alone picks the share for both sides: 160 still counts as small.
    const bool large = W > 160;
    // The share of the wanted size a candidate must reach: 4/5, or 1/2 for small thumbnails.
    auto share = [large](uint32_t size) { return large ? (4 * size) / 5 : size / 2; };
    // One side is enough here: 200 by 100 wanted gives shares of 160 and 80, so a 160 by 50
    // candidate passes.
    if (cw >= share(W) || ch >= share(H)) return true;
    if (!full) return false;
    const uint32_t fw = uint32_t(full->width), fh = uint32_t(full->height);
    if (cw >= fw && ch >= fh) return true;
    // Against the full image both sides must reach the share: with 200 by 200 wanted and a 100 by
    // 80 original, 80 by 64 passes.
    return cw >= share(fw) && ch >= share(fh);
}

CErrorAutoThrow CGraphicReadConduit::ApplyTransparentColor() {
    if (!m_composite.IsAttached() || m_transparentColour < 0) return QERR::InvalidArgument;
    m_compositeAlpha.Detach();
    LONG width = 0, height = 0;
    WORD bits = 0;
    BOOL grey = FALSE;
    CErrorAutoThrow rc = GetDIBStats(m_composite, &width, &height, &bits, &grey);
    if (rc.IsError()) return rc;
    const uint32_t colour = uint32_t(m_transparentColour);
    // Red sits in the lowest byte: 0x102030 gives red 0x30, green 0x20 and blue 0x10.
    const BYTE red = BYTE(colour), green = BYTE(colour >> 8), blue = BYTE(colour >> 16);
    if ((grey || bits == 24) && width && height) {
        const CColorRef opaque(255, 255, 255, 255);
        rc = m_compositeAlpha.CreateGreyscale(width, height, &opaque);
        if (rc.IsError()) return rc;
        // Grey images compare one level, taken from the low byte.
        const CColorRef key = grey ? CColorRef(red, red, red) : CColorRef(red, green, blue);
        rc = SetColorToTransparent(m_compositeAlpha, m_composite, key);
        if (rc.IsError()) return rc;
        RECT bounds{};
        BOOL nonOpaque = FALSE;
        rc = GetMaskNonOpaqueBounds(m_compositeAlpha, &bounds, &nonOpaque);
        // A mask without a single see-through pixel is dropped, so an alpha still attached after
        // this step means that some pixel was cleared.
        if (rc.IsError() || !nonOpaque) m_compositeAlpha.Detach();
        return rc;
    }
    // Here the value is a palette index, not a colour, and passes to the document unsplit; without
    // a document the call succeeds and sets nothing.
    if (!grey && bits <= 8) {
        return Guard([&]() -> CErrorAutoThrow {
            if (m_document) m_document->SetTransparentIndex(m_transparentColour);
            return QERR::Success;
        });
    }
    return QERR::InvalidArgument;
}
