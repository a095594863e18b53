// The trial information read that confirms a WPG identification: the file
// is read for its information only, as the identified format, through a
// flat read conduit; the read's own format stands, or 0 when it fails. A
// path that does not fit the request's path field is never cut: it gives 0.
#include <memory>
#include "EncodeParms.h"
#include "FileFormat.h"
#include "ImageInfo.h"
#include "QFile.h"
#include "conduits/flatread/FlatReadConduit.h"
#include "requests/registry/FileFormatListText.h"

namespace {
// Characters of the request's path that the trial read fills.
constexpr size_t kTrialPathChars = sizeof(tSFILEREQUEST::szPath) / sizeof(WCHAR) - 2;
}  // namespace

EQiroFileFormats CFileFormat::TrialInformationRead(const WCHAR* path, EQiroFileFormats format) {
    const std::u16string_view text = nexa::formats::View(path);
    if (text.empty() || text.size() > kTrialPathChars) return QFF_NONE;
    // The records outlive the conduit that points at them.
    auto info = std::make_unique<SImageInfo>();
    CEncodeParmsHolder parms(format);
    CQFileDisk file(path);
    CFlatReadConduit conduit;
    auto request = std::make_unique<tSFILEREQUEST>();
    if (InitializeFileRequest(request.get(), conduit.GetConduit(), nullptr).Take() != QERR::Success) return QFF_NONE;
    nexa::formats::CopyBounded(request->szPath, kTrialPathChars + 1, text);
    request->pFile = &file;
    request->dwStorageKind = eStorageDisk;
    request->dwOwnsFile = 0;
    if (conduit.SetUpForInfo(parms.Get(), info.get(), true, false).Take() != QERR::Success) return QFF_NONE;
    if (GetImageInfo(request.get(), false).Take() != QERR::Success) return QFF_NONE;
    return EQiroFileFormats(parms->formatId);
}
