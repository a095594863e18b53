// Set-ups, write mode, composite and metadata: not served yet (124).
#include "GraphicWriteConduit.h"

// Answers the set-up, write-mode, composite, thumbnail and metadata calls without reading the
// document. Most return QERR::NotSupported and leave their output arguments as they were, so a
// caller must test the result before using an output. The few queries return a constant or read a
// member. The set-ups store nothing, so those members keep the defaults from the class declaration
// unless other code sets them.
CErrorAutoThrow CGraphicWriteConduit::Initialize(CFileFormat*, SEncodeParms*, IQGLGraphic*, VQGLObjectFactory*,
                                                 SThumbnailSpecs*, CStatusControl*, bool, bool) {
    return QERR::NotSupported;
}
// None of the pointers is kept: m_encodeParms stays null after this call on a new conduit, and
// NativeVersion() then gives 0.
CErrorAutoThrow CGraphicWriteConduit::InitializeVornel(CFileFormat*, SEncodeParms*, IQGLGraphic*,
                                                       VQGLObjectFactory*, SThumbnailSpecs*, CStatusControl*) {
    return QERR::NotSupported;
}
CErrorAutoThrow CGraphicWriteConduit::SetVornelDataOnly(SEncodeParms*) { return QERR::NotSupported; }
bool CGraphicWriteConduit::WantsSeparateAlpha(const SEncodeParms*) { return false; }
// Zero carries none of the eGCF bits. The second output is not written, here or in
// GetLayerFeatureFlags, so the caller must give it a known value first.
uint32_t CGraphicWriteConduit::GetConduitFlags(uint32_t*) { return 0; }
uint32_t CGraphicWriteConduit::GetLayerFeatureFlags(uint32_t*) { return 0; }
CErrorAutoThrow CGraphicWriteConduit::Prepare() { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::PrepImage() { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::UpdateAttributesFromComposite() { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetMergedImage(CRowIteratorBands&) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetMergedImageWithAlpha(CRowIteratorBands&, CRowIteratorBands&) {
    return QERR::NotSupported;
}
CErrorAutoThrow CGraphicWriteConduit::MatchIndexedDepth(CRowIteratorBands&) { return QERR::NotSupported; }
// The same value m_documentFormat starts with.
EQPixelFormat CGraphicWriteConduit::GetDocumentPixelFormat() { return eQPF_Unknown; }
// Leaves m_writeMode and m_compositeMode alone. With their defaults, layered and eCM_Composite,
// NeedsComposite() gives true.
CErrorAutoThrow CGraphicWriteConduit::ChooseWriteMode() { return QERR::NotSupported; }
// A constant, like the blend mode answer below: no layer is visited, so a null enumerator does not
// matter.
bool CGraphicWriteConduit::CheckLayerGroups() { return true; }
bool CGraphicWriteConduit::HasNonNormalBlendMode() { return false; }
CErrorAutoThrow CGraphicWriteConduit::PrepareVectorExport() { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::BuildThumbnail(CRowIteratorBands&) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::MakeThumbnailFromComposite(CRowIteratorBands&, CRowIteratorBands&,
                                                                 SThumbnailSpecs*) {
    return QERR::NotSupported;
}
bool CGraphicWriteConduit::IsFlatDocument() { return false; }
// Answers true without consulting m_askQuestions, and the error argument keeps the caller's value.
bool CGraphicWriteConduit::AskWriteQuestion(uint32_t, uint32_t, uint32_t, CErrorAutoThrow&) { return true; }
CErrorAutoThrow CGraphicWriteConduit::AllocateImageRecord() { return QERR::NotSupported; }
// The destructor calls this and ReleaseGuideBlock on every conduit, even one whose set-up failed,
// so both must cope with a null m_imageRecord and must not throw.
void CGraphicWriteConduit::ReleaseImageRecord() noexcept {}
void CGraphicWriteConduit::ReleaseGuideBlock() noexcept {}
CErrorAutoThrow CGraphicWriteConduit::ReadNativeVersion() { return QERR::NotSupported; }
// m_layerEnumerator stays null, which DestroyEnumerator accepts.
CErrorAutoThrow CGraphicWriteConduit::MakeLayerEnumerator() { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::FillHeader() { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::FillGridGuides() { return QERR::NotSupported; }
// The shortcut flag is not written, so the caller has to initialise it.
CErrorAutoThrow CGraphicWriteConduit::PrepareComposite(bool&) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::FetchCompositeOnFirstUse() { return QERR::NotSupported; }

bool CGraphicWriteConduit::IsVornelDataOnly() { return m_vornelDataOnly; }
// Tests only that a specs pointer is present, not what the specs contain.
bool CGraphicWriteConduit::HasThumbnailSpecs() { return m_thumbnailSpecs != nullptr; }
// Narrower than NeedsComposite(), which also counts the write mode and m_compositeWanted: merged
// mode with eCM_None gives false here but true there.
bool CGraphicWriteConduit::WantsCompositeImage() { return m_compositeMode != eCM_None; }
bool CGraphicWriteConduit::IsVectorExport() { return m_vectorExport; }
bool CGraphicWriteConduit::HasHighBitDepthLayer() { return false; }
CErrorAutoThrow CGraphicWriteConduit::SetGridGuideInfo(SGridGuideInfo*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::SetEncodeParms(const SEncodeParms*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::SetFileFormat(uint32_t) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetPalette(SPaletteData*) { return QERR::NotSupported; }
// Releases nothing; the conduit's own palette reference is dropped in the destructor.
CErrorAutoThrow CGraphicWriteConduit::FreePalette(SPaletteData*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetCompositeDib(QMMBlock*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetCompositeDibWithAlpha(QMMBlock*, QMMBlock*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetCompositeImage(CRowIteratorBands*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetCompositeImageWithAlpha(CRowIteratorBands*, CRowIteratorBands*) {
    return QERR::NotSupported;
}
CErrorAutoThrow CGraphicWriteConduit::GetThumbnail(SThumbnailData*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetGraphicAttributes(SGraphicAttributes*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetGridGuideInfo(SGridGuideInfo*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetEncodeParms(SEncodeParms*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetFileFormat(uint32_t*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetCreatorInfo(SCreatorInfo*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetExifBlock(QMMBlock*) { return QERR::NotSupported; }
// The caller's pointer is not set and m_iptc stays empty, so the pointer must not be followed
// after this result.
CErrorAutoThrow CGraphicWriteConduit::GetIptcInfo(CIPTC**) { return QERR::NotSupported; }
