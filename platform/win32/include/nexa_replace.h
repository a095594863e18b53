// Replacing a file without risking the old one, for every writer of the
// module that puts a new file in place of another (saves, the safe
// overwriter, the cache and category files): the new bytes go to a
// temporary file beside the target (made exclusively, mode 0600), which is
// synced, given the replaced file's mode (a new file: 0666 less the umask)
// and renamed onto the target in one step; then the folder is synced. A
// target reached through a symbolic link is the link's file, replaced in
// its own folder. A read-only target or a folder is refused before anything
// is written, and any failure removes the temporary file.
#pragma once
#include <cstddef>
#include <string>
#include "wintypes.h"

namespace nexa {

class CFileReplacement final {
public:
    // `prefix` begins the temporary file's name ("Sav", "QRO").
    CFileReplacement(const WCHAR* target, const char* prefix);
    // Removes the temporary file unless it was committed.
    ~CFileReplacement();
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // Checks the target and makes the temporary file. ERROR_SUCCESS;
    // ERROR_ACCESS_DENIED for a read-only target or a folder;
    // ERROR_INVALID_PARAMETER for an empty path; ERROR_PATH_NOT_FOUND when
    // no temporary file can be made beside the target.
    DWORD Begin();
    // The temporary file, for writers that write a path of their own.
    const WCHAR* TemporaryPath() const noexcept { return m_wideTemporary.c_str(); }
    const std::string& NativeTemporaryPath() const noexcept { return m_temporary; }
    // Whether the target was there when Begin looked.
    bool TargetExisted() const noexcept { return m_targetExisted; }
    // All of `size` bytes into the temporary file (replacing what it held).
    DWORD Write(const void* data, size_t size);
    // Sync, mode, rename onto the target, folder sync. The temporary file is
    // gone afterwards, whatever the answer.
    DWORD Commit();
    // Drops the temporary file; the target stays as it was.
    void Discard() noexcept;

private:
    std::string m_target;     // the file to replace, symbolic links followed
    std::string m_temporary;  // empty while there is none
    std::u16string m_wideTemporary;
    std::string m_prefix;
    bool m_targetExisted = false;
};

// The commit steps alone, for a file a writer made beside the target
// itself (MoveFileExW with MOVEFILE_REPLACE_EXISTING): `temporary` synced,
// given the target's mode (and owner and group where allowed; a new
// target: 0666 less the umask), renamed onto the target (symbolic links
// followed), the folders synced. ERROR_ACCESS_DENIED for a read-only
// target or a folder, or when a step fails; `temporary` then stays as it was.
DWORD ReplaceWithFile(const std::string& temporary, const std::string& target);

// `size` bytes in place of `target` through the steps above.
DWORD ReplaceFileContents(const WCHAR* target, const void* data, size_t size, const char* prefix = "Sav");

}  // namespace nexa
