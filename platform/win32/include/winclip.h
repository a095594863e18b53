// The clipboard as an in-process store, and the global memory blocks it
// takes. One owner at a time opens it; data set while open replaces the
// format's data. Tests and the host read it back, and can make any one step
// fail.
#pragma once
#include <string>
#include "wintypes.h"

#define CF_UNICODETEXT 13
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
// Null on success, the block on failure (as Win32).
HGLOBAL GlobalFree(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// Takes the block on success; the caller keeps it on failure.
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);

namespace nexa {
enum class EClipboardFault { None, Open, Empty, Alloc, Set };
// The one step that fails until cleared (None).
void SetClipboardFault(EClipboardFault fault);
// The CF_UNICODETEXT text on the clipboard (up to its zero), empty when none.
std::u16string ClipboardText();
// Empties the store and closes it (between tests).
void ResetClipboard();
// Global blocks not yet freed (leak checks).
int LiveGlobalBlocks();
}  // namespace nexa
