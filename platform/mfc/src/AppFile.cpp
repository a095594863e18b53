// File status.
#include <sys/stat.h>
#include <unistd.h>
#include "afxwin.h"
#include "nexa_platform.h"

BOOL CFile::GetStatus(LPCWSTR fileName, CFileStatus& status) {
    if (!fileName || !*fileName) return FALSE;
    std::string native = nexa::ToNativePath(fileName);
    std::u16string full(fileName);
    if (native[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return FALSE;
        full = nexa::Utf8ToUtf16(cwd) + u"/" + full;
    }
    if (full.size() >= MAX_PATH) throw new CFileException(CFileException::badPath, -1, fileName);
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) return FALSE;
    status.m_ctime = CTime(info.st_ctime);
    status.m_mtime = CTime(info.st_mtime);
    status.m_atime = CTime(info.st_atime);
    status.m_size = S_ISDIR(info.st_mode) ? 0 : ULONGLONG(info.st_size);
    BYTE attribute = 0;
    if (S_ISDIR(info.st_mode)) attribute |= directory;
    if (::access(native.c_str(), W_OK) != 0) attribute |= readOnly;
    status.m_attribute = attribute;
    std::copy(full.begin(), full.end(), status.m_szFullName);
    status.m_szFullName[full.size()] = 0;
    return TRUE;
}
