// MFC's synchronisation objects, as far as the module uses them.
#pragma once
#include <mutex>
#include "wintypes.h"

class CSyncObject {
public:
    virtual ~CSyncObject() = default;
    virtual BOOL Lock() = 0;
    virtual BOOL Unlock() = 0;
};

// A recursive critical section: one thread may enter it again before it leaves.
class CCriticalSection : public CSyncObject {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    BOOL Lock() override {
        m_section.lock();
        return TRUE;
    }
    BOOL Unlock() override {
        m_section.unlock();
        return TRUE;
    }

private:
    std::recursive_mutex m_section;
};

class CSingleLock final {
public:
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE) : m_object(object) {
        if (initialLock) Lock();
    }
    ~CSingleLock() { Unlock(); }
    BOOL Lock() {
        if (!m_locked && m_object) m_locked = m_object->Lock();
        return m_locked;
    }
    BOOL Unlock() {
        if (m_locked) m_object->Unlock();
        m_locked = FALSE;
        return TRUE;
    }
    BOOL IsLocked() const { return m_locked; }

private:
    CSyncObject* m_object;
    BOOL m_locked = FALSE;
};
