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

#include "FileFaults.h"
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

// What the replaced file hands on to its successor.
struct SReplacedFile {
    bool exists = false;
    struct stat status {};
};

// False for a target that may not be replaced (a folder or read-only).
bool ReadReplaced(const std::string& target, SReplacedFile& replaced) {
    replaced.exists = ::stat(target.c_str(), &replaced.status) == 0;
    if (!replaced.exists) return errno == ENOENT;
    return !S_ISDIR(replaced.status.st_mode) && !IsReadOnlyMode(replaced.status.st_mode);
}

// Sync first, so the name never points at bytes the disk does not hold;
// then the old file's mode (owner and group where we may set them).
bool PrepareSuccessor(int fd, const SReplacedFile& replaced) {
    faults::AtStep(EReplaceStep::BeforeSync);
    if (faults::Sync(fd) != 0) return false;
    faults::AtStep(EReplaceStep::AfterSync);
    faults::AtStep(EReplaceStep::BeforeMode);
    if (replaced.exists) {
        // Only root may give a file away; a failure keeps our own owner.
        (void)::fchown(fd, replaced.status.st_uid, replaced.status.st_gid);
    }
    const mode_t mode = replaced.exists ? replaced.status.st_mode & 07777 : mode_t(0666u & ~CurrentUmask());
    if (::fchmod(fd, mode) != 0) return false;
    faults::AtStep(EReplaceStep::AfterMode);
    return true;
}

}  // namespace

DWORD ReplaceWithFile(const std::string& temporary, const std::string& to) {
    const std::string target = FollowLinks(to);
    SReplacedFile replaced;
    if (temporary.empty() || target.empty() || !ReadReplaced(target, replaced)) return ERROR_ACCESS_DENIED;
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ERROR_FILE_NOT_FOUND;
    const bool prepared = PrepareSuccessor(fd, replaced);
    const bool closed = ::close(fd) == 0;
    if (!prepared || !closed) return ERROR_ACCESS_DENIED;
    faults::AtStep(EReplaceStep::BeforeRename);
    if (std::rename(temporary.c_str(), target.c_str()) != 0) return ERROR_ACCESS_DENIED;
    faults::AtStep(EReplaceStep::AfterRename);
    // The rename is in place once the folder is on disk; a failed folder
    // sync cannot undo it, so it does not change the answer.
    SyncFolder(FolderOf(target));
    if (FolderOf(temporary) != FolderOf(target)) SyncFolder(FolderOf(temporary));
    return ERROR_SUCCESS;
}

CFileReplacement::CFileReplacement(const WCHAR* target, const char* prefix)
    : m_target(FollowLinks(ToNativePath(target))), m_prefix(prefix ? prefix : "") {}

CFileReplacement::~CFileReplacement() { Discard(); }

DWORD CFileReplacement::Begin() {
    Discard();
    if (m_target.empty()) return ERROR_INVALID_PARAMETER;
    SReplacedFile replaced;
    if (!ReadReplaced(m_target, replaced)) return ERROR_ACCESS_DENIED;
    m_targetExisted = replaced.exists;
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
    const size_t done = faults::WriteAll(fd, data, size);
    const bool closed = faults::CloseWritten(fd) == 0;
    return closed && done == size ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD CFileReplacement::Commit() {
    if (m_temporary.empty()) return ERROR_INVALID_HANDLE;
    const DWORD replaced = ReplaceWithFile(m_temporary, m_target);
    if (replaced != ERROR_SUCCESS) {
        Discard();
        return replaced;
    }
    m_temporary.clear();
    m_wideTemporary.clear();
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
