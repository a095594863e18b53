// The composite as the module takes it: palette, raster or packed DIB, with
// or without its alpha apart, the header with the conduit flags, the header
// refresh after preparation, and the four queries about the save.
#include <cstring>
#include "GraphicWriteConduit.h"
#include "QImageServices.h"
#include "imaging/Compositor/Compositor.h"
#include "requests/prepare/Conversions.h"
#include "requests/support/OperationGuard.h"

namespace {

constexpr int kGreyEntries = 256;
constexpr int kMaxPaletteEntries = 256;
constexpr uint32_t kPaletteBlockFlags = QMM_GHND;

// A detached raster counts as not 16-bit, so callers can pass an alpha that was never filled.
bool IsSixteenBit(const CRowIterator& image) {
    return image.IsAttached() && CQPixelFormat(image.GetPixelFormat()).Is16bit();
}

// A raster of 16 bits a channel becomes its 8-bit copy; another stays.
CErrorAutoThrow EightBitsOf(CRowIteratorBands& image) {
    if (!IsSixteenBit(image)) return QERR::Success;
    // The reduction goes into a second raster and replaces the image only when it succeeded and
    // produced pixels, so a failure leaves the caller's raster as it was.
    CRowIteratorBands reduced;
    if (CErrorAutoThrow rc = nexa::prepare::ReduceTo8BitsPerChannel(image, reduced); rc.IsError()) return rc;
    if (reduced.IsAttached()) image = reduced;
    return QERR::Success;
}

// The composite's header, written over the first 40 bytes of a DIB block.
void OverwriteHeader(IBinAccessor* block, const BITMAPINFOHEADER& header) {
    // A block too small for the header is left alone rather than written past its end. Whatever
    // follows the first 40 bytes, such as colours and pixels, is not touched.
    if (!block || _QMM_GlobalSize(block) < sizeof header) return;
    void* bytes = _QMM_GlobalLock(block, __FILE__, __LINE__);
    if (!bytes) return;
    std::memcpy(bytes, &header, sizeof header);
    _QMM_GlobalUnlock(block, __FILE__, __LINE__);
}

// A copy of the raster's pixels, exported as a packed DIB into block.
CErrorAutoThrow ExportCopy(const CRowIteratorBands& image, QMMBlock& block, bool flag) {
    CRowIteratorBands copy(image);
    return copy.CopyToDIB(block, flag);
}

// An alpha with no pixels: the empty rectangle of itself.
CErrorAutoThrow DropOpaqueAlpha(CRowIteratorBands& alpha) {
    RECT bounds{};
    if (CErrorAutoThrow rc = GetMaskNonOpaqueBounds(alpha, &bounds); rc.IsError()) return rc;
    // A rectangle with some area means that at least one pixel is not fully opaque, so the alpha
    // carries information and is kept.
    if (bounds.right > bounds.left && bounds.bottom > bounds.top) return QERR::Success;
    CRowIteratorBands empty;
    const RECT none{0, 0, 0, 0};
    empty.Attach(alpha, none).Take();
    alpha = empty;
    return QERR::Success;
}

}  // namespace

CErrorAutoThrow CGraphicWriteConduit::FetchCompositeOnFirstUse() {
    // A vector export succeeds here without fetching anything. Callers therefore have to ask
    // HasComposite() again after a success before they use the pointer.
    if (HasComposite() || m_vectorExport) return QERR::Success;
    m_compositeOwned = true;
    m_compositePointer = &m_composite;
    return GetMergedImage(m_composite);
}

