// The rasters a flat write conduit hands a module: the composite image as
// DIB blocks or views (with the alpha image, dropped when fully opaque),
// the image as the one raster layer, and the thumbnail.
#include <cstring>
#include "ConduitText.h"
#include "FlatWriteConduit.h"
#include "QConversions.h"
#include "imaging/Compositor/Compositor.h"
#include "requests/startup/QiroFileUtilApp.h"
#include "requests/startup/QiroResourceManager.h"

namespace {

// Hands out the image to save in the form a module asks for: copied into DIB blocks, or attached
// as views that share the conduit's pixels and so depend on the conduit staying alive. The calls
// read m_image, which is the prepared image once SetUp has succeeded. The variants with alpha
// deliver the colour first and then scan the alpha image, withdrawing it if nothing in it is
// transparent. The thumbnail is made on the first request and kept in m_thumbnail for the
// following ones.
constexpr UINT kLayerNameString = 21407;

// A null pointer and a detached iterator both count as no alpha image.
bool HoldsImage(const CRowIterator* image) { return image && image->IsAttached(); }

// Whether an 8-bit alpha image has a byte below 255; its code on failure.
CErrorAutoThrow HasTransparency(const CRowIterator& alpha, bool& transparent) {
    // Starting from an empty rectangle makes a scan that finds nothing read as opaque. Bounds of
    // {3, 5, 4, 6} count as transparency, {0, 0, 0, 0} does not.
    RECT bounds{};
    CErrorAutoThrow rc = GetMaskNonOpaqueBounds(alpha, &bounds);
    transparent = bounds.right > bounds.left && bounds.bottom > bounds.top;
    return rc;
}

void NameLayer(SLayerData& layer) {
    CString name;
    {
        // The inner block limits the resource manager's life to the loading of the string.
        CQiroResourceManager resources(kQiroModuleName);
        name.LoadString(kLayerNameString);
    }
    WideToUtf8(name, layer.name, int(sizeof layer.name));
}

}  // namespace

// The handle is cleared before the image is checked, so a refused call leaves no stale value. The
// block is a copy, independent of the conduit's image.
CErrorAutoThrow CFlatWriteConduit::GetCompositeDib(QMMBlock* dib) {
    if (!dib) return QERR::InvalidArgument;
    *dib = QMM_NULL;
    if (!HasImage()) return QERR::InvalidArgument;
    return m_image->CopyToDIB(*dib);
}

CErrorAutoThrow CFlatWriteConduit::GetCompositeDibWithAlpha(QMMBlock* dib, QMMBlock* alpha) {
    if (!dib || !alpha) return QERR::InvalidArgument;
    *dib = QMM_NULL;
    *alpha = QMM_NULL;
    if (CErrorAutoThrow colour = GetCompositeDib(dib); colour.IsError()) return colour;
    if (!HoldsImage(m_alphaImage)) return QERR::Success;
    // From here on an error can be returned with the colour block already in *dib.
    if (CErrorAutoThrow copied = m_alphaImage->CopyToDIB(*alpha); copied.IsError()) return copied;
    bool transparent = false;
    CErrorAutoThrow rc = HasTransparency(*m_alphaImage, transparent);
    // A failed scan that found no bounds also lands here: the alpha block is freed and the scan's
    // code is still returned.
    if (!transparent) {
        QMM_FREE(*alpha);
        *alpha = QMM_NULL;
    }
    return rc;
}

CErrorAutoThrow CFlatWriteConduit::GetCompositeImage(CRowIteratorBands* image) {
    if (!image) return QERR::InvalidArgument;
    // Detached first, so a refusal leaves the module with an empty iterator and not with an
    // earlier view.
    image->Detach();
    if (!HasImage()) return QERR::InvalidArgument;
    return image->Attach(*m_image);
}

