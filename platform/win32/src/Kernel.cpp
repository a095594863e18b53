// Last error, handle table, critical sections, threads and time.
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <chrono>
#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>
#include "KernelHandles.h"
#include "nexa_platform.h"
#include "winfile.h"

namespace {
// Backs the Win32 calls with pthreads, the system clock and a set of live handle slots. A handle
// is a slot's address, and MakeHandle, ObjectRef and CloseHandle meet under one lock, so an
// address is looked up in the set before its memory is read. Failures go into a per-thread error
// value, which the caller reads on the same thread. Sleep and GetTickCount64 use an installed hook
// first and the real clock otherwise.
thread_local DWORD t_lastError = 0;

std::mutex& HandleLock() {
    static std::mutex lock;
    return lock;
}
// Each handle is a slot of its own, so two handles to one object close
// independently and a closed handle is recognised as such.
struct Slot {
    nexa::kernel::Object* object;
};
std::unordered_set<Slot*>& LiveSlots() {
    static auto* live = new std::unordered_set<Slot*>;
    return *live;
}
}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

namespace nexa::kernel {
HANDLE MakeHandle(Object* object) {
    auto* slot = new Slot{object};
    std::lock_guard guard(HandleLock());
    LiveSlots().insert(slot);
    return slot;
}
ObjectRef::ObjectRef(HANDLE handle) {
    std::lock_guard guard(HandleLock());
    auto* slot = static_cast<Slot*>(handle);
    // Only the address is compared, so a null or unknown handle leaves m_object null without being
    // followed.
    if (!LiveSlots().count(slot)) return;
    m_object = slot->object;
    // Must happen under the lock: CloseHandle needs it to erase the slot, so the handle's own
    // reference still counts until this one is added.
    m_object->Retain();
}
}  // namespace nexa::kernel

BOOL CloseHandle(HANDLE handle) {
    Slot* slot = static_cast<Slot*>(handle);
    {
        std::lock_guard guard(HandleLock());
        // Of two threads closing one handle, just one gets a count of 1 here and goes on to delete
        // the slot.
        if (!LiveSlots().erase(slot)) slot = nullptr;
    }
    if (!slot) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Runs outside the lock, and before Drop, which may destroy the object.
    const bool closed = slot->object->HandleClosed();
    slot->object->Drop();
    delete slot;
    // The handle is gone even when the result is FALSE, so the caller must not close it again.
    if (!closed) SetLastError(ERROR_WRITE_FAULT);
    return closed ? TRUE : FALSE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    nexa::kernel::ObjectRef object(handle);
    if (!object.get()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object.get()->Wait(milliseconds);
}

// Critical sections.
static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::storage));
static pthread_mutex_t* MutexOf(LPCRITICAL_SECTION section) { return reinterpret_cast<pthread_mutex_t*>(section->storage); }

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Win32 lets the owning thread enter again without blocking itself; each enter then needs its
    // own leave.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(MutexOf(section), &attributes);
    pthread_mutexattr_destroy(&attributes);
}
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
    InitializeCriticalSection(section);
    return TRUE;
}
void EnterCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_lock(MutexOf(section)); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) { return pthread_mutex_trylock(MutexOf(section)) == 0; }
void LeaveCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_unlock(MutexOf(section)); }
void DeleteCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_destroy(MutexOf(section)); }

// Threads and time.
DWORD GetCurrentThreadId() { return DWORD(syscall(SYS_gettid)); }
DWORD GetCurrentProcessId() { return DWORD(getpid()); }
namespace {
std::mutex& SleepHookLock() {
    static std::mutex lock;
    return lock;
}
std::function<void(DWORD)>& SleepHook() {
    static auto* hook = new std::function<void(DWORD)>;
    return *hook;
}
}  // namespace

void nexa::SetSleepHook(std::function<void(DWORD)> hook) {
    std::lock_guard guard(SleepHookLock());
    SleepHook() = std::move(hook);
}

void Sleep(DWORD milliseconds) {
    std::function<void(DWORD)> hook;
    {
        std::lock_guard guard(SleepHookLock());
        // The copy is called after the lock is released, so a long sleep does not block
        // SetSleepHook and a hook may install another.
        hook = SleepHook();
    }
    if (hook) return hook(milliseconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
namespace {
std::atomic<ULONGLONG (*)()> g_tickCountHook{nullptr};
}  // namespace
void nexa::SetTickCountHook(ULONGLONG (*hook)()) { g_tickCountHook = hook; }
ULONGLONG GetTickCount64() {
    if (auto hook = g_tickCountHook.load()) return hook();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole milliseconds, rounded down: 2 s and 345678901 ns give 2345.
    return ULONGLONG(now.tv_sec) * 1000 + ULONGLONG(now.tv_nsec) / 1000000;
}
// Keeps the low 32 bits, so it wraps to 0 after about 49.7 days; take differences in unsigned
// arithmetic.
DWORD GetTickCount() { return DWORD(GetTickCount64()); }
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) return FALSE;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    count->QuadPart = LONGLONG(now.tv_sec) * 1000000000LL + now.tv_nsec;
    return TRUE;
}
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}
