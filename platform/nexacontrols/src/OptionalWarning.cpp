// Optional warnings: the library's texts by warning type, and the types the
// user turned off.
#include <set>
#include "NexaControls.h"
#include "afxdriver.h"

namespace {
std::set<int>& Suppressed() {
    static std::set<int> types;
    return types;
}

const char16_t* WarningText(int type) {
    switch (type) {
    case 8: return u"The file was opened, but some of its settings could not be used.";
    case 15: return u"The file was opened, but some of its contents could not be read.";
    case 32: return u"This file can be handed back to the program it came from.";
    default: return u"The file was opened with a warning.";
    }
}
}  // namespace

int COptionalWarning::Present(int type, bool withCancel, bool defaultCancel, LPCWSTR text, HWND parent, int) {
    if (IsSuppressed(type)) return IDOK;
    UINT flags = MB_ICONWARNING | (withCancel ? MB_OKCANCEL : MB_OK) | (withCancel && defaultCancel ? MB_DEFBUTTON2 : 0);
    return MessageBoxW(parent, text && *text ? text : WarningText(type), u"Warning", flags);
}

void COptionalWarning::SetSuppressed(int type, bool suppressed) {
    if (suppressed) Suppressed().insert(type);
    else Suppressed().erase(type);
}

bool COptionalWarning::IsSuppressed(int type) { return Suppressed().count(type) != 0; }
