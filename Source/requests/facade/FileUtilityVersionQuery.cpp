// The version query of a native file: the caller's request read through a
// graphic read conduit of its own, with no document behind it.
#include "EncodeParms.h"
#include "FileRequest.h"
#include "FileUtility.h"
#include "conduits/graphicread/GraphicReadConduit.h"
#include "requests/support/OperationGuard.h"

namespace {

constexpr EQiroFileFormats kNativeFormat = EQiroFileFormats(45);

// The caller's conduit is put back on every exit: the query's own conduit
// ends with this call and must not stay in the caller's request.
class CBorrowedConduit final {
public:
    CBorrowedConduit(tSFILEREQUEST& request, SConduit* conduit) noexcept
        : m_request(request), m_callers(request.pConduit) {
        request.pConduit = conduit;
    }
    ~CBorrowedConduit() { m_request.pConduit = m_callers; }
    CBorrowedConduit(const CBorrowedConduit&) = delete;
    CBorrowedConduit& operator=(const CBorrowedConduit&) = delete;

private:
    tSFILEREQUEST& m_request;
    SConduit* m_callers;
};

}  // namespace

CErrorAutoThrow CFileUtility::GetLUMFileVersion(tSFILEREQUEST* request, int32_t* version) {
    return nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        CGraphicReadConduit conduit;
        CEncodeParmsHolder parms(kNativeFormat);
        conduit.SetUpForVersionQuery(parms.Get()).Take();
        if (!request) return QERR::InvalidArgument;
        CBorrowedConduit borrowed(*request, conduit.GetConduit());
        request->dwStorageKind = eStorageDisk;
        CErrorAutoThrow opened = m_readFormats.InitFileForRead(request);
        if (opened.IsError()) return opened;
        opened.Take();
        // The list answers success without writing the version: the caller's value stays.
        CErrorAutoThrow asked = m_readFormats.LUMVersion(request, version);
        if (asked.IsError()) return asked;
        asked.Take();
        request->dwOwnsFile = 1;
        m_readFormats.CleanupFile(request, nullptr);
        return QERR::Success;
    });
}
