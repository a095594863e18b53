// The facade's identification of a file: the read list's, by path.
#include "FileUtility.h"
#include "requests/support/OperationGuard.h"

EQiroFileFormats CFileUtility::IdentifyFile(const WCHAR* path, EQiroFileFormats hint) {
    if (!path) return QFF_NONE;
    return nexa::GuardedOr(QFF_NONE, [&] { return m_readFormats.IdentifyFile(path, hint); });
}
