// FindFirstFile and FindNextFile over a folder, with wildcards matched ignoring case.
#include <dirent.h>
#include <sys/stat.h>
#include <atomic>
#include <memory>
#include <string>
#include <vector>
#include "nexa_platform.h"
#include "winfind.h"
#include "wstr.h"

namespace {

// Holds one search: the folder, the names matched in it and the position of the next one.
// FindFirstFileW collects the names up front and returns the heap object itself as the handle;
// FindNextFileW moves through the list, and FindClose frees it. File data is read by Fill when an
// entry is handed out, so an entry deleted in the meantime is passed over, while files created
// after the first call do not appear.
struct SSearch {
    std::string folder;
    std::vector<std::string> names;
    size_t next = 0;
};

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Matches ignoring ASCII case, as the file system of the original platform does.
bool Matches(const char* pattern, const char* name) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    while (*pattern) {
        if (*pattern == '*') {
            // Tries the rest of the pattern against each tail of the name, the empty one included.
            // For "*.txt" and "a.TXT" the tail "a.TXT" fails and ".TXT" matches. The loop settles
            // the answer, so nothing after it runs for a star.
            for (const char* rest = name;; ++rest) {
                if (Matches(pattern + 1, rest)) return true;
                if (!*rest) return false;
            }
        }
        // A question mark takes exactly one byte, so it fails at the end of the name.
        if (!*name || (*pattern != '?' && lower(*pattern) != lower(*name))) return false;
        ++pattern;
        ++name;
    }
    return !*name;
}

void ToFileTime(const struct timespec& time, FILETIME& out) {
    // 100-ns intervals since 1601-01-01.
    const ULONGLONG ticks = ULONGLONG(time.tv_sec + 11644473600LL) * 10000000ull + ULONGLONG(time.tv_nsec / 100);
    out.dwLowDateTime = DWORD(ticks);
    out.dwHighDateTime = DWORD(ticks >> 32);
}

bool Fill(const std::string& folder, const std::string& name, LPWIN32_FIND_DATAW data) {
    struct stat info;
    // stat follows links, so a link whose target is gone fails here and the search skips it.
    if (::stat((folder + name).c_str(), &info) != 0) return false;
    *data = {};
    data->dwFileAttributes = S_ISDIR(info.st_mode) ? 0x10 : 0x80;
    if (!(info.st_mode & S_IWUSR)) data->dwFileAttributes |= 0x1;  // read-only
    // A symbolic link shows as what it names, marked as a reparse point.
    struct stat entry;
    if (::lstat((folder + name).c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) data->dwFileAttributes |= 0x400;
    // The modification time stands in for the creation time, which struct stat does not carry.
    ToFileTime(info.st_mtim, data->ftCreationTime);
    ToFileTime(info.st_atim, data->ftLastAccessTime);
    ToFileTime(info.st_mtim, data->ftLastWriteTime);
    // A size of 5 GiB, 0x140000000, is split into high 1 and low 0x40000000.
    data->nFileSizeHigh = DWORD(ULONGLONG(info.st_size) >> 32);
    data->nFileSizeLow = DWORD(info.st_size);
    return wcscpy_bounded(data->cFileName, MAX_PATH, nexa::Utf8ToUtf16(name).c_str());
}

std::atomic<UINT> g_errorMode{0};

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (!pattern || !*pattern || !data) return INVALID_HANDLE_VALUE;
    const std::string native = nexa::ToNativePath(pattern);
    const size_t slash = native.rfind('/');
    auto search = std::make_unique<SSearch>();
    // The slash stays on the folder so that folder and name can simply be joined; an empty folder
    // means the current one.
    search->folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? native : native.substr(slash + 1);
    if (leaf.empty()) return INVALID_HANDLE_VALUE;
    if (!HasWildcard(leaf)) {
        // A module name finds the file that stands for it on disk.
        const std::string resolved = nexa::ResolveModuleFile(search->folder + leaf);
        // ResolveModuleFile changes only the part after the last slash, so cutting off the
        // folder's length leaves the leaf: "mods/Core.dll" may yield "libCore.so". Whether the
        // file exists is left to Fill.
        search->names.push_back(resolved.substr(search->folder.size()));
    } else if (DIR* dir = ::opendir(search->folder.empty() ? "." : search->folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (Matches(leaf.c_str(), entry->d_name)) search->names.push_back(entry->d_name);
        ::closedir(dir);
    }
    while (search->next < search->names.size()) {
        // release hands the object to the caller, who must pass it to FindClose; on failure the
        // unique_ptr frees it.
        if (Fill(search->folder, search->names[search->next++], data)) return search.release();
    }
    return INVALID_HANDLE_VALUE;
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
    if (!handle || handle == INVALID_HANDLE_VALUE || !data) return FALSE;
    // The handle is cast unchecked, so it must come from FindFirstFileW and not be closed yet. The
    // position is not locked: threads sharing a handle have to take turns.
    auto* search = static_cast<SSearch*>(handle);
    while (search->next < search->names.size())
        if (Fill(search->folder, search->names[search->next++], data)) return TRUE;
    return FALSE;
}

BOOL FindClose(HANDLE handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE) return FALSE;
    delete static_cast<SSearch*>(handle);
    return TRUE;
}

// The mode is only stored here; exchange returns the previous one in the same step.
UINT SetErrorMode(UINT mode) { return g_errorMode.exchange(mode); }
UINT GetErrorMode() { return g_errorMode.load(); }
