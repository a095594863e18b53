// UTF-16 text made text of a Windows code page, through iconv one unit (or
// surrogate pair) at a time, so what a page cannot hold is replaced alone.
#include <iconv.h>
#include <string>
#include "winfont.h"

namespace {

constexpr UINT kUtf8CodePage = 65001;
// The ANSI code pages of this platform are UTF-8, as its paths are; unlike
// UTF-8 itself they replace what they cannot hold with the default character.
constexpr UINT kAnsiCodePage = 0, kThreadAnsiCodePage = 3;

bool IsAnsiPage(UINT codePage) { return codePage == kAnsiCodePage || codePage == kThreadAnsiCodePage; }

std::string TargetName(UINT codePage) {
    return codePage == kUtf8CodePage || IsAnsiPage(codePage) ? "UTF-8" : "CP" + std::to_string(codePage);
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// One code point (one or two units) converted; false when the page cannot hold it.
bool ConvertOne(iconv_t converter, const char16_t* units, size_t count, std::string& out) {
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(units));
    size_t inLeft = count * 2;
    char buffer[16];
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (done == size_t(-1) || inLeft != 0) return false;
    out.append(buffer, sizeof buffer - outLeft);
    return true;
}

}  // namespace

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR text, int length, LPSTR out, int room, LPCSTR defaultChar,
                        BOOL* usedDefault) {
    if (usedDefault) *usedDefault = FALSE;
    if (!text || length < -1 || length == 0 || room < 0 || (room > 0 && !out)) return 0;
    const size_t units = length == -1 ? std::char_traits<char16_t>::length(text) + 1 : size_t(length);
    const std::string name = TargetName(codePage);
    if (name.empty()) return 0;
    iconv_t converter = iconv_open(name.c_str(), "UTF-16LE");
    if (converter == iconv_t(-1)) return 0;
    const bool utf8 = codePage == kUtf8CodePage;
    const std::string replacement = utf8 ? "\xEF\xBF\xBD" : (defaultChar && *defaultChar ? defaultChar : "?");
    std::string bytes;
    for (size_t i = 0; i < units;) {
        const size_t take = IsHighSurrogate(text[i]) && i + 1 < units && IsLowSurrogate(text[i + 1]) ? 2 : 1;
        if (!ConvertOne(converter, text + i, take, bytes)) {
            bytes += replacement;
            if (!utf8 && usedDefault) *usedDefault = TRUE;
        }
        i += take;
    }
    iconv_close(converter);
    if (room == 0) return int(bytes.size());
    if (bytes.size() > size_t(room)) return 0;
    bytes.copy(out, bytes.size());
    return int(bytes.size());
}
