// A file object over a file on disk, reached through its Windows-style path.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include "QFile.h"
#include "nexa_platform.h"

namespace {

std::string NativePath(const CString& path) { return nexa::ToNativePath(path.View()); }

}  // namespace

// A null path becomes an empty one, which Open refuses.
CQFileDisk::CQFileDisk(const WCHAR* path) : m_path(path ? path : u"") {}

CQFileDisk::~CQFileDisk() {
    if (m_fd >= 0) ::close(m_fd);
}

// One descriptor at a time: an object that is already open is refused, so the descriptor it holds
// is not lost.
CErrorAutoThrow CQFileDisk::Open(UINT mode) {
    if (m_fd >= 0 || m_path.IsEmpty()) return QERR::InvalidArgument;
    int flags;
    switch (mode) {
    case modeRead: flags = O_RDONLY; break;
    case modeWrite: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case modeReadWrite: flags = O_RDWR | O_CREAT; break;
    default: return QERR::InvalidArgument;
    }
    const std::string native = NativePath(m_path);
    struct stat info;
    // A directory can be opened read-only without an error, so it is turned away before open is
    // tried.
    if (::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return mode == modeRead ? QERR::OpenFailed : QERR::SaveFailed;
    // The descriptor is not inherited by programs started later; 0666 is narrowed by the process's
    // umask.
    m_fd = ::open(native.c_str(), flags | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        if (mode == modeRead) return errno == ENOENT ? QERR::FileNotFound : QERR::OpenFailed;
        return QERR::SaveFailed;
    }
    m_mode = mode;
    return QERR::Success;
}

CErrorAutoThrow CQFileDisk::Close() {
    // Closing twice is harmless and succeeds.
    if (m_fd < 0) return QERR::Success;
    const int closed = ::close(m_fd);
    // Cleared whatever close answered, so the destructor cannot close a number that has since been
    // given to another file.
    m_fd = -1;
    // A failed close of a written file may have lost data.
    return closed == 0 || m_mode == modeRead ? QERR::Success : QERR::SaveFailed;
}

// On a closed object this succeeds without touching the disk. On an open one the length becomes 0
// but the file position stays where it was.
CErrorAutoThrow CQFileDisk::Truncate() {
    if (m_fd >= 0) return ::ftruncate(m_fd, 0) == 0 ? QERR::Success : QERR::SaveFailed;
    return QERR::Success;
}

CErrorAutoThrow CQFileDisk::Read(void* buffer, DWORD count, DWORD* done) {
    if (done) *done = 0;
    if (m_fd < 0 || (!buffer && count) || m_mode == modeWrite) return QERR::InvalidArgument;
    DWORD total = 0;
    // One read call may deliver less than asked, so it repeats until the count is met or the file
    // ends. A short count in done therefore means end of file, and still success.
    while (total < count) {
        const ssize_t got = ::read(m_fd, static_cast<char*>(buffer) + total, count - total);
        if (got < 0 && errno == EINTR) continue;
        // After an error done stays 0, even if earlier passes filled part of the buffer.
        if (got < 0) return QERR::OpenFailed;
        if (got == 0) break;
        total += DWORD(got);
    }
    if (done) *done = total;
    return QERR::Success;
}

CErrorAutoThrow CQFileDisk::Write(const void* buffer, DWORD count, DWORD* done) {
    if (done) *done = 0;
    if (m_fd < 0 || (!buffer && count) || m_mode == modeRead) return QERR::InvalidArgument;
    DWORD total = 0;
    while (total < count) {
        const ssize_t put = ::write(m_fd, static_cast<const char*>(buffer) + total, count - total);
        if (put < 0 && errno == EINTR) continue;
        // A result of 0 counts as failure too; retrying it could loop without end.
        if (put <= 0) return QERR::WriteFailed;
        total += DWORD(put);
    }
    if (done) *done = total;
    return QERR::Success;
}

CErrorAutoThrow CQFileDisk::Seek(LONGLONG offset, UINT origin, ULONGLONG* position) {
    if (m_fd < 0) return QERR::InvalidArgument;
    // -1 marks an unknown origin, which is refused before lseek is called.
    const int whence = origin == begin ? SEEK_SET : origin == current ? SEEK_CUR : origin == end ? SEEK_END : -1;
    if (whence < 0) return QERR::InvalidArgument;
    const off_t at = ::lseek(m_fd, off_t(offset), whence);
    if (at < 0) return QERR::InvalidArgument;
    if (position) *position = ULONGLONG(at);
    return QERR::Success;
}

CErrorAutoThrow CQFileDisk::GetSize(ULONGLONG& size) {
    size = 0;
    struct stat info;
    // An open file is measured through its descriptor, a closed one through its path, so the size
    // can be asked for before Open.
    const int got = m_fd >= 0 ? ::fstat(m_fd, &info) : ::stat(NativePath(m_path).c_str(), &info);
    if (got != 0) return QERR::FileNotFound;
    size = ULONGLONG(info.st_size);
    return QERR::Success;
}

bool CQFileDisk::CheckContent() {
    ULONGLONG size = 0;
    return GetSize(size).Take() == QERR::Success && size > 0;
}
