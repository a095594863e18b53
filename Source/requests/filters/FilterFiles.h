// Files the office import roads make and hand on: the 8-bit temporary
// copy a filter reads, a temporary file that is removed on every exit,
// and the 8-bit form of a path.
#pragma once
#include <optional>
#include <string>
#include "FileFormatVList.h"
#include "QFile.h"
#include "windows.h"

// Copies the rest of `source` (from its current position, in pieces of
// 1,024 bytes, until its size is copied or a read gives nothing) into a
// new "_pflt" file in the temporary folder and puts that file's 8-bit path
// into `ansiPath`. False on any failure, and then no file is left.
bool CopyToAnsiTempFile(vcQFile& source, char (&ansiPath)[MAX_PATH]);

namespace officefilter {

// A temporary file by its 8-bit path, deleted when this goes.
class CTemporaryFile {
public:
    CTemporaryFile() = default;
    ~CTemporaryFile() { Remove(); }
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;

    // Makes a new empty "_pflt" file in the temporary folder.
    bool Make();
    // Takes the copy CopyToAnsiTempFile made.
    bool Copy(vcQFile& source);
    bool Made() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }
    void Remove();

private:
    std::string m_path;
};

// The filter module's path its record holds.
std::u16string FilterModulePath(const tMSIFMTDATA& record);

// The path in the thread's 8-bit code page, when it converts without loss.
std::optional<std::string> AnsiPath(const WCHAR* path);

}  // namespace officefilter
