// The layered open's own steps after the decode: the RAW application's
// edited copy, the EXIF orientation reset, the hand-back of a queued host
// command with its warning and timer, and the depth map.
#include <memory>
#include "CommandExecutionContext.h"
#include "Exif.h"
#include "FileUtility.h"
#include "NexaControls.h"
#include "QColorRef.h"
#include "QGLDocument.h"
#include "QResample.h"
#include "RawEditJson.h"
#include "afxqueue.h"
#include "afxwin.h"
#include "conduits/graphicread/GraphicReadConduit.h"
#include "conduits/typed/TypedProperty.h"
#include "nexa_platform.h"
#include "requests/support/OperationGuard.h"
#include "requests/support/PathHelpers.h"
#include "requests/support/QiroTrace.h"

namespace {

using nexa::typed::GetTypedProperty;
using nexa::typed::SetTypedProperty;

constexpr EQGLPropertyId kPropExif = 136, kPropDepthMap = 266;
constexpr UINT_PTR kHandBackTimer = 1234;
// In milliseconds, as SetTimer takes it.
constexpr UINT kHandBackDelay = 1000;
constexpr int kHandBackWarning = 32;
constexpr int kDepthResampleMode = 92;

// The document's EXIF block, with a reference of the caller's; null when none.
QMMBlock DocumentExif(IQGLGraphicDoc* object) {
    // Attach takes over the reference obtained with the property, so the block releases it and
    // callers must not. A null document or a failed property read gives an empty block.
    IBinAccessor* raw = nullptr;
    QMMBlock block;
    if (object && GetTypedProperty<IQGLValue11>(object, kPropExif, &raw, 2)) block.Attach(raw);
    return block;
}

}  // namespace

// Null when the current thread has no MFC thread object or no main window; callers have to allow
// for that.
HWND CFileUtility::ThreadMainWindow() {
    CWinThread* thread = AfxGetThread();
    return thread && thread->m_pMainWnd ? thread->m_pMainWnd->GetSafeHwnd() : nullptr;
}

bool CFileUtility::TakeQueuedHandBackCommand() {
    const HWND main = ThreadMainWindow();
    MSG waiting;
    // The message is first looked at without removing it, because its command is known only
    // afterwards. Only the first WM_COMMAND found is examined, so a hand-back command queued
    // behind another one is not seen. With a null window the search covers all windows of the
    // thread.
    if (!PeekMessageW(&waiting, main, WM_COMMAND, WM_COMMAND, PM_NOREMOVE)) return false;
    // Only the hand-back command is taken: any other stays for its owner.
    if (LOWORD(waiting.wParam) != kHandBackCommand || HIWORD(waiting.wParam) != 0) return false;
    // True only if the message really left the queue, so the answer can serve as the
    // removedCommand argument of HandBackCommand.
    return PeekMessageW(&waiting, main, WM_COMMAND, WM_COMMAND, PM_REMOVE) != FALSE;
}

// Replaces the document's composite image with the pixels of the edited copy that the list names
// for this path. No list, no entry or no regular file leaves the document as decoded; a copy that
// exists but cannot be read is thrown as an error.
void CFileUtility::HandOffRawEdit(const WCHAR* path, IQGLGraphic* document, CGraphicReadConduit& conduit) {
    const CString listPath = GetVKRJsonPath();
    if (listPath.IsEmpty() || !FileExists(listPath)) return;
    const std::u16string edited = nexa::FindRawEditedCopy(nexa::LoadVKRJsonFile(listPath), path);
    if (edited.empty() || !IsRegularFile(edited.c_str())) return;
    // The nested read must not undo what the layered open set for itself.
    const auto kept = std::make_tuple(m_bSilentOpen, m_dRawScale, m_nRawValueA, m_nRawValueB, m_placement,
                                      m_bPlacement, m_bRawFlag2, m_bAutoRotate);
    CRowIteratorBands copy;
    // The error is held back until the saved members are restored below; throwing at once would
    // leave the facade with the nested read's settings.
    CErrorAutoThrow read = OpenImageFlat(edited.c_str(), copy, QFF_NONE, nullptr, nullptr, false, nullptr, nullptr,
                                         false, false, false);
    std::tie(m_bSilentOpen, m_dRawScale, m_nRawValueA, m_nRawValueB, m_placement, m_bPlacement, m_bRawFlag2,
             m_bAutoRotate) = kept;
    read.ThrowIfError();
    if (!copy.IsAttached()) return;
    // The edited copy may differ in size from the decoded image, so the document takes its size
    // before the pixels are set.
    document->SetSize(copy.GetWidth(), copy.GetHeight()).ThrowIfError();
    conduit.SetCompositeImage(&copy).ThrowIfError();
}

