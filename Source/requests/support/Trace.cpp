// The tracer and its process-wide switch. The switch is settled once, at
// the first trace line: a "LUM_OUTPUT_DEBUG_ENABLE" event that some module
// of the process already made gives the answer (on when signalled);
// otherwise this module makes the event and the registry value
// "Software\Tavix\Lumora\D15\Debug" "Enable" decides, and a yes signals the
// event so later modules agree. The hot-key events are made for the other
// modules of the editor that look at them; nothing here waits on them.
#include <atomic>
#include <new>
#include "requests/support/QiroTrace.h"
#include "requests/support/OperationGuard.h"

namespace {

constexpr const WCHAR* kEnableEvent = u"LUM_OUTPUT_DEBUG_ENABLE";
constexpr const WCHAR* kCheckpointEvent = u"HOTKEY_LUM2023_CHECKPOINT";
constexpr const WCHAR* kDebugKey = u"Software\\Tavix\\Lumora\\D15\\Debug";

// Set when the switch is destroyed at unload: later lines write nothing.
std::atomic<bool> g_switchClosed{false};

bool KeyDown(int key) { return GetKeyState(key) < 0; }

const WCHAR* HotKeyEventName() {
    if (KeyDown(VK_CONTROL) && KeyDown(VK_MENU)) return u"HOTKEY_LUM2023_CTRL_ALT";
    if (KeyDown(VK_SHIFT) && KeyDown(VK_CONTROL)) return u"HOTKEY_LUM2023_CTRL_SHIFT";
    if (KeyDown(VK_SHIFT)) return u"HOTKEY_LUM2023_SHIFT";
    return nullptr;
}

bool RegistrySaysEnable() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kDebugKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD value = 0, type = 0, size = sizeof value;
    LSTATUS status = RegQueryValueExW(key, u"Enable", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && size > 0 && value != 0;
}

class TraceEnableState final {
public:
    TraceEnableState() {
        MakeHotKeyEvents();
        Settle();
    }
    ~TraceEnableState() {
        g_switchClosed = true;
        for (HANDLE handle : {m_enableEvent, m_hotKeyEvent, m_checkpointEvent})
            if (handle) CloseHandle(handle);
    }
    TraceEnableState(const TraceEnableState&) = delete;
    TraceEnableState& operator=(const TraceEnableState&) = delete;
    bool Enabled() const { return m_enabled; }

private:
    void MakeHotKeyEvents() {
        if (HANDLE existing = OpenEventW(SYNCHRONIZE, FALSE, kCheckpointEvent)) {
            CloseHandle(existing);
            return;
        }
        if (const WCHAR* name = HotKeyEventName()) m_hotKeyEvent = CreateEventW(nullptr, TRUE, FALSE, name);
        m_checkpointEvent = CreateEventW(nullptr, TRUE, FALSE, kCheckpointEvent);
        if (m_checkpointEvent && GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(m_checkpointEvent);
            m_checkpointEvent = nullptr;
        }
    }

    void Settle() {
        if (HANDLE existing = OpenEventW(SYNCHRONIZE, FALSE, kEnableEvent)) {
            m_enabled = WaitForSingleObject(existing, 0) == WAIT_OBJECT_0;
            CloseHandle(existing);
            return;
        }
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, kEnableEvent);
        if (!event) return;
        bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
        m_enabled = RegistrySaysEnable();
        if (m_enabled) SetEvent(event);
        if (existed) CloseHandle(event);
        else m_enableEvent = event;
    }

    bool m_enabled = false;
    HANDLE m_enableEvent = nullptr;
    HANDLE m_hotKeyEvent = nullptr;
    HANDLE m_checkpointEvent = nullptr;
};

bool TracingOn() {
    if (g_switchClosed) return false;
    static TraceEnableState state;
    return state.Enabled();
}

}  // namespace

bool IsTraceEnabled() noexcept { return TracingOn(); }

void RTRACE::operator()(LPCWSTR format, ...) const noexcept {
    // Any trace line settles the switch, also one that is never written.
    if (!TracingOn()) return;
    if (!m_level || nexa::CompareNoCase(m_level, RTRACE_LEVEL_DEBUG) == 0) return;
    va_list args;
    va_start(args, format);
    // A line that does not fit in memory is dropped.
    nexa::Quietly([&] {
        std::u16string line = nexa::Format(u"[%d]", int(GetCurrentThreadId()));
        line += m_level;
        if (m_function && *m_function) line += nexa::Format(u"[%s]\t", m_function);
        if (m_file && *m_file) line += nexa::Format(u"[%s(%d)]:\t", m_file, int(m_line));
        else line += u":\t";
        if (format) line += nexa::FormatV(format, args);
        OutputDebugStringW(line.c_str());
    });
    va_end(args);
}
