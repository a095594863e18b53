// Case folding and case-blind comparison of UTF-16 text.
#include "wstr.h"

namespace nexa {

// Maps single UTF-16 units between cases by fixed ranges, and builds comparison and sort keys on
// that fold. The compares and the sort key work unit by unit on numeric value, with no locale and
// no combining of surrogate pairs. CompareStringW and LCMapStringW must fold under the same flag
// and order units alike, or sorting by key would disagree with comparing directly.
WCHAR FoldCase(WCHAR c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? WCHAR(c + 32) : c;
    // 0xD7 is the multiplication sign, which sits among the capitals but has no case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return WCHAR(c + 32);
    // Capitals are even here and their small letters follow, so setting bit 0 folds 0x100 to 0x101
    // and leaves 0x101 alone.
    if (c >= 0x100 && c <= 0x137) return WCHAR(c | 1);
    // The pairing shifts by one in this range: capitals are odd, so 0x139 folds to 0x13A.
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
    // 0x3C2, the final sigma, is left as it is; subtracting 32 would give the unassigned 0x3A2.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return WCHAR(c - 32);
    if (c >= 0x450 && c <= 0x45F) return WCHAR(c - 80);
    if (c >= 0x430 && c <= 0x44F) return WCHAR(c - 32);
    return c;
}

int CompareNoCase(const WCHAR* a, const WCHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        WCHAR fa = FoldCase(a[i]), fb = FoldCase(b[i]);
        // A terminator folds to 0, below every other unit, so a shorter string sorts first and
        // neither string is read past its end.
        if (fa != fb) return fa < fb ? -1 : 1;
        if (fa == 0) return 0;
    }
    return 0;
}

}  // namespace nexa

int CompareStringW(LCID, DWORD flags, LPCWSTR a, int lengthA, LPCWSTR b, int lengthB) {
    if (!a || !b) return 0;
    // An explicit length is taken as given, so zeros inside it are compared like other units.
    const size_t na = lengthA < 0 ? wcslen16(a) : size_t(lengthA);
    const size_t nb = lengthB < 0 ? wcslen16(b) : size_t(lengthB);
    for (size_t i = 0; i < na && i < nb; ++i) {
        const WCHAR ca = (flags & NORM_IGNORECASE) ? nexa::FoldCase(a[i]) : a[i];
        const WCHAR cb = (flags & NORM_IGNORECASE) ? nexa::FoldCase(b[i]) : b[i];
        if (ca != cb) return ca < cb ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    return na == nb ? CSTR_EQUAL : na < nb ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

// Each (folded) unit as three bytes of seven bits plus one: never zero, so the
// terminator ends the key, and bytewise order is the units' order.
int LCMapStringW(LCID, DWORD flags, LPCWSTR source, int sourceLength, LPWSTR destination, int destinationSize) {
    if (!source || !(flags & LCMAP_SORTKEY)) return 0;
    const size_t n = sourceLength < 0 ? wcslen16(source) : size_t(sourceLength);
    const size_t needed = 3 * n + 1;
    // The size counts bytes, although the parameter is a WCHAR pointer: three units need 10.
    if (destinationSize == 0) return int(needed);
    if (!destination || size_t(destinationSize) < needed) return 0;
    auto* key = reinterpret_cast<unsigned char*>(destination);
    for (size_t i = 0; i < n; ++i) {
        const WCHAR unit = (flags & NORM_IGNORECASE) ? nexa::FoldCase(source[i]) : source[i];
        // 'A' (0x41) becomes 01 01 42 in hex, or 01 01 62 once folded to 'a'. Bytes reach 0x80, so
        // keys must be compared as unsigned.
        key[3 * i] = (unsigned char)((unit >> 14) + 1);
        key[3 * i + 1] = (unsigned char)(((unit >> 7) & 0x7F) + 1);
        key[3 * i + 2] = (unsigned char)((unit & 0x7F) + 1);
    }
    key[3 * n] = 0;
    return int(needed);
}