// The palette comes from the document when it is greyscale or indexed, and otherwise from the
// composite. A palette from the document is kept in m_paletteBlock and shared with the record; one
// from the composite belongs to the record alone.
CErrorAutoThrow CGraphicWriteConduit::GetPalette(SPaletteData* palette) {
    if (!IsValidRecord(palette)) return QERR::InvalidArgument;
    // Cleared before anything can fail, so an early return leaves a count of 0 and no block to
    // free.
    palette->count = 0;
    palette->block = nullptr;
    QiroErrorCode hostError = QERR::Success;
    if (m_document) {
        const CQPixelFormat format(GetDocumentPixelFormat());
        if (format.IsGreyscale()) {
            nexa::CMovableBlock grey(kGreyEntries * sizeof(RGBQUAD), kPaletteBlockFlags);
            auto* entries = grey.LockAs<RGBQUAD>();
            if (!entries) return QERR::OutOfMemory;
            // Entry i is the grey of level i, so entry 128 holds 128 in all three colours.
            for (int i = 0; i < kGreyEntries; ++i) entries[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
            m_paletteBlock = grey.Release();
            palette->count = kGreyEntries;
        } else if (format.IsIndexedColor()) {
            const RGBQUAD* hostEntries = nullptr;
            int count = 0;
            // The host's error is kept instead of returned at once: the composite below may still
            // supply a palette, and the error then goes out with it.
            hostError = nexa::Guarded(nexa::kRequestFailures, [&] {
                            return m_document->GetPalette(&hostEntries, &count);
                        }).Take();
            // More than 256 entries are cut to 256, and a zero or negative count is turned away by
            // the test below.
            count = std::min(count, kMaxPaletteEntries);
            if (hostError == QERR::Success && hostEntries && count >= 1) {
                nexa::CMovableBlock made(size_t(count) * sizeof(RGBQUAD), kPaletteBlockFlags);
                auto* entries = made.LockAs<RGBQUAD>();
                if (!entries) return QERR::OutOfMemory;
                std::memcpy(entries, hostEntries, size_t(count) * sizeof(RGBQUAD));
                m_paletteBlock = made.Release();
                palette->count = uint32_t(count);
            }
        }
    }
    if (palette->count > 0) {
        // The record holds a reference of its own: the module's record stays
        // valid when the conduit's block is later replaced.
        palette->block = m_paletteBlock.p;
        palette->block->AddRef();
        return hostError;
    }
    if (!HasComposite()) return QERR::InvalidArgument;
    const int count = std::min(m_compositePointer->GetPaletteCount(), kMaxPaletteEntries);
    if (count > 0) {
        nexa::CMovableBlock made(size_t(count) * sizeof(RGBQUAD), kPaletteBlockFlags);
        auto* entries = made.LockAs<RGBQUAD>();
        if (!entries) return QERR::OutOfMemory;
        m_compositePointer->GetPalette(entries, count);
        made.Unlock();
        QMMBlock handed = made.Release();
        // Detach passes the reference to the record without releasing it; FreePalette gives it
        // back later.
        palette->block = handed.Detach();
        palette->count = uint32_t(count);
    }
    return hostError;
}

// The record's reference goes; the conduit's own block, if it is the same,
// lives on until the conduit replaces it or ends.
CErrorAutoThrow CGraphicWriteConduit::FreePalette(SPaletteData* palette) {
    if (!palette) return QERR::InvalidArgument;
    if (palette->block) palette->block->Release();
    // Clearing the whole record also clears the block pointer, so a second call releases nothing.
    std::memset(palette, 0, sizeof *palette);
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::GetCompositeImage(CRowIteratorBands* image) {
    if (!image) return QERR::InvalidArgument;
    image->Detach();
    if (m_vornelDataOnly) return QERR::InvalidArgument;
    if (CErrorAutoThrow fetched = FetchCompositeOnFirstUse(); fetched.IsError()) return fetched;
    // Success does not promise pixels: without a composite, as in a vector export, the image stays
    // detached.
    if (HasComposite()) *image = *m_compositePointer;
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::GetCompositeDib(QMMBlock* dib) {
    if (!dib) return QERR::InvalidArgument;
    *dib = QMM_NULL;
    if (m_vornelDataOnly) return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        FetchCompositeOnFirstUse().ThrowIfError();
        if (!HasComposite()) return QERR::Success;
        // The header is taken from the composite before the export and then written over the one
        // the export made, so the module sees the composite's own values.
        const BITMAPINFOHEADER header = m_compositePointer->GetCompatibleBitmapInfoHeader();
        ExportCopy(*m_compositePointer, *dib, m_encodeParms && m_encodeParms->formatId == QFF_LAYERED44)
            .ThrowIfError();
        OverwriteHeader(*dib, header);
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicWriteConduit::GetCompositeImageWithAlpha(CRowIteratorBands* image, CRowIteratorBands* alpha) {
    if (!image || !alpha) return QERR::InvalidArgument;
    image->Detach();
    alpha->Detach();
    if (m_vornelDataOnly) return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        // There are three sources in order: the pair kept from an earlier call, the composite,
        // which comes without an alpha, and a fresh merge. The merge is stored in the members, so
        // a later call can reuse it when both colour and alpha are attached.
        if (m_separateColour.IsAttached() && m_separateAlpha.IsAttached()) {
            *image = m_separateColour;
            *alpha = m_separateAlpha;
        } else if (HasComposite()) {
            *image = *m_compositePointer;
        } else {
            GetMergedImageWithAlpha(m_separateColour, m_separateAlpha).ThrowIfError();
            if (!m_separateColour.IsAttached()) return QERR::InvalidArgument;
            *image = m_separateColour;
            if (m_separateAlpha.IsAttached()) *alpha = m_separateAlpha;
        }
        // Only the separate alpha mode keeps a fully opaque alpha. In the other modes it is
        // replaced by one without pixels.
        if (alpha->IsAttached() && m_compositeMode != eCM_SeparateAlpha) DropOpaqueAlpha(*alpha).ThrowIfError();
        // The module's copies only: the conduit's own rasters keep 16 bits.
        if (!m_keep16Bits && IsSixteenBit(*image)) {
            EightBitsOf(*image).ThrowIfError();
            EightBitsOf(*alpha).ThrowIfError();
        }
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicWriteConduit::GetCompositeDibWithAlpha(QMMBlock* dib, QMMBlock* alphaDib) {
    if (!dib || !alphaDib) return QERR::InvalidArgument;
    *dib = QMM_NULL;
    *alphaDib = QMM_NULL;
    if (m_vornelDataOnly) return QERR::InvalidArgument;
    CErrorAutoThrow result = nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (m_separateColour.IsAttached() && m_separateAlpha.IsAttached()) {
            if (!m_keep16Bits && IsSixteenBit(m_separateColour)) {
                // Unlike in GetCompositeImageWithAlpha, the stored rasters themselves are reduced
                // here, so later calls find the pair at 8 bits.
                EightBitsOf(m_separateColour).ThrowIfError();
                EightBitsOf(m_separateAlpha).ThrowIfError();
            }
            m_separateColour.CopyToDIB(*dib, false).ThrowIfError();
            m_separateAlpha.CopyToDIB(*alphaDib, false).ThrowIfError();
        } else {
            CRowIteratorBands* colour = nullptr;
            if (!HasComposite()) {
                GetMergedImageWithAlpha(m_separateColour, m_separateAlpha).ThrowIfError();
                if (!m_separateColour.IsAttached()) return QERR::InvalidArgument;
                colour = &m_separateColour;
            } else {
                colour = m_compositePointer;
            }
            // The pointer leads to the conduit's own raster, either the composite or the merged
            // colour, so this reduction lasts beyond the call.
            if (!m_keep16Bits) EightBitsOf(*colour).ThrowIfError();
            // The header is read after the reduction, so its bit count matches the pixels exported
            // next.
            const BITMAPINFOHEADER header = colour->GetCompatibleBitmapInfoHeader();
            ExportCopy(*colour, *dib, false).ThrowIfError();
            // An alpha goes out only with the colour it was merged with. When the composite
            // supplied the colour, alphaDib stays null.
            if (colour == &m_separateColour && m_separateAlpha.IsAttached()) {
                if (!m_keep16Bits) EightBitsOf(m_separateAlpha).ThrowIfError();
                m_separateAlpha.CopyToDIB(*alphaDib, false).ThrowIfError();
            }
            if (*dib) OverwriteHeader(*dib, header);
        }
        if (*alphaDib && m_compositeMode != eCM_SeparateAlpha) return DropOpaqueAlphaBlock(*alphaDib);
        return QERR::Success;
    });
    // An error clears both blocks, so the module never receives a colour block from a save whose
    // alpha failed.
    if (result.IsError()) {
        *dib = QMM_NULL;
        *alphaDib = QMM_NULL;
    }
    return result;
}

// A fully opaque alpha block is dropped; another is written anew from its raster.
CErrorAutoThrow CGraphicWriteConduit::DropOpaqueAlphaBlock(QMMBlock& alphaDib) {
    CRowIteratorBands raster;
    raster.CreateFromDIB(alphaDib).ThrowIfError();
    RECT bounds{};
    // The error is held back until the block has been written anew and is returned at the end. The
    // caller then clears both blocks.
    CErrorAutoThrow measured(GetMaskNonOpaqueBounds(raster, &bounds).Take());
    raster.CopyToDIB(alphaDib, false).ThrowIfError();
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) alphaDib = QMM_NULL;
    return measured;
}

CErrorAutoThrow CGraphicWriteConduit::GetGraphicAttributes(SGraphicAttributes* attributes) {
    if (!m_imageRecord || !IsValidRecord(attributes)) return QERR::InvalidArgument;
    // The header is a reference into the image record, so the layer, plane and flag changes below
    // persist there. Only the reduction to 8 bits is confined to the caller's copy.
    SGraphicAttributes& header = m_imageRecord->attributes;
    if (m_writeMode == eGWM_Merged) {
        header.layerCount = 1;
        header.activeLayer = 0;
    } else if ((m_writeMode & eGWM_OldListGroups) && header.activeLayer >= uint32_t(std::max(GetLayerCount(), 0))) {
        header.activeLayer = 0;
    }
    // When there is no document or the host fails, the format is unknown and the adjustments that
    // depend on it are left out.
    const EQPixelFormat format =
        m_document ? nexa::GuardedOr(eQPF_Unknown, [&] { return m_document->GetPixelFormat().GetFormat(); })
                   : eQPF_Unknown;
    if (format == eQPF_16BitGreyAlpha) header.planes = 2;
    header.conduitFlags = GetConduitFlags(nullptr);
    *attributes = header;
    if (!m_keep16Bits && CQPixelFormat(format).Is16bit()) {
        // The halving is taken on +32 alone, as the module reads it.
        const bool grey = format == eQPF_16BitGrey || format == eQPF_16BitGreyAlpha;
        // A grey depth of 16 becomes 8 and a colour depth of 48 becomes 24. A header already at 8
        // or 24 stays, so the value is not halved twice.
        if ((grey && attributes->bitsPerPixel > 8) || (!grey && attributes->bitsPerPixel > 24))
            attributes->bitsPerPixel /= 2;
        attributes->planes = 1;
    }
    return QERR::Success;
}

uint32_t CGraphicWriteConduit::GetConduitFlags(uint32_t* second) {
    // The second word is passed through to GetLayerFeatureFlags and not touched here;
    // GetGraphicAttributes passes null because it needs only the first.
    uint32_t flags = GetLayerFeatureFlags(second);
    if (HasThumbnailSpecs()) flags |= eGCF_Thumbnail;
    if (WantsCompositeImage()) flags |= eGCF_Composite;
    if (m_compositeMode == eCM_SeparateAlpha) {
        flags |= eGCF_SeparateAlpha;
        // A failing query counts as an opaque background, so the flag stays off.
        if (m_document && !nexa::GuardedOr(true, [&] { return m_document->HasOpaqueBackground(0, true); }))
            flags |= eGCF_SeparateAlphaOpaque;
    }
    // A save without a document is reported as flat.
    if (!m_document || IsFlatDocument()) flags |= eGCF_Flat;
    // Here and for the channel count a host failure reads as nothing present, so the flags never
    // announce data on the strength of a failed query.
    if (m_document && nexa::GuardedOr(false, [&] { return m_document->HasSelection(); })) flags |= eGCF_Selection;
    if (m_document && nexa::GuardedOr(0, [&] { return m_document->GetAlphaChannelCount(); }) > 0)
        flags |= eGCF_AlphaChannels;
    return flags;
}

CErrorAutoThrow CGraphicWriteConduit::UpdateAttributesFromComposite() {
    if (!HasComposite() || !m_imageRecord) return QERR::InvalidArgument;
    SGraphicAttributes& header = m_imageRecord->attributes;
    // The greyscale mark is only ever set here; a composite in colour does not clear an earlier
    // one.
    if (IsDIBGreyScaled(*m_compositePointer)) header.greyscale = 1;
    const BITMAPINFOHEADER dib = m_compositePointer->GetCompatibleBitmapInfoHeader();
    header.width = dib.biWidth;
    // A DIB stored from the top down has a negative height, so -600 is recorded as 600.
    header.height = dib.biHeight < 0 ? -dib.biHeight : dib.biHeight;
    // A header of 48 bits or more keeps its depth even when the composite's DIB header reports
    // fewer bits.
    if (header.bitsPerPixel < 48 && header.bitsPerPixel != dib.biBitCount) {
        header.bitsPerPixel = header.bitsPerPixel2 = dib.biBitCount;
        // One plane of 8 bits gives 256 colours. The remainder keeps the shift below 32, since
        // shifting a 32-bit value by its full width is undefined; a depth of 32 therefore gives a
        // count of 1.
        header.colorCount = uint32_t(1) << ((uint32_t(dib.biPlanes) * dib.biBitCount) % 32);
    }
    header.planes = header.planes2 = dib.biPlanes;
    header.imageSize = dib.biSizeImage;
    return QERR::Success;
}

bool CGraphicWriteConduit::IsVornelDataOnly() { return m_vornelDataOnly; }
bool CGraphicWriteConduit::HasThumbnailSpecs() { return m_thumbnailSpecs != nullptr; }
// The separate alpha mode counts as wanting the composite too, so GetConduitFlags sets both flags
// in that mode.
bool CGraphicWriteConduit::WantsCompositeImage() {
    return m_compositeMode == eCM_Composite || m_compositeMode == eCM_SeparateAlpha;
}
bool CGraphicWriteConduit::IsVectorExport() { return m_vectorExport; }
