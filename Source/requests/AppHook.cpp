#include "AppHook.h"
#include "FileFmtAppHook.h"

namespace apphook {

CErrorAutoThrow GetThumbnailTable(vcFileFmtAppHook* hook, uint8_t** table) {
    return hook ? hook->GetThumbnailTable(table) : CErrorAutoThrow(QERR::InvalidArgument);
}

CErrorAutoThrow GetThumbnailPalette(vcFileFmtAppHook* hook, IBinAccessor** palette) {
    return hook ? hook->GetThumbnailPalette(palette) : CErrorAutoThrow(QERR::InvalidArgument);
}

int GetProfileInt(vcFileFmtAppHook* hook, const WCHAR* section, const WCHAR* entry, int fallback) {
    return hook->GetProfileInt(section, entry, fallback);
}

CString GetProfileString(vcFileFmtAppHook* hook, const WCHAR* section, const WCHAR* entry, const WCHAR* fallback) {
    return hook->GetProfileString(section, entry, fallback);
}

// The profile's writes report no errors the module acts on.
void WriteProfileInt(vcFileFmtAppHook* hook, const WCHAR* section, const WCHAR* entry, int value) {
    hook->WriteProfileInt(section, entry, value).Take();
}

void WriteProfileString(vcFileFmtAppHook* hook, const WCHAR* section, const WCHAR* entry, const WCHAR* value) {
    hook->WriteProfileString(section, entry, value).Take();
}

}  // namespace apphook
