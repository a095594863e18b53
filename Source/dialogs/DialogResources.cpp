// Resources, help and borrowed texts of the module's dialogs.
#include "DialogResources.h"
#include "DialogIds.h"
#include "QFFStrings.h"
#include "afxwin.h"

void ShowDialogHelp(UINT templateId) {
    CDialogResourceScope scope;
    if (CWinApp* app = AfxGetApp()) app->WinHelp(dlgid::kHelpContextBase + templateId, HELP_CONTEXT);
}

CString LoadFormatLibraryString(UINT id) {
    WCHAR buffer[256] = {};
    LoadQFFString(id, buffer, 255);
    return CString(buffer);
}

CString ProfileDisplayName(const CString& fileName) {
    int dot = fileName.ReverseFind(u'.');
    return dot < 0 ? fileName : fileName.Left(dot);
}
