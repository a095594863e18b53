// Multi-byte text of a Windows code page made UTF-16, through iconv.
#include <iconv.h>
#include <cerrno>
#include <string>
#include <vector>
#include "winfont.h"

namespace {

constexpr UINT kUtf8CodePage = 65001, kUsAsciiCodePage = 20127;

// iconv's name for a code page; empty for none.
std::string CodePageName(UINT codePage) {
    switch (codePage) {
        case 0: return {};
        case kUtf8CodePage: return "UTF-8";
        case kUsAsciiCodePage: return "ASCII";
        default: return "CP" + std::to_string(codePage);
    }
}

// Converts all of `text`; false for an unknown code page or, when strict,
// invalid input. Undecodable input otherwise becomes U+FFFD, one per byte.
bool Convert(UINT codePage, bool strict, const char* text, size_t length, std::u16string& out) {
    const std::string name = CodePageName(codePage);
    if (name.empty()) return false;
    iconv_t converter = iconv_open("UTF-16LE", name.c_str());
    if (converter == iconv_t(-1)) return false;
    char* in = const_cast<char*>(text);
    size_t inLeft = length;
    std::vector<char> buffer(length * 4 + 8);
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        out.append(reinterpret_cast<const char16_t*>(buffer.data()), (buffer.size() - outLeft) / 2);
        if (done != size_t(-1)) break;
        if (errno == E2BIG) continue;
        if (strict) {
            ok = false;
            break;
        }
        out.push_back(u'\xFFFD');
        ++in;
        --inLeft;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(converter);
    return ok;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int room) {
    if (!text || length < -1 || length == 0 || room < 0 || (room > 0 && !out)) return 0;
    const size_t bytes = length == -1 ? std::char_traits<char>::length(text) + 1 : size_t(length);
    std::u16string wide;
    if (!Convert(codePage, (flags & MB_ERR_INVALID_CHARS) != 0, text, bytes, wide)) return 0;
    if (room == 0) return int(wide.size());
    if (wide.size() > size_t(room)) return 0;
    wide.copy(out, wide.size());
    return int(wide.size());
}
