// Calls into the host's application hook: thumbnail table and palette, profile reads and writes.
#include "requests/support/AppHook.h"
#include "requests/dispatch/DroppedResult.h"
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

// The profile's writes report no errors the module acts on: a failure is traced only.
void WriteProfileInt(vcFileFmtAppHook* hook, const WCHAR* section, const WCHAR* entry, int value) {
    TraceDropped(u"vcFileFmtAppHook::WriteProfileInt", entry, hook->WriteProfileInt(section, entry, value));
}

void WriteProfileString(vcFileFmtAppHook* hook, const WCHAR* section, const WCHAR* entry, const WCHAR* value) {
    TraceDropped(u"vcFileFmtAppHook::WriteProfileString", entry, hook->WriteProfileString(section, entry, value));
}

}  // namespace apphook
