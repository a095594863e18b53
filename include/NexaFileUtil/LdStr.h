// Strings of the file-formats library, for this module and its neighbours.
#pragma once
#include "NexaFileUtilExport.h"
#include "afxstr.h"
#include "wintypes.h"

// String `id`, at most `maxChars` characters, into `buffer` (which holds
// maxChars + 1). Answers `buffer`; an unknown string leaves it empty.
NEXAFILEUTIL_API LPWSTR LdStr(UINT id, LPWSTR buffer, int maxChars);
// String `id`, at most 255 characters, into `text`; answers its buffer.
NEXAFILEUTIL_API LPWSTR LdCStr(CString& text, UINT id);
