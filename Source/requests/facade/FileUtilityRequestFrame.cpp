// The request steps every open and save of the facade shares: the request
// record's generic part, its common attributes, and OpenImageFile, the body
// of every open (identification, open options, file object, the timed
// decode, clean-up and the warnings the format module recorded).
#include <algorithm>
#include <cstring>
#include <utility>
#include "requests/dispatch/FileFormatOptions.h"
#include "FileRequest.h"
#include "FileUtility.h"
#include "NexaControls.h"
#include "requests/support/PathHelpers.h"
#include "requests/support/QiroTrace.h"
#include "requests/dispatch/RequestConduit.h"
#include "afxwin.h"
#include "requests/dispatch/DialogRoads.h"
#include "wstr.h"

namespace {

constexpr size_t kPathChars = kFileRequestPathChars;
// Counted without the terminating NUL.
constexpr size_t kAppNameChars = 63;

// The optional warnings a format module may record, and their warning types.
constexpr QiroErrorCode kContentsWarning = 563;
constexpr QiroErrorCode kSettingsWarning = 597;
constexpr int kContentsWarningType = 15;
constexpr int kSettingsWarningType = 8;

// Copies at most `chars` characters and the NUL into a request field.
template <size_t N>
void CopyField(WCHAR (&field)[N], const WCHAR* text, size_t chars) {
    static_assert(N > 0);
    // The shortest of text, limit and field wins, with one place kept for the NUL. A 12-character
    // text with a limit of 63 and a 10-character field copies 9 characters and puts the NUL at
    // index 9. The text must not be null, since its length is taken first.
    const size_t length = std::min({wcslen16(text), chars, N - 1});
    std::memcpy(field, text, length * sizeof(WCHAR));
    field[length] = 0;
}

// The request's RAW rectangle holds the placement's second, fourth, first
// and third value.
void RectFromRequest(const double (&fields)[4], SQRECT& rect) {
    // Fields of {1, 2, 3, 4} give top 1, bottom 2, left 3 and right 4.
    rect.top = fields[0];
    rect.bottom = fields[1];
    rect.left = fields[2];
    rect.right = fields[3];
}

// Runs CleanupFile once, at its step or on the way out of a failed open, so
// a failed InitFileForRead does not leave the file object it made behind.
class CFileCleanup final {
public:
    // The list, request and context are borrowed, so all three must outlive this object.
    CFileCleanup(CFileFormat& list, tSFILEREQUEST& request, ICommandExecutionContext* context)
        : m_list(list), m_request(request), m_context(context) {}
    ~CFileCleanup() { Run(); }
    void Run() {
        // The flag is set before the call, so the destructor does not repeat a clean-up that was
        // already started.
        if (std::exchange(m_done, true)) return;
        m_list.CleanupFile(&m_request, CComPtr<ICommandExecutionContext>(m_context));
    }
    CFileCleanup(const CFileCleanup&) = delete;
    CFileCleanup& operator=(const CFileCleanup&) = delete;

private:
    CFileFormat& m_list;
    tSFILEREQUEST& m_request;
    ICommandExecutionContext* m_context;
    bool m_done = false;
};

// Multiplying before dividing keeps the part below a second: 25,000 ticks at 10,000,000 per second
// give 25,000,000 / 10,000,000, cut to 2. A frequency of zero answers 0 instead of dividing by it.
int32_t ElapsedMilliseconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end, const LARGE_INTEGER& frequency) {
    if (frequency.QuadPart == 0) return 0;
    return int32_t((end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart);
}

}  // namespace

// The write list prepares the record for opens as well: OpenImageThumbnail calls this before it
// reads. The conduit has to be in place before SetCommonRequestAttributes, which refuses a request
// without one.
CErrorAutoThrow CFileUtility::InitializeFileRequest(tSFILEREQUEST* request, SConduit* conduit,
                                                    SThumbnailSpecs* specs) {
    if (!request) return QERR::InvalidArgument;
    return m_writeFormats.InitializeFileRequest(request, conduit, specs);
}

// Fills the part of the request that does not depend on the kind of operation. The path is refused
// when too long, while title and application name are merely cut to fit. The format is stored in
// the conduit, not in the record.
CErrorAutoThrow CFileUtility::SetCommonRequestAttributes(tSFILEREQUEST* request, const CString& path,
                                                         EQiroFileFormats format, HWND window, HINSTANCE instance,
                                                         const WCHAR* appName, CStatusControl* status,
                                                         const WCHAR* title) {
    if (!request || !request->pConduit) return QERR::InvalidArgument;
    // A cut path would name another file.
    if (size_t(path.GetLength()) > kPathChars) return QERR::InvalidArgument;
    CopyField(request->szPath, path, kPathChars);
    // A null or empty title falls back to the path, just as an empty application name falls back
    // to the facade's own.
    CopyField(request->szTitle, title && *title ? title : static_cast<const WCHAR*>(path), kPathChars);
    CopyField(request->szAppName, appName && *appName ? appName : static_cast<const WCHAR*>(m_appName),
              kAppNameChars);

    if (CErrorAutoThrow set = requestconduit::SetFileFormat(request->pConduit, format); set.IsError()) return set;

    // With the user interface off both handles are cleared even if the caller passed some.
    if (m_bUserInterface) {
        request->hwndOwner = window ? window : MainWindowOfCurrentThread();
        request->hInstance = instance ? instance : AfxGetInstanceHandle();
    } else {
        request->hwndOwner = nullptr;
        request->hInstance = nullptr;
    }
    // The request now describes a file on disk known by its path, with no file object yet.
    request->dwStorageKind = eStorageDisk;
    request->dwOwnsFile = 1;
    request->pFile = nullptr;
    if (status)
        std::memcpy(static_cast<void*>(&request->statusControl), status, sizeof(CStatusControl));
    else
        request->statusControl.m_bShowStatus = 0;

    // The folder is optional: a failed lookup is dropped, and an empty answer leaves the field as
    // it was.
    CString folder;
    GetPostScriptResourcesLocation(folder).Take();
    if (!folder.IsEmpty()) CopyField(request->szPSResources, folder, kPathChars);
    return QERR::Success;
}

