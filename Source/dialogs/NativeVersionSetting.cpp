// "LUMX3Compatible" under the native format's encoding key.
#include "NativeVersionSetting.h"
#include "windows.h"

namespace {
constexpr const WCHAR* kKey = u"Software\\Tavix\\Lumora\\D15\\Encoding\\LUM\\";
constexpr const WCHAR* kValue = u"LUMX3Compatible";
}  // namespace

DWORD ReadNativeCompatibleChoice() {
    HKEY key = nullptr;
    // A key that cannot be opened reads as 0, so callers cannot tell it from a stored 0.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
    DWORD value = 0, type = 0, size = sizeof(value);
    // size goes in as the four bytes of the buffer; longer data makes the query fail, and the
    // result is then 0.
    LSTATUS status = RegQueryValueExW(key, kValue, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && size != 0 ? value : 0;
}

void WriteNativeCompatibleChoice(DWORD value) {
    HKEY key = nullptr;
    // Opens the key or creates it with its missing parents, so the first write needs no
    // preparation.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}
