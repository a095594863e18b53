// The per-user registry kept in one file. The file holds one line per key
// ("K\t<root>\\<path>") and per value ("V\t<root>\\<path>\t<name>\t<type>\t<hex
// bytes>"), names as UTF-8 with '%', tab and line breaks written as %XX. It is read afresh for every call and written
// back (through a temporary file and a rename) after every change, so
// several processes and a test that swaps the file see the same tree.
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include "nexa_platform.h"
#include "windows.h"

namespace {

// Both maps use this ordering, so names that differ only in case are one entry. Assigning through
// a second spelling replaces the data but keeps the spelling that was stored first.
struct NoCaseLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        return nexa::CompareNoCase(a.c_str(), b.c_str()) < 0;
    }
};
struct Value {
    DWORD type = REG_NONE;
    std::string bytes;
};
typedef std::map<std::u16string, Value, NoCaseLess> Values;
typedef std::map<std::u16string, Values, NoCaseLess> Tree;  // full key path -> values

// One lock covers both the file and the set of open keys. The Reg* calls take it and the helpers
// below expect it to be held. It is not recursive, so a helper that locked it again would hang.
std::mutex& StoreLock() {
    static std::mutex lock;
    return lock;
}

// An empty variable counts as unset. NEXA_REGISTRY names the file itself and is used as it stands,
// while the other choices are base folders: HOME=/home/u gives /home/u/.config/nexa/registry.
std::string StorePath() {
    if (const char* path = std::getenv("NEXA_REGISTRY"); path && *path) return path;
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) base = config;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.config";
    else base = ".";
    return base + "/nexa/registry";
}

std::string ToHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Reading each byte as unsigned keeps both digit indexes within 0 to 15 where plain char is
    // signed; 0xA5 becomes "a5".
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}
// Appends to bytes and may leave part of the data there when it fails, so the caller has to drop
// the value on false.
bool FromHex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        if (std::sscanf(hex.c_str() + i, "%2x", &v) != 1) return false;
        bytes += char(v);
    }
    return true;
}

// Tabs separate the fields and line breaks end the records, so neither may appear raw in a name.
// '%' is escaped as well, or a name that really contains "%09" would come back as a tab.
std::string EscapeName(const std::u16string& name) {
    std::string out;
    for (char c : nexa::Utf16ToUtf8(name)) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            // Room for '%', two digits and the terminating NUL.
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", unsigned(static_cast<unsigned char>(c)));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}
std::u16string UnescapeName(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned code = 0;
        // Two characters must follow the '%'. A shorter tail such as "%2" at the end of the text,
        // or a pair that does not parse as hex, is copied literally.
        if (text[i] == '%' && i + 2 < text.size() && std::sscanf(text.c_str() + i + 1, "%2X", &code) == 1) {
            out += char(code);
            i += 2;
        } else {
            out += text[i];
        }
    }
    // Converted only once all bytes are unescaped, because the escapes stand for UTF-8 bytes, not
    // UTF-16 units.
    return nexa::Utf8ToUtf16(out);
}

// A file that cannot be opened gives an empty tree, which is also the state before the first save.
// Lines of an unknown shape are skipped without an error.
Tree Load() {
    Tree tree;
    std::ifstream in(StorePath());
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t')) fields.push_back(field);
        if (fields.size() == 2 && fields[0] == "K") {
            // The lookup alone inserts the key with no values. A "V" line does the same for its
            // key, so it does not depend on a "K" line coming first.
            tree[UnescapeName(fields[1])];
        } else if (fields.size() >= 4 && fields[0] == "V") {
            Value value;
            value.type = DWORD(std::strtoul(fields[3].c_str(), nullptr, 10));
            // A value without bytes is written with a trailing tab, after which getline finds no
            // further field. Such a line therefore has four fields and keeps its empty bytes.
            if (fields.size() == 5 && !FromHex(fields[4], value.bytes)) continue;
            tree[UnescapeName(fields[1])][UnescapeName(fields[2])] = value;
        }
    }
    return tree;
}

