// Text helpers of the format list, and the stateless extension extractor.
#include "requests/registry/FileFormatListText.h"
#include <algorithm>
#include <cstring>
#include "FileFormatList.h"
#include "wstr.h"

namespace nexa::formats {

// "a.tar.gz" gives "gz" and "name." gives nothing. The result is a view into `text` and lives no
// longer than it does.
std::u16string_view ExtensionOf(std::u16string_view text) {
    size_t dot = text.rfind(u'.');
    if (dot == std::u16string_view::npos) return {};
    std::u16string_view ext = text.substr(dot + 1);
    while (!ext.empty() && ext.back() == u' ') ext.remove_suffix(1);
    return ext;
}

std::u16string_view LookupExtensionOf(std::u16string_view text) {
    std::u16string_view ext = ExtensionOf(text);
    if (!ext.empty()) return ext;
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    // Without this test "photo." would be looked up as if the whole name were an extension.
    if (!text.empty() && text.back() == u'.') return {};
    return text;
}

size_t CopyBounded(WCHAR* out, size_t capacity, std::u16string_view text) {
    if (!out || capacity == 0) return 0;
    size_t fit = std::min(text.size(), capacity - 1);
    // Applies just when the text is cut: if the last kept unit opens a surrogate pair, it goes
    // too. With capacity 5, "abcdef" keeps "abcd" and the NUL lands at 4.
    if (fit < text.size() && fit > 0 && text[fit - 1] >= 0xD800 && text[fit - 1] <= 0xDBFF) --fit;
    if (fit) std::memmove(out, text.data(), fit * sizeof(WCHAR));
    out[fit] = u'\0';
    return fit;
}

std::u16string_view FileNamePartOf(std::u16string_view path) {
    const size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

// The size test comes first because the loop indexes both texts by the length of `a`.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (nexa::FoldCase(a[i]) != nexa::FoldCase(b[i])) return false;
    return true;
}

}  // namespace nexa::formats

// A bare "jpg" gives an empty result here, unlike in the lookups, and so does null. `out` must
// hold kExtensionCapacity characters.
void CFileExtensionHelper::GetExtension(const WCHAR* text, WCHAR* out) const {
    if (!out) return;
    nexa::formats::CopyBounded(out, kExtensionCapacity, nexa::formats::ExtensionOf(nexa::formats::View(text)));
}
