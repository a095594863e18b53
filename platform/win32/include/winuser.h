// Desktop pieces of the Win32 stand-in: registered window messages, key
// state (headless: every key is up), cursors (no display: tracked only),
// and integer resource names.
#pragma once
#include "wintypes.h"

#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

// Same name (ignoring case) gives the same number, from 0xC000 up.
UINT RegisterWindowMessageW(LPCWSTR name);

#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
// Answers a distinct handle per system cursor ID (instance null), null else.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR cursorName);
// Answers the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
// Answers the new display count.
int ShowCursor(BOOL show);

// Resources of a module (data-file modules carry them; see nexa_resources.h).
// Copies string `id` into the buffer (cut to fit, terminated) and answers
// its length; 0 when there is none. A size of 0 answers the length alone.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_ERROR MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_WARNING MAKEINTRESOURCEW(32515)
#define IDI_INFORMATION MAKEINTRESOURCEW(32516)
#define IDI_HAND IDI_ERROR
#define IDI_EXCLAMATION IDI_WARNING
#define IDI_ASTERISK IDI_INFORMATION
// Instance null: a distinct handle per system icon ID. Otherwise the
// module's icon resource; null when there is none.
HICON LoadIconW(HINSTANCE instance, LPCWSTR iconName);
BOOL DestroyIcon(HICON icon);

// Thread message queues. Each thread has one; posted messages wait there
// in order until a peek with PM_REMOVE takes them (the range filter picks
// the first message inside it; 0, 0 takes any).
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_USER 0x0400
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
// Waits until a handle is signalled (WAIT_OBJECT_0 + its index), a message
// is posted to the thread's queue after its last peek or wait
// (WAIT_OBJECT_0 + count), or the time passes (WAIT_TIMEOUT).
#define QS_KEY 0x0001
#define QS_POSTMESSAGE 0x0008
#define QS_ALLINPUT 0x04FF
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);
