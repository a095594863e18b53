// Texts of the oldest levels fitted to the paths they run along once their
// vector layer is complete.
#include "conduits/graphicread/GraphicReadSteps.h"

CErrorAutoThrow CGraphicReadConduit::PostProcessTextObjects(IQGLGraphicDoc*) { return QERR::NotSupported; }
