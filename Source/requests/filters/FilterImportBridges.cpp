// The dispatcher's entries for the office import filter formats: the
// decode picks the native or the 16-bit road by the filter's record, one
// filter at a time per list; the information road reports the file's size.
#include "FileFormat.h"
#include "QFile.h"
#include "records/ConduitRecords.h"
#include "requests/dispatch/RequestConduit.h"
#include "requests/registry/FileFormatListText.h"
#include "requests/support/OperationGuard.h"
#include "requests/support/QiroTrace.h"

namespace {

using namespace requestconduit;

constexpr int16_t kNativeFilter = 0;
constexpr int16_t kHelperFilter = 1;
constexpr int16_t kNoFilterRecord = -1;

// Holds the list's import lock to the end of the scope.
class CImportTurn {
public:
    explicit CImportTurn(CIXCriticalSection& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CImportTurn() { m_lock.Unlock(); }
    CImportTurn(const CImportTurn&) = delete;
    CImportTurn& operator=(const CImportTurn&) = delete;

private:
    CIXCriticalSection& m_lock;
};

}  // namespace

CErrorAutoThrow CFileFormat::DecodeMSImportFormat(tSFILEREQUEST* request) {
    const CImportTurn turn(m_importLock);
    if (!IsWellFormedRequest(request)) return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        uint32_t format = 0;
        GetFileFormat(request->pConduit, &format).ThrowIfError();
        RTRACE_INFO(u"CFileFormat::DecodeMSImportFormat")(u"CFileFormat::DecodeMSImportFormat: format %u\n", format);
        if (format < QFF_FIRST_OFFICE) return QERR::Success;
        int16_t kind = kNoFilterRecord;
        {
            nexa::formats::CScopedLock lock(*this);
            if (!lock.Locked()) return QERR::OutOfMemory;
            if (const tMSIFMTDATA* record = GetMSIFilterByQID(EQiroFileFormats(format))) kind = record->kind;
        }
        switch (kind) {
        case kNativeFilter: return DecodeNativeMSFilter(request);
        case kHelperFilter: return Decode16BitMSFilter(request);
        // A format of the office range that no filter serves cannot be read.
        case kNoFilterRecord: return QERR::InvalidArgument;
        default: return QERR::Success;
        }
    });
}

CErrorAutoThrow CFileFormat::GetInfoMSImportFormat(tSFILEREQUEST* request) {
    RTRACE_INFO(u"CFileFormat::GetInfoMSImportFormat")(u"CFileFormat::GetInfoMSImportFormat\n");
    if (!IsWellFormedRequest(request) || !request->szPath[0]) return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        CQFileDisk file(request->szPath);
        file.Open(vcQFile::modeRead).ThrowIfError();
        ULONGLONG size = 0;
        CErrorAutoThrow sized = file.GetSize(size);
        file.Close().Take();
        sized.ThrowIfError();
        if (size == 0) return QERR::FileNotFound;
        SGraphicAttributes header{};
        header.size = SGraphicAttributes::kSize;
        header.fileSize = size;
        header.layerCount = 1;
        return Call<CONDUIT_CB_SetGraphicAttributes>(request->pConduit, static_cast<const SGraphicAttributes*>(&header));
    });
}
