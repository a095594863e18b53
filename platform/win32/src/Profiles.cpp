// Private profile files as real INI files: "[section]" lines and
// "key=value" lines in UTF-8, names compared ignoring case. A write reads
// the whole file, changes the one line and puts the new text in place
// with one rename, so a reader never sees half a file.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "nexa_platform.h"
#include "windows.h"

namespace {

// Reads and writes keys in INI files through a list of lines. Both directions call ReadLines and
// then Locate, which answers with line indexes where lines.size() means not found. A read copies
// the trimmed text after '='; a write edits the list and gives the joined text to ReplaceFile.
// This lock is held from reading to replacing, so two writers in the process cannot lose each
// other's change, but it does not hold off other processes.
std::mutex& ProfileLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    // A character to keep exists, so the second search succeeds too: " ab " has first 1 and last
    // 2, giving length 2.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool SameName(const std::string& a, LPCWSTR b) {
    const std::u16string wide = nexa::Utf8ToUtf16(a);
    return nexa::CompareNoCase(wide.c_str(), b) == 0;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    // A file that cannot be opened yields no lines, so a read gives the default and a write starts
    // from an empty list.
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool IsSection(const std::string& line, std::string* name) {
    const std::string t = Trim(line);
    // "[ Main ]" gives "Main", while text after the bracket makes it an ordinary line. The size
    // test comes first because front and back need a non-empty string.
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    if (name) *name = Trim(t.substr(1, t.size() - 2));
    return true;
}

// The line of `key` inside `section`; `sectionAt` is the section's line
// (or lines.size()) and `sectionEnd` the line after its last one.
struct SLocation {
    size_t sectionAt, sectionEnd, keyAt;
};
// Takes the first section of that name, then its first matching key; later sections of the same
// name are not searched. For "[A]", "x=1", "[B]" and key x in A, the result is sectionAt 0,
// sectionEnd 2, keyAt 1.
SLocation Locate(const std::vector<std::string>& lines, LPCWSTR section, LPCWSTR key) {
    SLocation at{lines.size(), lines.size(), lines.size()};
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (!IsSection(lines[i], &name)) continue;
        if (at.sectionAt != lines.size()) {
            at.sectionEnd = i;
            break;
        }
        if (SameName(name, section)) at.sectionAt = i;
    }
    if (at.sectionAt == lines.size()) return at;
    for (size_t i = at.sectionAt + 1; i < at.sectionEnd; ++i) {
        // The first '=' splits the line, so "url=a=b" has the key url. A null key matches no line.
        const size_t equals = lines[i].find('=');
        if (equals != std::string::npos && key && SameName(Trim(lines[i].substr(0, equals)), key)) {
            at.keyAt = i;
            break;
        }
    }
    return at;
}

bool ReplaceFile(const std::string& path, const std::string& text) {
    // The temporary file sits beside the target, which keeps the rename within one directory.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    // mkstemp gives access to the owner alone, so the old file's mode bits are carried over, or
    // 0644 is set for a new file.
    struct stat info {};
    ::fchmod(fd, ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644);
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        // write may take less than asked, so `done` advances by what was really written.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    // The data is flushed before the rename gives it the real name. fsync and close stand left of
    // && so that they run even after a failed write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName) {
    if (!buffer || size == 0) return 0;
    std::u16string value = defaultText ? defaultText : u"";
    if (section && key && fileName) {
        std::lock_guard guard(ProfileLock());
        const std::vector<std::string> lines = ReadLines(nexa::ToNativePath(fileName));
        const SLocation at = Locate(lines, section, key);
        if (at.keyAt < lines.size()) value = nexa::Utf8ToUtf16(Trim(lines[at.keyAt].substr(lines[at.keyAt].find('=') + 1)));
    }
    // One place is kept for the terminator: a 12-character value with size 10 copies 9 characters
    // and returns 9.
    const size_t copied = std::min<size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), copied * sizeof(WCHAR));
    buffer[copied] = 0;
    return DWORD(copied);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
    WCHAR text[32];
    if (GetPrivateProfileStringW(section, key, u"", text, 32, fileName) == 0) return UINT(defaultValue);
    // Parsing stops at the first character that is no digit: "12px" gives 12 and "abc" gives 0,
    // not the default. "-1" comes back as 4294967295.
    return UINT(std::strtol(nexa::Utf16ToUtf8(text).c_str(), nullptr, 10));
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
    if (!section || !*section || !fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string path = nexa::ToNativePath(fileName);
    std::lock_guard guard(ProfileLock());
    std::vector<std::string> lines = ReadLines(path);
    const SLocation at = Locate(lines, section, key);
    if (!key) {
        // A null key removes the whole section.
        if (at.sectionAt < lines.size()) lines.erase(lines.begin() + long(at.sectionAt), lines.begin() + long(at.sectionEnd));
    } else if (at.keyAt < lines.size()) {
        // The key keeps the spelling it has in the file.
        if (value) lines[at.keyAt] = lines[at.keyAt].substr(0, lines[at.keyAt].find('=') + 1) + nexa::Utf16ToUtf8(value);
        else lines.erase(lines.begin() + long(at.keyAt));
    } else if (value) {
        const std::string line = nexa::Utf16ToUtf8(key) + "=" + nexa::Utf16ToUtf8(value);
        if (at.sectionAt == lines.size()) {
            lines.push_back("[" + nexa::Utf16ToUtf8(section) + "]");
            lines.push_back(line);
        } else {
            // sectionEnd is the next section's line or the end of the list, so the new key goes
            // last in its own section.
            lines.insert(lines.begin() + long(at.sectionEnd), line);
        }
    }
    std::ostringstream text;
    // ReadLines removed the line endings, so the whole file gets CRLF, whatever it had before.
    for (const std::string& line : lines) text << line << "\r\n";
    if (ReplaceFile(path, text.str())) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
