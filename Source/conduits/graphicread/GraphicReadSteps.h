// Small helpers the graphic read conduit's files share: the operation
// boundary, discarding a step's result, the module's strings, texts of
// the records, and interfaces asked of host objects.
#pragma once
#include <cstring>
#include <string>
#include <utility>
#include "GraphicReadConduit.h"
#include "RasterConversion.h"
#include "afxstr.h"
#include "atlbase.h"
#include "conduits/typed/TypedProperty.h"
#include "requests/support/OperationGuard.h"

namespace graphicread {

using nexa::typed::ETypedWrite;
using nexa::typed::GetTypedProperty;

// An operation's boundary: a host error raised inside becomes its code.
template <class Operation>
CErrorAutoThrow Guard(Operation&& operation) noexcept {
    return CErrorAutoThrow(nexa::Guarded(nexa::kRequestFailures, operation).Take());
}

// A step whose result the caller does not use: its error is taken, never raised.
inline void Discard(const CErrorAutoThrow& result) noexcept { result.Take(); }

// One property written through the typed setter; a property the host
// refuses never ends the step that writes it.
template <class I, ETypedWrite Op = ETypedWrite::Set, class Given>
void PutProperty(VQGLPropertyFactory* properties, VQGLValueFactory* values, IQGLGraphicDoc* object,
                 EQGLPropertyId id, const Given& value, uint32_t flags = 0) {
    Discard(nexa::typed::SetTypedProperty<I, Op>(properties, values, object, id, value, flags));
}

// An object's open change, ended exactly once: by End, or with false when
// the road that opened it ends early (a host error, a refusal). Dismiss
// hands the duty on with the object.
class CChangeScope final {
public:
    CChangeScope() = default;
    explicit CChangeScope(IQGLGraphicDoc* object) : m_object(object) {}
    CChangeScope(const CChangeScope&) = delete;
    CChangeScope& operator=(const CChangeScope&) = delete;
    ~CChangeScope() {
        nexa::Quietly([&] {
            if (m_object) m_object->EndChange(false).Take();
        });
    }
    void Watch(IQGLGraphicDoc* object) noexcept { m_object = object; }
    void End(bool changed) {
        if (IQGLGraphicDoc* object = std::exchange(m_object, nullptr)) object->EndChange(changed);
    }
    void Dismiss() noexcept { m_object = nullptr; }

private:
    IQGLGraphicDoc* m_object = nullptr;
};

// A string of the module's language resources.
CString ModuleString(UINT id);
// The same, formatted with one integer or one string.
CString ModuleString(UINT id, int value);
CString ModuleString(UINT id, const CString& value);

// UTF-8 text made UTF-16.
CString Utf8Text(const char* text);
// A field's text up to its NUL, never read past the field.
template <size_t N>
std::string BoundedField(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}
// A NUL-terminated UTF-8 field.
template <size_t N>
CString FieldText(const char (&field)[N]) {
    return Utf8Text(BoundedField(field).c_str());
}
// 8-bit text of the system code page.
template <size_t N>
CString AnsiFieldText(const char (&field)[N]) {
    return CString(BoundedField(field).c_str());
}

// The interface I of an object, or null.
template <class I, class From>
CComQIPtr<I> Ask(From* object) {
    return object ? CComQIPtr<I>(object) : CComQIPtr<I>();
}

// An enumerator of the host, destroyed when the holder goes.
struct SEnumerator {
    IQGLEnumerator* p = nullptr;
    SEnumerator() = default;
    SEnumerator(const SEnumerator&) = delete;
    SEnumerator& operator=(const SEnumerator&) = delete;
    ~SEnumerator() {
        if (p) p->Destroy(true);
    }
    IQGLEnumerator* operator->() const noexcept { return p; }
    explicit operator bool() const noexcept { return p != nullptr; }
};

// String resources the reader names objects with.
inline constexpr UINT kStrRasterLayer = 21407;
inline constexpr UINT kStrNumberedLayer = 21408;
inline constexpr UINT kStrNumberedChannel = 21409;
inline constexpr UINT kStrMaskLayer = 21416;
inline constexpr UINT kStrMaskedGroup = 21417;
inline constexpr UINT kStrSelection = 21437;
inline constexpr UINT kStrPngAlphaChannel = 21460;

}  // namespace graphicread
