// Each thread's message queue and timers in the headless window system.
// Messages posted to a window that is not part of a dialog wait in the
// posting thread's queue until the host's pump (or a test) takes them;
// timers fire when the pump runs and their time, on a clock a test can
// replace, has come.
#pragma once
#include <functional>
#include "afxdlg.h"
#include "afxmsg.h"

#ifndef WM_TIMER
#define WM_TIMER 0x0113
#endif
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt{};
};
typedef MSG* LPMSG;

typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// The first waiting message of the calling thread for `window` (null: any)
// whose number lies in [first, last] (both 0: any), taken out with PM_REMOVE.
BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove);
// The window's most recently made pop-up that is still open (a dialog),
// else the window itself; null for a handle that is no window.
HWND GetLastActivePopup(HWND window);
// A timer of the calling thread; with a null window the identifier is a new
// one (as the real call does), which the procedure receives. 0 on failure.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);

// A top-level window, such as an application's main window.
class CFrameWnd : public CWnd {
public:
    BOOL Create(LPCWSTR className, LPCWSTR title);
};

namespace nexa::ui {

// The timers' clock in milliseconds; null gives back the real one.
void SetTimerClock(std::function<ULONGLONG()> clock);
// One turn of the host's pump: fires the calling thread's due timers (each
// once per turn), then dispatches its waiting messages to their windows.
// Answers the messages and timer calls it handled.
int PumpMessages();
// Fires due timers only, leaving posted messages waiting.
int FireDueTimers();
// Drops the calling thread's waiting messages and timers.
void ClearMessageQueue();

}  // namespace nexa::ui
