// A test double of a host object: every operation is the wrapped real
// object's unless a derived double overrides it, so a test injects one
// fault and keeps the rest of the host. Counted but never deleted: the
// test owns it and reads `refs` to see every reference given back.
#pragma once
#include "QGLModel.h"

// Derive from this, override the operation that should fail and pass the double where the host
// object is expected.
class CForwardingHostObject : public IQGLGraphicDoc {
public:
    // Takes no reference to the real object, which therefore has to outlive the double.
    explicit CForwardingHostObject(IQGLGraphicDoc* real) : m_real(real) {}
    // The object interface is the double's; every other the real object's.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        // A query for either of the two object interfaces stays with the double, so overrides keep
        // their effect. An interface obtained through the other path belongs to the real object:
        // its references are not counted in refs, and calls on it pass by the overrides.
        if (iid != IID_IUnknown && iid != IID_IQGLGraphicDoc) return m_real->QueryInterface(iid, out);
        *out = static_cast<IQGLGraphicDoc*>(this);
        // The pointer handed out carries a reference that the caller has to release: refs goes
        // from 1 to 2 and back.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Reaching 0 deletes nothing, so the double can live on the stack and refs can still be read
    // afterwards.
    ULONG Release() override { return --refs; }
    CErrorAutoThrow GetProperty(IQGLProperty** out, EQGLPropertyId id, uint32_t flags) override {
        return m_real->GetProperty(out, id, flags);
    }
    CErrorAutoThrow AddProperty(IQGLProperty* p, int f) override { return m_real->AddProperty(p, f); }
    CErrorAutoThrow ObtainValue(EQGLPropertyId i, EQGLValueType t, IQGLValue** o, uint32_t f) override {
        return m_real->ObtainValue(i, t, o, f);
    }
    bool HasProperty(EQGLPropertyId id, uint32_t f) override { return m_real->HasProperty(id, f); }
    bool RemoveProperty(EQGLPropertyId id, uint32_t f) override { return m_real->RemoveProperty(id, f); }
    EQGLObjectType GetObjectType() override { return m_real->GetObjectType(); }
    CErrorAutoThrow CopyObject(IQGLGraphicDoc** o, uint32_t f) override { return m_real->CopyObject(o, f); }
    CErrorAutoThrow GetCharStyle(IQGLCharStyle** o) override { return m_real->GetCharStyle(o); }
    // Whatever the real object returns here is passed on unwrapped, so a fault injected in this
    // double does not reach its children. The same goes for the parent, the object set and copies.
    CErrorAutoThrow GetChild(int i, IQGLGraphicDoc** o) override { return m_real->GetChild(i, o); }
    CErrorAutoThrow InsertChild(IQGLGraphicDoc* c, bool n) override { return m_real->InsertChild(c, n); }
    CErrorAutoThrow RemoveChild(IQGLGraphicDoc* c) override { return m_real->RemoveChild(c); }
    CErrorAutoThrow TakeChild(int i, IQGLGraphicDoc** o) override { return m_real->TakeChild(i, o); }
    int FindChild(IQGLGraphicDoc* c) override { return m_real->FindChild(c); }
    int GetChildCount() override { return m_real->GetChildCount(); }
    CErrorAutoThrow GetParent(IQGLGraphicDoc** o) override { return m_real->GetParent(o); }
    CErrorAutoThrow GetObjectSet(IQGLGraphicDoc** o) override { return m_real->GetObjectSet(o); }
    CErrorAutoThrow SetName(const CString& n) override { return m_real->SetName(n); }
    CString GetName() override { return m_real->GetName(); }
    CErrorAutoThrow SetSecondText(const CString& t) override { return m_real->SetSecondText(t); }
    CString GetSecondText() override { return m_real->GetSecondText(); }
    CErrorAutoThrow SetObjectReference(IQGLGraphicDoc* o, EQGLPropertyId i, bool l) override {
        return m_real->SetObjectReference(o, i, l);
    }
    CErrorAutoThrow GetObjectReference(EQGLPropertyId i, IQGLGraphicDoc** o) override {
        return m_real->GetObjectReference(i, o);
    }
    CErrorAutoThrow AttachToMaterial(IQGLGraphicDoc* m) override { return m_real->AttachToMaterial(m); }
    // Forwarded one for one, so the real object sees the same pairing of begin and end as the
    // caller makes.
    CErrorAutoThrow BeginChange() override { return m_real->BeginChange(); }
    CErrorAutoThrow EndChange(bool c) override { return m_real->EndChange(c); }
    CErrorAutoThrow CompleteObject(int f) override { return m_real->CompleteObject(f); }
    EQGLObjectType GetChildObjectType(int i) override { return m_real->GetChildObjectType(i); }
    // A separate overload from the one with flags. A double that has to make copying fail must
    // override both, as neither goes through the other here.
    CErrorAutoThrow CopyObject(IQGLGraphicDoc** out) override { return m_real->CopyObject(out); }
    int CountObjects(EQGLObjectType c, bool deep) override { return m_real->CountObjects(c, deep); }

    // Starts at 1 for the test's own reference, so a balanced run ends at 1 again; a higher value
    // means that a reference was kept, a lower one that too many were released.
    ULONG refs = 1;

private:
    IQGLGraphicDoc* m_real;
};
