// Layer enumeration and the shared steps of a layer record: not served yet (124).
#include "GraphicWriteConduit.h"

// Answers requests for the document's layers with a refusal: methods that return an error object
// give QERR::NotSupported and leave their arguments untouched, and the two integer queries give 0.
// Output records and pointers so keep whatever the caller had in them, and only the returned code
// tells that nothing was filled in.
CErrorAutoThrow CGraphicWriteConduit::ResetLayerEnumeration() { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetLayer(SLayerData*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::FreeLayer(SLayerData*) { return QERR::NotSupported; }
// ChooseNativeMode takes eCM_SeparateAlpha only for a count above 1, so 0 leads to eCM_Composite
// there, and HasHighBitDepthLayer uses the count as an upper bound of its walk.
int CGraphicWriteConduit::GetLayerCount() { return 0; }
int CGraphicWriteConduit::GetActiveLayerIndex() { return 0; }
CErrorAutoThrow CGraphicWriteConduit::GetLayerObject(int, IQGLGraphicDoc**) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::FillLayerBase(SLayerData*, IQGLLayer*, IQGLGraphicDoc*) {
    return QERR::NotSupported;
}
CErrorAutoThrow CGraphicWriteConduit::FillLayerNames(SLayerData*, IQGLLayer*, IQGLGraphicDoc*) {
    return QERR::NotSupported;
}
CErrorAutoThrow CGraphicWriteConduit::FillLayerPixels(SLayerData*, IQGLLayer*, IQGLGraphicDoc*) {
    return QERR::NotSupported;
}
CErrorAutoThrow CGraphicWriteConduit::ClearLayerTail(SLayerData*, IQGLLayer*, IQGLGraphicDoc*) {
    return QERR::NotSupported;
}
CErrorAutoThrow CGraphicWriteConduit::FillLayerBlending(SLayerData*, IQGLLayer*, IQGLGraphicDoc*) {
    return QERR::NotSupported;
}
CErrorAutoThrow CGraphicWriteConduit::FillLayerStyles(uint16_t, SLayerData*, IQGLLayer*) {
    return QERR::NotSupported;
}
CErrorAutoThrow CGraphicWriteConduit::FillRasterLayer(SLayerData*, IQGLGraphicDoc*) { return QERR::NotSupported; }
