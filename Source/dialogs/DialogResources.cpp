// Resource scope and help of the module's dialogs.
#include "DialogResources.h"
#include "DialogIds.h"

CDialogResourceScope::CDialogResourceScope(const WCHAR*) : m_guard(nullptr) {}
CDialogResourceScope::~CDialogResourceScope() = default;

void ShowDialogHelp(UINT templateId) {
    CDialogResourceScope scope;
    (void)(dlgid::kHelpContextBase + templateId);
}

#include "afxstr.h"

CString LoadFormatLibraryString(UINT id) {
    WCHAR buffer[256] = {};
    (void)id;
    return CString(buffer);
}

CString ProfileDisplayName(const CString& fileName) {
    int dot = fileName.ReverseFind(u'.');
    return dot < 0 ? fileName : fileName.Left(dot);
}
