// "Sav" temporary files of the built-in codec: made exclusively with mode
// 0600 and removed when the holder goes, unless kept.
#pragma once
#include <string>
#include <vector>

#include "wintypes.h"

namespace gdiplus_codec {

class CSavTempFile final {
public:
    // An empty new file in folder (the temporary folder when empty), named
    // Sav...tmp; Created() is false when none could be made.
    explicit CSavTempFile(const std::string& folder = std::string());
    ~CSavTempFile();
    CSavTempFile(const CSavTempFile&) = delete;
    CSavTempFile& operator=(const CSavTempFile&) = delete;

    bool Created() const noexcept { return !m_path.empty(); }
    const WCHAR* Path() const noexcept { return m_widePath.c_str(); }
    const std::string& NativePath() const noexcept { return m_path; }
    // The file is no longer ours to remove (it was renamed away).
    void Release() noexcept { m_path.clear(); }

private:
    std::string m_path;
    std::u16string m_widePath;
};

// A path the module was given, as the operating system spells it.
std::string NativePath(const WCHAR* path);
// The folder a path's file lies in: "." (the current folder) for a bare name.
std::string FolderOf(const std::string& nativePath);

}  // namespace gdiplus_codec
