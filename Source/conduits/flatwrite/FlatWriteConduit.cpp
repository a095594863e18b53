// The flat write conduit's life, its queries and conduit flags, and the
// shared answers of the operations a writer of one flat image does not serve.
#include "FlatWriteConduit.h"
#include "QFFRelease.h"

namespace {
// Answers a format module's questions during the save of one flat image and releases what the save
// gathered. The computed answers rest on the encode parameters and thumbnail specifications that
// SetUp stored; the others are fixed, given through shared helpers that ignore the arguments or
// report a zero count. GetConduitFlags combines the computed ones, and GetGraphicAttributes asks
// it again for each header, so a format ID changed through SetFileFormat shows in the next header.
// Rasters, palette and EXIF copy stay with the conduit until the destructor, which must tell its
// own pixels from the caller's.
constexpr EQiroFileFormats kLayeredFormat = EQiroFileFormats(2);
constexpr EQiroFileFormats kResourceFormat = EQiroFileFormats(44);
constexpr EQiroFileFormats kBrushFormat = EQiroFileFormats(45);
}  // namespace

// Until SetUp has run there is no image and there are no encode parameters, so operations that
// need them refuse.
CFlatWriteConduit::CFlatWriteConduit() noexcept = default;

CFlatWriteConduit::~CFlatWriteConduit() {
    // The flag is set only when the preparation produced a new raster. Otherwise m_preparedImage
    // was assigned from the caller's image, and destroying it would take pixels this conduit does
    // not own.
    if (m_ownsPreparedImage) m_preparedImage.Destroy();
    // This gives up the conduit's own hold on its last palette block. The references in
    // m_handedPalettes are separate ones, added by GetPalette, and FreePalette takes an entry off
    // the list before releasing it, so none is released twice.
    FreeOwnPalette();
    // References a module kept in records it never handed back.
    for (IBinAccessor* handed : m_handedPalettes) handed->Release();
    m_thumbnail.Destroy();
    // The EXIF block is a deep copy made by CopyRecord and has to be freed here. The IPTC pointer
    // was taken over from the caller as it was, so it gets no such treatment.
    if (m_imageInfo.exif) FreePrimary(m_imageInfo.exif);
}

void CFlatWriteConduit::FreeOwnPalette() noexcept { m_paletteBlock.Free(); }

// Nothing is held back for the end of the save; the clean-up waits for the destructor.
CErrorAutoThrow CFlatWriteConduit::Finish() { return ConduitSuccess(); }

// Computed afresh on each call. Format 2 or 45 gives writer and layered target, format 44 gives
// writer, composite and layered target, and any other format gives writer and composite. The
// thumbnail flag is added to these when specifications exist.
uint32_t CFlatWriteConduit::GetConduitFlags() {
    uint32_t flags = CONDUIT_FLAG_WRITER;
    if (WantsCompositeImage()) flags |= CONDUIT_FLAG_COMPOSITE;
    if (HasThumbnailSpecs()) flags |= CONDUIT_FLAG_THUMBNAIL;
    // Without encode parameters the layered flag stays off, while WantsCompositeImage answers
    // true, so the result is writer and composite.
    if (m_encodeParms) {
        const EQiroFileFormats format = m_encodeParms->formatId;
        if (format == kLayeredFormat || format == kResourceFormat || format == kBrushFormat)
            flags |= CONDUIT_FLAG_LAYERED_TARGET;
    }
    return flags;
}

// Says only that specifications were given. The thumbnail itself is made when GetThumbnail asks
// for it, and that can still fail.
bool CFlatWriteConduit::HasThumbnailSpecs() { return m_thumbnailSpecs != nullptr; }
// Format 44 is missing from this test on purpose of the flags above: it counts as a layered target
// and still gets a composite.
bool CFlatWriteConduit::WantsCompositeImage() {
    if (!m_encodeParms) return true;
    return m_encodeParms->formatId != kLayeredFormat && m_encodeParms->formatId != kBrushFormat;
}

