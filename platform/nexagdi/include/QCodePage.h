// Code pages: the library's current system code page (process-wide,
// 1252 until set) and the code page of a font character set.
#pragma once
#include "wintypes.h"

UINT GetSystemACP() noexcept;
// Sets the current system code page; answers the one it replaces.
UINT SetSystemACP(UINT codePage) noexcept;
// The code page of a character set; the default set (1) and unknown sets
// give the current system code page.
UINT CharsetToCodepage(UINT charSet) noexcept;
