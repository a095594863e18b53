// IFileUtility::GetAutoPreserveFile: a new auto-preserve object for the
// host, which owns it and deletes it.
#include "AutoPreserveFile.h"
#include "FileUtility.h"
#include "requests/support/OperationGuard.h"

CErrorAutoThrow CFileUtility::GetAutoPreserveFile(const WCHAR* path, CAutoPreserveFile** preserve, bool capture) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!preserve) return QERR::InvalidArgument;
        *preserve = nullptr;
        *preserve = new CAutoPreserveFile(path, capture);
        return QERR::Success;
    });
}
