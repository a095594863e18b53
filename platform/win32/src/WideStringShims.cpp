#include "wstr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace nexa {

WCHAR FoldCase(WCHAR c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? WCHAR(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return WCHAR(c + 32);
    if (c >= 0x100 && c <= 0x137) return WCHAR(c | 1);
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? WCHAR(c + 1) : c;
    if (c >= 0x14A && c <= 0x177) return WCHAR(c | 1);
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? WCHAR(c + 1) : c;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return WCHAR(c + 32);
    if (c >= 0x400 && c <= 0x40F) return WCHAR(c + 80);
    if (c >= 0x410 && c <= 0x42F) return WCHAR(c + 32);
    return c;
}

WCHAR UpperCase(WCHAR c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? WCHAR(c - 32) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return WCHAR(c - 32);
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x137) return WCHAR(c & ~1);
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c : WCHAR(c - 1);
    if (c >= 0x14A && c <= 0x177) return WCHAR(c & ~1);
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c : WCHAR(c - 1);
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return WCHAR(c - 32);
    if (c >= 0x450 && c <= 0x45F) return WCHAR(c - 80);
    if (c >= 0x430 && c <= 0x44F) return WCHAR(c - 32);
    return c;
}

int CompareNoCase(const WCHAR* a, const WCHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        WCHAR fa = FoldCase(a[i]), fb = FoldCase(b[i]);
        if (fa != fb) return fa < fb ? -1 : 1;
        if (fa == 0) return 0;
    }
    return 0;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint8_t b = uint8_t(text[i]);
        uint32_t cp;
        int extra;
        if (b < 0x80) { cp = b; extra = 0; }
        else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; extra = 1; }
        else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; extra = 2; }
        else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; extra = 3; }
        else { out += char16_t(0xFFFD); ++i; continue; }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= text.size() || (uint8_t(text[i + k]) & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (uint8_t(text[i + k]) & 0x3F);
        }
        if (!ok) { out += char16_t(0xFFFD); ++i; continue; }
        i += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

namespace {

// One conversion directive, as parsed from the format.
struct Directive {
    std::string flags;
    int width = -1;  // -1 none
    int precision = -1;
    enum Size { None, Short, Long32, Long64, LongDouble } size = None;
    char conv = 0;
};

template <class Char>
const Char* ParseDirective(const Char* p, Directive& s, va_list& args) {
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') s.flags += char(*p++);
    if (*p == '*') { s.width = va_arg(args, int); ++p; if (s.width < 0) { s.flags += '-'; s.width = -s.width; } }
    else if (*p >= '0' && *p <= '9') { s.width = 0; while (*p >= '0' && *p <= '9') s.width = s.width * 10 + (*p++ - '0'); }
    if (*p == '.') {
        ++p;
        if (*p == '*') { s.precision = va_arg(args, int); ++p; if (s.precision < 0) s.precision = -1; }
        else { s.precision = 0; while (*p >= '0' && *p <= '9') s.precision = s.precision * 10 + (*p++ - '0'); }
    }
    for (;;) {
        if (*p == 'h') { s.size = Directive::Short; ++p; if (*p == 'h') ++p; }
        else if (*p == 'l') { ++p; if (*p == 'l') { s.size = Directive::Long64; ++p; } else s.size = Directive::Long32; }
        else if (*p == 'L') { s.size = Directive::LongDouble; ++p; }
        else if (*p == 'I') {
            if (p[1] == '6' && p[2] == '4') { s.size = Directive::Long64; p += 3; }
            else if (p[1] == '3' && p[2] == '2') { s.size = Directive::None; p += 3; }
            else { s.size = Directive::Long64; ++p; }
        }
        else if (*p == 'z' || *p == 'j' || *p == 't') { s.size = Directive::Long64; ++p; }
        else if (*p == 'w') { s.size = Directive::Long32; ++p; }
        else break;
    }
    s.conv = char(*p);
    return *p ? p + 1 : p;
}

std::string PadText(const std::u16string& text, const Directive& s, std::u16string& out) {
    std::u16string t = text;
    if (s.precision >= 0 && t.size() > size_t(s.precision)) t.resize(s.precision);
    size_t pad = (s.width > 0 && size_t(s.width) > t.size()) ? s.width - t.size() : 0;
    bool left = s.flags.find('-') != std::string::npos;
    if (!left) out.append(pad, u' ');
    out += t;
    if (left) out.append(pad, u' ');
    return {};
}

// snprintf into a string of whatever length the conversion needs.
template <class... Args>
std::string PrintC(const std::string& pattern, Args... values) {
    int n = std::snprintf(nullptr, 0, pattern.c_str(), values...);
    if (n <= 0) return {};
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern.c_str(), values...);
    text.resize(size_t(n));
    return text;
}

