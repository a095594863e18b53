// UTF-16 to UTF-8 and back for the name fields of conduit records. Encoding
// is the platform's own; decoding stays strict (each malformed byte becomes
// U+FFFD), where the platform's decoder is lenient.
#include "ConduitText.h"
#include <cstdint>
#include <cstring>
#include <string>
#include "wstr.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Reads one code point of UTF-8 and advances past it; a malformed sequence
// gives U+FFFD and advances by one byte.
char32_t NextFromUtf8(const unsigned char*& p) {
    unsigned char lead = *p;
    int length;
    char32_t c;
    if (lead < 0x80) {
        ++p;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        ++p;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return kReplacement;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ++p;
        return kReplacement;
    }
    p += length;
    return c;
}

}  // namespace

int WideToUtf8(const WCHAR* text, char* out, int capacity) {
    if (!out || capacity <= 0) return 0;
    std::string utf8 = nexa::Utf16ToUtf8(text ? text : u"");
    size_t length = utf8.size();
    bool cut = length >= size_t(capacity);
    if (cut) {
        // Back to the start of the character that no longer fits.
        length = size_t(capacity) - 1;
        while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(out, utf8.data(), length);
    out[length] = '\0';
    return cut ? 0 : int(length) + 1;
}

int Utf8ToWide(const char* text, WCHAR* out, int capacity) {
    if (!out || capacity <= 0) return 0;
    int used = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        char32_t c = NextFromUtf8(p);
        int length = c >= 0x10000 ? 2 : 1;
        if (used + length + 1 > capacity) {
            out[used] = u'\0';
            return 0;
        }
        if (length == 2) {
            out[used++] = static_cast<WCHAR>(0xD800 + ((c - 0x10000) >> 10));
            out[used++] = static_cast<WCHAR>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out[used++] = static_cast<WCHAR>(c);
        }
    }
    out[used] = u'\0';
    return used + 1;
}