// Sets the orientation in the document's EXIF block to 1, the EXIF value for an image that needs
// no turning. The block is parsed, changed, serialised into a new block and stored back. A failure
// is only traced, so it does not fail the open.
void CFileUtility::ResetExifOrientation(IQGLGraphic* document, const WCHAR* function) {
    CComQIPtr<IQGLGraphicDoc> object(document);
    QMMBlock block = DocumentExif(object);
    if (!block) return;
    try {
        CExif exif;
        exif.PutExifMain(block).ThrowIfError();
        int orientation = 0;
        // A block whose orientation cannot be read is left unchanged, so none is added to it.
        if (exif.GetOrientation(orientation).Take() != 0) return;
        exif.PutOrientation(1).ThrowIfError();
        QMMBlock rewritten;
        exif.GetExifMain(rewritten).ThrowIfError();
        SetTypedProperty<IQGLValue11>(nullptr, nullptr, object, kPropExif, rewritten.p, 0).ThrowIfError();
    } catch (...) {
        RTRACE_ERROR(function)(u"CExif Fail\n");
    }
}

// Here removedCommand means that a hand-back command was taken from the queue earlier. It is
// posted again unless another one is already waiting, so the command is neither lost nor doubled.
// After that the user may be offered the hand-back, but not in a silent open or when a command was
// removed or is pending.
void CFileUtility::HandBackCommand(const WCHAR* path, bool silent, bool removedCommand) {
    const HWND main = ThreadMainWindow();
    MSG waiting;
    const bool pending = PeekMessageW(&waiting, main, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) &&
                         LOWORD(waiting.wParam) == kHandBackCommand;
    if (removedCommand && !pending && main) PostMessageW(main, WM_COMMAND, kHandBackCommand, 0);
    if (!m_spContext) return;
    CComPtr<IHostApplication> application;
    CComPtr<IHandBackAdvisor> advisor;
    if (m_spContext->GetApplication(application.Slot()).Take() != 0 || !application) return;
    if (application->GetHandBackAdvisor(advisor.Slot()).Take() != 0 || !advisor) return;
    // The advisor stands first in the condition, so it is asked even when the offer is then
    // suppressed.
    if (!advisor->ShouldOfferHandBack(CString(path), 0) || silent || removedCommand || pending) return;
    COptionalWarning warning(nullptr, 0);
    // No starts the delayed hand-back while the open goes on, Cancel ends the open by exception,
    // and other answers simply continue.
    switch (warning.Present(kHandBackWarning, false, false, nullptr, nullptr, 0)) {
    case IDNO:
        SetTimer(nullptr, kHandBackTimer, kHandBackDelay, &CFileUtility::OpenGraphicTimerProc);
        break;
    case IDCANCEL:
        throw CQException(QERR::Cancelled);
    default:
        break;
    }
}

// Runs about a second after the user answered No. An open popup of the main window is cancelled
// first, and sending waits until it has handled that; the hand-back command is then posted to the
// main window.
void CFileUtility::OpenGraphicTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
    const HWND main = ThreadMainWindow();
    const HWND popup = main ? GetLastActivePopup(main) : nullptr;
    // GetLastActivePopup returns the window itself when it has no popup, and the main window must
    // not receive the cancel.
    if (popup && popup != main) SendMessageW(popup, WM_COMMAND, IDCANCEL, 0);
    if (main) PostMessageW(main, WM_COMMAND, kHandBackCommand, LPARAM(-1));
    // A timer set without a window gets an id chosen by the system, so the id passed in is used
    // here and not kHandBackTimer. Killing it makes the timer fire once.
    KillTimer(window, id);
}

// The depth map is an extra: a missing EXIF block, depth image, context or host setting answers
// success. Only a failure to create or resample the raster is returned.
CErrorAutoThrow CFileUtility::AttachDepthMap(IQGLGraphic* document) {
    CComQIPtr<IQGLGraphicDoc> object(document);
    QMMBlock block = DocumentExif(object);
    if (!block) return QERR::Success;
    CExif exif;
    bool present = false;
    CRowIteratorBands depth;
    // Failures of these two reads are dropped; the flag then stays false unless depth was found,
    // and the next test leaves with success.
    exif.PutExifMain(block).Take();
    exif.HasDepthInfo(present, depth).Take();
    if (!present || !depth.IsAttached()) return QERR::Success;
    auto resampled = std::make_unique<CRowIteratorBands>();
    const CColorRef white(255, 255, 255, 255);
    // The raster gets the document's size and the depth image's pixel format, so depth and image
    // match pixel for pixel. A 1000 by 750 depth image in a 4000 by 3000 document is resampled to
    // 4000 by 3000.
    CErrorAutoThrow made = resampled->Create(document->GetWidth(), document->GetHeight(), depth.GetPixelFormat(),
                                             &white, nullptr, -1);
    if (made.IsError()) return made;
    CErrorAutoThrow applied = CIoResample(kDepthResampleMode, nullptr, nullptr, 0).Apply(*resampled, depth);
    if (applied.IsError()) return applied;
    if (!m_spContext) return QERR::Success;
    CComPtr<IHostApplication> application;
    CComPtr<IDepthSettings> settings;
    if (m_spContext->GetApplication(application.Slot()).Take() != 0 || !application) return QERR::Success;
    if (application->GetDepthSettings(settings.Slot()).Take() != 0 || !settings) return QERR::Success;
    // The host takes the raster over; otherwise it is deleted here.
    if (settings->GetDepthMapMode() == 1)
        SetTypedProperty<IQGLValue13>(nullptr, nullptr, object, kPropDepthMap, resampled.release(), 4).Take();
    return QERR::Success;
}
