/*
 * Helpers for passing image data through files on disk: UTF-16 paths become UTF-8 with forward
 * slashes, and a folder can be split off to hold a uniquely named temporary file. That file lives
 * as long as its CSavTempFile object, which unlinks it on destruction. A file can also be read
 * back whole into memory.
 */
#include "GdiplusCodecTempFile.h"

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
    // "/d/a" gives "/d", "/a" keeps the root as "/", and a bare name gives an empty string, for
    // which CSavTempFile picks the temporary directory.
    return slash == std::string::npos ? std::string() : nativePath.substr(0, slash == 0 ? 1 : slash);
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
    // On failure m_path stays empty, which also tells the destructor there is nothing to unlink.
    if (fd < 0) return;
    ::close(fd);
    m_path = name;
    m_widePath = nexa::Utf8ToUtf16(name);
}

CSavTempFile::~CSavTempFile() {
    if (!m_path.empty()) ::unlink(m_path.c_str());
}

bool ReadWholeFile(const std::string& nativePath, std::vector<BYTE>& bytes) {
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // End of file before the size fstat reported lands here too, and the count check then
            // turns the short read into a failure.
            if (n <= 0) break;
            done += size_t(n);
        }
        ok = done == bytes.size();
    }
    ::close(fd);
    return ok;
}

}  // namespace gdiplus_codec
