// Files through CFile: open, length, read, close.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "afxwin.h"
#include "nexa_platform.h"
#include "winfile.h"

namespace {

// Sorts errno into the causes callers test for; codes without a case become genericException.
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

// Turns Open's failure result into an exception, thrown by value.
CFile::CFile(LPCWSTR fileName, UINT openFlags) {
    CFileException error;
    if (!Open(fileName, openFlags, &error)) throw error;
}

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error) {
    // An object can be reused for another file, but the old one is closed even if the new open
    // then fails.
    Close();
    // The sharing and binary flags are dropped, and what remains must be exactly plain reading or
    // create-and-write. Other combinations, such as writing without creating, are refused as
    // badPath.
    const UINT mode = openFlags & ~UINT(shareDenyNone | typeBinary);
    const bool reading = mode == modeRead, creating = mode == (modeCreate | modeWrite);
    if (!fileName || !*fileName || (!reading && !creating)) {
        if (error) *error = CFileException(CFileException::badPath, -1, fileName);
        return FALSE;
    }
    // Creating empties a file that already exists. O_CLOEXEC below keeps the descriptor from
    // passing to programs started by exec, and the process's umask narrows the 0666 mode.
    const int flags = reading ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
    m_fd = ::open(nexa::ToNativePath(fileName).c_str(), flags | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        if (error) *error = CFileException(CauseOf(errno), errno, fileName);
        return FALSE;
    }
    m_path = fileName;
    return TRUE;
}

// One system read may deliver less than requested, so it repeats until the count is met or the
// file ends, and restarts after a signal. A result below count therefore means end of file: asking
// for 4096 with 100 bytes left returns 100.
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

ULONGLONG CFile::GetLength() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) throw CFileException(CFileException::invalidFile);
    return ULONGLONG(st.st_size);
}

CFile::operator HANDLE() const {
    // The handle is made on first use and kept, so repeated conversions give the same one until
    // Close drops it.
    if (!m_handle && m_fd >= 0) m_handle = nexa::HandleForDescriptor(m_fd);
    return m_handle ? m_handle : INVALID_HANDLE_VALUE;
}

// Resets each member after releasing it, so a repeated call does nothing more. Open and the
// destructor rely on this and call it without checking whether a file is open.
void CFile::Close() noexcept {
    if (m_handle && m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    m_handle = nullptr;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_path.Empty();
}