CErrorAutoThrow CFlatWriteConduit::GetCompositeImageWithAlpha(CRowIteratorBands* image, CRowIteratorBands* alpha) {
    if (!image || !alpha) return QERR::InvalidArgument;
    image->Detach();
    alpha->Detach();
    if (CErrorAutoThrow colour = GetCompositeImage(image); colour.IsError()) return colour;
    if (!HoldsImage(m_alphaImage)) return QERR::Success;
    if (CErrorAutoThrow attached = alpha->Attach(*m_alphaImage); attached.IsError()) return attached;
    bool transparent = false;
    CErrorAutoThrow rc = HasTransparency(*alpha, transparent);
    // A fully opaque alpha goes as the view of its empty rectangle: no pixels.
    if (!transparent) alpha->Detach();
    return rc;
}

// Every call hands out the same one layer; the record's size is not checked.
CErrorAutoThrow CFlatWriteConduit::GetLayer(SLayerData* layer) {
    if (!layer || !HasImage()) return QERR::InvalidArgument;
    layer->kind = LAYER_RASTER;
    if (CErrorAutoThrow attached = layer->image.Attach(*m_image); attached.IsError()) return attached;
    const SGraphicAttributes& header = m_imageInfo.attributes;
    // The header was recomputed after the preparation, so this rectangle fits the prepared image.
    // Its height is already positive.
    layer->rect = RECT{0, 0, header.width, header.height};
    layer->rect2 = layer->rect;
    layer->flags = kLayerVisible;
    layer->flag155 = 0;
    layer->opacity = 255;
    layer->blendMode = 0;
    NameLayer(*layer);
    layer->value3212 = 1;
    layer->value3216 = 0;
    layer->value3220 = 0;
    // Writes the pattern 0, 0, 255, 255 over the whole array, four bytes per step. The array's
    // size must stay a multiple of four, or the last step would write past its end.
    for (size_t i = 0; i < sizeof layer->blendRanges; i += 4) {
        layer->blendRanges[i] = layer->blendRanges[i + 1] = 0;
        layer->blendRanges[i + 2] = layer->blendRanges[i + 3] = 255;
    }
    return QERR::Success;
}

// The record's size is not checked.
CErrorAutoThrow CFlatWriteConduit::GetThumbnail(SThumbnailData* thumbnail) {
    if (!thumbnail) return QERR::InvalidArgument;
    // The result is held back until the record has been brought up to date, so the module gets a
    // defined record along with an error.
    CErrorAutoThrow made = MakeThumbnail();
    thumbnail->image.Detach();
    // Take drops the code of the attachment; what the module hears is the result of making the
    // thumbnail.
    if (m_thumbnail.IsAttached()) thumbnail->image.Attach(m_thumbnail).Take();
    thumbnail->alpha.Destroy();
    return made;
}

CErrorAutoThrow CFlatWriteConduit::MakeThumbnail() {
    if (!m_image || !m_thumbnailSpecs) return QERR::InvalidArgument;
    const SDibSpecs& wanted = m_thumbnailSpecs->dib;
    // Depth and size are copied to locals because their addresses are passed on, which keeps the
    // request's specifications from being written.
    WORD bits = WORD(wanted.bitsPerPixel);
    LONG width = wanted.width, height = wanted.height;
    if (m_thumbnail.IsAttached()) {
        // A held 24-bit thumbnail of 160 by 90 serves a request for 160 by 120 at 24 bits. A
        // request for 100 by 100, or for 8 bits, has it remade.
        if (m_thumbnail.GetBPP() == wanted.bitsPerPixel && m_thumbnail.GetHeight() <= wanted.height &&
            m_thumbnail.GetWidth() <= wanted.width)
            return QERR::Success;
        // The held thumbnail is the source here, so the new one needs its own object and the old
        // one is destroyed only after the call.
        CRowIteratorBands remade;
        CErrorAutoThrow rc = ::MakeThumbnail(m_thumbnail, remade, &bits, &width, &height, m_thumbnailSpecs->palette,
                                             m_thumbnailSpecs->imageBuffer);
        m_thumbnail.Destroy();
        m_thumbnail = remade;
        return rc;
    }
    if (!HasImage()) return QERR::InvalidArgument;
    // The leading colons select the global function; without them the name would mean this method.
    return ::MakeThumbnail(*m_image, m_thumbnail, &bits, &width, &height, m_thumbnailSpecs->palette,
                           m_thumbnailSpecs->imageBuffer);
}
