// Operations of the facade whose requests are not part of this build yet:
// the thumbnail request. It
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
