// The named getters of the write side: one pair (getter, inner reader) per
// value type, each an instance of the one getter template, so every member
// follows the same protocol and differs only in its interface and read operation.
#pragma once
#include "conduits/typed/TypedProperty.h"

namespace nexa::typed {

#define NEXA_TYPED_GETTER(Suffix, Interface)                                                                    \
    inline bool ReadTypedValue##Suffix(IQGLProperty* value, Interface::read_type* out) {                        \
        return ReadTypedValue<Interface>(value, out);                                                           \
    }                                                                                                           \
    inline bool GetTypedProperty##Suffix(IQGLGraphicDoc* object, EQGLPropertyId id, Interface::read_type* out, \
                                         uint32_t flags = 2) {                                                  \
        return GetTypedProperty<Interface>(object, id, out, flags);                                            \
    }

// The seventeen of the layered write.
NEXA_TYPED_GETTER(06, IQGLValue06)
NEXA_TYPED_GETTER(24, IQGLValue24)
NEXA_TYPED_GETTER(26, IQGLValue26)
NEXA_TYPED_GETTER(27, IQGLValue27)
NEXA_TYPED_GETTER(09, IQGLValue09)
NEXA_TYPED_GETTER(Path, IQGLValuePath)
NEXA_TYPED_GETTER(30, IQGLValue30)
NEXA_TYPED_GETTER(12, IQGLValue12)
NEXA_TYPED_GETTER(34, IQGLValue34)
NEXA_TYPED_GETTER(13, IQGLValue13)
NEXA_TYPED_GETTER(35, IQGLValue35)
NEXA_TYPED_GETTER(36, IQGLValue36)
NEXA_TYPED_GETTER(40, IQGLValue40)
NEXA_TYPED_GETTER(45, IQGLValue45)
NEXA_TYPED_GETTER(20, IQGLValue20)
NEXA_TYPED_GETTER(21, IQGLValue21)
NEXA_TYPED_GETTER(56, IQGLValue56)
// The seven both layered conduits use.
NEXA_TYPED_GETTER(05, IQGLValue05)
NEXA_TYPED_GETTER(11, IQGLValue11)
NEXA_TYPED_GETTER(14, IQGLValue14)
NEXA_TYPED_GETTER(33, IQGLValue33)
NEXA_TYPED_GETTER(46, IQGLValue46)
NEXA_TYPED_GETTER(49, IQGLValue49)
NEXA_TYPED_GETTER(53, IQGLValue53)

#undef NEXA_TYPED_GETTER

// Colours and lengths read directly, the line style through its holder; the rest plainly.
static_assert(kReadOperation<IQGLValue26> == ETypedRead::GetDirect);
static_assert(kReadOperation<IQGLValue27> == ETypedRead::GetDirect);
static_assert(kReadOperation<IQGLValue36> == ETypedRead::GetDirect);
static_assert(kReadOperation<IQGLValue45> == ETypedRead::GetHolder);
static_assert(kReadOperation<IQGLValue06> == ETypedRead::Get && kReadOperation<IQGLValue40> == ETypedRead::Get);

}  // namespace nexa::typed
