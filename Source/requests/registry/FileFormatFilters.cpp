// The filter text as callers see it: the read list's two extra entries (the
// wildcard entry and the all-supported entry, put in front of the formats'
// pieces), the whole text as one "|"-separated string, the description form
// that new lines are built in, and a format's description taken back out of
// its line. Entries that would carry the text past its capacity are refused
// (101) and leave it unchanged; a list that cannot be locked answers 102.
#include <algorithm>
#include <cstring>
#include <string>
#include "FileFormatList.h"
#include "requests/registry/FileFormatListText.h"
#include "requests/support/OperationGuard.h"

using namespace nexa::formats;

namespace {

// Characters a format description is built in, the NUL included.
constexpr size_t kDescriptionChars = 256;

// The patterns a description line holds between its first "(" and the first
// ")" after it, with ";" for ","; empty when it holds none.
std::u16string_view ParenthesesOf(std::u16string_view line) {
    const size_t open = line.find(u'(');
    if (open == std::u16string_view::npos) return {};
    const size_t close = line.find(u')', open + 1);
    if (close == std::u16string_view::npos) return {};
    return line.substr(open + 1, close - open - 1);
}

}  // namespace

CErrorAutoThrow CFileFormatVirtualList::PutEntryInFront(std::u16string_view entry) {
    CScopedLock lock(*this);
    if (!lock.Locked()) return CErrorAutoThrow(QERR::OutOfMemory);
    SFormatTable* table = Table();
    const size_t length = entry.size();
    if (table->filterLength + length > size_t(SFormatTable::kMaxFilterLength))
        return CErrorAutoThrow(QERR::InvalidArgument);
    std::memmove(table->filterText + length, table->filterText, table->filterLength * sizeof(WCHAR));
    std::memcpy(table->filterText, entry.data(), length * sizeof(WCHAR));
    std::replace(table->filterText, table->filterText + length, u'|', u'\0');
    table->filterLength += uint32_t(length);
    for (uint16_t i = 0; i < m_numFormats; ++i) table->formats[i].pieceOffset += int32_t(length);
    return CErrorAutoThrow();
}

CErrorAutoThrow CFileFormatVirtualList::AddAllSupportedFilterString(const WCHAR* description) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        CScopedLock lock(*this);
        if (!lock.Locked()) return CErrorAutoThrow(QERR::OutOfMemory);
        const SFormatTable* table = Table();
        const std::u16string_view text(table->filterText, table->filterLength);

        std::u16string patterns;
        size_t position = 0;
        while (position < text.size()) {
            size_t end = text.find(u'\0', position);
            if (end == std::u16string_view::npos) end = text.size();
            const std::u16string_view first = text.substr(position, end - position);
            if (first.empty()) break;
            std::u16string part(ParenthesesOf(first));
            std::replace(part.begin(), part.end(), u',', u';');
            if (!part.empty()) {
                if (!patterns.empty()) patterns += u';';
                patterns += part;
            }
            // Past the string that belongs to this one.
            const size_t second = text.find(u'\0', end + 1);
            position = second == std::u16string_view::npos ? text.size() : second + 1;
        }

        std::u16string entry(View(description));
        entry.append(u"|").append(patterns).append(u"|");
        return PutEntryInFront(entry);
    });
}

CErrorAutoThrow CFileFormatList::AddWildcardFilterString(const WCHAR* entry) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow { return PutEntryInFront(View(entry)); });
}

const WCHAR* CFileFormatList::GetFormatFiltersString() {
    m_strFilters.Empty();
    CScopedLock lock(*this);
    if (!lock.Locked()) return nullptr;
    const SFormatTable* table = Table();
    std::u16string text(table->filterText, table->filterLength);
    std::replace(text.begin(), text.end(), u'\0', u'|');
    m_strFilters = CString(std::u16string_view(text));
    return m_strFilters.GetString();
}

CErrorAutoThrow CFileFormatVirtualList::SetDescriptionForm(EDescriptionForm form) {
    if (form > eDescriptionFirst) return CErrorAutoThrow(QERR::InvalidArgument);
    InvalidateSortIndex().Take();
    m_form = form;
    return UpdateSortIndex();
}

CErrorAutoThrow CFileFormatVirtualList::ParseFormatDescription(const WCHAR* line, WCHAR* out, unsigned int max) {
    if (!out || max == 0) return CErrorAutoThrow();
    std::u16string_view text = View(line);
    if (m_form == eExtensionsFirst) {
        // 'JPG,JIF - JPEG': from two characters after the first "-", never past the line.
        const size_t dash = text.find(u'-');
        if (dash != std::u16string_view::npos) text.remove_prefix(std::min(dash + 2, text.size()));
    } else {
        // 'JPEG (*.jpg,*.jif)': up to the character before the first "(".
        const size_t paren = text.find(u'(');
        if (paren != std::u16string_view::npos) text = text.substr(0, paren == 0 ? 0 : paren - 1);
    }
    CopyBounded(out, max, text);
    return CErrorAutoThrow();
}

CErrorAutoThrow CFileFormatVirtualList::GetFormatDescription(EQiroFileFormats id, WCHAR separator, CString* out,
                                                             bool whole) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!out) return CErrorAutoThrow();
        out->Empty();
        if (id == QFF_NONE) return CErrorAutoThrow();
        CScopedLock lock(*this);
        if (!lock.Locked()) return CErrorAutoThrow(QERR::OutOfMemory);
        SFormatTable* table = Table();
        const FMTDATA_LIST* record = FindFormatRecord(table, m_numFormats, id);
        if (!record) return CErrorAutoThrow(QERR::InvalidArgument);
        WCHAR text[kDescriptionChars];
        if (whole) {
            std::u16string piece(table->filterText + record->pieceOffset, size_t(record->pieceLength));
            std::replace(piece.begin(), piece.end(), u'\0', separator);
            CopyBounded(text, kDescriptionChars, piece);
        } else {
            WCHAR line[kDescriptionChars];
            CopyBounded(line, kDescriptionChars,
                        std::u16string_view(table->filterText + record->pieceOffset, size_t(record->lineLength)));
            ParseFormatDescription(line, text, kDescriptionChars).Take();
        }
        *out = text;
        return CErrorAutoThrow();
    });
}
