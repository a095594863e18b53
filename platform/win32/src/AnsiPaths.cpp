// Eight-bit text and paths: UTF-8 conversions under the Win32 names, the
// temporary folder and names in 8-bit form, short paths (none here) and the
// process's current directory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nexa_platform.h"
#include "windows.h"
#include "winfile.h"

namespace {

// Answers path questions by asking POSIX and converting between UTF-16 and UTF-8 at the edges. The
// calls that fill a caller's buffer with a folder or short path share one size rule: a null or
// short buffer is left untouched and the answer is the size needed with the terminator, while
// success answers the length without it. For the four units of "/tmp", a size of 4 answers 5 and a
// size of 5 copies and answers 4. Failures set the last error and answer 0 or FALSE.
DWORD CopyAnswer(const std::u16string& text, DWORD size, LPWSTR buffer) {
    if (!buffer || size <= text.size()) return DWORD(text.size() + 1);
    std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
    buffer[text.size()] = 0;
    return DWORD(text.size());
}

}  // namespace


DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, which also keeps path.back() below off an empty string.
    std::string path = folder && *folder ? folder : "/tmp";
    if (path.back() != '/') path += '/';
    if (!buffer || size <= path.size()) return DWORD(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return DWORD(path.size());
}

UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName) {
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WCHAR wide[MAX_PATH];
    const UINT answer = GetTempFileNameW(nexa::Utf8ToUtf16(pathName).c_str(),
                                         nexa::Utf8ToUtf16(prefixString ? prefixString : "").c_str(), unique, wide);
    if (answer == 0) return 0;
    const std::string name = nexa::Utf16ToUtf8(wide);
    // One UTF-16 unit can take up to three UTF-8 bytes, so a name that fitted the wide buffer may
    // not fit MAX_PATH bytes.
    if (name.size() >= MAX_PATH) {
        // With `unique` 0 the Win32 call creates the file; the caller never learns its name on
        // this path, so it is removed here.
        if (unique == 0) ::unlink(nexa::ToNativePath(wide).c_str());
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    return answer;
}

DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size) {
    if (!longPath || !*longPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (::access(nexa::ToNativePath(longPath).c_str(), F_OK) != 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return 0;
    }
    // The path itself is the answer, once it is known to exist.
    return CopyAnswer(longPath, size, shortPath);
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
    // With a null buffer getcwd allocates the result, hence the free after conversion.
    char* current = ::getcwd(nullptr, 0);
    if (!current) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    const std::u16string path = nexa::Utf8ToUtf16(current);
    std::free(current);
    return CopyAnswer(path, size, buffer);
}

BOOL SetCurrentDirectoryW(LPCWSTR pathName) {
    if (!pathName || !*pathName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (::chdir(nexa::ToNativePath(pathName).c_str()) == 0) return TRUE;
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
}

// Holds the folder by descriptor, not by path, so Restore still finds it after a rename. The
// destructor only closes it; going back takes an explicit Restore, which answers false if the open
// failed.
nexa::CKeptCurrentDirectory::CKeptCurrentDirectory() : m_folder(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
nexa::CKeptCurrentDirectory::~CKeptCurrentDirectory() {
    if (m_folder >= 0) ::close(m_folder);
}
bool nexa::CKeptCurrentDirectory::Restore() const { return m_folder >= 0 && ::fchdir(m_folder) == 0; }
