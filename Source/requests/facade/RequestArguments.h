// Checks and trace texts of the arguments every request of the facade
// takes (a path must be given and fit the request record), and the
// thumbnail record a save makes for itself.
#pragma once
#include "FileRequest.h"
#include "ImageInfo.h"
#include "NexaErrorCodes.h"
#include "wstr.h"

namespace request_arguments {

// The path as a trace line shows it.
inline const WCHAR* TracedPath(const WCHAR* path) { return path ? path : u"INV_FILENAME"; }

// 101 unless the condition holds.
inline void RaiseUnless(bool condition) {
    if (!condition) throw CQException(QERR::InvalidArgument);
}

// 211 for a null or empty path.
inline void RaiseForEmptyPath(const WCHAR* path) {
    if (!path || !*path) throw CQException(QERR::EmptyPath);
}

// 101 for a path the request cannot hold whole: a cut path would name another file.
inline void RaiseForLongPath(const WCHAR* path) {
    if (path && wcslen16(path) > kFileRequestPathChars) throw CQException(QERR::InvalidArgument);
}

// Releases the palette block of a thumbnail record the operation made.
class COwnSpecs final {
public:
    COwnSpecs() { m_specs.dib.size = SDibSpecs::kSize; }
    ~COwnSpecs() {
        if (m_specs.palette) m_specs.palette->Release();
    }
    COwnSpecs(const COwnSpecs&) = delete;
    COwnSpecs& operator=(const COwnSpecs&) = delete;
    SThumbnailSpecs* Get() noexcept { return &m_specs; }

private:
    SThumbnailSpecs m_specs{};
};

}  // namespace request_arguments
