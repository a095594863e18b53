// Copying one file object's whole content into another.
#include <vector>

#include "QFile.h"
#include "QStatusControl.h"

// Copies in chunks until a read gives no bytes; the size taken first serves only the progress
// figures. The source is opened before the target, because opening for writing may empty the
// target.
CErrorAutoThrow vcQFile::Copy(vcQFile* source, CStatusControl* status) {
    if (!source || source == this) return QERR::InvalidArgument;
    ULONGLONG total = 0;
    if (QiroErrorCode sized = source->GetSize(total)) return sized;
    if (QiroErrorCode opened = source->Open(modeRead)) return opened;
    // The source is already open here, so it is closed before the target's error is returned.
    if (QiroErrorCode opened = Open(modeWrite)) {
        QiroErrorCode ignored = source->Close();
        (void)ignored;
        return opened;
    }
    constexpr DWORD kChunk = 1 << 20;
    std::vector<BYTE> buffer(kChunk);
    QiroErrorCode result = 0;
    ULONGLONG copied = 0;
    if (status) status->SetProgressRange(100);
    while (!result) {
        DWORD got = 0, written = 0;
        if ((result = source->Read(buffer.data(), kChunk, &got)) || got == 0) break;
        if ((result = Write(buffer.data(), got, &written))) break;
        if (written != got) result = QERR::WriteFailed;
        copied += got;
        // An empty total skips the division; a nonzero answer from SetProgress cancels the copy.
        if (status && total && status->SetProgress(LONG(copied * 100 / total))) result = QERR::Cancelled;
    }
    const QiroErrorCode closedTarget = Close();
    const QiroErrorCode closedSource = source->Close();
    if (result) return result;
    // A copy error outranks close errors, and the target's close outranks the source's.
    return closedTarget ? closedTarget : closedSource;
}
