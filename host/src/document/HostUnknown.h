// Reference counting and interface answers shared by the host model's
// objects: each class names the interfaces it answers in Answer().
#pragma once
#include "HostDocument.h"

// Counts one live model object for as long as it exists.
struct CHostLiveCount {
    CHostLiveCount() noexcept { HostModelCounters().liveObjects.fetch_add(1); }
    CHostLiveCount(const CHostLiveCount&) noexcept : CHostLiveCount() {}
    ~CHostLiveCount() { HostModelCounters().liveObjects.fetch_sub(1); }
};

// The IUnknown methods of a class that answers through `void* Answer(REFIID)`.
// The count starts at 0; the maker adds the first reference.
#define HOST_UNKNOWN_METHODS                                                  \
public:                                                                       \
    HRESULT QueryInterface(REFIID iid, void** out) override {                 \
        if (!out) return E_POINTER;                                           \
        *out = Answer(iid);                                                   \
        if (!*out) return E_NOINTERFACE;                                      \
        AddRef();                                                             \
        return S_OK;                                                          \
    }                                                                         \
    ULONG AddRef() override { return ++m_refs; }                              \
    ULONG Release() override {                                                \
        const ULONG left = --m_refs;                                          \
        if (left == 0) delete this;                                           \
        return left;                                                          \
    }                                                                         \
                                                                              \
private:                                                                      \
    std::atomic<ULONG> m_refs{0};                                             \
    CHostLiveCount m_live;

// Hands a new object to an out pointer with its first reference.
template <class Interface, class Object>
CErrorAutoThrow HandOut(Object* object, Interface** out) {
    if (!out) {
        delete object;
        return QERR::InvalidArgument;
    }
    *out = object;
    object->AddRef();
    return QERR::Success;
}

// Copies a counted reference to an out pointer.
template <class Interface>
CErrorAutoThrow ShareOut(Interface* object, Interface** out) {
    if (!out) return QERR::InvalidArgument;
    *out = object;
    if (object) object->AddRef();
    return QERR::Success;
}
