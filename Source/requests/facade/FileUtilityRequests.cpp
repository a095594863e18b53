// Operations of the facade whose requests are not part of this build yet:
// the thumbnail request and layered saves. Each
// answers 124 (not supported); the out-pointer checks that the facade itself
// makes still answer 101.
#include "FileUtility.h"

namespace {
constexpr QiroErrorCode kNotBuilt = QERR::NotSupported;
}

CErrorAutoThrow CFileUtility::OpenImageThumbnail(const WCHAR*, const SDibSpecs&, CRowIterator&, SImageInfo&,
                                                 EQiroFileFormats, CStatusControl*) {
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

