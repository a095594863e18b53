// The graphic write conduit's life (construction, destruction), its own
// small operations, and the shared answers of the operations a layered
// writer does not serve.
#include "GraphicWriteConduit.h"
#include "IPTC.h"
#include "NexaColorMgr.h"
#include "requests/support/OperationGuard.h"

// Starts and ends the conduit's life and gives the fixed answers for operations a layered writer
// does not serve. The constructor copies the RGB colour spec from the colour manager if there is
// one; otherwise m_colorSpec keeps its zeroed default. The destructor lets go of rasters,
// enumerators, resource lists and document references in a set order. The fixed answers neither
// read their arguments nor change a member, so they may be called at any point in a save.
CGraphicWriteConduit::CGraphicWriteConduit() noexcept {
    if (CColorManager* manager = CColorManager::Instance()) manager->GetColorSpecRGB(m_colorSpec);
}

// Member destructors run after this body, so what is dropped here has to leave its member empty or
// harmless to destroy again. Calls into the document's objects go through nexa::Quietly, because
// an exception leaving a destructor ends the program.
CGraphicWriteConduit::~CGraphicWriteConduit() {
    // Only an owned composite is detached through the pointer; a borrowed one stays attached for
    // its owner. The flag starts true and the pointer null, so both must be tested.
    if (m_compositeOwned && m_compositePointer) m_compositePointer->Detach();
    m_composite.Detach();
    m_separateColour.Detach();
    m_separateAlpha.Detach();
    ReleaseGuideBlock();
    ReleaseImageRecord();
    m_paletteBlock = QMM_NULL;
    m_thumbnail.Detach();
    // The enumerators go before the document object is released below, while the conduit still
    // holds its reference to the document.
    DestroyEnumerator(m_layerEnumerator);
    DestroyEnumerator(m_childEnumerator);
    // The three lists hold plain pointers, so clearing them releases no object.
    m_materials.clear();
    m_namedResources.clear();
    m_namedRasterResources.clear();
    // The layer and shape references go before the document's. CComPtr's Release also nulls the
    // pointer, so the member destructors find nothing left to release.
    nexa::Quietly([&] {
        m_currentLayer.Release();
        m_shapeSide.Release();
        m_documentObject.Release();
    });
}

// Takes the pointer by reference and empties it before calling Destroy, so the member never points
// at a destroyed enumerator. A null pointer, or a second call on the same member, does nothing.
void CGraphicWriteConduit::DestroyEnumerator(IQGLEnumerator*& enumerator) noexcept {
    IQGLEnumerator* owned = std::exchange(enumerator, nullptr);
    if (owned) nexa::Quietly([&] { owned->Destroy(true); });
}

// Ends a save without touching any state; the clean-up waits for the destructor.
CErrorAutoThrow CGraphicWriteConduit::Finish() { return ConduitSuccess(); }

// Depends on the format number alone, not on the write mode chosen: 44 gives true, 3 gives false.
bool CGraphicWriteConduit::IsLayeredFormat(EQiroFileFormats format) {
    return format == EQiroFileFormats(2) || format == EQiroFileFormats(44) || format == EQiroFileFormats(45);
}

// Any one reason is enough. The write mode is compared as a whole value, not as bits: mode 34
// (layered 2 plus vector layers 32) with eCM_None and m_compositeWanted false gives false, while
// mode 4 gives true whatever the other two hold.
bool CGraphicWriteConduit::NeedsComposite() {
    return m_writeMode == eGWM_Merged || m_compositeMode == eCM_Composite || m_compositeMode == eCM_SeparateAlpha ||
           m_compositeWanted;
}

// Queries of the read side.
bool CGraphicWriteConduit::WantsAlphaChannels() { return ConduitQueryFalse(); }
// These queries share one helper, so a change to ConduitQueryFalse reaches them all; a query that
// needs its own answer must stop using it.
bool CGraphicWriteConduit::QueryAlphaOption() { return ConduitQueryFalse(); }
bool CGraphicWriteConduit::WantsImage() { return ConduitQueryFalse(); }
bool CGraphicWriteConduit::HasThumbnailTarget() { return ConduitQueryFalse(); }
bool CGraphicWriteConduit::WantsFlatImage() { return ConduitQueryFalse(); }
bool CGraphicWriteConduit::WantsMetadata() { return ConduitQueryFalse(); }
bool CGraphicWriteConduit::WantsExif() { return ConduitQueryFalse(); }
bool CGraphicWriteConduit::WantsVectorImport() { return ConduitQueryFalse(); }
bool CGraphicWriteConduit::GetEncodeFlag53() { return ConduitQueryFalse(); }
bool CGraphicWriteConduit::ShowImportOptions() { return ConduitQueryFalse(); }
bool CGraphicWriteConduit::ReservedQuery() { return ConduitQueryFalse(); }
// Neither size is looked at, so null specs do no harm here.
bool CGraphicWriteConduit::IsThumbnailSizeAcceptable(const SDibSpecs*, const SDibSpecs*) {
    return ConduitQueryFalse();
}

