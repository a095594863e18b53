// 8-bit text of the system code page turned into UTF-16 for string values.
#include <array>
#include "QCodePage.h"
#include "conduits/typed/TypedProperty.h"

namespace nexa::typed {
namespace {
// Code page 1252 at 0x80 to 0x9F; the rest of its upper half is Latin-1.
// Upper-half bytes of other code pages become U+FFFD.
constexpr std::array<WCHAR, 32> k1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
constexpr UINT kWesternCodePage = 1252;
}  // namespace

CString SystemCodePageText(const char* text) {
    if (!text) return CString();
    const bool western = GetSystemACP() == kWesternCodePage;
    std::u16string wide;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const bool high = *p >= 0x80 && (*p < 0xA0 || !western);
        wide.push_back(high ? (western ? k1252High[*p - 0x80] : WCHAR(0xFFFD)) : WCHAR(*p));
    }
    return CString(std::u16string_view(wide));
}

}  // namespace nexa::typed
