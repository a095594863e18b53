// UTF-16 to UTF-8 and back for the name fields of conduit records.
#include "ConduitText.h"
#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Reads one code point of UTF-16 and advances past it.
char32_t NextFromUtf16(const WCHAR*& p) {
    char32_t c = *p++;
    if (c >= 0xD800 && c <= 0xDBFF) {
        if (*p >= 0xDC00 && *p <= 0xDFFF) return 0x10000 + ((c - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
        return kReplacement;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) return kReplacement;
    return c;
}

int EncodeUtf8(char32_t c, unsigned char* bytes) {
    if (c < 0x80) {
        bytes[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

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
    int used = 0;
    const WCHAR* p = text ? text : u"";
    while (*p) {
        unsigned char bytes[4];
        int length = EncodeUtf8(NextFromUtf16(p), bytes);
        if (used + length + 1 > capacity) {
            out[used] = '\0';
            return 0;
        }
        for (int i = 0; i < length; ++i) out[used++] = static_cast<char>(bytes[i]);
    }
    out[used] = '\0';
    return used + 1;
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
