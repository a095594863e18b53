// UTF-16 text helpers: the C wide-string functions over WCHAR (char16_t),
// the one case-folding compare every "ignore case" operation uses, UTF-8
// conversions and the MSVC-style formatter.
#pragma once
#include <cstdarg>
#include <string>
#include <string_view>
#include "wintypes.h"

namespace nexa {

// Ordinal lower-case fold of one UTF-16 unit (ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic capitals). Locale-independent on purpose.
WCHAR FoldCase(WCHAR c);
WCHAR UpperCase(WCHAR c);
// <0, 0, >0 after folding both sides; `n` limits the units compared.
int CompareNoCase(const WCHAR* a, const WCHAR* b, size_t n = SIZE_MAX);

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// printf formatting with the MSVC meaning of the conversions: in a wide
// format %s and %ls take a wide string, %S and %hs a narrow one, %c a wide
// character; 'l' on an integer is 32-bit, 'll' and 'I64' are 64-bit.
std::u16string FormatV(const WCHAR* format, va_list args);
std::u16string Format(const WCHAR* format, ...);
// The narrow counterpart: %s narrow, %S and %ls wide.
std::string FormatNarrowV(const char* format, va_list args);

}  // namespace nexa

// The locale-aware compare, on the one case fold above (every locale
// compares alike): CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, or 0
// for a null string. A length of -1 reads up to the terminator.
typedef DWORD LCID;
#define LOCALE_USER_DEFAULT 0x0400
#define NORM_IGNORECASE 0x00000001
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int lengthA, LPCWSTR b, int lengthB);
// With LCMAP_SORTKEY: the string's sort key, bytes written to `destination`
// (a byte buffer) with a terminating zero; two keys compared bytewise order
// as CompareStringW orders their strings with the same flags. A size of 0
// answers the bytes needed. 0 on failure (a buffer too small).
#define LCMAP_SORTKEY 0x00000400
int LCMapStringW(LCID locale, DWORD flags, LPCWSTR source, int sourceLength, LPWSTR destination, int destinationSize);

size_t wcslen16(const WCHAR* s);
int wcscmp16(const WCHAR* a, const WCHAR* b);
int wcsncmp16(const WCHAR* a, const WCHAR* b, size_t n);
const WCHAR* wcschr16(const WCHAR* s, WCHAR c);
const WCHAR* wcsrchr16(const WCHAR* s, WCHAR c);
const WCHAR* wcsstr16(const WCHAR* s, const WCHAR* sub);
WCHAR* wcscpy16(WCHAR* dst, const WCHAR* src);
WCHAR* wcsncpy16(WCHAR* dst, const WCHAR* src, size_t n);
WCHAR* wcscat16(WCHAR* dst, const WCHAR* src);
// Bounded copy that always terminates: copies at most cap-1 units.
// Returns false (and writes an empty string) when `src` does not fit.
bool wcscpy_bounded(WCHAR* dst, size_t cap, const WCHAR* src);

int lstrlenW(LPCWSTR s);
LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max);
LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
int _wcsicmp(const WCHAR* a, const WCHAR* b);
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n);
LPWSTR CharUpperW(LPWSTR s);
LPWSTR CharLowerW(LPWSTR s);
int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
int swprintf_s(WCHAR* buffer, size_t count, const WCHAR* format, ...);
int _snwprintf_s(WCHAR* buffer, size_t count, size_t max, const WCHAR* format, ...);
long wcstol16(const WCHAR* s, WCHAR** end, int base);
double wcstod16(const WCHAR* s, WCHAR** end);
int _wtoi(const WCHAR* s);
double _wtof(const WCHAR* s);
