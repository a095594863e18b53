// Reading and writing files, and opening an image from its bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Objects.h"
#include "winbase.h"
#include "wstr.h"

namespace gdip {

using namespace Gdiplus;

// Moves image bytes between disk and memory and turns them into an image in two stages. Opening
// picks a format by content, hands the bytes to the image and reads only the header; EnsurePixels
// later decodes from those same bytes, so they must stay in the image until then. Saving brackets
// the encoding: the replacement is begun first and committed with the finished bytes.
static std::string NativePath(const WCHAR* path) {
    std::string p = nexa::Utf16ToUtf8(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

Status ReadFileBytes(const WCHAR* path, std::vector<BYTE>& out) {
    if (!path || !*path) return InvalidParameter;
    int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? FileNotFound : (errno == EACCES ? AccessDenied : Win32Error);
    struct stat st {};
    // Opening a folder read-only succeeds, so the file type has to be checked here; only a regular
    // file's st_size is used as a length.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Win32Error;
    }
    out = TakeBytes(size_t(st.st_size));
    out.resize(size_t(st.st_size));
    size_t done = 0;
    // One read may return fewer bytes than asked, so the loop continues from done; a signal that
    // interrupts it costs only a retry.
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    out.resize(done);
    return Ok;
}

Status BeginFileReplacement(nexa::CFileReplacement& target) {
    switch (target.Begin()) {
    case ERROR_SUCCESS: return Ok;
    case ERROR_ACCESS_DENIED: return AccessDenied;
    case ERROR_INVALID_PARAMETER: return InvalidParameter;
    default: return Win32Error;
    }
}

Status CommitFileBytes(nexa::CFileReplacement& target, const std::vector<BYTE>& data) {
    if (target.Write(data.data(), data.size()) != ERROR_SUCCESS) return Win32Error;
    return target.Commit() == ERROR_SUCCESS ? Ok : Win32Error;
}

Status OpenImage(std::vector<BYTE>&& file, GpImage& image) {
    const FormatEntry* format = FormatForContent(file);
    if (!format) return UnknownImageFormat;
    image.input = format->makeInput();
    image.format = format;
    // Moved only after a format is found, so unrecognised bytes stay with the caller; from here on
    // the image's copy must be used.
    image.file = std::move(file);
    if (!image.input->ReadHeader(image.file, image.spec)) return OutOfMemory;
    // Checked on the header's size, before any pixels are allocated.
    if (!FitsPixelCap(image.spec.width, image.spec.height)) return OutOfMemory;
    return Ok;
}

}  // namespace gdip

namespace Gdiplus {

Status GpImage::EnsurePixels() {
    if (decoded) return Ok;
    if (!input) return WrongState;
    bool ok = spec.vector ? input->Render(file, spec, spec.width, spec.height, pixels) : input->ReadPixels(file, spec, pixels);
    if (!ok || pixels.Empty()) return OutOfMemory;
    // Set only on success, so a failed decode is tried again on the next call.
    decoded = true;
    return Ok;
}

}  // namespace Gdiplus