// Queries a flat writer answers false.
bool CFlatWriteConduit::WantsAlphaChannels() { return ConduitQueryFalse(); }
bool CFlatWriteConduit::QueryAlphaOption() { return ConduitQueryFalse(); }
bool CFlatWriteConduit::WantsImage() { return ConduitQueryFalse(); }
// Not to be confused with HasThumbnailSpecs: a thumbnail travels from this conduit to the module,
// so there is no target for the module to fill.
bool CFlatWriteConduit::HasThumbnailTarget() { return ConduitQueryFalse(); }
bool CFlatWriteConduit::WantsFlatImage() { return ConduitQueryFalse(); }
bool CFlatWriteConduit::WantsMetadata() { return ConduitQueryFalse(); }
bool CFlatWriteConduit::WantsExif() { return ConduitQueryFalse(); }
bool CFlatWriteConduit::WantsVectorImport() { return ConduitQueryFalse(); }
bool CFlatWriteConduit::GetEncodeFlag53() { return ConduitQueryFalse(); }
bool CFlatWriteConduit::ShowImportOptions() { return ConduitQueryFalse(); }
bool CFlatWriteConduit::ReservedQuery() { return ConduitQueryFalse(); }
bool CFlatWriteConduit::IsVornelDataOnly() { return ConduitQueryFalse(); }
bool CFlatWriteConduit::IsVectorExport() { return ConduitQueryFalse(); }
bool CFlatWriteConduit::HasHighBitDepthLayer() { return ConduitQueryFalse(); }
// Neither size is looked at, so even two equal sizes get false.
bool CFlatWriteConduit::IsThumbnailSizeAcceptable(const SDibSpecs*, const SDibSpecs*) { return ConduitQueryFalse(); }

