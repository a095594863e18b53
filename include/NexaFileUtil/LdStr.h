// Strings of the file-formats library, for this module and its neighbours.
#pragma once
#include "afxstr.h"
#include "wintypes.h"

// String `id`, at most `maxChars` characters, into `buffer` (which holds
// maxChars + 1). Answers `buffer`; an unknown string leaves it empty.
LPWSTR LdStr(UINT id, LPWSTR buffer, int maxChars);
// String `id`, at most 255 characters, into `text`; answers its buffer.
LPWSTR LdCStr(CString& text, UINT id);
