// A string object of the host's command system: a counted text that crosses
// between the module and the host (class names, identifiers, extension lists).
#pragma once
#include "NexaUnknown.h"
#include "afxstr.h"

NEXA_DECLARE_IID(IStringObject, "{7D2F4A61-0B3C-4E58-9A17-C6E2B8D40F35}");

struct IStringObject : IUnknown {
    virtual ~IStringObject() = default;
    virtual const WCHAR* GetText() = 0;
};

// The one implementation both sides make their texts with.
class CStringObject final : public TUnknownImpl<CStringObject, IStringObject> {
    NEXA_BEGIN_INTERFACE_TABLE(CStringObject)
    NEXA_INTERFACE_ENTRY(IID_IStringObject, IStringObject)
    NEXA_END_INTERFACE_TABLE()
public:
    explicit CStringObject(const WCHAR* text) : m_text(text ? text : u"") {}
    const WCHAR* GetText() override { return m_text.GetString(); }

    // A new object holding the text, one reference for the caller.
    static IStringObject* Make(const WCHAR* text) {
        IStringObject* object = new CStringObject(text);
        object->AddRef();
        return object;
    }

private:
    CString m_text;
};
