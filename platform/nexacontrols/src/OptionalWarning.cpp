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

struct SWarning {
    int type;
    const char16_t* text;
    UINT buttons;  // 0: OK, or OK and Cancel as the caller asks
};

// The hand-back warning (32) asks: Yes hands back now, No later, Cancel stops the open.
constexpr SWarning kWarnings[] = {
    {8, u"The file was opened, but some of its settings could not be used.", 0},
    {15, u"The file was opened, but some of its contents could not be read.", 0},
    {32, u"This file can be handed back to the program it came from. Hand it back now?", MB_YESNOCANCEL},
};
constexpr SWarning kOtherWarning = {0, u"The file was opened with a warning.", 0};

const SWarning& WarningOf(int type) {
    for (const SWarning& w : kWarnings)
        if (w.type == type) return w;
    return kOtherWarning;
}
}  // namespace

int COptionalWarning::Present(int type, bool withCancel, bool defaultCancel, LPCWSTR text, HWND parent, int) {
    if (IsSuppressed(type)) return IDOK;
    const SWarning& warning = WarningOf(type);
    const UINT buttons = warning.buttons ? warning.buttons : withCancel ? MB_OKCANCEL : MB_OK;
    const UINT flags = MB_ICONWARNING | buttons | (withCancel && defaultCancel ? MB_DEFBUTTON2 : 0);
    return MessageBoxW(parent, text && *text ? text : warning.text, u"Warning", flags);
}

void COptionalWarning::SetSuppressed(int type, bool suppressed) {
    if (suppressed) Suppressed().insert(type);
    else Suppressed().erase(type);
}

bool COptionalWarning::IsSuppressed(int type) { return Suppressed().count(type) != 0; }
