// The C and Win32 wide-string calls over 16-bit text: length, compare,
// copy, search, case, printf into buffers, number parsing.
#include "wstr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Counts 16-bit units, so a surrogate pair counts as two. The text must be non-null and
// terminated.
size_t wcslen16(const WCHAR* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}
int wcscmp16(const WCHAR* a, const WCHAR* b) { return wcsncmp16(a, b, SIZE_MAX); }
// Orders by the value of the first differing unit. Reaching the terminator in both, or n units
// without a difference, means equal.
int wcsncmp16(const WCHAR* a, const WCHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (!a[i]) return 0;
    }
    return 0;
}
const WCHAR* wcschr16(const WCHAR* s, WCHAR c) {
    for (;; ++s) {
        // Compared before the end test, so searching for 0 finds the terminator; wcsrchr16 keeps
        // the same order.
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
    // Empty text is found at the start, even of an empty string, which the loop below would miss.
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
// Fills the rest of the n units with zeros. When src has n or more units, dst gets no terminator.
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
// Copies the whole text or none of it: text that does not fit with its terminator leaves dst
// empty. Four characters need a cap of 5. A null src counts as empty text.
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
// Truncates where wcscpy_bounded refuses: with max 5, "abcdef" becomes "abcd". A max of 0 or less
// leaves dst untouched.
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
// Returns the length without the terminator, or -1 when the text and its terminator do not fit;
// the buffer is then left empty rather than cut.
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
// Text that is too long is refused by CopyOut, not truncated.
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
    // A max of size_t(-1) asks for as much as fits: ten characters into a count of 8 keep seven,
    // leaving room for the terminator. With another max, the cut text must still fit or CopyOut
    // refuses it.
    if (max != size_t(-1) && s.size() > max) s.resize(max);
    if (s.size() >= count && count > 0 && max == size_t(-1)) s.resize(count - 1);
    return CopyOut(buffer, count, s);
}

long wcstol16(const WCHAR* s, WCHAR** end, int base) {
    // One byte for each unit up to the first non-ASCII one, so an offset in the copy is the same
    // offset in `s`.
    std::string narrow;
    const WCHAR* p = s;
    while (*p && *p < 0x80) narrow += char(*p++);
    char* e = nullptr;
    long v = std::strtol(narrow.c_str(), &e, base);
    // For "12x" strtol stops at offset 2, so *end points at the 'x' in the caller's own text.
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
