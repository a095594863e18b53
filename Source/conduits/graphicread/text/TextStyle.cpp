// One character style of a text run applied to the character template.
#include "conduits/graphicread/GraphicReadSteps.h"

CErrorAutoThrow CGraphicReadConduit::CreateTextExCharStyleProperties(const SCharStyle&, const int32_t*,
                                                                     IQGLGraphicDoc*) {
    return QERR::NotSupported;
}

CErrorAutoThrow CGraphicReadConduit::PixelsToEms7(const SCharStyle&, int32_t&, double&) { return QERR::NotSupported; }
