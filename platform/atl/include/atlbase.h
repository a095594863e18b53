// Counted interface pointers: CComPtr holds one reference to an interface,
// CComQIPtr also takes one through QueryInterface from another interface.
// Both are a single pointer (8 bytes) so they can sit inside plain records.
#pragma once
#include <cstddef>
#include <type_traits>
#include <utility>
#include "guiddef.h"

namespace nexa {
// Interfaces that CComQIPtr may ask for by QueryInterface name their ID by
// specialising this: template <> struct InterfaceId<IFoo> { static constexpr IID value = ...; };
template <class T>
struct InterfaceId;
}  // namespace nexa

template <class T>
class CComPtr {
public:
    CComPtr() noexcept : p(nullptr) {}
    CComPtr(std::nullptr_t) noexcept : p(nullptr) {}
    CComPtr(T* other) noexcept : p(other) {
        if (p) p->AddRef();
    }
    CComPtr(const CComPtr& other) noexcept : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~CComPtr() { Release(); }

    CComPtr& operator=(T* other) noexcept {
        if (other != p) {
            if (other) other->AddRef();
            T* old = p;
            p = other;
            if (old) old->Release();
        }
        return *this;
    }
    CComPtr& operator=(std::nullptr_t) noexcept {
        Release();
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) noexcept { return *this = other.p; }
    CComPtr& operator=(CComPtr&& other) noexcept {
        if (this != &other) {
            Release();
            p = other.p;
            other.p = nullptr;
        }
        return *this;
    }

    operator T*() const noexcept { return p; }
    T* operator->() const noexcept { return p; }
    T& operator*() const noexcept { return *p; }
    // The slot itself, for out arguments that hand over a reference. The
    // address-of operator is left alone: records and callbacks pass the
    // address of the smart pointer itself.
    T** Slot() noexcept {
        Release();
        return &p;
    }
    bool operator!() const noexcept { return p == nullptr; }
    bool operator==(std::nullptr_t) const noexcept { return p == nullptr; }
    bool operator==(const T* other) const noexcept { return p == other; }

    void Release() noexcept {
        T* old = p;
        p = nullptr;
        if (old) old->Release();
    }
    // Takes over a reference the caller already owns.
    void Attach(T* other) noexcept {
        Release();
        p = other;
    }
    // Hands the reference to the caller and empties the slot.
    T* Detach() noexcept { return std::exchange(p, nullptr); }
    HRESULT CopyTo(T** out) const noexcept {
        if (!out) return E_POINTER;
        *out = p;
        if (p) p->AddRef();
        return S_OK;
    }

    T* p;
};

template <class T>
class CComQIPtr : public CComPtr<T> {
public:
    using CComPtr<T>::CComPtr;
    CComQIPtr() noexcept = default;
    CComQIPtr(const CComQIPtr& other) noexcept : CComPtr<T>(other.p) {}
    CComQIPtr(CComQIPtr&& other) noexcept : CComPtr<T>(std::move(other)) {}
    CComQIPtr(const CComPtr<T>& other) noexcept : CComPtr<T>(other.p) {}
    template <class U>
        requires(!std::is_convertible_v<U*, T*>)
    explicit CComQIPtr(U* other) noexcept : CComPtr<T>() {
        if (other) other->QueryInterface(nexa::InterfaceId<T>::value, reinterpret_cast<void**>(&this->p));
    }
    CComQIPtr& operator=(const CComQIPtr& other) noexcept {
        CComPtr<T>::operator=(other.p);
        return *this;
    }
    CComQIPtr& operator=(CComQIPtr&& other) noexcept {
        CComPtr<T>::operator=(std::move(other));
        return *this;
    }
    CComQIPtr& operator=(T* other) noexcept {
        CComPtr<T>::operator=(other);
        return *this;
    }
    CComQIPtr& operator=(std::nullptr_t) noexcept {
        this->Release();
        return *this;
    }
};

static_assert(sizeof(CComPtr<IUnknown>) == 8 && sizeof(CComQIPtr<IUnknown>) == 8);
