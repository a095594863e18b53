// Path conversion and file attributes.
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include "nexa_platform.h"
#include "windows.h"

namespace nexa {
// Turns Win32 paths into native ones and answers attribute and access queries about them. Both
// queries convert the path with ToNativePath and pass it through ResolveModuleFile, which may swap
// a missing .dll for a shared object beside it, and then ask the system about the result. Nothing
// is cached, so each query sees the disk as it is.
std::string ToNativePath(std::u16string_view path) {
    std::string native = Utf16ToUtf8(path);
    for (char& c : native)
        if (c == '\\') c = '/';
    return native;
}
std::string ToNativePath(const WCHAR* path) { return path ? ToNativePath(std::u16string_view(path)) : std::string(); }

// The suffix must be given in lower case, since just the text is lowered.
static bool EndsWithNoCase(const std::string& text, const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) return false;
    return true;
}

// Tries the path as given, then the stem with .so, then the same with a "lib" prefix:
// "/m/Core.DLL" leads to "/m/Core.so" and "/m/libCore.so". If none exists the given path comes
// back, so the caller's own check fails on the name it asked for.
std::string ResolveModuleFile(const std::string& nativePath) {
    struct stat info {};
    if (::stat(nativePath.c_str(), &info) == 0) return nativePath;
    if (!EndsWithNoCase(nativePath, ".dll")) return nativePath;
    std::string stem = nativePath.substr(0, nativePath.size() - 4);
    std::string sharedObject = stem + ".so";
    if (::stat(sharedObject.c_str(), &info) == 0) return sharedObject;
    // Shared libraries built here carry the usual "lib" prefix.
    size_t slash = stem.rfind('/');
    std::string prefixed = slash == std::string::npos ? "lib" + stem + ".so"
                                                      : stem.substr(0, slash + 1) + "lib" + stem.substr(slash + 1) + ".so";
    if (::stat(prefixed.c_str(), &info) == 0) return prefixed;
    return nativePath;
}
}  // namespace nexa

DWORD GetFileAttributesW(LPCWSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string native = nexa::ResolveModuleFile(nexa::ToNativePath(fileName));
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (nexa::IsReadOnlyMode(info.st_mode)) attributes |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL is valid only alone, so it is used when no other bit is set.
    if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
    return attributes;
}

int _waccess(const WCHAR* path, int mode) {
    if (!path) return -1;
    // F_OK is 0, so mode 0 tests existence alone; 2 adds writing, 4 reading, and 6 asks for both.
    int flags = F_OK;
    if (mode & 2) flags |= W_OK;
    if (mode & 4) flags |= R_OK;
    return ::access(nexa::ResolveModuleFile(nexa::ToNativePath(path)).c_str(), flags) == 0 ? 0 : -1;
}
