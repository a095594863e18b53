// One getter and one setter template for every typed property of a host
// object. An instance is named by the value type's interface (IQGLValue33,
// IQGLValue46, ...) and, for setters, by the write operation; the read
// operation comes from the value-type table.
#pragma once
#include <memory>
#include <type_traits>
#include "QGLModel.h"
#include "conduits/typed/ModelTables.h"

namespace nexa::typed {

enum class ETypedWrite : uint8_t { Set, SetAlternate, SetDirect, SetHolder };

template <class I>
inline constexpr ETypedRead kReadOperation = FindValueType(I::kValueType)->read;

// 8-bit text in the system code page (the library's current one) as UTF-16.
CString SystemCodePageText(const char* text);
// Its inverse: UTF-16 into at most capacity - 1 bytes of the system code
// page and a NUL, '?' for a character the code page lacks; capacity > 0.
void SystemCodePageBytes(const CString& text, char* out, size_t capacity);

namespace detail {
template <class I>
CErrorAutoThrow ReadContent(I& typed, typename I::read_type* out) {
    constexpr ETypedRead read = kReadOperation<I>;
    if constexpr (read == ETypedRead::GetHolder) return typed.GetHolder(out);
    else if constexpr (read == ETypedRead::GetDirect) return typed.GetDirect(out);
    else return typed.Get(out);
}

template <class I, ETypedWrite Op>
CErrorAutoThrow WriteContent(I& typed, const typename I::content_type& content) {
    if constexpr (Op == ETypedWrite::SetHolder) return typed.SetHolder(content);
    else if constexpr (Op == ETypedWrite::SetDirect) return typed.SetDirect(content);
    else if constexpr (Op == ETypedWrite::SetAlternate) return typed.SetAlternate(content);
    else return typed.Set(content);
}

// The caller's value in the instance's form: narrow unsigned fields widen to
// 32 bits, integers bound for a double convert, NUL-terminated text becomes a CString.
template <class Content, class Given>
Content ToContent(const Given& given) {
    if constexpr (std::is_same_v<Content, CString> && std::is_convertible_v<Given, const char*>)
        return SystemCodePageText(given);
    else if constexpr (std::is_same_v<Content, CString> && std::is_convertible_v<Given, const WCHAR*>)
        return CString(static_cast<const WCHAR*>(given));
    else
        return static_cast<Content>(given);
}
}  // namespace detail

// Reads the content of a property's value through the type's interface.
// True only when the read ran without error; a CQException of the host
// answers false. A null property raises 101.
template <class I>
bool ReadTypedValue(IQGLProperty* property, typename I::read_type* out) {
    if (!property) throw CQException(QERR::InvalidArgument);
    try {
        CComPtr<IQGLValue> value;
        property->GetValue(value.Slot(), true);
        if (!value) return false;
        CComQIPtr<I> typed(value.p);
        if (!typed) return false;
        detail::ReadContent(*typed, out);
        return true;
    } catch (const CQException&) {
        return false;
    }
}

// Reads property id of object into out. False when the object lacks it, its
// value answers another type, or the host reports an error (out untouched
// unless the typed read ran). A null object raises 101.
template <class I>
bool GetTypedProperty(IQGLGraphicDoc* object, EQGLPropertyId id, typename I::read_type* out, uint32_t flags = 2) {
    if (!object) throw CQException(QERR::InvalidArgument);
    try {
        CComPtr<IQGLProperty> property;
        object->GetProperty(property.Slot(), id, flags);
        if (!property) return false;
        return ReadTypedValue<I>(property, out);
    } catch (const CQException&) {
        return false;
    }
}

// Writes property id of object through the instance's write operation. 101
// for a null object; success when the object makes no value of the type (nothing
// written); the code of a CQException the host raised. The factories are not used.
// A raster (IQGLValue13) is owned from the call on: the host takes it, or it is destroyed.
template <class I, ETypedWrite Op = ETypedWrite::Set, class Given>
CErrorAutoThrow SetTypedProperty(VQGLPropertyFactory* /*properties*/, VQGLValueFactory* /*values*/,
                                 IQGLGraphicDoc* object, EQGLPropertyId id, const Given& given, uint32_t flags) {
    using Content = typename I::content_type;
    std::unique_ptr<CRowIteratorBands> ownedRaster;
    if constexpr (std::is_same_v<Content, CRowIteratorBands*>) ownedRaster.reset(given);
    if (!object) return QERR::InvalidArgument;
    try {
        CComPtr<IQGLValue> value;
        object->ObtainValue(id, I::kValueType, value.Slot(), flags);
        if (!value) return QERR::Success;
        CComQIPtr<I> typed(value.p);
        if (!typed) return QERR::Success;
        if constexpr (std::is_same_v<Content, CRowIteratorBands*>) {
            detail::WriteContent<I, Op>(*typed, ownedRaster.release());
        } else {
            detail::WriteContent<I, Op>(*typed, detail::ToContent<Content>(given));
        }
        return QERR::Success;
    } catch (const CQException& e) {
        return e.GetErrorCode();
    }
}

// Makes a property through the factories (paths, line ends, dash patterns):
// a value of the instance's type, filled by fill(typed interface), given to a
// new property of id that the owner then takes. 102 when either factory
// makes nothing or the value lacks the type's interface; 101 without an
// owner or factories; the code of a CQException the host raised.
template <class I, class Fill>
CErrorAutoThrow MakeTypedProperty(VQGLPropertyFactory* properties, VQGLValueFactory* values, IQGLGraphicDoc* owner,
                                  EQGLPropertyId id, Fill&& fill) {
    if (!properties || !values || !owner) return QERR::InvalidArgument;
    try {
        CComPtr<IQGLValue> value;
        values->CreateValue(I::kValueType, value.Slot());
        CComQIPtr<I> typed(value.p);
        if (!typed) return QERR::OutOfMemory;
        fill(*typed);
        CComPtr<IQGLProperty> property;
        properties->CreateProperty(id, property.Slot());
        if (!property) return QERR::OutOfMemory;
        property->SetValue(value);
        owner->AddProperty(property, 0);
        return QERR::Success;
    } catch (const CQException& e) {
        return e.GetErrorCode();
    }
}

}  // namespace nexa::typed
