// Identification: by the file's content through the file-formats library,
// else by the path's extension against the codec's seven formats.
#include "imaging/codec/GdiplusCodec.h"
#include "imaging/codec/GdiplusCodecFormats.h"
#include "ImageType.h"
#include "QFile.h"
#include "requests/support/OperationGuard.h"

using namespace gdiplus_codec;

namespace {

// The text after the last dot of the file-name part ("" when none).
const WCHAR* ExtensionOf(const WCHAR* path) {
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == u'\\' || *p == u'/') name = p + 1;
    const WCHAR* dot = wcsrchr16(name, u'.');
    return dot ? dot + 1 : u"";
}

}  // namespace

CErrorAutoThrow CGdiplusCodec::Identify(const WCHAR* path, EQiroFileFormats& format) {
    format = QFF_NONE;
    if (!path || !*path) return QERR::EmptyPath;
    const WCHAR* extension = ExtensionOf(path);
    for (const SExtensionRow& row : ExtensionRows()) {
        if (nexa::CompareNoCase(extension, row.extension) == 0) {
            format = row.format;
            return CErrorAutoThrow();
        }
    }
    return QERR::WrongFileType;
}

CErrorAutoThrow CGdiplusCodec::Identify(vcQFile* file, EQiroFileFormats& format) {
    format = QFF_NONE;
    if (!file) return QERR::EmptyPath;
    // A content look-up that fails, by its answer or by an exception, leaves
    // the decision to the path's extension.
    const bool byContent =
        nexa::GuardedOr(false, [&] { return ImageTypeByQFile(file, &format) == 0 && format != QFF_NONE; });
    if (byContent) return CErrorAutoThrow();
    format = QFF_NONE;
    // A path that cannot be read is a file of no known type.
    constexpr nexa::SFailureCodes kUnknownType{QERR::WrongFileType, QERR::WrongFileType};
    CErrorAutoThrow result = nexa::Guarded(kUnknownType, [&]() -> CErrorAutoThrow {
        const WCHAR* path = file->GetFilePath();
        if (path && *path) return Identify(path, format);
        return CErrorAutoThrow();
    });
    if (result.IsError()) format = QFF_NONE;
    return result;
}