// Read-side operations, asked of a writer.
CErrorAutoThrow CGraphicWriteConduit::GetEncodeValue32(uint32_t*) { return ConduitNotSupportedOnWrite(); }
// From here on the arguments are unnamed and untouched: blocks and records passed in are not kept
// or freed, and stay with the caller.
CErrorAutoThrow CGraphicWriteConduit::SetGraphicAttributes(const SGraphicAttributes*) {
    return ConduitNotSupportedOnWrite();
}
CErrorAutoThrow CGraphicWriteConduit::SetCreatorInfo(const SCreatorInfo*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::SetIptcInfo(const CIPTC*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::SetExifBlock(QMMBlock*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::SetPalette(const SPaletteData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::AddSelectionMask(SSelectionMaskData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::NotifyGraphic() { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::ReapplyDocumentInfo(bool) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::AddLayer(SLayerData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::SetCompositeDib(QMMBlock*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::SetCompositeDibWithAlpha(QMMBlock*, QMMBlock*) {
    return ConduitNotSupportedOnWrite();
}
CErrorAutoThrow CGraphicWriteConduit::SetCompositeImage(CRowIteratorBands*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::SetCompositeImageWithAlpha(CRowIteratorBands*, CRowIteratorBands*) {
    return ConduitNotSupportedOnWrite();
}
CErrorAutoThrow CGraphicWriteConduit::SetLayerCount(uint16_t) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::AddRasterLayerDib(QMMBlock*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::AddRasterLayerImage(CRowIteratorBands*) {
    return ConduitNotSupportedOnWrite();
}
CErrorAutoThrow CGraphicWriteConduit::AddRasterLayerDibWithAlpha(QMMBlock*, QMMBlock*) {
    return ConduitNotSupportedOnWrite();
}
CErrorAutoThrow CGraphicWriteConduit::AddShape(SShapeData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::EndShapeLayer() { return ConduitNotSupportedOnWrite(); }
// The specs are not filled in, so the caller must check the result before reading them.
CErrorAutoThrow CGraphicWriteConduit::GetThumbnailSpecs(SDibSpecs*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::SetEmbeddedThumbnail(SThumbnailData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::SetImageInfoValue(uint32_t) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::AddAlphaChannel(SAlphaChannelData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::AddMaterialResource(SMaterialData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::AddNamedResource(SNamedResourceData*) { return ConduitNotSupportedOnWrite(); }
CErrorAutoThrow CGraphicWriteConduit::AddNamedRasterResource(SNamedRasterResourceData*) {
    return ConduitNotSupportedOnWrite();
}
// The reader's two texts.
CErrorAutoThrow CGraphicWriteConduit::SetImageInfoString1(const char*) { return ConduitNotSupported(); }
// Both texts use ConduitNotSupported, not the OnWrite helper of the group above; merging the two
// groups could change the result a module sees.
CErrorAutoThrow CGraphicWriteConduit::SetImageInfoString2(const char*) { return ConduitNotSupported(); }

// Nothing to do: the thumbnail stays the conduit's, the selection mask is
// lent, and a writer has no open options.
CErrorAutoThrow CGraphicWriteConduit::FreeThumbnail(SThumbnailData*) { return ConduitSuccess(); }
CErrorAutoThrow CGraphicWriteConduit::FreeSelectionMask(SSelectionMaskData*) { return ConduitSuccess(); }
// Success here does not mean the options were filled in: the record keeps what the caller put
// there, so it must be initialised first.
CErrorAutoThrow CGraphicWriteConduit::GetOpenOptions(SOpenOptions*) { return ConduitSuccess(); }
CErrorAutoThrow CGraphicWriteConduit::SetOpenOptions(const SOpenOptions*) { return ConduitSuccess(); }
// The pointer is not stored, so the conduit sets no demand on how long the options live.
CErrorAutoThrow CGraphicWriteConduit::AttachOpenOptions(SOpenOptions*) { return ConduitSuccess(); }
