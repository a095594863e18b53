// Operations of the facade whose requests are not part of this build yet:
// the layered memory open, the shapes library, and layered saves. Each
// answers 124 (not supported); the out-pointer checks that the facade itself
// makes still answer 101.
#include "FileUtility.h"

namespace {
constexpr QiroErrorCode kNotBuilt = QERR::NotSupported;
}

CErrorAutoThrow CFileUtility::OpenImageGraphicMem(vcQFile*, IQGLGraphic*, VQGLObjectFactory*, VQGLPropertyFactory*,
                                                  VQGLValueFactory*, CStatusControl*, const WCHAR*, EQiroFileFormats,
                                                  SEncodeParms*, bool) {
    return kNotBuilt;
}
CErrorAutoThrow CFileUtility::OpenShapesLibrary(const WCHAR*, IQGLGraphic*, VQGLObjectFactory*, VQGLPropertyFactory*,
                                                VQGLValueFactory*, CStatusControl*, const WCHAR*, SEncodeParms*) {
    return kNotBuilt;
}
CErrorAutoThrow CFileUtility::SaveImageGraphic(const WCHAR*, IQGLGraphic*, VQGLObjectFactory*, SEncodeParms*,
                                               SThumbnailSpecs*, CStatusControl*, const WCHAR*, bool) {
    return kNotBuilt;
}
CErrorAutoThrow CFileUtility::SaveImageGraphicMem(vcQFile*, IQGLGraphic*, VQGLObjectFactory*, SEncodeParms*,
                                                  SThumbnailSpecs*, CStatusControl*, const WCHAR*, bool) {
    return kNotBuilt;
}
CErrorAutoThrow CFileUtility::SaveVornelDataOnly(const WCHAR*, SEncodeParms&, CStatusControl*, const WCHAR*) {
    return kNotBuilt;
}
CErrorAutoThrow CFileUtility::SaveVornelGraphic(const WCHAR*, IQGLGraphic*, VQGLObjectFactory*, SEncodeParms*,
                                                SThumbnailSpecs*, CStatusControl*, const WCHAR*) {
    return kNotBuilt;
}

