// The replace steps: a temporary file beside the target, synced, given the
// old file's mode and renamed onto it, then the folder synced.
#include "nexa_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "nexa_platform.h"
#include "winbase.h"
#include "wstr.h"

namespace nexa {
namespace {

constexpr int kMaxLinkHops = 40;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names once symbolic links are followed (also a link whose
// file does not exist yet); the path itself when it is no link.
std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
        if (length <= 0) return path;
        std::string next(buffer, size_t(length));
        path = next.front() == '/' ? next : FolderOf(path) + "/" + next;
    }
    return path;
}

// The process's umask, read without changing it.
unsigned CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return unsigned(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

CFileReplacement::CFileReplacement(const WCHAR* target, const char* prefix)
    : m_target(FollowLinks(ToNativePath(target))), m_prefix(prefix ? prefix : "") {}

CFileReplacement::~CFileReplacement() { Discard(); }

DWORD CFileReplacement::Begin() {
    Discard();
    if (m_target.empty()) return ERROR_INVALID_PARAMETER;
    struct stat st {};
    m_targetExisted = ::stat(m_target.c_str(), &st) == 0;
    if (m_targetExisted) {
        // Read-only as the owner's write bit says, whoever runs the request.
        if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;
        m_mode = unsigned(st.st_mode) & 07777;
    } else {
        m_mode = 0666u & ~CurrentUmask();
    }
    std::string name = FolderOf(m_target) + "/" + m_prefix + "XXXXXX.tmp";
    // Made exclusively, readable and writable by us only.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return ERROR_PATH_NOT_FOUND;
    ::close(fd);
    m_temporary = name;
    m_wideTemporary = Utf8ToUtf16(name);
    return ERROR_SUCCESS;
}

DWORD CFileReplacement::Write(const void* data, size_t size) {
    if (m_temporary.empty()) return ERROR_INVALID_HANDLE;
    const int fd = ::open(m_temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return ERROR_ACCESS_DENIED;
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    const bool closed = ::close(fd) == 0;
    return closed && done == size ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD CFileReplacement::Commit() {
    if (m_temporary.empty()) return ERROR_INVALID_HANDLE;
    const int fd = ::open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC);
    bool done = fd >= 0 && ::fsync(fd) == 0 && ::fchmod(fd, mode_t(m_mode)) == 0;
    if (fd >= 0) done = ::close(fd) == 0 && done;
    done = done && std::rename(m_temporary.c_str(), m_target.c_str()) == 0;
    if (!done) {
        Discard();
        return ERROR_ACCESS_DENIED;
    }
    m_temporary.clear();
    m_wideTemporary.clear();
    // The rename is in place once the folder is on disk; a failed folder
    // sync cannot undo it, so it does not change the answer.
    SyncFolder(FolderOf(m_target));
    return ERROR_SUCCESS;
}

void CFileReplacement::Discard() noexcept {
    if (m_temporary.empty()) return;
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
    m_wideTemporary.clear();
}

DWORD ReplaceFileContents(const WCHAR* target, const void* data, size_t size, const char* prefix) {
    CFileReplacement replacement(target, prefix);
    if (DWORD begun = replacement.Begin(); begun != ERROR_SUCCESS) return begun;
    if (DWORD written = replacement.Write(data, size); written != ERROR_SUCCESS) return written;
    return replacement.Commit();
}

}  // namespace nexa
