// Rasters a module delivers to the flat read conduit: the composite image
// as a DIB block or a raster, with or without a separate alpha, raster
// layers of simple modules, and records a flat image cannot hold, which are
// freed unread. A delivery that fails leaves the image target empty.
#include <cstring>
#include "FlatReadConduit.h"
#include "QConversions.h"
#include "QFFRelease.h"
#include "imaging/Compositor/Compositor.h"

namespace {

// Everything after the size field, zeroed once the rasters are gone.
template <class Record>
void ClearAfterSize(Record& record) {
    std::memset(reinterpret_cast<uint8_t*>(&record) + sizeof record.size, 0, sizeof record - sizeof record.size);
}

// A record whose one raster the receiver does not keep: the raster is
// destroyed and the record cleared.
template <class Record>
void DropRaster(Record& record, CRowIteratorBands& raster) {
    if (!raster.IsAttached()) return;
    raster.Destroy();
    ClearAfterSize(record);
}

bool HoldsBlock(const QMMBlock* block) { return block && *block != QMM_NULL; }

}  // namespace

CErrorAutoThrow CFlatReadConduit::ExpandLowBitDepth(CRowIterator& image) {
    if (!image.IsAttached()) return QERR::InvalidArgument;
    const EQPixelFormat format = image.GetPixelFormat();
    if (format != eQPF_1Bit && format != eQPF_4Bit) return QERR::Success;
    CRowIteratorBands wide;
    CErrorAutoThrow rc = IncreaseMaxColors(nullptr, image, wide, 8);
    if (rc.IsError()) return rc;
    if (image.GetPaletteCount() > 0) {
        rc = wide.SetPalette(image.GetPalette(), image.GetPaletteCount());
        if (rc.IsError()) return rc;
    }
    image = wide;
    return QERR::Success;
}

CErrorAutoThrow CFlatReadConduit::DeliverDib(QMMBlock* dib, QMMBlock* alpha) {
    if (!HoldsBlock(dib) || !m_imageTarget) return QERR::InvalidArgument;
    m_imageTarget->Detach();
    CRowIteratorBands made;
    CErrorAutoThrow rc = made.CreateFromDIB(*dib);
    if (!rc.IsError() && HoldsBlock(alpha)) {
        CRowIteratorBands coverage;
        rc = coverage.CreateFromDIB(*alpha);
        if (!rc.IsError()) rc = MatteOntoWhite(made, coverage);
    }
    if (!rc.IsError()) rc = ExpandLowBitDepth(made);
    if (!rc.IsError()) *m_imageTarget = made;
    return rc;
}

CErrorAutoThrow CFlatReadConduit::DeliverImage(const CRowIteratorBands* image, const CRowIteratorBands* alpha) {
    if (!image || !image->IsAttached() || !m_imageTarget) return QERR::InvalidArgument;
    CRowIteratorBands made(*image);
    m_imageTarget->Detach();
    CErrorAutoThrow rc;
    if (alpha && alpha->IsAttached()) rc = MatteOntoWhite(made, *alpha);
    if (!rc.IsError()) rc = ExpandLowBitDepth(made);
    if (!rc.IsError()) *m_imageTarget = made;
    return rc;
}

CErrorAutoThrow CFlatReadConduit::SetCompositeDib(QMMBlock* dib) { return DeliverDib(dib, nullptr); }
CErrorAutoThrow CFlatReadConduit::SetCompositeDibWithAlpha(QMMBlock* dib, QMMBlock* alpha) {
    return DeliverDib(dib, alpha);
}
CErrorAutoThrow CFlatReadConduit::SetCompositeImage(CRowIteratorBands* image) { return DeliverImage(image, nullptr); }
CErrorAutoThrow CFlatReadConduit::SetCompositeImageWithAlpha(CRowIteratorBands* image, CRowIteratorBands* alpha) {
    return DeliverImage(image, alpha);
}
// Each raster layer replaces the one before.
CErrorAutoThrow CFlatReadConduit::AddRasterLayerImage(CRowIteratorBands* image) { return DeliverImage(image, nullptr); }

// The first raster layer delivered as a block wins; later ones are ignored.
CErrorAutoThrow CFlatReadConduit::AddRasterLayerDib(QMMBlock* dib) { return AddRasterLayerDibWithAlpha(dib, nullptr); }
CErrorAutoThrow CFlatReadConduit::AddRasterLayerDibWithAlpha(QMMBlock* dib, QMMBlock* alpha) {
    if (!HoldsBlock(dib) || !m_imageTarget) return QERR::InvalidArgument;
    if (m_imageTarget->IsAttached()) return QERR::Success;
    return DeliverDib(dib, alpha);
}

// Records a flat image has no place for.
CErrorAutoThrow CFlatReadConduit::AddSelectionMask(SSelectionMaskData* mask) {
    if (!IsValidRecord(mask)) return QERR::InvalidArgument;
    DropRaster(*mask, mask->mask);
    return QERR::Success;
}

CErrorAutoThrow CFlatReadConduit::AddAlphaChannel(SAlphaChannelData* channel) {
    if (!IsValidRecord(channel)) return QERR::InvalidArgument;
    DropRaster(*channel, channel->raster);
    return QERR::Success;
}

CErrorAutoThrow CFlatReadConduit::AddMaterialResource(SMaterialData* material) {
    if (!IsValidRecord(material)) return QERR::InvalidArgument;
    SGradientPaint& paint = material->paint;
    if (paint.colorStops) paint.colorStops->Release();
    if (paint.opacityStops) paint.opacityStops->Release();
    paint.colorStops = nullptr;
    paint.opacityStops = nullptr;
    paint.colorStopCount = 0;
    paint.opacityStopCount = 0;
    return QERR::Success;
}

CErrorAutoThrow CFlatReadConduit::AddNamedResource(SNamedResourceData* resource) {
    if (!IsValidRecord(resource)) return QERR::InvalidArgument;
    resource->raster.Destroy();
    return QERR::Success;
}

CErrorAutoThrow CFlatReadConduit::AddNamedRasterResource(SNamedRasterResourceData* resource) {
    if (!IsValidRecord(resource)) return QERR::InvalidArgument;
    resource->colour.Destroy();
    resource->alpha.Destroy();
    return QERR::Success;
}

CErrorAutoThrow CFlatReadConduit::AddShape(SShapeData* shape) {
    if (!shape) return QERR::InvalidArgument;
    return ::FreeShape(shape);
}
