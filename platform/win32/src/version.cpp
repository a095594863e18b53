// The system version the stand-in reports: Windows NT, with the major
// version taken from the NEXA_WINDOWS_VERSION setting (10 when unset or not
// a positive number), read on every call so a host or test can change it.
#include <cstdlib>
#include <cstring>
#include "windows.h"

namespace {
constexpr DWORD kDefaultMajorVersion = 10;

DWORD MajorVersionSetting() {
    const char* setting = std::getenv("NEXA_WINDOWS_VERSION");
    if (!setting || !*setting) return kDefaultMajorVersion;
    char* end = nullptr;
    const unsigned long value = std::strtoul(setting, &end, 10);
    if (*end != '\0' || value == 0 || value > 0xFFFF) return kDefaultMajorVersion;
    return DWORD(value);
}
}  // namespace

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, sizeof(OSVERSIONINFOW) - sizeof(DWORD));
    info->dwMajorVersion = MajorVersionSetting();
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}