// Read-side operations, asked of a writer.
CErrorAutoThrow CFlatWriteConduit::GetEncodeValue32(uint32_t*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::SetGraphicAttributes(const SGraphicAttributes*) {
    return ConduitNotSupportedOnWrite();
}
CErrorAutoThrow CFlatWriteConduit::SetCreatorInfo(const SCreatorInfo*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::SetIptcInfo(const CIPTC*) { return ConduitNotSupportedOnWrite(); }
// The block is neither read nor freed. The read conduit's version frees it, so a module that
// shares code between reading and writing still owns its block after this answer.
CErrorAutoThrow CFlatWriteConduit::SetExifBlock(QMMBlock*) { return ConduitNotSupportedOnWrite(); }
// No reference is taken on the palette block, and the record is left as it was.
CErrorAutoThrow CFlatWriteConduit::SetPalette(const SPaletteData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::AddSelectionMask(SSelectionMaskData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::NotifyGraphic() { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::ReapplyDocumentInfo(bool) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::AddLayer(SLayerData*) { return ConduitNotSupportedOnWrite(); }
// As with the other refused deliveries, the DIB stays with the module.
CErrorAutoThrow CFlatWriteConduit::SetCompositeDib(QMMBlock*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::SetCompositeDibWithAlpha(QMMBlock*, QMMBlock*) {
    return ConduitNotSupportedOnWrite();
}
CErrorAutoThrow CFlatWriteConduit::SetCompositeImage(CRowIteratorBands*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::SetCompositeImageWithAlpha(CRowIteratorBands*, CRowIteratorBands*) {
    return ConduitNotSupportedOnWrite();
}
CErrorAutoThrow CFlatWriteConduit::SetLayerCount(uint16_t) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::AddRasterLayerDib(QMMBlock*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::AddRasterLayerImage(CRowIteratorBands*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::AddRasterLayerDibWithAlpha(QMMBlock*, QMMBlock*) {
    return ConduitNotSupportedOnWrite();
}
CErrorAutoThrow CFlatWriteConduit::AddShape(SShapeData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::EndShapeLayer() { return ConduitNotSupportedOnWrite(); }
// Refused even when HasThumbnailSpecs is true: the writer's module receives the finished thumbnail
// from GetThumbnail, not the measurements to make one.
CErrorAutoThrow CFlatWriteConduit::GetThumbnailSpecs(SDibSpecs*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::SetEmbeddedThumbnail(SThumbnailData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::SetImageInfoValue(uint32_t) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::AddAlphaChannel(SAlphaChannelData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::AddMaterialResource(SMaterialData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::AddNamedResource(SNamedResourceData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CFlatWriteConduit::AddNamedRasterResource(SNamedRasterResourceData*) {
    return ConduitNotSupportedOnWrite();
}
// The reader's two texts: a write-side answer, as the protocol's table gives it.
CErrorAutoThrow CFlatWriteConduit::SetImageInfoString1(const char*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatWriteConduit::SetImageInfoString2(const char*) { return ConduitNotSupported(); }

// What a flat image has nothing of: done at once, empty enumerations, no counts.
CErrorAutoThrow CFlatWriteConduit::ResetLayerEnumeration() { return ConduitSuccess(); }
// GetLayer fills the record with plain values and a view of the image to save, so there is no
// memory of the layer's own to free.
CErrorAutoThrow CFlatWriteConduit::FreeLayer(SLayerData*) { return ConduitSuccess(); }
// The record's image is a view of m_thumbnail, which the conduit keeps for later calls and
// destroys itself.
CErrorAutoThrow CFlatWriteConduit::FreeThumbnail(SThumbnailData*) { return ConduitSuccess(); }
// Success here leaves the record untouched, so a module sees an empty mask only if it cleared the
// record beforehand.
CErrorAutoThrow CFlatWriteConduit::GetSelectionMask(SSelectionMaskData*) { return ConduitSuccess(); }
CErrorAutoThrow CFlatWriteConduit::FreeSelectionMask(SSelectionMaskData*) { return ConduitSuccess(); }
CErrorAutoThrow CFlatWriteConduit::ResetAlphaChannelEnumeration() { return ConduitSuccess(); }
// No options are kept on this side: the record passed in is not filled, and the two calls below
// store nothing.
CErrorAutoThrow CFlatWriteConduit::GetOpenOptions(SOpenOptions*) { return ConduitSuccess(); }
CErrorAutoThrow CFlatWriteConduit::SetOpenOptions(const SOpenOptions*) { return ConduitSuccess(); }
CErrorAutoThrow CFlatWriteConduit::AttachOpenOptions(SOpenOptions*) { return ConduitSuccess(); }
// This code ends an enumeration at its first step. The record is not written, so its contents mean
// nothing afterwards.
CErrorAutoThrow CFlatWriteConduit::GetShape(SShapeData*) { return ConduitNoSuchItem(); }
CErrorAutoThrow CFlatWriteConduit::GetFirstAlphaChannel(bool, SAlphaChannelData*) { return ConduitNoSuchItem(); }
CErrorAutoThrow CFlatWriteConduit::GetNextAlphaChannel(bool, SAlphaChannelData*) { return ConduitNoSuchItem(); }
CErrorAutoThrow CFlatWriteConduit::FreeAlphaChannel(SAlphaChannelData*) { return ConduitNoSuchItem(); }
CErrorAutoThrow CFlatWriteConduit::GetMaterialResource(SMaterialData*) { return ConduitNoSuchItem(); }
CErrorAutoThrow CFlatWriteConduit::GetNamedResource(SNamedResourceData*) { return ConduitNoSuchItem(); }
CErrorAutoThrow CFlatWriteConduit::GetNamedRasterResource(SNamedRasterResourceData*) { return ConduitNoSuchItem(); }
// The count is zero even when SetUp was given an alpha image. That image goes out with the
// composite, through GetCompositeDibWithAlpha or GetCompositeImageWithAlpha, and not as a channel.
CErrorAutoThrow CFlatWriteConduit::GetAlphaChannelCount(uint32_t* count) {
    if (!count) return QERR::InvalidArgument;
    return ConduitZeroCount(count);
}
CErrorAutoThrow CFlatWriteConduit::GetMaterialResourceCount(uint32_t* count) { return ConduitZeroCount(count); }
CErrorAutoThrow CFlatWriteConduit::GetNamedResourceCount(uint32_t* count) { return ConduitZeroCount(count); }
CErrorAutoThrow CFlatWriteConduit::GetNamedRasterResourceCount(uint32_t* count) { return ConduitZeroCount(count); }
