// The name-only stand-in the cache loader makes for an entry whose file is
// known but which has no usable thumbnail.
#pragma once
#include "CacheInterfaces.h"
#include "atlbase.h"

NEXA_DECLARE_IID(CCacheSurrogate, "{AE38DDE7-1246-43D6-A6CB-644250CF411E}");

class CCacheSurrogate final : public TUnknownImpl<CCacheSurrogate, ICacheableObject> {
    NEXA_BEGIN_INTERFACE_TABLE(CCacheSurrogate)
        NEXA_INTERFACE_ENTRY(IID_ICacheableObject, ICacheableObject)
        NEXA_INTERFACE_ENTRY(IID_CCacheSurrogate, CCacheSurrogate)
    NEXA_END_INTERFACE_TABLE()

public:
    explicit CCacheSurrogate(const CString& name) : m_name(name) {}

    void GetName(CString& out) const override { out = m_name; }
    CErrorAutoThrow Cache(CStatusControl*) override { return 0; }
    bool IsCached() override { return true; }
    CErrorAutoThrow SerializeOut(CFile*) const override { return 0; }
    CErrorAutoThrow GetBlobSize(int& out) const override {
        out = 0;
        return 0;
    }
    CErrorAutoThrow GetBlob(void**) const override { return 110; }
    CErrorAutoThrow AttachBlob(void*, int) override { return 110; }
    CErrorAutoThrow DetachBlob(bool) override { return 0; }
    CErrorAutoThrow GetCategoryStrings(ICacheableObjectSource*, CString& a, CString& b, CString& c) override {
        a.Empty();
        b.Empty();
        c.Empty();
        return 0;
    }

private:
    CString m_name;
};

// Whether an object is a surrogate (asked by its class ID).
inline bool IsCacheSurrogate(ICacheableObject* object) {
    CComPtr<IUnknown> surrogate;
    return object && SUCCEEDED(object->QueryInterface(IID_CCacheSurrogate, reinterpret_cast<void**>(&surrogate.p)));
}
