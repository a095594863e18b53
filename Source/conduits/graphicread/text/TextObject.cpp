// A text object filled from a shape record's text part: position, transform,
// paragraph properties and one character object per character.
#include "conduits/graphicread/GraphicReadSteps.h"

CErrorAutoThrow CGraphicReadConduit::CreateTextObject(IQGLGraphicDoc*, const STextData&) { return QERR::NotSupported; }
