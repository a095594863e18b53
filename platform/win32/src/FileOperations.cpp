// File operations of the Win32 stand-in over POSIX calls: full paths,
// temporary files, delete, move and copy, folders, attributes, and file
// handles whose writes, syncs and closes go through the injected faults.
#include "winfile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "FileFaults.h"
#include "KernelHandles.h"
#include "nexa_platform.h"
#include "nexa_replace.h"
#include "windows.h"

namespace {

// Carries out Win32 file calls with POSIX ones. The path functions turn their names into native
// paths with Native, refuse empty ones, and translate errno through ErrorFromErrno into the last
// error. CreateFileW wraps a descriptor in a CFileObject behind a kernel handle; WriteFile,
// ReadFile and FlushFileBuffers get it back through DescriptorOf, which answers -1 for other kinds
// of object. Read-only files are checked for explicitly before deleting or writing, because POSIX
// ties deletion to the folder's permissions and lets root write regardless of mode bits.
DWORD ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_BUFFER_OVERFLOW;
    case EIO: return ERROR_WRITE_FAULT;
    default: return ERROR_ACCESS_DENIED;
    }
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}
// Must run before another system call can overwrite errno.
BOOL FailFromErrno() { return Fail(ErrorFromErrno(errno)); }

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// The native path, or empty for a null or empty one.
std::string Native(LPCWSTR path) { return path && *path ? nexa::ToNativePath(path) : std::string(); }

// "." steps dropped and ".." steps taken back; the first separator seen
// joins the pieces.
std::u16string Normalise(const std::u16string& absolute) {
    WCHAR separator = u'/';
    for (WCHAR c : absolute)
        if (IsSeparator(c)) {
            separator = c;
            break;
        }
    std::vector<std::u16string> parts;
    std::u16string part;
    // The loop runs one step past the end so that the last part is flushed like the others.
    // "/a/./b//../c" gives the parts a and c, and so "/a/c"; a ".." with nothing left to take back
    // is dropped.
    for (size_t i = 0; i <= absolute.size(); ++i) {
        if (i < absolute.size() && !IsSeparator(absolute[i])) {
            part += absolute[i];
            continue;
        }
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        part.clear();
    }
    std::u16string full;
    for (const auto& piece : parts) full += separator + piece;
    // A trailing separator survives, and a path whose parts all cancel out, such as "/a/..",
    // becomes the bare separator.
    if (full.empty() || (!absolute.empty() && IsSeparator(absolute.back()))) full += separator;
    return full;
}

// A file handle: the descriptor and whether it was opened for writing.
class CFileObject final : public nexa::kernel::Object {
public:
    CFileObject(int fd, bool writable) : m_fd(fd), m_writable(writable) {}
    ~CFileObject() override {
        if (m_fd >= 0) ::close(m_fd);
    }
    // Closes the descriptor ahead of the destructor so that the result of the close can be
    // reported. m_fd is set to -1 first; otherwise the destructor would close the same number
    // again, which may by then belong to another file.
    bool HandleClosed() override {
        const int fd = m_fd;
        m_fd = -1;
        return (m_writable ? nexa::faults::CloseWritten(fd) : ::close(fd)) == 0;
    }
    int Descriptor() const { return m_fd; }

private:
    int m_fd;
    bool m_writable;
};

// A null reference or an object of another kind fails the cast and gives -1.
int DescriptorOf(const nexa::kernel::ObjectRef& ref) {
    auto* object = dynamic_cast<CFileObject*>(ref.get());
    return object ? object->Descriptor() : -1;
}

// Copies up to 64 KiB at a time until read answers 0, the end of the file. A short WriteAll ends
// the copy, with errno telling why.
bool CopyBytes(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (nexa::faults::WriteAll(to, buffer.data(), size_t(n)) != size_t(n)) return false;
    }
}

}  // namespace

DWORD GetFullPathNameW(LPCWSTR fileName, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
    if (!fileName || !*fileName) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string path(fileName);
    // A path without a leading separator is taken relative to the current folder.
    if (!IsSeparator(path.front())) {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return FailFromErrno();
        path = nexa::Utf8ToUtf16(cwd) + u"/" + path;
    }
    const std::u16string full = Normalise(path);
    // The answer counts the NUL when the buffer is missing or too small, and leaves it out on
    // success. For "/a/c" a size of 4 returns 5 and writes nothing; a size of 5 writes the path
    // and returns 4.
    if (!buffer || size <= full.size()) return DWORD(full.size() + 1);
    std::copy(full.begin(), full.end(), buffer);
    buffer[full.size()] = 0;
    if (filePart) {
        // Walks back to the start of the last part; a path ending in a separator has none, and
        // filePart becomes null.
        size_t name = full.size();
        while (name > 0 && !IsSeparator(full[name - 1])) --name;
        *filePart = name < full.size() ? buffer + name : nullptr;
    }
    return DWORD(full.size());
}

UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName) {
    if (!pathName || !tempFileName) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string folder(pathName);
    // Joined with the separator the folder already uses.
    if (folder.empty() || !IsSeparator(folder.back()))
        folder += folder.find(u'\\') == std::u16string::npos && folder.find(u'/') != std::u16string::npos ? u'/' : u'\\';
    const std::u16string prefix = std::u16string(prefixString ? prefixString : u"").substr(0, 3);
    std::u16string name;
    // A number from the caller just shapes the name, and no file is made. The low 16 bits are
    // used, so 0x12ABC gives "2ABC", and at most four digits and a NUL go into hex.
    if (unique != 0) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", unique & 0xFFFFu);
        name = folder + prefix + nexa::Utf8ToUtf16(hex) + u".tmp";
    } else {
        // mkstemps fills in the six X characters and creates the file, so the name is already
        // taken when the caller receives it. The 4 passed below is the length of ".tmp".
        std::string pattern = nexa::ToNativePath(folder + prefix) + "XXXXXX.tmp";
        // Exclusive, and readable and writable by us only.
        const int fd = ::mkstemps(pattern.data(), 4);
        if (fd < 0) return FailFromErrno();
        ::close(fd);
        const size_t leaf = pattern.rfind('/') + 1;
        name = folder + nexa::Utf8ToUtf16(pattern.substr(leaf));
        // MAX_PATH includes the NUL. The file already exists at this point and is removed again,
        // since the caller will not learn its name.
        if (name.size() >= MAX_PATH) {
            ::unlink(pattern.c_str());
            return Fail(ERROR_BUFFER_OVERFLOW);
        }
        // Zero would mean failure, so the number is built to be odd, from 1 to 0xFFFF: random
        // characters worth 10 give 11, and a value of 0 gives 1.
        unique = 1 + (unsigned(std::strtoul(pattern.c_str() + leaf + prefix.size(), nullptr, 36)) & 0xFFFEu);
    }
    if (name.size() >= MAX_PATH) return Fail(ERROR_BUFFER_OVERFLOW);
    std::copy(name.begin(), name.end(), tempFileName);
    tempFileName[name.size()] = 0;
    return unique;
}

