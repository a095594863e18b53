// A file name against a format's extensions: giving a name one of them, and
// telling whether a name breaks a fixed extension list. Both look only at
// the file-name part, so a "." in a folder name is no extension.
#include <string>
#include "FileFormatList.h"
#include "requests/registry/FileFormatListText.h"
#include "wstr.h"
#include "requests/support/OperationGuard.h"

using namespace nexa::formats;

namespace {

constexpr size_t kShortExtension = 3;

// Where the extension of a name's file-name part starts (after its "."),
// npos when it has none.
size_t ExtensionStart(std::u16string_view name) {
    const std::u16string_view part = FileNamePartOf(name);
    const size_t dot = part.rfind(u'.');
    if (dot == std::u16string_view::npos) return std::u16string_view::npos;
    return name.size() - part.size() + dot + 1;
}

bool IsOneOf(const SFormatTable* table, uint16_t first, uint16_t count, std::u16string_view extension) {
    for (uint16_t i = first; i < first + count; ++i)
        if (EqualsNoCase(table->extensions[i].text, extension)) return true;
    return false;
}

}  // namespace

CErrorAutoThrow CFileFormatVirtualList::CorrectExtension(WCHAR* name, EQiroFileFormats id, bool keepShortExtension,
                                                         bool appendAlways) {
    if (!name) return CErrorAutoThrow();
    // The caller's buffer holds the name, a ".", 160 characters and the NUL.
    const size_t capacity = wcslen16(name) + 1 + size_t(kMaxExtensionLength) + 1;
    return CorrectExtension(name, capacity, id, keepShortExtension, appendAlways);
}

CErrorAutoThrow CFileFormatVirtualList::CorrectExtension(WCHAR* name, size_t capacity, EQiroFileFormats id,
                                                         bool keepShortExtension, bool appendAlways) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        const std::u16string_view text = View(name);
        if (text.empty() || text.front() == u'"') return CErrorAutoThrow();
        size_t start = appendAlways ? std::u16string_view::npos : ExtensionStart(text);
        const bool hasExtension = start != std::u16string_view::npos;
        if (hasExtension && keepShortExtension && text.size() - start <= kShortExtension) return CErrorAutoThrow();

        CScopedLock lock(*this);
        if (!lock.Locked()) return CErrorAutoThrow(QERR::OutOfMemory);
        uint16_t defaultIndex = 0, first = 0, count = 0;
        CErrorAutoThrow info = GetQIDExtensionInfo(id, &defaultIndex, &first, &count);
        if (info.IsError()) return info;
        const SFormatTable* table = Table();
        if (hasExtension && IsOneOf(table, first, count, text.substr(start))) return CErrorAutoThrow();

        std::u16string extension(table->extensions[defaultIndex].text);
        CharLowerW(extension.data());
        std::u16string corrected(hasExtension ? text.substr(0, start) : text);
        if (!hasExtension) corrected += u'.';
        corrected += extension;
        if (corrected.size() + 1 > capacity) return CErrorAutoThrow(QERR::InvalidArgument);
        CopyBounded(name, capacity, corrected);
        return CErrorAutoThrow();
    });
}

bool CFileFormatVirtualList::HasInvalidExtension(const WCHAR* name, EQiroFileFormats id) {
    if (ExtensionListModifiable(id)) return false;
    const std::u16string_view text = View(name);
    const size_t start = ExtensionStart(text);
    if (start == std::u16string_view::npos) return false;
    return nexa::GuardedOr(true, [&] {
        CScopedLock lock(*this);
        if (!lock.Locked()) return true;
        uint16_t defaultIndex = 0, first = 0, count = 0;
        if (GetQIDExtensionInfo(id, &defaultIndex, &first, &count).Take() != 0) return true;
        return !IsOneOf(Table(), first, count, text.substr(start));
    });
}
