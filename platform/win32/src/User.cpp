// Registered window messages, key state and cursors for a headless desktop.
#include <atomic>
#include <map>
#include <mutex>
#include "windows.h"

namespace {
// Names that differ only in case compare as equal, so they share one message number.
struct NoCaseLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        return nexa::CompareNoCase(a.c_str(), b.c_str()) < 0;
    }
};
std::atomic<int> g_cursorCount{0};
std::atomic<HCURSOR> g_cursor{nullptr};
constexpr UINT kFirstCursor = 32512;
constexpr UINT kCursorIds = 200;
// Only the addresses matter: one byte for each cursor id gives each a distinct, non-null handle.
char g_systemCursors[kCursorIds];
}  // namespace

UINT RegisterWindowMessageW(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    static std::mutex lock;
    // Never freed, so it stays usable for calls made while the program shuts down.
    static auto* numbers = new std::map<std::u16string, UINT, NoCaseLess>;
    std::lock_guard guard(lock);
    // The size is taken before the insertion, so the first name gets 0xC000 and the second 0xC001.
    // A known name keeps its number.
    auto [it, added] = numbers->emplace(name, UINT(0xC000 + numbers->size()));
    // Past 0xFFFF the entry is taken out again, or a repeated call would find it.
    if (it->second > 0xFFFF) {
        numbers->erase(it);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return it->second;
}

SHORT GetKeyState(int) { return 0; }
SHORT GetAsyncKeyState(int) { return 0; }

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR cursorName) {
    auto id = UINT(reinterpret_cast<ULONG_PTR>(cursorName));
    if (instance || !IS_INTRESOURCE(cursorName) || id < kFirstCursor || id >= kFirstCursor + kCursorIds) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(&g_systemCursors[id - kFirstCursor]);
}

HCURSOR SetCursor(HCURSOR cursor) { return g_cursor.exchange(cursor); }
// Returns the new count: a first call that hides the cursor gives -1.
int ShowCursor(BOOL show) { return show ? ++g_cursorCount : --g_cursorCount; }
