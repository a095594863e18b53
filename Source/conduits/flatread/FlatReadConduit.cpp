// The flat read conduit's life (construction, cleanup, reset), its queries
// and the shared answers of the operations a reader does not serve.
#include "FlatReadConduit.h"

// The size field must hold kSize because IsValidRecord compares the two. The other members start
// from their defaults in the class, so both targets are null and no mode flag is set until a
// set-up runs.
CFlatReadConduit::CFlatReadConduit() noexcept { m_palette.size = SPaletteData::kSize; }

// Cleanup also drops the palette reference; the iterators go with the object.
CFlatReadConduit::~CFlatReadConduit() { Cleanup(); }

// Runs at the end of Finish, again from Reset and again from the destructor, so it has to leave a
// state that a further run passes over. The mode flags and the caller's record pointers are kept.
void CFlatReadConduit::Cleanup() noexcept {
    // Only the conduit's own image is destroyed here. A caller's raster must survive, since Finish
    // calls this just after filling it.
    if (m_ownsImageTarget && m_imageTarget == &m_internalImage) {
        m_internalImage.Destroy();
        // With a null target, Reset skips its image step, and a later delivery answers
        // InvalidArgument instead of filling the internal image.
        m_imageTarget = nullptr;
    }
    if (m_palette.block) {
        QMM_FREE(m_palette.block);
        m_palette.block->Release();
    }
    // Clearing the record nulls its block pointer, which makes the next run skip the branch above.
    // The size is written again because the assignment overwrites it.
    m_palette = SPaletteData{};
    m_palette.size = SPaletteData::kSize;
    // Finish has usually handed the canvas over by now. This matters when a composite arrived
    // after layers were flattened, or when the request ended before Finish.
    m_canvas.Destroy();
    m_canvasAlpha.Destroy();
}

// Empties the caller's rasters too, which Cleanup alone doesn't do, so they must still be alive.
// The destructor leaves them filled after a successful read.
void CFlatReadConduit::Reset() noexcept {
    Cleanup();
    if (m_thumbnailTarget) m_thumbnailTarget->Destroy();
    // Cleanup has already nulled a target that was the conduit's own image.
    if (m_imageTarget) m_imageTarget->Destroy();
}

bool CFlatReadConduit::GetHostFlag() { return m_hostFlag != 0; }
// Cleanup and Reset leave this flag alone; it starts as 1.
void CFlatReadConduit::SetHostFlag(bool flag) { m_hostFlag = flag ? 1 : 0; }

// Queries.
bool CFlatReadConduit::WantsImage() { return Has(kCallerImage); }
// Tests the same bit as WantsImage, so the two answers always agree.
bool CFlatReadConduit::WantsFlatImage() { return Has(kCallerImage); }
// Reads the pointer, not the kHasThumbnailTarget bit. Finish asks this before it makes a
// thumbnail.
bool CFlatReadConduit::HasThumbnailTarget() { return m_thumbnailTarget != nullptr; }
// With mode flags 36 (4 + 32) this answers true and WantsExif, which tests 64, answers false.
bool CFlatReadConduit::WantsMetadata() { return Has(kWantsMetadata); }
bool CFlatReadConduit::WantsExif() { return Has(kWantsExif); }
// The null test must come first, and a silent request overrides the setting in the parameters.
bool CFlatReadConduit::ShowImportOptions() { return m_encodeParms && !m_silent && m_encodeParms->showImportOptions; }

// Queries a flat reader answers false.
bool CFlatReadConduit::WantsAlphaChannels() { return ConduitQueryFalse(); }
bool CFlatReadConduit::QueryAlphaOption() { return ConduitQueryFalse(); }
bool CFlatReadConduit::WantsVectorImport() { return ConduitQueryFalse(); }
bool CFlatReadConduit::GetEncodeFlag53() { return ConduitQueryFalse(); }
bool CFlatReadConduit::ReservedQuery() { return ConduitQueryFalse(); }
bool CFlatReadConduit::IsVornelDataOnly() { return ConduitQueryFalse(); }
// False even when m_thumbnailSpecs is set; GetThumbnailSpecs tests that pointer itself and can
// still succeed.
bool CFlatReadConduit::HasThumbnailSpecs() { return ConduitQueryFalse(); }
bool CFlatReadConduit::WantsCompositeImage() { return ConduitQueryFalse(); }
bool CFlatReadConduit::IsVectorExport() { return ConduitQueryFalse(); }
bool CFlatReadConduit::HasHighBitDepthLayer() { return ConduitQueryFalse(); }

// Read-side operations a flat image takes nothing from.
CErrorAutoThrow CFlatReadConduit::SetLayerCount(uint16_t) { return ConduitSuccess(); }
// Nothing is pending here, because AddShape passes each shape to FreeShape as it arrives.
CErrorAutoThrow CFlatReadConduit::EndShapeLayer() { return ConduitSuccess(); }

// Write-side operations, asked of a reader.
CErrorAutoThrow CFlatReadConduit::NotifyGraphic() { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::ReapplyDocumentInfo(bool) { return ConduitNotSupported(); }
// Refused even when a palette was delivered; the flattening code reads it through ReadPalette.
CErrorAutoThrow CFlatReadConduit::GetPalette(SPaletteData*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::FreePalette(SPaletteData*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetCompositeDib(QMMBlock*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetCompositeDibWithAlpha(QMMBlock*, QMMBlock*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetCompositeImage(CRowIteratorBands*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetCompositeImageWithAlpha(CRowIteratorBands*, CRowIteratorBands*) {
    return ConduitNotSupported();
}
CErrorAutoThrow CFlatReadConduit::ResetLayerEnumeration() { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetLayer(SLayerData*) { return ConduitNotSupported(); }
// This member hides the global FreeLayer inside the class, which is why AddLayer has to write
// ::FreeLayer.
CErrorAutoThrow CFlatReadConduit::FreeLayer(SLayerData*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetShape(SShapeData*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetThumbnail(SThumbnailData*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::FreeThumbnail(SThumbnailData*) { return ConduitNotSupported(); }
// The count is not written, unlike in ConduitZeroCount, so a caller must check the code before
// reading it.
CErrorAutoThrow CFlatReadConduit::GetAlphaChannelCount(uint32_t*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetFirstAlphaChannel(bool, SAlphaChannelData*) { return ConduitNotSupported(); }
// The answer is NeedsWriteConduit, not the SaveFailed that marks an empty enumeration.
CErrorAutoThrow CFlatReadConduit::GetNextAlphaChannel(bool, SAlphaChannelData*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::FreeAlphaChannel(SAlphaChannelData*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::ResetAlphaChannelEnumeration() { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetSelectionMask(SSelectionMaskData*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::FreeSelectionMask(SSelectionMaskData*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetGraphicAttributes(SGraphicAttributes*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetGridGuideInfo(SGridGuideInfo*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetCreatorInfo(SCreatorInfo*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetExifBlock(QMMBlock*) { return ConduitNotSupported(); }
// The caller's pointer is left as it was, not set to null.
CErrorAutoThrow CFlatReadConduit::GetIptcInfo(CIPTC**) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetMaterialResourceCount(uint32_t*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetNamedResourceCount(uint32_t*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetNamedRasterResourceCount(uint32_t*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetMaterialResource(SMaterialData*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetNamedResource(SNamedResourceData*) { return ConduitNotSupported(); }
CErrorAutoThrow CFlatReadConduit::GetNamedRasterResource(SNamedRasterResourceData*) { return ConduitNotSupported(); }
