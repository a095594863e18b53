// Lossless flips and turns of JPEG files. Output goes to the target path; a
// source turned in place is replaced by the imaging library's write, which
// goes through a temporary file beside it and one atomic rename.
#include <sys/stat.h>


#include "imaging/codec/GdiplusCodec.h"
#include "imaging/codec/GdiplusCodecTempFile.h"
#include "requests/support/QiroTrace.h"
#include "requests/support/OperationGuard.h"
#include "wstr.h"

using namespace Gdiplus;
using namespace gdiplus_codec;

namespace {

struct STransformRow {
    int32_t transform;  // EFileTransform
    ULONG value;
};
constexpr STransformRow kTransforms[] = {
    {1, EncoderValueTransformFlipHorizontal}, {2, EncoderValueTransformFlipVertical}, {5, EncoderValueTransformRotate90},
    {6, EncoderValueTransformRotate180},      {7, EncoderValueTransformRotate270},
};

// The longest target path the output buffer takes, without its terminator.
constexpr size_t kMaxTargetLength = 258;

// Same file by exact path, or by device and inode when both exist.
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool CGdiplusCodec::GetTransformParameter(EFileTransform transform, ULONG& value) {
    for (const STransformRow& row : kTransforms) {
        if (row.transform == int32_t(transform)) {
            value = row.value;
            return true;
        }
    }
    return false;
}

CErrorAutoThrow CGdiplusCodec::Transform(const WCHAR* sourcePath, const WCHAR* targetPath, EFileTransform transform) {
    // Any exception other than a code is the transform's own failure, memory included.
    constexpr nexa::SFailureCodes kTransformFailures{QERR::TransformException, QERR::TransformException};
    CErrorAutoThrow result = nexa::Guarded(kTransformFailures, [&]() -> CErrorAutoThrow {
        ULONG value = 0;
        if (!sourcePath || !targetPath || !GetTransformParameter(transform, value)) return QERR::InvalidArgument;
        const std::string source = NativePath(sourcePath);
        const bool inPlace = SameFile(source, NativePath(targetPath));
        if (inPlace) {
            // A read-only source is not replaced, as on Windows: the owner's write
            // bit decides, whoever runs the request.
            struct stat st {};
            if (::stat(source.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) return QERR::WriteFailed;
        } else if (wcslen16(targetPath) > kMaxTargetLength) {
            return QERR::InvalidArgument;  // refused, never cut
        }
        Image image(sourcePath);
        if (image.GetLastStatus() != Ok) return QERR::SaveFailed;
        // Only JPEG data turns without loss; anything else is left alone.
        GUID raw{};
        if (image.GetRawFormat(&raw) != Ok || raw != ImageFormatJPEG) return QERR::SaveFailed;
        CLSID jpeg{};
        if (!GetEncoderClsid(u"image/jpeg", &jpeg)) return QERR::WrongFileType;
        EncoderParameters params{1, {{EncoderTransformation, 1, EncoderParameterValueTypeLong, &value}}};
        if (image.Save(inPlace ? sourcePath : targetPath, &jpeg, &params) != Ok) return QERR::SaveFailed;
        return CErrorAutoThrow();
    });
    if (result.IsError())
        RTRACE_ERROR(u"CGdiplusCodec::Transform")(u"CGdiplusCodec::Transform failed on %s\n", sourcePath ? sourcePath : u"");
    return result;
}
