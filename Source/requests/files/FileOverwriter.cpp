// The safe overwriter: the temporary file is made beside the target when
// the overwriter is made (also for a target that does not exist yet, so a
// new file appears whole); Commit checks both files, then moves the
// temporary file onto the target through the platform's replacing move
// (synced, the old file's mode, one rename, the folder synced), retrying
// a few times for other processes that hold the file for a moment.
#include "requests/files/FileOverwriter.h"

#include "requests/support/OperationGuard.h"
#include "requests/support/PathHelpers.h"
#include "requests/support/QiroTrace.h"
#include "winfile.h"

IMPLEMENT_DYNCREATE(CFileOverwriter, CObject)

namespace {

constexpr int kRenameTries = 10;
constexpr DWORD kRenamePause = 100;
constexpr BYTE kRefusedAttributes = CFile::readOnly | CFile::directory;

enum class EStatus { Read, Absent, Failed };

// The status of a file; absence told apart from every other failure (a
// name too long for the record, a folder we may not search).
EStatus ReadStatus(const CString& path, CFileStatus& status) {
    try {
        if (CFile::GetStatus(path, status)) return EStatus::Read;
    } catch (CException* error) {  // MFC hands the exception object to the catcher
        error->Delete();
        return EStatus::Failed;
    }
    return GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND
               ? EStatus::Absent
               : EStatus::Failed;
}

// The kept times; a failure is traced and dropped, the file is in place.
void ApplyStatus(const CString& path, const CFileStatus& status) {
    try {
        CFile::SetStatus(path, status);
    } catch (CException* error) {
        error->Delete();
        RTRACE_ERROR(u"CFileOverwriter::Commit")(u"status not applied to %s\n", path.GetString());
    }
}

// The folder the temporary file goes to, with its trailing separator;
// empty when the target names no file.
CString TemporaryFolder(const CString& target) {
    int name = GetFileNameIndex(target);
    if (name > 0) return target.Left(name);
    if (name < 0) return CString();
    WCHAR full[MAX_PATH];
    const DWORD length = GetFullPathNameW(target, MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return CString();
    name = GetFileNameIndex(full);
    return name > 0 ? CString(full).Left(name) : CString();
}

// Our own temporary file goes even when a writer made it read-only.
bool RemoveTemporary(const CString& path) {
    if (DeleteFileW(path)) return true;
    return SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL) && DeleteFileW(path);
}

}  // namespace

CFileOverwriter::CFileOverwriter(const WCHAR* target) : m_strTargetPath(target ? target : u"") {
    nexa::Quietly([&] {
        CFileStatus status;
        const EStatus read = ReadStatus(m_strTargetPath, status);
        if (m_strTargetPath.IsEmpty() || read == EStatus::Failed) return;
        if (read == EStatus::Read) m_dwTargetAttributes = status.m_attribute;
        const CString folder = TemporaryFolder(m_strTargetPath);
        WCHAR temporary[MAX_PATH];
        if (folder.IsEmpty() || GetTempFileNameW(folder, u"QRO", 0, temporary) == 0) {
            RTRACE_ERROR(u"CFileOverwriter::CFileOverwriter")(u"no temporary file beside %s\n", m_strTargetPath.GetString());
            return;
        }
        m_strTempPath = temporary;
        m_bUsesTemp = 1;
    });
}

CFileOverwriter::~CFileOverwriter() {
    nexa::Quietly([&] {
        if (m_bUsesTemp) RemoveTemporary(m_strTempPath);
    });
}

void CFileOverwriter::Forget() {
    m_strTempPath.Empty();
    m_bUsesTemp = 0;
}

bool CFileOverwriter::Discard() {
    return nexa::GuardedOr(false, [&] {
        if (!m_bUsesTemp) return false;
        const bool removed = RemoveTemporary(m_strTempPath);
        // The name is free again once removed; another file may take it.
        if (removed) Forget();
        return removed;
    });
}

int CFileOverwriter::Commit() {
    return nexa::GuardedOr(int(kNoStatus), [&]() -> int {
        if (!m_bUsesTemp) return kNoStatus;
        const auto fail = [&](int answer) {
            RemoveTemporary(m_strTempPath);
            Forget();
            return answer;
        };
        CFileStatus written;
        CFileStatus old;
        const EStatus target = ReadStatus(m_strTargetPath, old);
        if (ReadStatus(m_strTempPath, written) != EStatus::Read || target == EStatus::Failed) return fail(kNoStatus);
        // Checked now, not only at construction: writers that skip
        // IsTargetReadOnly never replace a read-only file or a folder.
        if (target == EStatus::Read && (old.m_attribute & kRefusedAttributes)) return fail(kTargetNotReplaceable);

        // The new file keeps its own times; only the creation time is the old one's.
        CFileStatus kept = written;
        kept.m_ctime = target == EStatus::Read ? old.m_ctime : written.m_ctime;
        kept.m_mtime = kept.m_atime = CTime();
        for (int attempt = 1; attempt <= kRenameTries; ++attempt) {
            if (MoveFileExW(m_strTempPath, m_strTargetPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                Forget();
                ApplyStatus(m_strTargetPath, kept);
                return kCommitted;
            }
            if (attempt < kRenameTries) Sleep(kRenamePause);
        }
        return fail(kRenameFailed);
    });
}

bool CFileOverwriter::IsTargetReadOnly() { return (m_dwTargetAttributes & kRefusedAttributes) != 0; }
