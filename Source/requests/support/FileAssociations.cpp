// The shell's file associations, read only: the user's choice of program
// under the shell's per-extension key when the system is major version 6,
// otherwise (or when that has none) the default value of the extension's
// key under HKEY_CLASSES_ROOT. A value that does not fit its buffer is a
// failed read, never a cut one.
#include "FileAssociations.h"
#include <string>
#include "requests/support/OperationGuard.h"
#include "winbase.h"
#include "winreg.h"

namespace {

constexpr const WCHAR* kUserChoiceKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";
constexpr const WCHAR* kUserChoiceSubKey = u"\\UserChoice";
constexpr const WCHAR* kProgIdValue = u"ProgId";
constexpr DWORD kVistaMajorVersion = 6;
constexpr DWORD kProgIdBytes = 256;
constexpr LONG kClassDefaultBytes = 255;

// The text of a REG_SZ read of `bytes` bytes, up to its first NUL.
std::u16string TextOf(const WCHAR* data, size_t bytes) {
    std::u16string text(data, bytes / sizeof(WCHAR));
    return text.substr(0, text.find(u'\0'));
}

bool UserChoice(const std::u16string& extension, CString& progId) {
    const std::u16string path = kUserChoiceKey + extension + kUserChoiceSubKey;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    WCHAR data[kProgIdBytes / sizeof(WCHAR)] = {};
    DWORD size = kProgIdBytes;
    const bool read = RegQueryValueExW(key, kProgIdValue, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) ==
                      ERROR_SUCCESS;
    RegCloseKey(key);
    if (read) progId = CString(std::u16string_view(TextOf(data, size)));
    return read;
}

bool ClassDefault(const std::u16string& extension, CString& progId) {
    WCHAR data[kClassDefaultBytes / sizeof(WCHAR) + 1] = {};
    LONG size = kClassDefaultBytes;
    if (RegQueryValueW(HKEY_CLASSES_ROOT, extension.c_str(), data, &size) != ERROR_SUCCESS) return false;
    progId = CString(std::u16string_view(TextOf(data, size_t(size))));
    return true;
}

}  // namespace

bool IsVista() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExW(&version) && version.dwMajorVersion == kVistaMajorVersion;
}

bool QueryRegKeyForFileExtensions(const WCHAR* extension, CString& progId) {
    if (!extension) return false;
    return nexa::GuardedOr(false, [&] {
        const std::u16string text(extension);
        // A "\\" would lead the look-up into another key.
        if (text.find(u'\\') != std::u16string::npos) return false;
        if (IsVista() && UserChoice(text, progId)) return true;
        return ClassDefault(text, progId);
    });
}

FileRegAssoc GetRegisteredFormatAssociation(const CString& progId, const CString& extension) {
    return nexa::GuardedOr(eAssocNone, [&] {
        CString found;
        if (!QueryRegKeyForFileExtensions(extension, found) || found.IsEmpty()) return eAssocNone;
        return found.Compare(progId) == 0 ? eAssocOurs : eAssocOther;
    });
}

bool IsExtensionRegistered(const CString& progId, const CString& extension) {
    return GetRegisteredFormatAssociation(progId, extension) == eAssocOurs;
}
