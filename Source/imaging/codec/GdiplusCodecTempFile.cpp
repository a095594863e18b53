// Native paths and the temporary file a save writes before it replaces the target.
#include "imaging/codec/GdiplusCodecTempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "wstr.h"

namespace gdiplus_codec {

std::string NativePath(const WCHAR* path) {
    std::string p = path ? nexa::Utf16ToUtf8(path) : std::string();
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

std::string FolderOf(const std::string& nativePath) {
    const size_t slash = nativePath.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : nativePath.substr(0, slash == 0 ? 1 : slash);
}

CSavTempFile::CSavTempFile(const std::string& folder) {
    std::string base = folder;
    if (base.empty()) {
        std::error_code ec;
        base = std::filesystem::temp_directory_path(ec).string();
        if (ec || base.empty()) base = "/tmp";
    }
    if (base.back() != '/') base += '/';
    std::string name = base + "SavXXXXXX.tmp";
    // mkstemps creates the file exclusively, readable and writable by us only.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return;
    ::close(fd);
    m_path = name;
    m_widePath = nexa::Utf8ToUtf16(name);
}

CSavTempFile::~CSavTempFile() {
    if (!m_path.empty()) ::unlink(m_path.c_str());
}

}  // namespace gdiplus_codec
