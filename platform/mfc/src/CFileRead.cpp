// Reading files through CFile: open for reading, length, read, close.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "afxwin.h"
#include "nexa_platform.h"

namespace {

int CauseOf(int error) {
    switch (error) {
    case ENOENT: return CFileException::fileNotFound;
    case EACCES:
    case EPERM: return CFileException::accessDenied;
    case EMFILE: return CFileException::tooManyOpenFiles;
    case ENAMETOOLONG: return CFileException::badPath;
    default: return CFileException::genericException;
    }
}

}  // namespace

CFile::CFile(LPCWSTR fileName, UINT openFlags) {
    CFileException error;
    if (!Open(fileName, openFlags, &error)) throw error;
}

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error) {
    Close();
    if (!fileName || !*fileName || openFlags != modeRead) {
        if (error) *error = CFileException(CFileException::badPath, -1, fileName);
        return FALSE;
    }
    m_fd = ::open(nexa::ToNativePath(fileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        if (error) *error = CFileException(CauseOf(errno), errno, fileName);
        return FALSE;
    }
    return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
    if (m_fd < 0) throw CFileException(CFileException::invalidFile);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw CFileException(CFileException::hardIO, errno);
        if (n == 0) break;
        done += size_t(n);
    }
    return UINT(done);
}

void CFile::Write(const void*, UINT) { throw CFileException(CFileException::accessDenied); }

ULONGLONG CFile::GetLength() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) throw CFileException(CFileException::invalidFile);
    return ULONGLONG(st.st_size);
}

void CFile::Close() noexcept {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}
