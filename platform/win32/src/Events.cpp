// Events over a mutex and condition variable. Named events live in one
// process-wide table; a name is forgotten when its last handle closes.
#include <condition_variable>
#include <map>
#include <mutex>
#include "KernelHandles.h"

namespace {

// Implements waitable events as reference-counted kernel objects, with a table that finds named
// ones ignoring case. Creating or opening a name looks it up under the table lock and takes a
// reference before a handle is made, so two handles can share one event. The table holds plain
// pointers and no references; each named event removes its own entry on destruction. Signal state
// has a separate lock per event, so waiting never blocks the table.
struct NameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        return nexa::CompareNoCase(a.c_str(), b.c_str()) < 0;
    }
};

class Event;
std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}
std::map<std::u16string, Event*, NameLess>& Names() {
    // Left allocated for the life of the process, so an event destroyed during exit can still look
    // up its entry.
    static auto* names = new std::map<std::u16string, Event*, NameLess>;
    return *names;
}

class Event final : public nexa::kernel::Object {
public:
    Event(bool manualReset, bool signalled, std::u16string name)
        : m_manualReset(manualReset), m_signalled(signalled), m_name(std::move(name)) {}
    ~Event() override {
        if (m_name.empty()) return;
        std::lock_guard guard(TableLock());
        auto it = Names().find(m_name);
        // A new event may have taken over the name while this one was dying; comparing the pointer
        // keeps its entry in place.
        if (it != Names().end() && it->second == this) Names().erase(it);
    }
    void Set() {
        std::lock_guard guard(m_lock);
        m_signalled = true;
        // A manual-reset event lets every waiter through, while an auto-reset one can satisfy just
        // one, so waking more would be wasted.
        if (m_manualReset) m_changed.notify_all();
        else m_changed.notify_one();
    }
    void Reset() {
        std::lock_guard guard(m_lock);
        m_signalled = false;
    }
    DWORD Wait(DWORD milliseconds) override {
        std::unique_lock guard(m_lock);
        // Checked before sleeping and after each wake, so an earlier Set is not missed, spurious
        // wakes are ignored, and a timeout of 0 simply polls.
        auto ready = [this] { return m_signalled; };
        if (milliseconds == INFINITE) m_changed.wait(guard, ready);
        else if (!m_changed.wait_for(guard, std::chrono::milliseconds(milliseconds), ready)) return WAIT_TIMEOUT;
        // Cleared under the same lock that saw it set, so one signal releases one waiter. Two Sets
        // before any wait still count as one.
        if (!m_manualReset) m_signalled = false;
        return WAIT_OBJECT_0;
    }
    // Takes a reference for a new handle unless the object is already
    // being destroyed (its last handle closed but the destructor has not
    // yet unhooked it).
    bool TryRetain() {
        int refs = m_refs.load();
        // A failed exchange reloads `refs`, so the loop tests the fresh count and never raises it
        // from 0.
        while (refs > 0)
            if (m_refs.compare_exchange_weak(refs, refs + 1)) return true;
        return false;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_manualReset;
    bool m_signalled;
    std::u16string m_name;
};

// Runs `change` on the event behind the handle; FALSE for any other handle.
template <class Change>
BOOL ChangeEvent(HANDLE handle, Change change) {
    nexa::kernel::ObjectRef object(handle);
    // The cast gives null for other kinds of object as well as for no object.
    auto* event = dynamic_cast<Event*>(object.get());
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    change(*event);
    return TRUE;
}
}  // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    if (!name || !*name) {
        // Cleared so that a caller checking for ERROR_ALREADY_EXISTS does not see a stale code.
        SetLastError(ERROR_SUCCESS);
        return nexa::kernel::MakeHandle(new Event(manualReset, initialState, u""));
    }
    std::unique_lock guard(TableLock());
    auto it = Names().find(name);
    // An existing event keeps its own reset mode and state; the arguments passed here are ignored.
    if (it != Names().end() && it->second->TryRetain()) {
        Event* existing = it->second;
        guard.unlock();
        SetLastError(ERROR_ALREADY_EXISTS);
        return nexa::kernel::MakeHandle(existing);
    }
    auto* event = new Event(manualReset, initialState, name);
    // Replaces the entry of a dying event of that name, if there is one, whose destructor then
    // leaves this one alone.
    Names()[name] = event;
    guard.unlock();
    SetLastError(ERROR_SUCCESS);
    return nexa::kernel::MakeHandle(event);
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::unique_lock guard(TableLock());
    auto it = Names().find(name);
    // An event whose last reference is gone counts as not found, even while its entry remains.
    if (it == Names().end() || !it->second->TryRetain()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Read before unlocking, since the iterator is only protected by the table lock; the reference
    // taken above keeps the event alive.
    Event* event = it->second;
    guard.unlock();
    SetLastError(ERROR_SUCCESS);
    return nexa::kernel::MakeHandle(event);
}

BOOL SetEvent(HANDLE handle) { return ChangeEvent(handle, [](Event& e) { e.Set(); }); }
BOOL ResetEvent(HANDLE handle) { return ChangeEvent(handle, [](Event& e) { e.Reset(); }); }