// Formats one numeric conversion through the C library; widths and
// precisions of any size keep every digit.
std::string FormatNumber(const Directive& s, va_list& args) {
    std::string pattern = "%" + s.flags;
    if (s.width >= 0) pattern += std::to_string(s.width);
    if (s.precision >= 0) pattern += "." + std::to_string(s.precision);
    switch (s.conv) {
        case 'd': case 'i': {
            long long v;
            if (s.size == Directive::Long64) v = va_arg(args, long long);
            else if (s.size == Directive::Short) v = short(va_arg(args, int));
            else v = va_arg(args, int);
            return PrintC(pattern + "lld", v);
        }
        case 'u': case 'x': case 'X': case 'o': {
            unsigned long long v;
            if (s.size == Directive::Long64) v = va_arg(args, unsigned long long);
            else if (s.size == Directive::Short) v = (unsigned short)(va_arg(args, unsigned int));
            else v = va_arg(args, unsigned int);
            return PrintC(pattern + "ll" + s.conv, v);
        }
        case 'p': {
            void* v = va_arg(args, void*);
            // MSVC prints pointers as 16 upper-case hex digits.
            return PrintC("%016llX", (unsigned long long)(uintptr_t)v);
        }
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': {
            if (s.size == Directive::LongDouble) {
                long double v = va_arg(args, long double);
                return PrintC(pattern + "L" + s.conv, v);
            } else {
                double v = va_arg(args, double);
                return PrintC(pattern + s.conv, v);
            }
        }
        default:
            return {};
    }
}

template <class Char>
std::u16string FormatAny(const Char* format, va_list args, bool wideFormat) {
    std::u16string out;
    if (!format) return out;
    va_list ap;
    va_copy(ap, args);
    for (const Char* p = format; *p;) {
        if (*p != '%') {
            if constexpr (sizeof(Char) == 2) out += *p++;
            else {
                const Char* start = p;
                while (*p && *p != '%') ++p;
                out += Utf8ToUtf16(std::string_view(start, p - start));
            }
            continue;
        }
        ++p;
        if (*p == '%') { out += u'%'; ++p; continue; }
        Directive s;
        p = ParseDirective(p, s, ap);
        switch (s.conv) {
            case 's': case 'S': {
                // Wide unless the size says narrow: in a wide format %s is
                // wide and %S narrow; in a narrow format the other way round.
                bool wide = s.size == Directive::Long32 ? true : s.size == Directive::Short ? false : ((s.conv == 's') == wideFormat);
                std::u16string text;
                if (wide) {
                    const WCHAR* w = va_arg(ap, const WCHAR*);
                    text = w ? std::u16string(w) : u"(null)";
                } else {
                    const char* n = va_arg(ap, const char*);
                    text = n ? Utf8ToUtf16(n) : u"(null)";
                }
                PadText(text, s, out);
                break;
            }
            case 'c': case 'C': {
                int v = va_arg(ap, int);
                bool wide = s.size == Directive::Long32 ? true : s.size == Directive::Short ? false : ((s.conv == 'c') == wideFormat);
                std::u16string text(1, wide ? char16_t(v) : char16_t((unsigned char)v));
                Directive noPrecision = s;
                noPrecision.precision = -1;
                PadText(text, noPrecision, out);
                break;
            }
            case 'n':
                (void)va_arg(ap, int*);  // never written: a format must not store through an argument
                break;
            case 0:
                break;
            default: {
                std::string num = FormatNumber(s, ap);
                out += Utf8ToUtf16(num);
            }
        }
    }
    va_end(ap);
    return out;
}

}  // namespace

std::u16string FormatV(const WCHAR* format, va_list args) { return FormatAny(format, args, true); }

std::u16string Format(const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string s = FormatV(format, args);
    va_end(args);
    return s;
}

std::string FormatNarrowV(const char* format, va_list args) { return Utf16ToUtf8(FormatAny(format, args, false)); }

}  // namespace nexa

