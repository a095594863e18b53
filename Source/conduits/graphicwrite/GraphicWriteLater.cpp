// What the graphic write conduit does not serve yet: the other layer kinds,
// alpha channels and selection answer 124 (not supported) until they are built.
#include "GraphicWriteConduit.h"

// Stubs like this one leave the record as GetLayer prepared it. FillLayerByType drops a filler's
// other failures but passes NotSupported through, and GetLayer returns it to its caller. The layer
// index has already moved on by then, so the next GetLayer call goes to the following layer.
CErrorAutoThrow CGraphicWriteConduit::FillGroupLayer(SLayerData*, IQGLGraphicDoc*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::FillMaskLayer(SLayerData*, IQGLGraphicDoc*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::FillLayerKind2(SLayerData*, IQGLGraphicDoc*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::FillLayerKind3(SLayerData*, IQGLGraphicDoc*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::FillLayerKind7(SLayerData*, IQGLGraphicDoc*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::FillLayerKind8(SLayerData*, IQGLGraphicDoc*) { return QERR::NotSupported; }
// The render flag makes no difference here: both forms of an adjustment are refused alike.
CErrorAutoThrow CGraphicWriteConduit::FillAdjustmentLayer(SLayerData*, IQGLGraphicDoc*, bool) {
    return QERR::NotSupported;
}

// The count is not written, so a caller has to look at the returned code before it reads the
// value.
CErrorAutoThrow CGraphicWriteConduit::GetAlphaChannelCount(uint32_t*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetFirstAlphaChannel(bool, SAlphaChannelData*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetNextAlphaChannel(bool, SAlphaChannelData*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::FreeAlphaChannel(SAlphaChannelData*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::ResetAlphaChannelEnumeration() { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetSelectionMask(SSelectionMaskData*) { return QERR::NotSupported; }