// The request must not be null and must carry its conduit; neither is checked here. Failures of
// identification and of InitFileForRead are thrown, so the caller needs a guard, while a decode
// failure is returned.
CErrorAutoThrow CFileUtility::OpenImageFile(tSFILEREQUEST* request) {
    // Stands in when the facade has no options object set. The conduit is given the options of
    // whichever object is chosen, and the warnings are read back from that same object after the
    // decode.
    CFileFormatOptions ownOptions;
    CFileFormatOptions& options = m_pFileFmtOptions ? *m_pFileFmtOptions : ownOptions;
    SConduit* conduit = request->pConduit;
    // Declared after the options, so on an early exit it is destroyed first and the clean-up still
    // finds them alive.
    CFileCleanup cleanup(m_readFormats, *request, m_spContext);

    uint32_t format = 0;
    requestconduit::GetFileFormat(conduit, &format).Take();
    // A format set by the caller skips this whole block: no identification, no test that the file
    // exists and no copying of the RAW settings into the facade.
    if (format == QFF_NONE) {
        // An empty path means that the file object in the request is to be identified instead.
        if (!request->szPath[0]) {
            format = m_readFormats.IdentifyFile(request->pFile, QFF_NONE);
        } else {
            // Tested first so that a missing file is reported as such and not as a wrong file
            // type.
            if (!FileExists(request->szPath)) throw CQException(QERR::FileNotFound);
            format = m_readFormats.IdentifyFile(request->szPath, QFF_NONE);
            m_dRawScale = request->dRawScale;
            m_nRawValueA = request->nRawValueA;
            m_nRawValueB = request->nRawValueB;
            RectFromRequest(request->adRawRect, m_placement);
            m_bPlacement = request->bRawFlag1 != 0;
            m_bRawFlag2 = request->bRawFlag2 != 0;
        }
        if (format == QFF_NONE) throw CQException(QERR::WrongFileType);
        // Written back so that later steps reading the conduit see the identified format.
        requestconduit::SetFileFormat(conduit, format).Take();
    }

    const bool pixels = requestconduit::HasThumbnailTarget(conduit) || requestconduit::WantsFlatImage(conduit);
    options.SetFormat(EQiroFileFormats(format), pixels);
    requestconduit::AttachOpenOptions(conduit, options.GetOptions()).Take();

    m_readFormats.InitFileForRead(request).ThrowIfError();

    LARGE_INTEGER frequency{}, start{}, end{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    // The result is taken rather than thrown, so the timing is still traced and the clean-up runs
    // at its own step when decoding fails.
    const QiroErrorCode decoded = m_readFormats.DecodeImage(request, true).Take();
    QueryPerformanceCounter(&end);
    RTRACE_INFO(u"CFileUtility::OpenImageFile")(u"Decoding %s takes %d  milliseconds\n", request->szPath,
                                               ElapsedMilliseconds(start, end, frequency));
    // Runs before any warning appears, so the clean-up does not wait for the user to answer one.
    cleanup.Run();

    if (decoded == QERR::Success && !m_bSilentOpen) ShowOpenWarnings(options);
    return decoded;
}

// The two optional warnings appear at most once per open, however often they were recorded; other
// failure codes are shown each time. Recorded codes 563, 563, 597 and 124 lead to warning types 15
// and 8 and one message for 124.
void CFileUtility::ShowOpenWarnings(const CFileFormatOptions& options) {
    COptionalWarning warning(nullptr, 0);
    bool contentsShown = false;
    bool settingsShown = false;
    const CString title = m_bUserInterface && AfxGetAppName() ? CString(AfxGetAppName()) : CString();
    for (int i = 0; i < options.GetWarningCount(); ++i) {
        const QiroErrorCode code = options.GetWarning(i).Take();
        if (code == kContentsWarning) {
            if (!std::exchange(contentsShown, true))
                warning.Present(kContentsWarningType, false, false, nullptr, nullptr, 0);
        } else if (code == kSettingsWarning) {
            if (!std::exchange(settingsShown, true))
                warning.Present(kSettingsWarningType, false, false, nullptr, nullptr, 0);
        } else if (code != QERR::Success) {
            QiroLibErrorMessage(title, code);
        }
    }
}
