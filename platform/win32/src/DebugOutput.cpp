// The debugger output sink: an in-process list of entries, echoed to
// standard error when NEXA_DEBUG_OUTPUT=stderr.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include "nexa_platform.h"
#include "windows.h"

namespace {
// Collects trace text in a shared sink that code can read back, clear or listen to. Both output
// calls end in Emit, which records the line under the lock and then echoes it and tells the
// listener outside it.
struct Sink {
    std::mutex lock;
    std::vector<std::u16string> lines;
    std::function<void(const std::u16string&)> listener;
};
// Never destroyed: modules may trace while the process tears down.
Sink& TheSink() {
    static auto* sink = new Sink;
    return *sink;
}
bool EchoToStderr() {
    // The environment is read once; later changes to the setting have no effect.
    static const bool echo = [] {
        const char* setting = std::getenv("NEXA_DEBUG_OUTPUT");
        return setting && std::strcmp(setting, "stderr") == 0;
    }();
    return echo;
}
void Emit(std::u16string text) {
    Sink& sink = TheSink();
    std::function<void(const std::u16string&)> listener;
    {
        std::lock_guard guard(sink.lock);
        sink.lines.push_back(text);
        // The listener is copied so it can run after the lock is released; it may then trace or
        // replace itself without deadlocking.
        listener = sink.listener;
    }
    if (EchoToStderr()) std::fputs(nexa::Utf16ToUtf8(text).c_str(), stderr);
    if (listener) listener(text);
}
}  // namespace

void OutputDebugStringW(LPCWSTR text) {
    if (text) Emit(text);
}
void OutputDebugStringA(LPCSTR text) {
    if (text) Emit(nexa::Utf8ToUtf16(text));
}

namespace nexa {
std::vector<std::u16string> DebugOutputLines() {
    std::lock_guard guard(TheSink().lock);
    // The copy is made before the guard releases the lock.
    return TheSink().lines;
}
void ClearDebugOutput() {
    std::lock_guard guard(TheSink().lock);
    TheSink().lines.clear();
}
void SetDebugOutputListener(std::function<void(const std::u16string&)> listener) {
    std::lock_guard guard(TheSink().lock);
    // An Emit already under way may still call the previous listener from its copy.
    TheSink().listener = std::move(listener);
}
}  // namespace nexa
