// Thread message queues, the wait on handles and messages, and WinExec:
// a program is started directly (posix_spawn, never a shell); a watcher
// thread reaps it, sets its handle and wakes the queue of the thread that
// started it, so a waiter neither polls nor misses the end.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KernelHandles.h"
#include "nexa_platform.h"
#include "windows.h"

// Gives a thread id a message queue and lets the thread wait on handles and that queue together.
// Posts and program ends signal the same condition variable but raise separate counters, so the
// waiter can tell them apart. WinExec keeps a CProgram handle for its thread, TakeStartedProgram
// passes it on, and MsgWaitForMultipleObjects can then test it. The watcher thread stores the
// status before it wakes the queue, so a waiter that looks again finds the program ended.
extern char** environ;

namespace {

// m_posted counts posts, m_seen is its value at the last peek or wait, and m_wakes counts wakes;
// m_lock guards them and the messages.
class CThreadQueue {
public:
    void Post(const MSG& message) {
        std::lock_guard guard(m_lock);
        m_messages.push_back(message);
        ++m_posted;
        m_changed.notify_all();
    }
    // Something the queue's thread waits for happened (not a message).
    void Wake() {
        std::lock_guard guard(m_lock);
        ++m_wakes;
        m_changed.notify_all();
    }
    bool Peek(MSG& out, HWND window, UINT low, UINT high, bool remove) {
        std::lock_guard guard(m_lock);
        // Marks all messages so far as seen, even those the filter skips, so WaitNew reports just
        // later ones. A thread should drain its queue before it waits.
        m_seen = m_posted;
        for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
            const bool inRange = (low == 0 && high == 0) || (it->message >= low && it->message <= high);
            // Messages from PostThreadMessageW have a null hwnd, so they match only when `window`
            // is null.
            if (!inRange || (window && it->hwnd != window)) continue;
            out = *it;
            if (remove) m_messages.erase(it);
            return true;
        }
        return false;
    }
    uint64_t Wakes() {
        std::lock_guard guard(m_lock);
        return m_wakes;
    }
    // True when a message came after the last peek or wait; false on a wake or the time passing.
    bool WaitNew(uint64_t wakesBefore, DWORD milliseconds) {
        std::unique_lock guard(m_lock);
        // Comparing counters catches a post or wake that came before the wait began: the condition
        // already holds and the wait ends at once.
        auto ready = [&] { return m_posted != m_seen || m_wakes != wakesBefore; };
        // INFINITE needs its own branch; taken as a number it would end the wait after about 49.7
        // days.
        if (milliseconds == INFINITE) m_changed.wait(guard, ready);
        else m_changed.wait_for(guard, std::chrono::milliseconds(milliseconds), ready);
        const bool fresh = m_posted != m_seen;
        m_seen = m_posted;
        return fresh;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<MSG> m_messages;
    uint64_t m_posted = 0, m_seen = 0, m_wakes = 0;
};

std::mutex& QueuesLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::map<DWORD, std::shared_ptr<CThreadQueue>>& Queues() {
    static auto* queues = new std::map<DWORD, std::shared_ptr<CThreadQueue>>;
    return *queues;
}
std::shared_ptr<CThreadQueue> QueueOf(DWORD thread) {
    std::lock_guard guard(QueuesLock());
    std::shared_ptr<CThreadQueue>& queue = Queues()[thread];
    // Made on first use by either side, so a message posted before the thread first looks is kept
    // for it.
    if (!queue) queue = std::make_shared<CThreadQueue>();
    return queue;
}

// A started program: set when it ends, with its status.
class CProgram final : public nexa::kernel::Object {
public:
    DWORD Wait(DWORD milliseconds) override {
        std::unique_lock guard(m_lock);
        // A status of -1 means still running. Once set it stays set, so later waits succeed at
        // once.
        auto ended = [&] { return m_status >= 0; };
        if (milliseconds == INFINITE) m_ended.wait(guard, ended);
        else if (!m_ended.wait_for(guard, std::chrono::milliseconds(milliseconds), ended)) return WAIT_TIMEOUT;
        return WAIT_OBJECT_0;
    }
    void End(int status) {
        std::lock_guard guard(m_lock);
        m_status = status;
        m_ended.notify_all();
    }
    int Status() {
        std::lock_guard guard(m_lock);
        return m_status;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
    int m_status = -1;
};

// Owns the handle from this thread's last WinExec until TakeStartedProgram hands it over or the
// next start closes it.
thread_local HANDLE t_startedProgram = nullptr;

// "path" or "\"path\" arguments..." as the argument list.
std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    if (line.empty() || line[0] != '"') {
        words.push_back(line);
        return words;
    }
    const size_t close = line.find('"', 1);
    // For "ab" c the closing quote is at 3, so 2 characters from index 1 give ab. Without a
    // closing quote the rest of the line is the path.
    words.push_back(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    if (close == std::string::npos) return words;
    std::string word;
    // Goes one step past the end so that the last word is stored too; repeated blanks add no empty
    // words.
    for (size_t i = close + 1; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ' || line[i] == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += line[i];
        }
    }
    return words;
}

}  // namespace

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG posted{};
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    posted.time = GetTickCount();
    QueueOf(threadId)->Post(posted);
    return TRUE;
}

