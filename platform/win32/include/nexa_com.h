// Interface IDs by type and the reference-holding smart pointers.
// NEXA_DECLARE_IID(IThing, "{...}") gives IID_IThing and __uuidof(IThing).
#pragma once
#include <utility>
#include "guiddef.h"

// The ID is found through the interface's own namespace (argument-dependent
// lookup), so interfaces may live in any namespace.
#define NEXA_DECLARE_IID(Interface, text)                                                     \
    struct Interface;                                                                          \
    inline constexpr IID IID_##Interface = MakeGuid(text);                                     \
    [[maybe_unused]] inline constexpr const IID& NexaIidOf(Interface*) { return IID_##Interface; }
// The null pointer only carries the type that selects the overload; it is not dereferenced.
#define __uuidof(Interface) (NexaIidOf(static_cast<Interface*>(nullptr)))

// A derived interface pointer also converts to IUnknown*, so an interface without its own
// NexaIidOf gets this ID. One that is declared wins as the exact match.
inline constexpr const IID& NexaIidOf(IUnknown*) { return IID_IUnknown; }

// Holds one reference; all-zero bytes are an empty pointer.
template <class T>
class CComPtr {
public:
    CComPtr() noexcept = default;
    CComPtr(T* p) noexcept : p(p) {
        if (p) p->AddRef();
    }
    CComPtr(const CComPtr& other) noexcept : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    ~CComPtr() { Release(); }
    CComPtr& operator=(T* other) noexcept {
        // Added before the old reference is released: when both are the same object, releasing
        // first could destroy it.
        if (other) other->AddRef();
        Release();
        p = other;
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) noexcept { return *this = other.p; }
    CComPtr& operator=(CComPtr&& other) noexcept {
        // Moving onto itself would otherwise release the reference and leave the pointer empty.
        if (this != &other) {
            Release();
            p = std::exchange(other.p, nullptr);
        }
        return *this;
    }
    void Release() noexcept {
        // The member is cleared before the call, so code that the release sets off and that comes
        // back to this pointer finds it empty, and a second Release does nothing.
        if (T* old = std::exchange(p, nullptr)) old->Release();
    }
    // Takes over a reference without adding one.
    void Attach(T* other) noexcept {
        Release();
        p = other;
    }
    T* Detach() noexcept { return std::exchange(p, nullptr); }
    // Gives the bare address for out-parameters without releasing what is held, so the pointer
    // should be empty first.
    T** operator&() noexcept { return &p; }
    T* operator->() const noexcept { return p; }
    operator T*() const noexcept { return p; }
    bool operator!() const noexcept { return p == nullptr; }
    HRESULT CopyTo(T** out) const noexcept {
        if (!out) return E_POINTER;
        *out = p;
        // The caller gets a reference of its own and must release it; an empty pointer answers
        // S_OK with null.
        if (p) p->AddRef();
        return S_OK;
    }
    template <class Q>
    HRESULT QueryInterface(Q** out) const noexcept {
        if (!out) return E_POINTER;
        *out = nullptr;
        return p ? p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(out)) : E_POINTER;
    }

    T* p = nullptr;
};

// Asks the pointer it is given for T.
template <class T>
class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() noexcept = default;
    CComQIPtr(T* p) noexcept : CComPtr<T>(p) {}
    CComQIPtr(const CComQIPtr& other) noexcept : CComPtr<T>(other.p) {}
    CComQIPtr(CComQIPtr&& other) noexcept : CComPtr<T>(std::move(other)) {}
    // Chosen for pointers to other types; a T* matches the plain constructor, which adds a
    // reference without a query.
    template <class Other>
    explicit CComQIPtr(Other* other) noexcept {
        // QueryInterface already counts the reference it hands out, so none is added here. A null
        // source leaves the pointer empty.
        if (other) other->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&this->p));
    }
    CComQIPtr& operator=(T* other) noexcept {
        CComPtr<T>::operator=(other);
        return *this;
    }
    CComQIPtr& operator=(const CComQIPtr& other) noexcept {
        CComPtr<T>::operator=(other.p);
        return *this;
    }
    CComQIPtr& operator=(CComQIPtr&& other) noexcept {
        CComPtr<T>::operator=(std::move(other));
        return *this;
    }
};
// Holds the class to the size of one 64-bit pointer, so an added field or virtual method fails
// here.
static_assert(sizeof(CComQIPtr<IUnknown>) == 8);
