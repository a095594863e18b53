// Checks shared by every road of the built-in codec: the request and its
// memory file, and starting the progress report.
#include "imaging/codec/GdiplusCodecRequest.h"

#include "FileRequest.h"
#include "QFile.h"
#include "requests/dispatch/RequestConduit.h"

namespace gdiplus_codec {

CErrorAutoThrow CheckRequest(tSFILEREQUEST* request, CQFileMemory*& memoryFile) {
    memoryFile = nullptr;
    if (!requestconduit::IsWellFormedRequest(request)) return QERR::InvalidArgument;
    if (request->dwStorageKind == eStorageDisk) return request->szPath[0] ? QERR::Success : QERR::EmptyPath;
    if (request->dwStorageKind != eStorageMemory) return QERR::InvalidArgument;
    memoryFile = dynamic_cast<CQFileMemory*>(request->pFile);
    return memoryFile ? QERR::Success : QERR::InvalidArgument;
}

bool StartProgress(tSFILEREQUEST& request) {
    if (!RequestShowsStatus(request)) return false;
    request.statusControl.SetProgressRange(100);
    request.statusControl.SetProgress(0);
    return true;
}

}  // namespace gdiplus_codec
