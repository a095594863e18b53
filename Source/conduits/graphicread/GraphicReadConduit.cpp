// The graphic read conduit's life (construction, clean-up, reset), its
// queries, and the answers of the operations a layered reader does not serve.
#include "GraphicReadConduit.h"
#include "GraphicReadSteps.h"
#include "NexaColorMgr.h"

// Keeps the state that one read request shares, from a primed palette record and colour spec to
// the release of the host objects. Cleanup is the common road out: the destructor runs it, Reset
// runs it and then empties the thumbnail target, and what it has released or forgotten is skipped
// on a second run. The queries answer from the mode flags, the encode parameters or a fixed reply,
// and change nothing. Operations that would read a document back out are refused with one shared
// answer.
CGraphicReadConduit::CGraphicReadConduit() noexcept {
    m_palette.size = SPaletteData::kSize;
    // Without a colour manager m_colorSpec keeps its zeroed initial value.
    if (CColorManager* manager = CColorManager::Instance()) manager->GetColorSpecRGB(m_colorSpec);
}

// The clean-up runs once here; an own document's change was ended by it
// already when Finish or Reset ran, so it is not ended again.
CGraphicReadConduit::~CGraphicReadConduit() {
    Cleanup();
    // Cleanup leaves the palette block alone, so a conduit still holds it after Reset; it is
    // released here, with the object.
    if (m_palette.block) m_palette.block->Release();
    m_palette.block = nullptr;
    nexa::Quietly([&] {
        // The document object goes last, after the layer and container references. A host
        // exception must not leave a destructor, which would end the process.
        m_currentShapeContainer.Release();
        m_currentContainer.Release();
        m_currentLayer.Release();
        m_resources.Release();
        m_documentObject.Release();
    });
}

void CGraphicReadConduit::Cleanup() noexcept {
    // The list is static, so this empties it for the whole module and not just for this conduit.
    sm_apFontSubstitutions.clear();
    // The caller's raster is emptied only while it is the composite target; forgetting the pointer
    // then makes a second run skip it.
    if (m_compositeIsTarget && m_rasterTarget && m_rasterTarget->IsAttached()) {
        m_rasterTarget->Detach();
        m_rasterTarget = nullptr;
    }
    m_compositeAlpha.Detach();
    // A caller's document is left open. For an own one, releasing m_document makes this test fail
    // next time, and HasDocumentObjects answers false from then on, although m_documentObject
    // lives until destruction.
    if (m_ownDocument && m_document) {
        nexa::Quietly([&] {
            if (m_documentObject) m_documentObject->EndChange(false).Take();
        });
        // Ended once: neither a later clean-up nor the destructor ends it again.
        m_document.Release();
    }
}

void CGraphicReadConduit::Reset() noexcept {
    Cleanup();
    // The raster is emptied but the pointer kept, so HasThumbnailTarget still answers true after a
    // Reset.
    if (m_thumbnailTarget && m_thumbnailTarget->IsAttached()) m_thumbnailTarget->Detach();
}

bool CGraphicReadConduit::HasDocumentObjects() const noexcept { return m_document && m_documentObject; }

bool CGraphicReadConduit::HasDocumentAndFactories() const noexcept {
    // FillMaskLayer asks this before it writes properties through the factories.
    return HasDocumentObjects() && m_objects && m_properties && m_values;
}

// Queries.
bool CGraphicReadConduit::WantsAlphaChannels() { return Has(kWantsAlphaChannels); }
bool CGraphicReadConduit::QueryAlphaOption() { return WantsAlphaChannels(); }
// Flags combine by bit: a value of 24 answers true here and for WantsAlphaChannels, 16 alone only
// for the latter.
bool CGraphicReadConduit::WantsImage() { return Has(kCallerDocument); }
bool CGraphicReadConduit::HasThumbnailTarget() { return m_thumbnailTarget != nullptr; }
bool CGraphicReadConduit::WantsFlatImage() { return ConduitQueryFalse(); }
bool CGraphicReadConduit::WantsMetadata() { return ConduitQueryTrue(); }
bool CGraphicReadConduit::WantsExif() { return ConduitQueryTrue(); }
// Missing encode parameters mean no, here and in the two queries below.
bool CGraphicReadConduit::WantsVectorImport() { return m_encodeParms && m_encodeParms->vector; }
bool CGraphicReadConduit::GetEncodeFlag53() { return m_encodeParms && m_encodeParms->smoothing; }
bool CGraphicReadConduit::ShowImportOptions() {
    // Silence is tested first and overrules the parameters, so a silent read never asks for
    // options.
    return !m_silent && m_encodeParms && m_encodeParms->showImportOptions != 0;
}
bool CGraphicReadConduit::ReservedQuery() { return ConduitQueryFalse(); }
bool CGraphicReadConduit::IsVornelDataOnly() { return ConduitQueryFalse(); }
bool CGraphicReadConduit::HasThumbnailSpecs() { return ConduitQueryFalse(); }
bool CGraphicReadConduit::WantsCompositeImage() { return ConduitQueryFalse(); }
bool CGraphicReadConduit::IsVectorExport() { return ConduitQueryFalse(); }
bool CGraphicReadConduit::HasHighBitDepthLayer() { return ConduitQueryFalse(); }

CErrorAutoThrow CGraphicReadConduit::GetEncodeValue32(uint32_t* value) {
    if (!m_encodeParms || !value) return QERR::InvalidArgument;
    *value = uint32_t(m_encodeParms->imageSizeChoice);
    return QERR::Success;
}

// Write-side operations, asked of a reader.
CErrorAutoThrow CGraphicReadConduit::GetPalette(SPaletteData*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::FreePalette(SPaletteData*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetCompositeDib(QMMBlock*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetCompositeDibWithAlpha(QMMBlock*, QMMBlock*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetCompositeImage(CRowIteratorBands*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetCompositeImageWithAlpha(CRowIteratorBands*, CRowIteratorBands*) {
    return ConduitNotSupported();
}
CErrorAutoThrow CGraphicReadConduit::ResetLayerEnumeration() { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetLayer(SLayerData*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::FreeLayer(SLayerData*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetShape(SShapeData*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetThumbnail(SThumbnailData*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::FreeThumbnail(SThumbnailData*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetAlphaChannelCount(uint32_t*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetFirstAlphaChannel(bool, SAlphaChannelData*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetNextAlphaChannel(bool, SAlphaChannelData*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::FreeAlphaChannel(SAlphaChannelData*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::ResetAlphaChannelEnumeration() { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetSelectionMask(SSelectionMaskData*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::FreeSelectionMask(SSelectionMaskData*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetGraphicAttributes(SGraphicAttributes*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetGridGuideInfo(SGridGuideInfo*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetCreatorInfo(SCreatorInfo*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetExifBlock(QMMBlock*) { return ConduitNotSupported(); }
// No output pointer is written here or in the other refused queries, so a caller has to test the
// code before it reads the result.
CErrorAutoThrow CGraphicReadConduit::GetIptcInfo(CIPTC**) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetMaterialResourceCount(uint32_t*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetNamedResourceCount(uint32_t*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetNamedRasterResourceCount(uint32_t*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetMaterialResource(SMaterialData*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetNamedResource(SNamedResourceData*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::GetNamedRasterResource(SNamedRasterResourceData*) {
    return ConduitNotSupported();
}
// These two setters are refused like the getters, and the strings are not read.
CErrorAutoThrow CGraphicReadConduit::SetImageInfoString1(const char*) { return ConduitNotSupported(); }
CErrorAutoThrow CGraphicReadConduit::SetImageInfoString2(const char*) { return ConduitNotSupported(); }
