// The user's own extension lists of a format, kept in the host's profile in
// the section "FileExtensions" under the format's description: the
// preferred list, ";", and the user's extensions. A part longer than the
// caller's 512-character buffer is cut after its last whole item, so no
// extension ever arrives cut short.
#include <string>
#include "requests/support/AppHook.h"
#include "FileFormat.h"
#include "requests/registry/FileFormatListText.h"
#include "requests/support/OperationGuard.h"

using namespace nexa::formats;

namespace {

constexpr const WCHAR* kSection = u"FileExtensions";

// The whole ";" items of `list` that fit `capacity` characters with a NUL.
std::u16string_view WholeItems(std::u16string_view list, size_t capacity) {
    if (list.size() < capacity) return list;
    // The item that ends at the cut is whole when a ";" follows it.
    const std::u16string_view kept = list.substr(0, capacity - 1);
    if (list[capacity - 1] == u';') return kept;
    const size_t last = kept.rfind(u';');
    return last == std::u16string_view::npos ? std::u16string_view() : kept.substr(0, last);
}

}  // namespace

CErrorAutoThrow CFileFormat::ReadUserExtensions(const WCHAR* key, WCHAR* preferred, WCHAR* user) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!m_pAppHook) return CErrorAutoThrow(QERR::InvalidArgument);
        if (preferred) preferred[0] = u'\0';
        if (user) user[0] = u'\0';
        const CString value = apphook::GetProfileString(m_pAppHook, kSection, key, nullptr);
        const std::u16string_view text = value.View();
        const size_t separator = text.find(u';');
        if (separator == std::u16string_view::npos) return CErrorAutoThrow();
        if (preferred)
            CopyBounded(preferred, kUserExtensionListCapacity,
                        WholeItems(text.substr(0, separator), kUserExtensionListCapacity));
        if (user)
            CopyBounded(user, kUserExtensionListCapacity,
                        WholeItems(text.substr(separator + 1), kUserExtensionListCapacity));
        return CErrorAutoThrow();
    });
}

CErrorAutoThrow CFileFormat::WriteUserExtensions(const WCHAR* key, const WCHAR* preferred, const WCHAR* user) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!m_pAppHook) return CErrorAutoThrow(QERR::InvalidArgument);
        std::u16string value(View(preferred));
        if (value.empty() || value.back() != u';') value += u';';
        value += View(user);
        apphook::WriteProfileString(m_pAppHook, kSection, key, value.c_str());
        return CErrorAutoThrow();
    });
}
