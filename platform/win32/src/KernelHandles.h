// Kernel objects behind HANDLE values: a handle is a reference to one
// object; closing drops the reference.
#pragma once
#include <atomic>
#include "windows.h"

namespace nexa::kernel {

class Object {
public:
    virtual ~Object() = default;
    void Retain() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Drop() {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    // Waitable objects override; others fail a wait.
    virtual DWORD Wait(DWORD milliseconds) { return WAIT_FAILED; }
    // Called when a handle to the object is closed; false fails CloseHandle
    // (a file whose close reported an error).
    virtual bool HandleClosed() { return true; }

protected:
    std::atomic<int> m_refs{1};
};

// Hands out a handle for `object` (which has one reference for it).
HANDLE MakeHandle(Object* object);

// The live object behind a handle, held for the caller's scope so that a
// CloseHandle on another thread cannot destroy it meanwhile; empty for a
// handle that is not open.
class ObjectRef {
public:
    explicit ObjectRef(HANDLE handle);
    ~ObjectRef() {
        if (m_object) m_object->Drop();
    }
    ObjectRef(const ObjectRef&) = delete;
    ObjectRef& operator=(const ObjectRef&) = delete;
    Object* get() const { return m_object; }

private:
    Object* m_object = nullptr;
};

}  // namespace nexa::kernel
