// The reference-counted object framework every exported interface
// implementation stands on. An object answers QueryInterface from a static
// table of rows (_SInterfaceEntry); its count starts at 0 and the creator
// adds the first reference.
//
//   class CThing final : public TUnknownImpl<CThing, IThing> {
//       NEXA_BEGIN_INTERFACE_TABLE(CThing)
//           NEXA_INTERFACE_ENTRY(IID_IThing, IThing)
//       NEXA_END_INTERFACE_TABLE()
//       ...
//   };
#pragma once
#include <type_traits>
#include "NexaFileUtilExport.h"
#include "atlbase.h"
#include "windows.h"

// Declares an interface's ID as IID_<Interface> and as the ID that
// CComQIPtr asks for. Use at global scope, before the interface. The module
// exports the ID, so every module that loads after it binds to that one
// definition (and stays unloadable).
#define NEXA_DECLARE_IID(Interface, text)                                   \
    struct Interface;                                                        \
    NEXAFILEUTIL_API inline constexpr IID IID_##Interface = MakeGuid(text);  \
    template <>                                                              \
    struct nexa::InterfaceId<Interface> {                                    \
        static constexpr IID value = MakeGuid(text);                         \
    }

// A row function: (object base, row argument, asked ID, out pointer).
typedef HRESULT (*_PFN_NEXA_INTERFACE)(void* base, DWORD_PTR argument, REFIID riid, void** ppv);
// The function field of a row that answers base + offset.
#define NEXA_ENTRY_IS_OFFSET (reinterpret_cast<_PFN_NEXA_INTERFACE>(static_cast<intptr_t>(-1)))

struct _SInterfaceEntry {
    const IID* piid;               // null: the row applies to every ID
    _PFN_NEXA_INTERFACE pfnGetInterface;  // null ends the table
    DWORD_PTR dw;                  // offset from the object base, or the function's argument
};
static_assert(sizeof(_SInterfaceEntry) == 24);

// The table walk. The first row also answers IUnknown. A row matches when
// its ID is the asked one or it has none; an offset row answers at once, a
// function row answers when its function gives S_OK, else its failure
// becomes the result and the walk goes on. A null out pointer answers
// E_POINTER and touches nothing.
inline HRESULT QueryInterfaceFromTable(void* base, const _SInterfaceEntry* table, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    auto answer = [&](DWORD_PTR offset) {
        auto* found = reinterpret_cast<IUnknown*>(static_cast<char*>(base) + offset);
        *ppv = found;
        found->AddRef();
        return S_OK;
    };
    if (table && table[0].pfnGetInterface && riid == IID_IUnknown) return answer(table[0].dw);
    HRESULT result = E_NOINTERFACE;
    for (const _SInterfaceEntry* row = table; row && row->pfnGetInterface; ++row) {
        if (row->piid && *row->piid != riid) continue;
        if (row->pfnGetInterface == NEXA_ENTRY_IS_OFFSET) return answer(row->dw);
        HRESULT hr = row->pfnGetInterface(base, row->dw, riid, ppv);
        if (hr == S_OK) return S_OK;
        result = hr;
    }
    *ppv = nullptr;
    return result;
}

class NEXAFILEUTIL_API VUnknownImplementationExtensions {
public:
    virtual LPCWSTR GetClassName() const { return u"<unknown>"; }
    virtual const _SInterfaceEntry* GetInterfaceTable() const = 0;
    virtual void* GetThis() = 0;

protected:
    ~VUnknownImplementationExtensions() = default;
};

template <class Interface>
class NEXAFILEUTIL_API TUnknownNexaImpl : public Interface, public VUnknownImplementationExtensions {
    static_assert(std::is_base_of_v<IUnknown, Interface>);
    static_assert(std::has_virtual_destructor_v<Interface>, "the interface declares its deleting destructor");

public:
    TUnknownNexaImpl() noexcept = default;
    TUnknownNexaImpl(const TUnknownNexaImpl&) noexcept : m_cRef(0) {}
    TUnknownNexaImpl& operator=(const TUnknownNexaImpl&) noexcept { return *this; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return QueryInterfaceFromTable(GetThis(), GetInterfaceTable(), riid, ppv);
    }
    ULONG AddRef() override { return InterlockedIncrement(&m_cRef); }
    ULONG Release() override {
        ULONG count = InterlockedDecrement(&m_cRef);
        if (count == 0) delete static_cast<Interface*>(this);
        return count;
    }
    virtual ULONG LocalAddRef() { return InterlockedIncrement(&m_cRef); }
    virtual ULONG LocalRelease() { return InterlockedDecrement(&m_cRef); }

protected:
    virtual ULONG ReferenceCount() const { return m_cRef; }

private:
    volatile ULONG m_cRef = 0;
};

template <class Class, class Interface>
class NEXAFILEUTIL_API TUnknownImpl : public TUnknownNexaImpl<Interface> {
public:
    const _SInterfaceEntry* GetInterfaceTable() const override { return Class::GetClassInterfaceTable(); }
    void* GetThis() override { return static_cast<Class*>(this); }
};

// Offset of an interface inside a class, from the start of the whole object.
// Only addresses are computed; no object is touched.
template <class Class, class Interface>
DWORD_PTR NexaInterfaceOffset() {
    constexpr uintptr_t kProbe = 0x10000;
    auto* object = reinterpret_cast<Class*>(kProbe);
    return DWORD_PTR(reinterpret_cast<uintptr_t>(static_cast<Interface*>(object)) - kProbe);
}

#define NEXA_BEGIN_INTERFACE_TABLE(Class)                       \
public:                                                         \
    static const _SInterfaceEntry* GetClassInterfaceTable() {   \
        using _NexaTableClass = Class;                          \
        static const _SInterfaceEntry table[] = {
#define NEXA_INTERFACE_ENTRY(iid, Interface) \
    {&(iid), NEXA_ENTRY_IS_OFFSET, NexaInterfaceOffset<_NexaTableClass, Interface>()},
// A row answered by a function (iidOrNull may be nullptr: every ID).
#define NEXA_INTERFACE_ENTRY_FUNC(iidOrNull, function, argument) {(iidOrNull), (function), DWORD_PTR(argument)},
#define NEXA_END_INTERFACE_TABLE() \
    {nullptr, nullptr, 0}          \
    }                              \
    ;                              \
    return table;                  \
    }
