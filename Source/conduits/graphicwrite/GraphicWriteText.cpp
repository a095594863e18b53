// Text objects of a vector layer as the format module receives them: the
// text data of a shape record and its elements (characters, paragraphs,
// style changes, path attachment).
#include "GraphicWriteConduit.h"

CErrorAutoThrow CGraphicWriteConduit::FillTextShape(SShapeData*, IQGLGraphicDoc*) { return QERR::NotSupported; }
