// The printf-style formatter behind Format and the wide printf shims.
#include "wstr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace nexa {

namespace {

// One conversion directive, as parsed from the format.
struct Directive {
    // Pasted unchanged into the C library's pattern by FormatNumber, and searched by PadText for
    // '-' only.
    std::string flags;
    int width = -1;  // -1 none
    int precision = -1;
    enum Size { None, Short, Long32, Long64, LongDouble } size = None;
    char conv = 0;
};

// Reads one directive from just after its '%', in the fixed order flags, width, precision, size,
// letter. The argument list comes by reference because a '*' takes its int from it, ahead of the
// value to be printed.
template <class Char>
const Char* ParseDirective(const Char* p, Directive& s, va_list& args) {
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') s.flags += char(*p++);
    // A negative width from '*' means left alignment: -8 becomes the flag '-' and width 8.
    if (*p == '*') { s.width = va_arg(args, int); ++p; if (s.width < 0) { s.flags += '-'; s.width = -s.width; } }
    else if (*p >= '0' && *p <= '9') { s.width = 0; while (*p >= '0' && *p <= '9') s.width = s.width * 10 + (*p++ - '0'); }
    // A '.' without digits means precision 0, while a negative '*' precision counts as none given.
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
    // At the end of the format the position stays on the terminator, so the loop in FormatAny
    // stops there instead of reading past it.
    return *p ? p + 1 : p;
}

// Cuts the text to the precision, then fills it with spaces up to the width, both counted in
// UTF-16 units. Width 5 and precision 2 turn "abc" into three spaces and "ab". The result is
// appended to `out`; the returned string is always empty.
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
    // The first call only measures. An error and an empty result both come back as an empty
    // string.
    int n = std::snprintf(nullptr, 0, pattern.c_str(), values...);
    if (n <= 0) return {};
    // The extra byte takes the terminator that snprintf writes; the resize below drops it again.
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern.c_str(), values...);
    text.resize(size_t(n));
    return text;
}

// Formats one numeric conversion through the C library; widths and
// precisions of any size keep every digit.
std::string FormatNumber(const Directive& s, va_list& args) {
    // Rebuilds the directive without its size, which the cases below add to match the type they
    // pass: "%-6.2I64d" becomes "%-6.2lld".
    std::string pattern = "%" + s.flags;
    if (s.width >= 0) pattern += std::to_string(s.width);
    if (s.precision >= 0) pattern += "." + std::to_string(s.precision);
    switch (s.conv) {
        // The value is read at the size the caller passed and then widened to long long. The size
        // `l` reads an int, since a Windows long has 32 bits. With `h`, 65535 is narrowed to -1
        // first.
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
        // An unknown letter prints nothing and takes no argument.
        default:
            return {};
    }
}

template <class Char>
std::u16string FormatAny(const Char* format, va_list args, bool wideFormat) {
    std::u16string out;
    if (!format) return out;
    va_list ap;
    // The copy leaves the caller's list untouched. It is also what lets the list go to the helpers
    // by reference: where va_list is an array type, the parameter `args` is just a pointer and
    // would not bind.
    va_copy(ap, args);
    for (const Char* p = format; *p;) {
        if (*p != '%') {
            if constexpr (sizeof(Char) == 2) out += *p++;
            else {
                // A whole run up to the next '%' is converted at once, because converting byte by
                // byte would split multi-byte UTF-8 characters. A '%' byte cannot occur inside
                // one.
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
                    // The replacement text obeys width and precision too, so "%.3s" with a null
                    // pointer prints "(nu".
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
                // A narrow character keeps its low byte only: 0x141 becomes 0x41, 'A'.
                std::u16string text(1, wide ? char16_t(v) : char16_t((unsigned char)v));
                // Precision has no meaning for a character; left in place, "%.0c" would cut it
                // away.
                Directive noPrecision = s;
                noPrecision.precision = -1;
                PadText(text, noPrecision, out);
                break;
            }
            case 'n':
                (void)va_arg(ap, int*);  // never written: a format must not store through an argument
                break;
            // The format ended inside a directive, which prints nothing.
            case 0:
                break;
            default: {
                // Arguments taken in there advance `ap` here as well, so the next directive reads
                // the right one.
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

// Here an unmarked %s reads narrow text, taken as UTF-8, where FormatV reads 16-bit text.
std::string FormatNarrowV(const char* format, va_list args) { return Utf16ToUtf8(FormatAny(format, args, false)); }

}  // namespace nexa
