// File status: read and applied.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "afxwin.h"
#include "nexa_platform.h"

// Returns FALSE for an empty name or a file that can't be examined, but throws when the full path
// is too long. The caller's status is untouched until stat has succeeded.
BOOL CFile::GetStatus(LPCWSTR fileName, CFileStatus& status) {
    if (!fileName || !*fileName) return FALSE;
    std::string native = nexa::ToNativePath(fileName);
    std::u16string full(fileName);
    // A relative name is completed with the working directory: "data/a.txt" under /home/app is
    // reported as "/home/app/data/a.txt". The stat call below still uses the name as given.
    if (native[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return FALSE;
        full = nexa::Utf8ToUtf16(cwd) + u"/" + full;
    }
    // The equal case is refused as well, since the terminator written below needs a place.
    if (full.size() >= MAX_PATH) throw new CFileException(CFileException::badPath, -1, fileName);
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) return FALSE;
    status.m_ctime = CTime(info.st_ctime);
    status.m_mtime = CTime(info.st_mtime);
    status.m_atime = CTime(info.st_atime);
    status.m_size = S_ISDIR(info.st_mode) ? 0 : ULONGLONG(info.st_size);
    BYTE attribute = 0;
    if (S_ISDIR(info.st_mode)) attribute |= directory;
    if (nexa::IsReadOnlyMode(info.st_mode)) attribute |= readOnly;
    status.m_attribute = attribute;
    std::copy(full.begin(), full.end(), status.m_szFullName);
    status.m_szFullName[full.size()] = 0;
    return TRUE;
}

// Applies the access and write times first, then the read-only attribute; the creation time and
// size are not used. If the mode change throws, the new times have already been written.
void CFile::SetStatus(LPCWSTR fileName, const CFileStatus& status) {
    const std::string native = nexa::ToNativePath(fileName);
    struct stat info {};
    if (native.empty() || ::stat(native.c_str(), &info) != 0)
        throw new CFileException(CFileException::fileNotFound, -1, fileName);
    auto timeOf = [](const CTime& time) {
        struct timespec spec {};
        // A time of zero means "leave as it is": UTIME_OMIT makes utimensat skip that timestamp.
        if (time.GetTime() == 0) spec.tv_nsec = UTIME_OMIT;
        else spec.tv_sec = time_t(time.GetTime());
        return spec;
    };
    const struct timespec times[2] = {timeOf(status.m_atime), timeOf(status.m_mtime)};
    if (::utimensat(AT_FDCWD, native.c_str(), times, 0) != 0)
        throw new CFileException(CFileException::accessDenied, errno, fileName);
    mode_t mode = info.st_mode & 07777;
    // Setting read-only drops the write bits of owner, group and others, so 0644 becomes 0444.
    // Lifting it gives back the owner's bit alone, so 0444 becomes 0644.
    if (status.m_attribute & readOnly) mode &= mode_t(~0222);
    else if (nexa::IsReadOnlyMode(mode)) mode |= S_IWUSR;
    // Skips the call when nothing changes, and leaves the mode of directories alone.
    if (mode != (info.st_mode & 07777) && !S_ISDIR(info.st_mode) && ::chmod(native.c_str(), mode) != 0)
        throw new CFileException(CFileException::accessDenied, errno, fileName);
}
