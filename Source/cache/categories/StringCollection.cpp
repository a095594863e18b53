// The category database's string pools: add, find, release and reference
// by slot, and the pool layout of the category file (a count, then each
// string as a length and one byte per UTF-16 unit).
#include "StringCollection.h"
#include <string>
#include "crtstream.h"

CStringCollection::~CStringCollection() = default;

CStringCollection::CIndex CStringCollection::Add(const CString& text) {
    if (auto found = m_lookup.find(text); found != m_lookup.end()) {
        ++m_entries[size_t(found->second)].count;
        return found->second;
    }
    const CIndex index = CIndex(m_entries.size());
    m_entries.push_back({text, 1});
    m_lookup.emplace(text, index);
    return index;
}

CStringCollection::CIndex CStringCollection::Find(const CString& text) const {
    auto found = m_lookup.find(text);
    return found == m_lookup.end() ? -1 : found->second;
}

void CStringCollection::Remove(CIndex index) {
    if (!IsSlot(index) || m_entries[size_t(index)].count <= 0) return;
    SEntry& entry = m_entries[size_t(index)];
    auto found = m_lookup.find(entry.text);
    if (found == m_lookup.end() || found->second != index) return;
    if (--entry.count == 0) m_lookup.erase(found);
}

CStringCollection::CIndex CStringCollection::AddRef(CIndex index) {
    if (!IsSlot(index)) return -1;
    SEntry& entry = m_entries[size_t(index)];
    m_lookup.emplace(entry.text, index);
    ++entry.count;
    return index;
}

std::vector<CString> CStringCollection::GetStringsInUse() const {
    std::vector<CString> strings;
    strings.reserve(m_lookup.size());
    for (const auto& [text, index] : m_lookup) strings.push_back(m_entries[size_t(index)].text);
    return strings;
}

bool CStringCollection::Write(FILE* stream, int* remap) const {
    if (_putw(int(m_lookup.size()), stream) == EOF && std::ferror(stream)) return false;
    int position = 0;
    for (const auto& [text, index] : m_lookup) {
        remap[index] = position++;
        const CString& kept = m_entries[size_t(index)].text;
        if (_putw(kept.GetLength(), stream) == EOF && std::ferror(stream)) return false;
        // The file keeps one byte a unit: characters above U+00FF do not survive.
        for (WCHAR unit : kept.View())
            if (std::putc(unit & 0xFF, stream) == EOF) return false;
    }
    return true;
}

namespace {

// One string of `length` bytes, widened unit by unit; false when the stream
// ends first. It grows with the bytes read, never with the length claimed.
bool ReadNarrowString(FILE* stream, int length, std::u16string& text) {
    text.clear();
    for (int i = 0; i < length; ++i) {
        const int byte = std::getc(stream);
        if (byte == EOF) return false;
        text.push_back(char16_t(byte));
    }
    return true;
}

}  // namespace

bool CStringCollection::Read(FILE* stream, std::vector<CIndex>& slotOfPosition) {
    m_lookup.clear();
    m_entries.clear();
    slotOfPosition.clear();
    const int count = _getw(stream);
    if (count < 0) return false;
    // Strings the narrowing made equal ignoring case share the first one's slot.
    std::map<CString, CIndex, LessNoCase> seen;
    std::u16string text;
    for (int i = 0; i < count; ++i) {
        const int length = _getw(stream);
        if (length < 0 || !ReadNarrowString(stream, length, text)) return false;
        CString read(text);
        auto [found, added] = seen.emplace(read, CIndex(m_entries.size()));
        if (added) m_entries.push_back({std::move(read), 0});
        slotOfPosition.push_back(found->second);
    }
    return true;
}
