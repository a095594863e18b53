// The per-thread message queue and timers of the headless window system.
#include "afxqueue.h"
#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>
#include "WindowState.h"
#include "afxwin.h"

namespace nexa::ui {
namespace {

// Keeps posted messages and timers for each thread, and the list of dialog pop-ups. PostToThread
// and SetTimer fill the calling thread's queue, and PumpMessages empties it: due timers fire
// first, then messages are sent one by one to their windows. Time comes from a replaceable clock,
// so timers can be driven without waiting. Nothing fires by itself; a thread has to pump.
struct Timer {
    HWND window;
    UINT_PTR id;
    ULONGLONG period;
    // A point in time on the clock of Now, not a remaining delay.
    ULONGLONG due;
    // When null, the window gets WM_TIMER instead.
    TIMERPROC procedure;
};

struct ThreadQueue {
    std::deque<MSG> messages;
    std::vector<Timer> timers;
};

ThreadQueue& Queue() {
    // Being thread_local, it needs no lock, but a thread can neither see nor kill another's
    // timers.
    thread_local ThreadQueue queue;
    return queue;
}

// Unlike the queues, the clock is shared by all threads.
std::function<ULONGLONG()>& ClockHook() {
    static std::function<ULONGLONG()> clock;
    return clock;
}

ULONGLONG Now() {
    if (ClockHook()) return ClockHook()();
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed, so timers keep their
    // spacing.
    return ULONGLONG(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool Matches(const MSG& m, HWND window, UINT first, UINT last) {
    if (window && m.hwnd != window) return false;
    // A range of 0 to 0 means no filter, as in the Windows call.
    return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

// Dialog windows in the order they were made, for the last active pop-up.
std::vector<Window*>& Popups() {
    static std::vector<Window*> made;
    return made;
}

}  // namespace

void PostToThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Queue().messages.push_back(MSG{hwnd, message, wParam, lParam, DWORD(Now()), {}});
}

void NotePopup(Window* dialog) { Popups().push_back(dialog); }

void SetTimerClock(std::function<ULONGLONG()> clock) { ClockHook() = std::move(clock); }

int FireDueTimers() {
    int fired = 0;
    // One reading serves the whole pass, so slow procedures do not make further timers due within
    // it.
    const ULONGLONG now = Now();
    // A procedure may set or kill timers: walk a copy, re-checking each.
    const std::vector<Timer> snapshot = Queue().timers;
    for (const Timer& t : snapshot) {
        auto& live = Queue().timers;
        auto it = std::find_if(live.begin(), live.end(),
                               [&](const Timer& x) { return x.window == t.window && x.id == t.id; });
        // Skips timers that an earlier procedure killed or set anew, since a new one is due later.
        if (it == live.end() || it->due > now) continue;
        // Rearmed before the call, because the procedure may change the list and invalidate the
        // iterator. Missed periods are not made up: with period 100, due at 100 and now at 350, it
        // fires once and is next due at 450.
        it->due = now + it->period;
        ++fired;
        if (t.procedure) {
            t.procedure(t.window, WM_TIMER, t.id, DWORD(now));
        } else if (t.window) {
            SendMessageW(t.window, WM_TIMER, t.id, 0);
        }
    }
    return fired;
}

int PumpMessages() {
    int handled = FireDueTimers();
    MSG m;
    // Runs until the queue is empty, so messages posted by the handlers are handled too. Each is
    // removed before it is sent, which lets a handler pump again.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        // A message without a window is taken off and counted, but has no receiver.
        if (m.hwnd) SendMessageW(m.hwnd, m.message, m.wParam, m.lParam);
        ++handled;
    }
    return handled;
}

void ClearMessageQueue() {
    Queue().messages.clear();
    Queue().timers.clear();
}

}  // namespace nexa::ui

using namespace nexa::ui;

BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
    auto& waiting = Queue().messages;
    // Takes the oldest match, so messages that the filter passes over keep their place.
    auto it = std::find_if(waiting.begin(), waiting.end(),
                           [&](const MSG& m) { return Matches(m, window, first, last); });
    if (it == waiting.end()) return FALSE;
    if (message) *message = *it;
    if (remove & PM_REMOVE) waiting.erase(it);
    return TRUE;
}

HWND GetLastActivePopup(HWND window) {
    if (!Live(window)) return nullptr;
    auto& made = Popups();
    // Destroy does not touch this list, so dead dialogs are dropped here before the newest is
    // read.
    made.erase(std::remove_if(made.begin(), made.end(), [](Window* w) { return !Live(H(w)); }), made.end());
    return made.empty() ? window : H(made.back());
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    if (window && !Live(window)) return 0;
    static UINT_PTR nextThreadTimer = 0x7FF0;
    // A timer without a window ignores the given id and gets a fresh one, which the caller needs
    // for KillTimer.
    if (!window) id = ++nextThreadTimer;
    auto& timers = Queue().timers;
    // Setting the same id for the same window again replaces the old timer instead of adding a
    // second.
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.window == window && t.id == id; }),
                 timers.end());
    // Periods below 10 ms are raised to 10, so an elapse of 0 does not fire on every pass.
    const ULONGLONG period = std::max<UINT>(elapse, 10);
    timers.push_back(Timer{window, id, period, Now() + period, procedure});
    return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    auto& timers = Queue().timers;
    const auto before = timers.size();
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.window == window && t.id == id; }),
                 timers.end());
    return timers.size() != before;
}

BOOL CFrameWnd::Create(LPCWSTR className, LPCWSTR title) {
    if (m_hWnd) return FALSE;
    DLGITEMTEMPLATEDATA self;
    self.className = className ? className : u"frame";
    self.text = title ? title : u"";
    // The qualified name is needed because the member Create hides the window function.
    Window* w = nexa::ui::Create(nullptr, self);
    return Attach(H(w));
}
