// Resource lookups of the MFC stand-in for dialogs and strings: they answer
// from the current resource handle (AfxGetResourceHandle), which the
// language service sets to a language resource data file. CString::LoadString
// goes through the same handle (installed with AfxSetStringLoader when this
// library loads).
#pragma once
#include "afxwin.h"
#include "nexa_resources.h"

// The dialog template `id` of the current resources; null when there is none.
const nexa::res::DialogTemplate* AfxFindDialogTemplate(UINT id);
// The same in the given resources.
const nexa::res::DialogTemplate* AfxFindDialogTemplate(HINSTANCE resources, UINT id);
// String `id` of the current resources; FALSE (and `text` untouched) when there is none.
BOOL AfxLoadResourceString(UINT id, CString& text);
// Icon `id` of the current resources; null when there is none.
HICON AfxLoadResourceIcon(UINT id);
