// The end of a flat read: the flattened layers become the image, low depths
// are widened and the thumbnail is made, from an embedded one when the
// module offered a good enough one, else from the image. Also the module's
// side of thumbnails: the wanted size, whether an embedded thumbnail will
// do, and taking it.
#include <algorithm>
#include "FlatReadConduit.h"
#include "QConversions.h"
#include "imaging/Compositor/Compositor.h"

namespace {

bool FitsSpecs(const CRowIterator& thumbnail, const SDibSpecs& dib) {
    return thumbnail.GetBPP() == dib.bitsPerPixel && thumbnail.GetHeight() <= dib.height &&
           thumbnail.GetWidth() <= dib.width;
}

// A thumbnail of source to the specifications, which learn what was made.
CErrorAutoThrow MakeThumbnailInto(const CRowIterator& source, CRowIterator& thumbnail, SThumbnailSpecs& specs) {
    WORD bits = specs.dib.bitsPerPixel;
    LONG width = specs.dib.width;
    LONG height = specs.dib.height;
    CErrorAutoThrow rc = MakeThumbnail(source, thumbnail, &bits, &width, &height, specs.palette, specs.imageBuffer);
    specs.dib.bitsPerPixel = bits;
    specs.dib.width = width;
    specs.dib.height = height;
    return rc;
}

}  // namespace

CErrorAutoThrow CFlatReadConduit::GetThumbnailSpecs(SDibSpecs* specs) {
    if (!m_thumbnailSpecs || !IsValidRecord(specs)) return QERR::InvalidArgument;
    specs->width = m_thumbnailSpecs->dib.width;
    specs->height = m_thumbnailSpecs->dib.height;
    specs->bitsPerPixel = m_thumbnailSpecs->dib.bitsPerPixel;
    return QERR::Success;
}

bool CFlatReadConduit::IsThumbnailSizeAcceptable(const SDibSpecs* offered, const SDibSpecs* image) {
    if (!m_thumbnailSpecs || !IsValidRecord(offered)) return false;
    if (m_thumbnailOnly) return true;
    const uint32_t offeredWidth = uint32_t(offered->width), offeredHeight = uint32_t(offered->height);
    if (offeredWidth >= uint32_t(m_thumbnailSpecs->dib.width) || offeredHeight >= uint32_t(m_thumbnailSpecs->dib.height))
        return true;
    // A small thumbnail still does when the whole image is no larger.
    if (!image) return false;
    return offeredWidth >= uint32_t(image->width) && offeredHeight >= uint32_t(image->height);
}

CErrorAutoThrow CFlatReadConduit::SetEmbeddedThumbnail(SThumbnailData* thumbnail) {
    if (!IsValidRecord(thumbnail)) return QERR::InvalidArgument;
    thumbnail->alpha.Destroy();
    if (m_thumbnailTarget) {
        m_thumbnailTarget->Detach();
        if (thumbnail->image.IsAttached()) *m_thumbnailTarget = thumbnail->image;
    }
    thumbnail->image.Destroy();
    return QERR::Success;
}

CErrorAutoThrow CFlatReadConduit::MakeThumbnailResult(CRowIterator* thumbnail, CRowIterator* image,
                                                      SThumbnailSpecs* specs) {
    if (!thumbnail || !specs) return QERR::InvalidArgument;
    if (thumbnail->IsAttached()) {
        if (FitsSpecs(*thumbnail, specs->dib)) return QERR::Success;
        CRowIteratorBands embedded(*thumbnail);
        return MakeThumbnailInto(embedded, *thumbnail, *specs);
    }
    if (!image || !image->IsAttached()) return QERR::NoThumbnailSource;
    return MakeThumbnailInto(*image, *thumbnail, *specs);
}

CErrorAutoThrow CFlatReadConduit::Finish() {
    CErrorAutoThrow rc;
    if (m_imageTarget && !m_imageTarget->IsAttached() && m_canvas.IsAttached()) {
        const SImageInfo* info = Info();
        if (m_canvasAlpha.IsAttached()) {
            const bool mattes = info && !m_singleLayerNoAlpha &&
                                (std::min<int>(info->attributes.bitsPerPixel, 24) == 24 || info->attributes.greyscale);
            if (mattes) rc = MatteOntoWhite(m_canvas, m_canvasAlpha);
            m_canvasAlpha.Destroy();
        }
        const EQPixelFormat format = m_canvas.GetPixelFormat();
        if (!rc.IsError() && (format == eQPF_8BitGrey || format == eQPF_8BitGreyAlpha))
            rc = GreyScaleToQiroGreyScale(m_canvas);
        // A flattening that could not be finished hands back no image.
        if (!rc.IsError()) *m_imageTarget = m_canvas;
        m_canvas.Destroy();
    }
    if (!rc.IsError() && m_imageTarget && m_imageTarget->IsAttached()) {
        rc = ExpandLowBitDepth(*m_imageTarget);
        if (rc.IsError()) m_imageTarget->Detach();
    }
    if (!rc.IsError() && HasThumbnailTarget() && m_thumbnailTarget && m_thumbnailSpecs)
        rc = MakeThumbnailResult(m_thumbnailTarget, m_imageTarget, m_thumbnailSpecs);
    Cleanup();
    return rc;
}
