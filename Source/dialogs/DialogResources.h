// The module's language resources made current for a dialog's whole run,
// with the language service's resource lock held; help for a template; and
// the texts the dialogs take from other libraries.
#pragma once
#include <span>
#include "afxstr.h"
#include "requests/startup/QiroResourceManager.h"

class CComboBox;

class CDialogResourceScope final {
public:
    // The resources of the named module (this module's own by default).
    explicit CDialogResourceScope(const WCHAR* moduleName = u"NexaFileUtil") : m_guard(CString(moduleName)) {}
    CDialogResourceScope(const CDialogResourceScope&) = delete;
    CDialogResourceScope& operator=(const CDialogResourceScope&) = delete;

private:
    CQiroResourceManager m_guard;
};

// Asks the application for help on a dialog template (HELP_CONTEXT).
void ShowDialogHelp(UINT templateId);

// A string of the file-formats library's own table (empty when it has none).
CString LoadFormatLibraryString(UINT id);
// Refills a combo with those strings, in order, and selects one entry.
void FillWithFormatLibraryStrings(CComboBox& combo, std::span<const UINT> ids, int selected);
// The profile name a static shows: the file name cut before its last ".";
// a name without "." shows whole.
CString ProfileDisplayName(const CString& fileName);
