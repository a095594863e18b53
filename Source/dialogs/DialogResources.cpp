// Resources, help and borrowed texts of the module's dialogs.
#include "DialogResources.h"
#include "DialogIds.h"
#include "QFFStrings.h"
#include "afxdlg.h"
#include "afxwin.h"

void ShowDialogHelp(UINT templateId) {
    CDialogResourceScope scope;
    // The context for template 21119 is 0x20000 + 0x527F = 0x2527F. Without an application object
    // nothing happens.
    if (CWinApp* app = AfxGetApp()) app->WinHelp(dlgid::kHelpContextBase + templateId, HELP_CONTEXT);
}

CString LoadFormatLibraryString(UINT id) {
    // Zeroed first, so a load that writes nothing yields an empty string; passing 255 leaves the
    // last element as terminator.
    WCHAR buffer[256] = {};
    LoadQFFString(id, buffer, 255);
    return CString(buffer);
}

void FillWithFormatLibraryStrings(CComboBox& combo, std::span<const UINT> ids, int selected) {
    combo.ResetContent();
    for (UINT id : ids) combo.AddString(LoadFormatLibraryString(id));
    combo.SetCurSel(selected);
}

CString ProfileDisplayName(const CString& fileName) {
    // Only the last dot counts: "a.b.icc" shows as "a.b".
    int dot = fileName.ReverseFind(u'.');
    return dot < 0 ? fileName : fileName.Left(dot);
}
