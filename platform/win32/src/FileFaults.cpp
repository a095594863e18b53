// Injected file faults: a byte budget before the disk is full, failing
// syncs and closes, and the replace-step hook.
#include "FileFaults.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace nexa {
namespace {
// Wraps write, fsync and close with failures that can be switched on. The settings sit in
// process-wide atomics that SetFileFaults stores one after another; WriteAll, Sync and
// CloseWritten read them at call time, so a change also reaches descriptors already open. WriteAll
// draws on the byte budget through Budget, where a negative count means no limit.
std::atomic<int64_t> g_bytesLeft{-1};
std::atomic<bool> g_failSync{false};
std::atomic<bool> g_failClose{false};
std::atomic<void (*)(EReplaceStep)> g_stepHook{nullptr};
}  // namespace

void SetFileFaults(const SFileFaults& faults) {
    g_bytesLeft = faults.diskFullAfter;
    g_failSync = faults.failSync;
    g_failClose = faults.failClose;
}
void ClearFileFaults() { SetFileFaults({}); }
void SetReplaceStepHook(void (*hook)(EReplaceStep)) { g_stepHook = hook; }

namespace faults {

// How many of `wanted` bytes the disk still takes.
static size_t Budget(size_t wanted) {
    int64_t left = g_bytesLeft.load();
    for (;;) {
        if (left < 0) return wanted;
        // With 10 bytes left and 4096 wanted, 10 are granted and the count becomes 0; the next
        // call grants 0, which WriteAll turns into ENOSPC.
        const int64_t granted = left < int64_t(wanted) ? left : int64_t(wanted);
        // A failed exchange reloads left, so the grant is worked out afresh and two threads cannot
        // spend the same bytes.
        if (g_bytesLeft.compare_exchange_weak(left, left - granted)) return size_t(granted);
    }
}

size_t WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        const size_t allowed = Budget(size - done);
        if (allowed == 0) {
            errno = ENOSPC;
            break;
        }
        const ssize_t n = ::write(fd, bytes + done, allowed);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

int Sync(int fd) {
    if (g_failSync) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

int CloseWritten(int fd) {
    // The descriptor is closed even when a failure is injected, so callers must not close it
    // again.
    const int closed = ::close(fd);
    if (g_failClose) {
        errno = EIO;
        return -1;
    }
    return closed;
}

void AtStep(EReplaceStep step) {
    if (auto* hook = g_stepHook.load()) hook(step);
}

}  // namespace faults
}  // namespace nexa
