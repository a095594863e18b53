// What the module asks of the host's application hook, in one place.
#pragma once
#include <cstdint>
#include "NexaErrorCodes.h"
#include "afxstr.h"

class vcFileFmtAppHook;
struct IBinAccessor;

namespace apphook {

// Both thumbnail calls answer InvalidArgument for a null hook.
CErrorAutoThrow GetThumbnailTable(vcFileFmtAppHook* hook, uint8_t** table);
CErrorAutoThrow GetThumbnailPalette(vcFileFmtAppHook* hook, IBinAccessor** palette);
// The profile calls use the hook unchecked, so it must not be null.
int GetProfileInt(vcFileFmtAppHook* hook, const WCHAR* section, const WCHAR* entry, int fallback);
CString GetProfileString(vcFileFmtAppHook* hook, const WCHAR* section, const WCHAR* entry, const WCHAR* fallback);
// Neither write reports failure to its caller; a failed result is only traced, with the entry's
// name.
void WriteProfileInt(vcFileFmtAppHook* hook, const WCHAR* section, const WCHAR* entry, int value);
void WriteProfileString(vcFileFmtAppHook* hook, const WCHAR* section, const WCHAR* entry, const WCHAR* value);

}  // namespace apphook