BOOL DeleteFileW(LPCWSTR fileName) {
    const std::string path = Native(fileName);
    if (path.empty()) return Fail(ERROR_INVALID_PARAMETER);
    struct stat info {};
    // lstat looks at a symbolic link itself, so a link to a folder can be deleted, and the
    // read-only test below skips links.
    if (::lstat(path.c_str(), &info) != 0) return FailFromErrno();
    if (S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (!S_ISLNK(info.st_mode) && nexa::IsReadOnlyMode(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    return ::unlink(path.c_str()) == 0 ? TRUE : FailFromErrno();
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
    const std::string from = Native(existingFileName);
    const std::string to = Native(newFileName);
    if (from.empty() || to.empty()) return Fail(ERROR_INVALID_PARAMETER);
    // Plain rename would overwrite the target. RENAME_NOREPLACE makes the check and the move one
    // step, and an existing target fails with EEXIST, reported as ERROR_ALREADY_EXISTS.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? TRUE : FailFromErrno();
}

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return MoveFileW(existingFileName, newFileName);
    const std::string from = Native(existingFileName);
    const std::string to = Native(newFileName);
    if (from.empty() || to.empty()) return Fail(ERROR_INVALID_PARAMETER);
    // ReplaceWithFile also syncs the source and gives it the mode of the file it replaces. It
    // answers a Win32 error code, so errno is not consulted.
    const DWORD replaced = nexa::ReplaceWithFile(from, to);
    return replaced == ERROR_SUCCESS ? TRUE : Fail(replaced);
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
    const std::string from = Native(existingFileName);
    const std::string to = Native(newFileName);
    if (from.empty() || to.empty()) return Fail(ERROR_INVALID_PARAMETER);
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0) return FailFromErrno();
    struct stat info {};
    // Opening a folder for reading succeeds on POSIX, so folders have to be refused here.
    if (::fstat(source, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(source);
        return Fail(ERROR_ACCESS_DENIED);
    }
    struct stat existing {};
    // Checked before the open below, because O_TRUNC would already empty the file. With
    // failIfExists set, O_EXCL rejects an existing target instead.
    if (!failIfExists && ::stat(to.c_str(), &existing) == 0 && nexa::IsReadOnlyMode(existing.st_mode)) {
        ::close(source);
        return Fail(ERROR_ACCESS_DENIED);
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    // A new target stays private to the owner while it is being filled; the source's mode is
    // applied after the last byte.
    const int target = ::open(to.c_str(), flags, 0600);
    if (target < 0) {
        // Saved before close, which may change errno.
        const DWORD error = ErrorFromErrno(errno);
        ::close(source);
        return Fail(error);
    }
    bool copied = CopyBytes(source, target) && ::fchmod(target, info.st_mode & 07777) == 0;
    const int copyError = errno;
    // The call stands left of && so that sync and close run even after a failed copy; the other
    // way round the target descriptor would leak.
    copied = nexa::faults::Sync(target) == 0 && copied;
    copied = nexa::faults::CloseWritten(target) == 0 && copied;
    ::close(source);
    return copied ? TRUE : Fail(ErrorFromErrno(copyError ? copyError : EIO));
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
    const std::string path = Native(pathName);
    if (path.empty()) return Fail(ERROR_INVALID_PARAMETER);
    // The process's umask narrows the 0777.
    return ::mkdir(path.c_str(), 0777) == 0 ? TRUE : FailFromErrno();
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
    const std::string path = Native(pathName);
    if (path.empty()) return Fail(ERROR_INVALID_PARAMETER);
    struct stat info {};
    // A symbolic link to a folder is not followed and is therefore refused as no folder.
    if (::lstat(path.c_str(), &info) != 0) return FailFromErrno();
    if (!S_ISDIR(info.st_mode)) return Fail(ERROR_PATH_NOT_FOUND);
    return ::rmdir(path.c_str()) == 0 ? TRUE : FailFromErrno();
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes) {
    const std::string path = Native(fileName);
    if (path.empty()) return Fail(ERROR_INVALID_PARAMETER);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return FailFromErrno();
    if (S_ISDIR(info.st_mode)) return TRUE;  // a folder's read-only bit means nothing here either
    // Setuid, setgid and sticky bits are kept along with the permissions.
    mode_t mode = info.st_mode & 07777;
    // Setting read-only removes the write bits of owner, group and others, so 0664 becomes 0444.
    // Clearing it returns just the owner's bit: 0444 becomes 0644, not 0664. The other attributes
    // are ignored.
    if (fileAttributes & FILE_ATTRIBUTE_READONLY) mode &= mode_t(~0222);
    else if (nexa::IsReadOnlyMode(mode)) mode |= S_IWUSR;
    return ::chmod(path.c_str(), mode) == 0 ? TRUE : FailFromErrno();
}

// Share mode, security attributes, flags and template are ignored. Failure is
// INVALID_HANDLE_VALUE, not null.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD, HANDLE) {
    const std::string path = Native(fileName);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const bool writes = desiredAccess & GENERIC_WRITE;
    int flags = O_CLOEXEC | (writes ? ((desiredAccess & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY);
    switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    case OPEN_EXISTING: break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    struct stat info {};
    // Has to come before the open, which could truncate the file.
    if (writes && ::stat(path.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || nexa::IsReadOnlyMode(info.st_mode))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // The writes flag decides whether closing the handle goes through CloseWritten and can fail by
    // injection.
    return nexa::kernel::MakeHandle(new CFileObject(fd, writes));
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD numberOfBytesToWrite, LPDWORD numberOfBytesWritten, void*) {
    nexa::kernel::ObjectRef ref(file);
    const int fd = DescriptorOf(ref);
    // Cleared first, so a call that fails early reports 0 bytes.
    if (numberOfBytesWritten) *numberOfBytesWritten = 0;
    if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
    if (!buffer && numberOfBytesToWrite) return Fail(ERROR_INVALID_PARAMETER);
    const size_t done = nexa::faults::WriteAll(fd, buffer, numberOfBytesToWrite);
    if (numberOfBytesWritten) *numberOfBytesWritten = DWORD(done);
    // A short write still reports its count but answers FALSE: with 10 bytes of budget left, a
    // 50-byte write sets the count to 10 and fails with ERROR_DISK_FULL.
    return done == numberOfBytesToWrite ? TRUE : FailFromErrno();
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead, void*) {
    nexa::kernel::ObjectRef ref(file);
    const int fd = DescriptorOf(ref);
    if (numberOfBytesRead) *numberOfBytesRead = 0;
    if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
    ssize_t n;
    do n = ::read(fd, buffer, numberOfBytesToRead);
    while (n < 0 && errno == EINTR);
    if (n < 0) return FailFromErrno();
    if (numberOfBytesRead) *numberOfBytesRead = DWORD(n);
    // The end of the file is a success with a count of 0.
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    nexa::kernel::ObjectRef ref(file);
    const int fd = DescriptorOf(ref);
    if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
    return nexa::faults::Sync(fd) == 0 ? TRUE : FailFromErrno();
}

namespace nexa {

// The handle owns a duplicate, so the caller keeps fd and still has to close it. The object counts
// as not writable, and its close bypasses the injected failure.
HANDLE HandleForDescriptor(int fd) {
    const int copy = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    return kernel::MakeHandle(new CFileObject(copy, false));
}

// The descriptor is lent: it still belongs to the handle, must not be closed by the caller, and is
// good only while the handle stays open. CreateFileMappingW duplicates it for that reason.
int DescriptorOfHandle(HANDLE file) {
    kernel::ObjectRef ref(file);
    return DescriptorOf(ref);
}

}  // namespace nexa