void nexa::PostToCallingThread(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD time) {
    MSG posted{};
    posted.hwnd = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    posted.time = time;
    QueueOf(GetCurrentThreadId())->Post(posted);
}

BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    MSG found{};
    if (!QueueOf(GetCurrentThreadId())->Peek(found, window, filterMin, filterMax, (removeMessage & PM_REMOVE) != 0))
        return FALSE;
    if (message) *message = found;
    return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD) {
    if (waitAll || (count > 0 && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    const std::shared_ptr<CThreadQueue> queue = QueueOf(GetCurrentThreadId());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Must be read before the handles are tested: if a program ends between its test and
        // WaitNew, the count differs and WaitNew returns at once instead of sleeping through it.
        const uint64_t wakes = queue->Wakes();
        for (DWORD i = 0; i < count; ++i) {
            nexa::kernel::ObjectRef object(handles[i]);
            if (!object.get()) {
                SetLastError(ERROR_INVALID_HANDLE);
                return WAIT_FAILED;
            }
            // Wait(0) tests without blocking, and the lowest index wins when several handles are
            // set.
            if (object.get()->Wait(0) == WAIT_OBJECT_0) return WAIT_OBJECT_0 + i;
        }
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return WAIT_TIMEOUT;
            // The cast rounds down, so 1 is added: with 0.4 ms left this waits 1 ms instead of
            // spinning on 0.
            left = DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1);
        }
        // After a wake or a timeout the loop tests the handles once more before it checks the
        // deadline.
        if (queue->WaitNew(wakes, left)) return WAIT_OBJECT_0 + count;
    }
}

UINT WinExec(LPCSTR commandLine, UINT) {
    if (!commandLine || !*commandLine) return ERROR_FILE_NOT_FOUND;
    std::vector<std::string> words = SplitCommandLine(commandLine);
    for (char& c : words[0])
        if (c == '\\') c = '/';
    if (::access(words[0].c_str(), X_OK) != 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    std::vector<char*> argv;
    // argv points into the strings of `words`, which must stay unchanged until posix_spawn
    // returns.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, words[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return ERROR_FILE_NOT_FOUND;

    auto* program = new CProgram;
    // Closes a handle nobody took. That program's watcher has its own reference and still reaps
    // its child.
    if (t_startedProgram) CloseHandle(t_startedProgram);
    t_startedProgram = nexa::kernel::MakeHandle(program);
    // The first reference belongs to the handle. The watcher's must be taken before its thread
    // starts, since the handle may be closed while the child still runs.
    program->Retain();
    std::weak_ptr<CThreadQueue> starter = QueueOf(GetCurrentThreadId());
    std::thread([program, child, starter] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // An end by signal becomes 128 plus its number, so SIGKILL (9) gives 137. Both forms are 0
        // or more, which Wait reads as ended.
        program->End(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
        if (auto queue = starter.lock()) queue->Wake();
        program->Drop();
    }).detach();
    return 33;
}

// The caller now owns the handle and must close it. Call this on the thread that called WinExec; a
// second call returns null.
HANDLE nexa::TakeStartedProgram() {
    HANDLE program = t_startedProgram;
    t_startedProgram = nullptr;
    return program;
}

int nexa::StartedProgramStatus(HANDLE program) {
    nexa::kernel::ObjectRef object(program);
    auto* started = dynamic_cast<CProgram*>(object.get());
    // -1 covers a program still running, a handle that is not open and an object of another type.
    return started ? started->Status() : -1;
}
