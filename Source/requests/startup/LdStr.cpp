// Loading resource strings into a buffer or a CString.
#include "LdStr.h"
#include "QFFStrings.h"

namespace {
constexpr int kCStrChars = 255;
}

// maxChars leaves out the terminator, so the buffer must hold maxChars + 1 characters.
LPWSTR LdStr(UINT id, LPWSTR buffer, int maxChars) {
    if (!buffer || maxChars < 0) return buffer;
    buffer[0] = 0;
    LoadQFFString(id, buffer, maxChars + 1);
    return buffer;
}

// The result points into text and is valid only until text changes or is destroyed.
LPWSTR LdCStr(CString& text, UINT id) {
    WCHAR* buffer = text.GetBuffer(kCStrChars + 1);
    LdStr(id, buffer, kCStrChars);
    text.ReleaseBuffer();
    return const_cast<LPWSTR>(text.GetString());
}
