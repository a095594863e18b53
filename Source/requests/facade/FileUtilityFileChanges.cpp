// Requests that change a file in place without loading it into the host: a
// lossless transform, written through the safe overwriter so the file is
// replaced whole or not at all, and the metadata updates the codec writes.
#include "FileUtility.h"
#include "FileTransform.h"
#include "requests/files/FileOverwriter.h"
#include "requests/support/OperationGuard.h"

namespace {

// A failure that is not raised as a code is the request's own write failure.
constexpr nexa::SFailureCodes kFileChangeFailures{QERR::WriteFailed, QERR::WriteFailed};

}  // namespace

CErrorAutoThrow CFileUtility::TransformFile(const WCHAR* path, EFileTransform transform) {
    return nexa::Guarded(kFileChangeFailures, [&]() -> CErrorAutoThrow {
        if (!m_spImageCodec) return QERR::InvalidArgument;
        // No path names no file: refused before a temporary file is made.
        if (!path || !path[0]) return QERR::InvalidArgument;
        CFileOverwriter overwriter(path);
        if (overwriter.IsTargetReadOnly()) return QERR::ReadOnlyTarget;
        // Without a temporary file nothing is written in place.
        if (overwriter.GetFileToWrite().IsEmpty()) return QERR::SaveFailed;
        CErrorAutoThrow turned = m_spImageCodec->Transform(path, overwriter.GetFileToWrite(), transform);
        if (turned.IsError()) {
            overwriter.Discard();
            return turned;
        }
        turned.Take();
        if (overwriter.Commit() != CFileOverwriter::kCommitted) return QERR::SaveFailed;
        return QERR::Success;
    });
}

CErrorAutoThrow CFileUtility::UpdateMetadata(const WCHAR* path, const COleDateTime* date, CIPTC* iptc,
                                             EQiroFileFormats format) {
    return UpdateMetadataEx(path, date, QMMBlock(), iptc, format);
}

CErrorAutoThrow CFileUtility::UpdateMetadataEx(const WCHAR* path, const COleDateTime* date, CComQIPtr<IBinAccessor> exif,
                                               CIPTC* iptc, EQiroFileFormats format) {
    return nexa::Guarded(kFileChangeFailures, [&]() -> CErrorAutoThrow {
        if (!m_spImageCodec) return QERR::InvalidArgument;
        // Nothing to write; an EXIF block alone still goes to the codec.
        if (!date && !iptc && !exif) return QERR::Success;
        CErrorAutoThrow written = m_spImageCodec->UpdateMetadata(path, date, exif, iptc, format);
        exif.Release();
        return written;
    });
}