// Creates the folders above the last component, but not that component: "/a/b/registry" makes "/a"
// and then "/a/b". The search starts at 1 so that a leading '/' does not produce an empty folder
// name.
bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool Save(const Tree& tree) {
    std::string path = StorePath();
    if (!MakeFolders(path)) return false;
    // The temporary file sits in the same folder as the target, because rename cannot cross file
    // systems. The process id keeps two processes from writing to the same temporary file.
    std::string temporary = path + ".tmp." + std::to_string(::getpid());
    {
        // The inner block closes the stream before the rename below, so buffered text has left the
        // stream by the time the file gets its final name.
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& [key, values] : tree) {
            // Each key gets its own line even if it has values, so a key without any survives a
            // reload.
            out << "K\t" << EscapeName(key) << "\n";
            for (const auto& [name, value] : values)
                out << "V\t" << EscapeName(key) << "\t" << EscapeName(name) << "\t" << value.type << "\t"
                    << ToHex(value.bytes) << "\n";
        }
        if (!out) {
            ::unlink(temporary.c_str());
            return false;
        }
    }
    // rename replaces the old file in one step, so a reader finds either the previous tree or the
    // new one, not half of each.
    return ::rename(temporary.c_str(), path.c_str()) == 0;
}

// An open key: its full path, "HKCU\Software\...". Predefined roots are the
// HKEY_* constants themselves.
struct OpenKey {
    std::u16string path;
};
// Holds the handles given out by Hand and not yet closed. The set is allocated once and not
// destroyed, so it can still be used while other static objects are torn down at exit.
std::set<OpenKey*>& OpenKeys() {
    static auto* keys = new std::set<OpenKey*>;
    return *keys;
}

bool KeyPath(HKEY key, std::u16string& path) {
    auto bits = ULONG_PTR(key);
    switch (bits) {
    case 0x80000000: path = u"HKCR"; return true;
    case 0x80000001: path = u"HKCU"; return true;
    case 0x80000002: path = u"HKLM"; return true;
    case 0x80000003: path = u"HKU"; return true;
    }
    // The pointer is looked up in the set before it is dereferenced, so a handle that is not
    // registered yields false instead of a read through it.
    auto* open = reinterpret_cast<OpenKey*>(key);
    if (!OpenKeys().count(open)) return false;
    path = open->path;
    return true;
}

// Joins a sub-key, ignoring empty components ("a\\b\\", "\\a").
std::u16string Join(std::u16string base, const WCHAR* subKey) {
    // A null sub-key means the key itself.
    if (!subKey) return base;
    std::u16string part;
    for (const WCHAR* p = subKey;; ++p) {
        // The terminating NUL is handled like a separator, so the last component is added before
        // the loop ends. "HKCU" joined with "\\a\\\\b\\" gives "HKCU\\a\\b".
        if (*p == u'\\' || *p == 0) {
            if (!part.empty()) base += u'\\' + part;
            part.clear();
            if (*p == 0) break;
        } else {
            part += *p;
        }
    }
    return base;
}

// The full path of a sub-key of an open key.
bool SubKeyPath(HKEY key, LPCWSTR subKey, std::u16string& path) {
    if (!KeyPath(key, path)) return false;
    path = Join(path, subKey);
    return true;
}

// The values of an open key in the tree just loaded; the caller holds the store lock.
LSTATUS FindValues(HKEY key, Tree& tree, Values*& values) {
    std::u16string path;
    if (!KeyPath(key, path)) return ERROR_INVALID_HANDLE;
    // The tree belongs to the caller because values points into it; it must stay alive for as long
    // as that pointer is used. A root that has no record in the file yet ends in
    // ERROR_FILE_NOT_FOUND here.
    tree = Load();
    auto keyIt = tree.find(path);
    if (keyIt == tree.end()) return ERROR_FILE_NOT_FOUND;
    values = &keyIt->second;
    return ERROR_SUCCESS;
}