size_t wcslen16(const WCHAR* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}
int wcscmp16(const WCHAR* a, const WCHAR* b) { return wcsncmp16(a, b, SIZE_MAX); }
int wcsncmp16(const WCHAR* a, const WCHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (!a[i]) return 0;
    }
    return 0;
}
const WCHAR* wcschr16(const WCHAR* s, WCHAR c) {
    for (;; ++s) {
        if (*s == c) return s;
        if (!*s) return nullptr;
    }
}
const WCHAR* wcsrchr16(const WCHAR* s, WCHAR c) {
    const WCHAR* last = nullptr;
    for (;; ++s) {
        if (*s == c) last = s;
        if (!*s) return last;
    }
}
const WCHAR* wcsstr16(const WCHAR* s, const WCHAR* sub) {
    size_t n = wcslen16(sub);
    if (!n) return s;
    for (; *s; ++s)
        if (wcsncmp16(s, sub, n) == 0) return s;
    return nullptr;
}
WCHAR* wcscpy16(WCHAR* dst, const WCHAR* src) {
    WCHAR* d = dst;
    while ((*d++ = *src++)) {}
    return dst;
}
WCHAR* wcsncpy16(WCHAR* dst, const WCHAR* src, size_t n) {
    size_t i = 0;
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    for (; i < n; ++i) dst[i] = 0;
    return dst;
}
WCHAR* wcscat16(WCHAR* dst, const WCHAR* src) {
    wcscpy16(dst + wcslen16(dst), src);
    return dst;
}
bool wcscpy_bounded(WCHAR* dst, size_t cap, const WCHAR* src) {
    if (!dst || cap == 0) return false;
    size_t n = src ? wcslen16(src) : 0;
    if (n >= cap) {
        dst[0] = 0;
        return false;
    }
    if (n) std::memcpy(dst, src, n * sizeof(WCHAR));
    dst[n] = 0;
    return true;
}

int lstrlenW(LPCWSTR s) { return s ? int(wcslen16(s)) : 0; }
LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) { return wcscpy16(dst, src); }
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
    if (max <= 0) return dst;
    int i = 0;
    for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}
LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src) { return wcscat16(dst, src); }
int lstrcmpW(LPCWSTR a, LPCWSTR b) { return wcscmp16(a ? a : u"", b ? b : u""); }
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return nexa::CompareNoCase(a ? a : u"", b ? b : u""); }
int _wcsicmp(const WCHAR* a, const WCHAR* b) { return nexa::CompareNoCase(a, b); }
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n) { return nexa::CompareNoCase(a, b, n); }
LPWSTR CharUpperW(LPWSTR s) {
    for (WCHAR* p = s; *p; ++p) *p = nexa::UpperCase(*p);
    return s;
}
LPWSTR CharLowerW(LPWSTR s) {
    for (WCHAR* p = s; *p; ++p) *p = nexa::FoldCase(*p);
    return s;
}

namespace {
int CopyOut(WCHAR* buffer, size_t count, const std::u16string& s) {
    if (!buffer || count == 0) return -1;
    if (s.size() >= count) {
        buffer[0] = 0;
        return -1;
    }
    std::memcpy(buffer, s.data(), s.size() * sizeof(WCHAR));
    buffer[s.size()] = 0;
    return int(s.size());
}
}  // namespace

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string s = nexa::FormatV(format, args);
    va_end(args);
    if (s.size() > 1023) s.resize(1023);  // wsprintf's documented 1,024-character buffer
    return CopyOut(buffer, 1024, s);
}
int swprintf_s(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string s = nexa::FormatV(format, args);
    va_end(args);
    return CopyOut(buffer, count, s);
}
int _snwprintf_s(WCHAR* buffer, size_t count, size_t max, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string s = nexa::FormatV(format, args);
    va_end(args);
    if (max != size_t(-1) && s.size() > max) s.resize(max);
    if (s.size() >= count && count > 0 && max == size_t(-1)) s.resize(count - 1);
    return CopyOut(buffer, count, s);
}

long wcstol16(const WCHAR* s, WCHAR** end, int base) {
    std::string narrow;
    const WCHAR* p = s;
    while (*p && *p < 0x80) narrow += char(*p++);
    char* e = nullptr;
    long v = std::strtol(narrow.c_str(), &e, base);
    if (end) *end = const_cast<WCHAR*>(s + (e - narrow.c_str()));
    return v;
}
double wcstod16(const WCHAR* s, WCHAR** end) {
    std::string narrow;
    const WCHAR* p = s;
    while (*p && *p < 0x80) narrow += char(*p++);
    char* e = nullptr;
    double v = std::strtod(narrow.c_str(), &e);
    if (end) *end = const_cast<WCHAR*>(s + (e - narrow.c_str()));
    return v;
}
int _wtoi(const WCHAR* s) { return s ? int(wcstol16(s, nullptr, 10)) : 0; }
double _wtof(const WCHAR* s) { return s ? wcstod16(s, nullptr) : 0.0; }
