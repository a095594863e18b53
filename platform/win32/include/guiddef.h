// GUIDs and HRESULT codes.
#pragma once
#include <cstring>
#include "wintypes.h"

// Defines 16-byte identifiers, the result codes and the base interface that uses both. MakeGuid
// builds an identifier from text, and every comparison ends in one memcmp over the whole struct.
// That works only without padding bytes, which the size check guards: 4 + 2 + 2 + 8 is 16.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Only the sign decides, so S_FALSE (1) passes as success just like S_OK; a caller that needs the
// difference must compare the value itself.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_ABORT ((HRESULT)0x80004004)
#define E_FAIL ((HRESULT)0x80004005)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#define E_HANDLE ((HRESULT)0x80070006)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)

// The IUnknown interface ID, {00000000-0000-0000-C000-000000000046}.
constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional) at compile time.
namespace nexa::detail {
constexpr uint32_t hexval(char c) {
    // Reaching the throw in a constant expression stops the compilation, so a mistyped digit
    // cannot end up in a constant.
    return c >= '0' && c <= '9' ? uint32_t(c - '0') : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10) : c >= 'A' && c <= 'F' ? uint32_t(c - 'A' + 10) : throw "bad hex digit";
}
constexpr uint32_t hexrun(const char* s, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 4) | hexval(s[i]);
    return v;
}
}  // namespace nexa::detail
constexpr GUID MakeGuid(const char* s) {
    if (*s == '{') ++s;
    GUID g{};
    // Offsets count from the first digit and step over the dashes at 8, 13, 18 and 23. In
    // "{5B0E6A31-8C2D-4F17-9E4A-2D61C0B7A9E3}" offset 9 gives Data2 0x8C2D, and offsets 19 and 21
    // give 0x9E and 0x4A.
    g.Data1 = nexa::detail::hexrun(s, 8);
    g.Data2 = uint16_t(nexa::detail::hexrun(s + 9, 4));
    g.Data3 = uint16_t(nexa::detail::hexrun(s + 14, 4));
    g.Data4[0] = uint8_t(nexa::detail::hexrun(s + 19, 2));
    g.Data4[1] = uint8_t(nexa::detail::hexrun(s + 21, 2));
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = uint8_t(nexa::detail::hexrun(s + 24 + 2 * i, 2));
    return g;
}
