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

void SystemCodePageBytes(const CString& text, char* out, size_t capacity) {
    if (!out || capacity == 0) return;
    const bool western = GetSystemACP() == kWesternCodePage;
    const WCHAR* wide = text.GetString();
    size_t written = 0;
    for (int i = 0; i < text.GetLength() && written + 1 < capacity; ++i) {
        const WCHAR c = wide[i];
        // A character beyond the 16-bit plane is one unmappable character.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.GetLength() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
            ++i;
        char byte = '?';
        if (c < 0x80 || (western && c >= 0xA0 && c <= 0xFF)) {
            byte = char(c);
        } else if (western) {
            for (size_t k = 0; k < k1252High.size(); ++k)
                if (k1252High[k] == c && c != 0xFFFD) byte = char(0x80 + k);
        }
        out[written++] = byte;
    }
    out[written] = '\0';
}

}  // namespace nexa::typed
