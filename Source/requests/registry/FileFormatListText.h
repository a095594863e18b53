// Text helpers shared by the format list's files.
#pragma once
#include <cstddef>
#include <string_view>
#include "FileFormatVList.h"
#include "wintypes.h"

namespace nexa::formats {

// The extension of `text`: what follows its last ".", trailing blanks
// removed; empty when the text has no ".".
std::u16string_view ExtensionOf(std::u16string_view text);

// The extension a lookup uses: ExtensionOf, or else the whole text without
// trailing blanks, which counts as empty when it ends in ".".
std::u16string_view LookupExtensionOf(std::u16string_view text);

// Copies at most capacity - 1 characters, never ending on the first half of
// a surrogate pair, and terminates. Answers the characters copied.
size_t CopyBounded(WCHAR* out, size_t capacity, std::u16string_view text);

// Ignoring case, as every compare of the list does.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

// The record of format `id` among the first `count` records, or null.
inline FMTDATA_LIST* FindFormatRecord(SFormatTable* table, uint16_t count, EQiroFileFormats id) {
    for (uint16_t i = 0; i < count; ++i)
        if (table->formats[i].formatId == id) return &table->formats[i];
    return nullptr;
}

// The file-name part of a path: what follows its last "\\" or "/".
std::u16string_view FileNamePartOf(std::u16string_view path);

// Unlocks a list that this scope locked; every refusal after a Lock goes
// through one of these.
class CScopedLock final {
public:
    explicit CScopedLock(CFileFormatVirtualList& list) : m_list(list), m_locked(list.Lock()) {}
    ~CScopedLock() {
        if (m_locked) m_list.Unlock();
    }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;
    bool Locked() const { return m_locked; }

private:
    CFileFormatVirtualList& m_list;
    bool m_locked;
};

inline std::u16string_view View(const WCHAR* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

}  // namespace nexa::formats
