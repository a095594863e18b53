// Faces of texts resolved against the installed ones: the installed list,
// the substitutions of one text object and the replacement question.
#include "TextFonts.h"
#include "conduits/graphicread/GraphicReadSteps.h"

CStringArray CGraphicReadConduit::sm_astrInstalledFonts;
std::vector<std::unique_ptr<SFontSubstitution>> CGraphicReadConduit::sm_apFontSubstitutions;

int CALLBACK EnumInstalledFontProc(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM) { return 1; }

double PixelsToPoints(double) { return 0.0; }

CErrorAutoThrow CGraphicReadConduit::ResolveFonts(IQGLGraphicDoc*) { return QERR::NotSupported; }

CErrorAutoThrow CGraphicReadConduit::ReplaceMissingFont(const CString&, IQGLGraphicDoc*, CString&) {
    return QERR::NotSupported;
}
