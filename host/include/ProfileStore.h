// The host's profile: named values in named sections, kept in a text file
// ("[section]" lines, then "entry=value" lines). Names compare ignoring case,
// as the original platform's profile does. Every write is saved at once,
// through a temporary file that replaces the profile in one rename.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include "afxstr.h"

class CProfileStore final {
public:
    // An empty path keeps the profile in memory only.
    explicit CProfileStore(std::string path = {});

    CString GetString(const WCHAR* section, const WCHAR* entry, const WCHAR* fallback) const;
    int GetInt(const WCHAR* section, const WCHAR* entry, int fallback) const;
    // False when the file could not be written (the value is kept in memory).
    bool WriteString(const WCHAR* section, const WCHAR* entry, const WCHAR* value);
    bool WriteInt(const WCHAR* section, const WCHAR* entry, int value);
    bool Contains(const WCHAR* section, const WCHAR* entry) const;

    const std::string& GetPath() const { return m_path; }

private:
    struct SNoCase {
        bool operator()(const std::u16string& a, const std::u16string& b) const;
    };
    typedef std::map<std::u16string, std::u16string, SNoCase> Entries;

    void Load();
    bool Save() const;
    const std::u16string* Find(const WCHAR* section, const WCHAR* entry) const;

    std::string m_path;
    std::map<std::u16string, Entries, SNoCase> m_sections;
    mutable std::recursive_mutex m_lock;
};
