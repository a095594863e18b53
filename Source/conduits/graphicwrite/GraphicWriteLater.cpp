// What the graphic write conduit does not serve yet: vector shapes,
// materials and named resources answer 124 (not supported) until they are built.
#include "GraphicWriteConduit.h"

CErrorAutoThrow CGraphicWriteConduit::GetShape(SShapeData*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetMaterialResourceCount(uint32_t*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetNamedResourceCount(uint32_t*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetNamedRasterResourceCount(uint32_t*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetMaterialResource(SMaterialData*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetNamedResource(SNamedResourceData*) { return QERR::NotSupported; }
CErrorAutoThrow CGraphicWriteConduit::GetNamedRasterResource(SNamedRasterResourceData*) {
    return QERR::NotSupported;
}
// The resource lists stay empty until the resources are written.
CErrorAutoThrow CGraphicWriteConduit::CollectResources() { return QERR::Success; }