// A null name and an empty one both select the key's default value, stored under "".
std::u16string ValueName(LPCWSTR name) { return name ? name : u""; }

// Registers the new handle and passes it to the caller, who owns it until RegCloseKey.
HKEY Hand(std::u16string path) {
    auto* key = new OpenKey{std::move(path)};
    OpenKeys().insert(key);
    return reinterpret_cast<HKEY>(key);
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard guard(StoreLock());
    std::u16string path;
    if (!SubKeyPath(key, subKey, path)) return ERROR_INVALID_HANDLE;
    // A path without a backslash is a bare root, which can be opened even when the file has no
    // record of it.
    if (path.find(u'\\') != std::u16string::npos) {
        Tree tree = Load();
        if (!tree.count(path)) return ERROR_FILE_NOT_FOUND;
    }
    *result = Hand(path);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, SECURITY_ATTRIBUTES*, PHKEY result,
                        LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard guard(StoreLock());
    std::u16string path;
    if (!SubKeyPath(key, subKey, path)) return ERROR_INVALID_HANDLE;
    Tree tree = Load();
    // Bare roots count as existing, so opening one this way neither writes the file nor reports a
    // new key.
    bool existed = tree.count(path) || path.find(u'\\') == std::u16string::npos;
    if (!existed) {
        // Every parent becomes a key too.
        for (size_t slash = path.find(u'\\'); slash != std::u16string::npos; slash = path.find(u'\\', slash + 1))
            tree[path.substr(0, slash)];
        // For HKCU\a\b the loop has recorded HKCU and HKCU\a, and this adds the key itself.
        // Entries already present keep their values.
        tree[path];
        // The handle is made only after the save succeeded, so a failed call leaves *result null
        // and nothing to close.
        if (!Save(tree)) return ERROR_ACCESS_DENIED;
    }
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = Hand(path);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    // Roots are constants without an OpenKey behind them, so closing one does nothing and it stays
    // usable.
    if (ULONG_PTR(key) >= 0x80000000 && ULONG_PTR(key) <= 0x80000003) return ERROR_SUCCESS;
    std::lock_guard guard(StoreLock());
    auto* open = reinterpret_cast<OpenKey*>(key);
    // Only a handle found in the set is deleted; anything else is reported and left alone.
    if (!OpenKeys().erase(open)) return ERROR_INVALID_HANDLE;
    delete open;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(StoreLock());
    Tree tree;
    Values* values = nullptr;
    if (LSTATUS status = FindValues(key, tree, values); status != ERROR_SUCCESS) return status;
    auto valueIt = values->find(ValueName(valueName));
    if (valueIt == values->end()) return ERROR_FILE_NOT_FOUND;
    const Value& value = valueIt->second;
    // The type is set before the size checks, so the caller gets it even with ERROR_MORE_DATA.
    if (type) *type = value.type;
    DWORD size = DWORD(value.bytes.size());
    if (!dataSize) return ERROR_SUCCESS;
    if (!data) {
        *dataSize = size;
        return ERROR_SUCCESS;
    }
    // Sizes are in bytes. For a value of 10 bytes and a buffer of 4, *dataSize becomes 10 and the
    // buffer is not touched.
    if (*dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    // The bytes go out exactly as stored; unlike RegQueryValueW, no NUL is added to text that
    // lacks one.
    std::copy(value.bytes.begin(), value.bytes.end(), data);
    *dataSize = size;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueW(HKEY key, LPCWSTR subKey, LPWSTR data, LPLONG dataSize) {
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(StoreLock());
    std::u16string path;
    if (!SubKeyPath(key, subKey, path)) return ERROR_INVALID_HANDLE;
    Tree tree = Load();
    auto keyIt = tree.find(path);
    if (keyIt == tree.end()) return ERROR_FILE_NOT_FOUND;
    // This call reads only the default value, and only if it is REG_SZ; another type is reported
    // as not found.
    auto valueIt = keyIt->second.find(u"");
    if (valueIt == keyIt->second.end() || valueIt->second.type != REG_SZ) return ERROR_FILE_NOT_FOUND;
    // The text up to its first NUL, always answered with one.
    std::u16string text(valueIt->second.bytes.size() / sizeof(WCHAR), u'\0');
    // The division above drops an odd last byte, so 7 bytes give 3 units and the copy stays within
    // the stored data.
    std::memcpy(text.data(), valueIt->second.bytes.data(), text.size() * sizeof(WCHAR));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    // Counted in bytes with the NUL: "ab" needs 6, whether or not the stored bytes included a
    // terminator.
    const LONG needed = LONG((text.size() + 1) * sizeof(WCHAR));
    if (!dataSize) return ERROR_SUCCESS;
    if (!data) {
        *dataSize = needed;
        return ERROR_SUCCESS;
    }
    if (*dataSize < needed) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, text.c_str(), size_t(needed));
    *dataSize = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    if (!data && dataSize) return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(StoreLock());
    Tree tree;
    Values* values = nullptr;
    if (LSTATUS status = FindValues(key, tree, values); status != ERROR_SUCCESS) return status;
    Value value;
    value.type = type;
    // Type and bytes are replaced together, so nothing of an earlier value remains. If the save
    // fails, the change disappears with the local tree, since the next call reads the file again.
    value.bytes.assign(reinterpret_cast<const char*>(data), dataSize);
    (*values)[ValueName(valueName)] = value;
    return Save(tree) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    std::lock_guard guard(StoreLock());
    Tree tree;
    Values* values = nullptr;
    if (LSTATUS status = FindValues(key, tree, values); status != ERROR_SUCCESS) return status;
    // An unknown name returns before Save, leaving the file untouched.
    if (!values->erase(ValueName(valueName))) return ERROR_FILE_NOT_FOUND;
    return Save(tree) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    std::lock_guard guard(StoreLock());
    std::u16string path;
    if (!SubKeyPath(key, subKey, path)) return ERROR_INVALID_HANDLE;
    Tree tree = Load();
    auto it = tree.find(path);
    if (it == tree.end()) return ERROR_FILE_NOT_FOUND;
    auto next = std::next(it);
    std::u16string prefix = path + u'\\';
    if (next != tree.end() && nexa::CompareNoCase(next->first.c_str(), prefix.c_str(), prefix.size()) == 0)
        return ERROR_ACCESS_DENIED;
    // The key's values go with its entry. Handles still open on this path remain registered, but
    // value calls through them return ERROR_FILE_NOT_FOUND until the key is created again.
    tree.erase(it);
    return Save(tree) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPWSTR, LPDWORD, FILETIME*) {
    if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
    std::lock_guard guard(StoreLock());
    std::u16string path;
    if (!KeyPath(key, path)) return ERROR_INVALID_HANDLE;
    std::u16string prefix = path + u'\\';
    DWORD seen = 0;
    // The tree is loaded anew for each index and walked in its case-insensitive order. Adding or
    // deleting a sub-key between two calls can therefore shift the later indexes.
    for (const auto& [candidate, values] : Load()) {
        // The length test excludes the key itself and guarantees at least one character after the
        // prefix.
        if (candidate.size() <= prefix.size() || nexa::CompareNoCase(candidate.c_str(), prefix.c_str(), prefix.size()) != 0)
            continue;
        std::u16string rest = candidate.substr(prefix.size());
        // Only direct children count: below HKCU, HKCU\a is listed and HKCU\a\b is not.
        if (rest.find(u'\\') != std::u16string::npos) continue;
        if (seen++ != index) continue;
        // On entry *nameSize counts characters including the NUL, on success it excludes it: "abc"
        // needs 4 and reports 3. When the buffer is too small, *nameSize keeps its old value.
        if (rest.size() + 1 > *nameSize) return ERROR_MORE_DATA;
        std::copy(rest.begin(), rest.end(), name);
        name[rest.size()] = 0;
        *nameSize = DWORD(rest.size());
        return ERROR_SUCCESS;
    }
    return ERROR_NO_MORE_ITEMS;
}
