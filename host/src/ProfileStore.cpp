// The per-format settings profile kept in a text file of sections and entries.
#include "ProfileStore.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Line breaks and backslashes inside a value are written as \n, \r and \\.
std::string Escape(const std::u16string& text) {
    std::string out;
    // Working on UTF-8 bytes is sound because bytes of multi-byte characters never equal these
    // ASCII ones. Escaping a return also protects it from Load, which strips a raw one at the end
    // of a line.
    for (char c : nexa::Utf16ToUtf8(text)) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::u16string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The backslash and its follower are consumed together, so an escaped backslash followed
        // by n gives a backslash and the letter n, not a line break. A single backslash at the
        // very end is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += text[i];
        }
    }
    return nexa::Utf8ToUtf16(out);
}

}  // namespace

bool CProfileStore::SNoCase::operator()(const std::u16string& a, const std::u16string& b) const {
    // Names that differ only in case are one key, and Save writes sections and entries in this
    // order, not in the order of the file read.
    return nexa::CompareNoCase(a.c_str(), b.c_str()) < 0;
}

// Load takes no lock, since no other thread can know the object during construction.
CProfileStore::CProfileStore(std::string path) : m_path(std::move(path)) { Load(); }

void CProfileStore::Load() {
    // An empty path means a store in memory only; Save then reports success without writing.
    if (m_path.empty()) return;
    std::ifstream in(m_path, std::ios::binary);
    std::string line;
    Entries* section = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // A header that occurs again continues the same section, and a repeated entry takes
            // the later value.
            section = &m_sections[Unescape(line.substr(1, line.size() - 2))];
            continue;
        }
        // The first equals sign splits the line, so "a=b=c" gives entry "a" with value "b=c".
        // Lines without one, or ahead of the first header, are dropped and so vanish at the next
        // Save.
        const size_t equals = line.find('=');
        if (section && equals != std::string::npos)
            (*section)[Unescape(line.substr(0, equals))] = Unescape(line.substr(equals + 1));
    }
}

// Takes no lock itself; WriteString calls it with m_lock held.
bool CProfileStore::Save() const {
    if (m_path.empty()) return true;
    std::ostringstream text;
    for (const auto& [name, entries] : m_sections) {
        text << '[' << Escape(name) << "]\n";
        for (const auto& [entry, value] : entries) text << Escape(entry) << '=' << Escape(value) << '\n';
    }
    // The temporary file lies beside the profile, so the rename stays on one file system and
    // replaces the old file in a single step. mkstemp writes the final name into this string.
    std::string temporary = m_path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    const std::string bytes = text.str();
    // A short write counts as a failure, which keeps a cut-off file from replacing the profile.
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ::close(fd);
    if (!written || std::rename(temporary.c_str(), m_path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// The result points into the map, so callers must hold m_lock for as long as they use it.
const std::u16string* CProfileStore::Find(const WCHAR* section, const WCHAR* entry) const {
    if (!section || !entry) return nullptr;
    auto found = m_sections.find(section);
    if (found == m_sections.end()) return nullptr;
    auto value = found->second.find(entry);
    return value == found->second.end() ? nullptr : &value->second;
}

bool CProfileStore::Contains(const WCHAR* section, const WCHAR* entry) const {
    std::lock_guard guard(m_lock);
    return Find(section, entry) != nullptr;
}

CString CProfileStore::GetString(const WCHAR* section, const WCHAR* entry, const WCHAR* fallback) const {
    std::lock_guard guard(m_lock);
    if (const std::u16string* value = Find(section, entry)) return CString(std::u16string_view(*value));
    return CString(fallback ? fallback : u"");
}

int CProfileStore::GetInt(const WCHAR* section, const WCHAR* entry, int fallback) const {
    std::lock_guard guard(m_lock);
    const std::u16string* value = Find(section, entry);
    // The fallback is for a missing entry only; one that holds "12px" reads as 12.
    if (!value) return fallback;
    // As the original platform: leading digits count, anything else reads as 0.
    return int(wcstol16(value->c_str(), nullptr, 10));
}

bool CProfileStore::WriteString(const WCHAR* section, const WCHAR* entry, const WCHAR* value) {
    if (!section || !entry) return false;
    std::lock_guard guard(m_lock);
    // Missing sections and entries are created, and a null value stores empty text without
    // removing the entry. If Save then fails, the new value still stays in memory.
    m_sections[section][entry] = value ? value : u"";
    return Save();
}

bool CProfileStore::WriteInt(const WCHAR* section, const WCHAR* entry, int value) {
    // No lock is taken here because WriteString takes it.
    return WriteString(section, entry, nexa::Utf8ToUtf16(std::to_string(value)).c_str());
}
