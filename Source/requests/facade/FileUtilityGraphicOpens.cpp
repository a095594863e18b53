// The facade's layered reads: a disk file, a memory file or a shapes
// library read through a graphic read conduit into the caller's document,
// inside the document's load and change brackets, each closed exactly once
// on every road.
#include <algorithm>
#include "EncodeParms.h"
#include "FileRequest.h"
#include "FileUtility.h"
#include "NexaMemory.h"
#include "QGLDocument.h"
#include "QStatusControl.h"
#include "afxqueue.h"
#include "conduits/graphicread/GraphicReadConduit.h"
#include "requests/support/OperationGuard.h"
#include "requests/support/QiroTrace.h"

namespace {

constexpr int kLayeredOpenStatistics = 9;
constexpr const WCHAR* kOpenGraphic = u"CFileUtility::OpenImageGraphic";

const WCHAR* Flag(bool set, const WCHAR* text) { return set ? text : u""; }

// Keeps the path and flags of one open so that its start and end lines print the same values. The
// format string given to Trace must take exactly six strings, the path and then the five flags in
// the order used below.
struct STracedOpen {
    const WCHAR* path;
    bool alpha, silent, fastSmall, reslock, rawUnprocessed;

    void Trace(const WCHAR* format) const {
        // A null path is replaced by a fixed text, because the start line is traced before the
        // path has been checked. A flag that is off prints as empty text, which keeps the number
        // of arguments constant.
        RTRACE_INFO(kOpenGraphic)(format, path ? path : u"INV_FILENAME", Flag(alpha, u" alpha"),
                                  Flag(silent, u" silent"), Flag(fastSmall, u" fast-small"),
                                  Flag(reslock, u" reslock"), Flag(rawUnprocessed, u" raw-unproc"));
    }
};

// The brackets a layered read opened, closed on its error exit: the load
// only when still loading, the change only when not yet ended.
struct SReadBrackets {
    IQGLGraphic* document = nullptr;
    CComPtr<IQGLGraphicDoc> object;
    bool loadBegun = false;
    bool changeOpen = false;

    void BeginLoad(IQGLGraphic* doc) {
        document = doc;
        // The mark is set before the call, so a BeginLoad that fails halfway is still looked at by
        // CloseAfter. There IsLoading decides whether a load really has to be ended.
        loadBegun = true;
        document->BeginLoad().ThrowIfError();
    }
    void BeginChange() {
        object = CComQIPtr<IQGLGraphicDoc>(document);
        // A document without this interface is read without a change bracket. changeOpen then
        // stays false, and both later calls of EndChange do nothing.
        if (!object) return;
        object->BeginChange().ThrowIfError();
        // Set after BeginChange has succeeded, the other way round from loadBegun, because there
        // is no query that tells whether a change is open. A failed begin is therefore not ended.
        changeOpen = true;
    }
    void EndChange(bool commit) {
        if (!changeOpen) return;
        // Cleared before the call: if EndChange fails and throws, CloseAfter comes here again with
        // false and must not end the same change twice.
        changeOpen = false;
        object->EndChange(commit).ThrowIfError();
    }
    // Has to run after the guarded block on both outcomes, since the body of a read ends the
    // change but not the load. The result is const here, so a failure while closing does not alter
    // what the caller gets.
    void CloseAfter(const CErrorAutoThrow& result, CGraphicReadConduit& conduit) {
        nexa::Quietly([&] {
            if (result.IsError()) {
                // After an error the load may already be over, so the document is asked first. The
                // change is then ended with false, unless the body had ended it before the error
                // came, and the conduit is reset last.
                if (loadBegun && document->IsLoading()) document->EndLoad().Take();
                EndChange(false);
                conduit.Reset();
            } else if (loadBegun) {
                // After a success the change has been ended by the body, and the load is what
                // remains open.
                document->EndLoad().Take();
            }
        });
    }
};

void CheckReadArguments(IQGLGraphic* document, VQGLObjectFactory* objects, VQGLPropertyFactory* properties,
                        VQGLValueFactory* values) {
    if (!document || !objects || !properties || !values) throw CQException(QERR::InvalidArgument);
}

// The parameters are optional, and null passes; the reads then use a record of their own from a
// CEncodeParmsHolder.
void CheckParmsSize(const SEncodeParms* parms) {
    if (parms && parms->size != SEncodeParms::kSize) throw CQException(QERR::InvalidArgument);
}

}  // namespace

CErrorAutoThrow CFileUtility::OpenImageGraphic(const WCHAR* path, IQGLGraphic* document, VQGLObjectFactory* objects,
                                               VQGLPropertyFactory* properties, VQGLValueFactory* values,
                                               CStatusControl* status, const WCHAR* title, HWND owner,
                                               EQiroFileFormats format, SEncodeParms* parms, bool alpha, bool silent,
                                               bool fastSmall, bool reslock, bool rawUnprocessed, bool commandQueue) {
    const STracedOpen traced{path, alpha, silent, fastSmall, reslock, rawUnprocessed};
    traced.Trace(u"Start-CFileUtility::OpenImageGraphic(%s, %s, %s, %s, %s, %s)\n");
    CGraphicReadConduit conduit;
    // Pushed before the read and popped after CloseAfter, outside the guarded block, so the pair
    // stays balanced when the read fails.
    CQMemStats::Push(kLayeredOpenStatistics);
    // The queue is touched when commandQueue is set and not otherwise. Whether a command was
    // removed is remembered here and passed to HandBackCommand once the read has succeeded.
    const bool removedCommand = commandQueue && TakeQueuedHandBackCommand();
    tSFILEREQUEST request;
    CEncodeParmsHolder ownParms;
    SReadBrackets brackets;
    CErrorAutoThrow result = nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        if (!path || !*path) throw CQException(QERR::EmptyPath);
        CheckReadArguments(document, objects, properties, values);
        // The load begins before the size of parms is checked, so a wrong size fails with the load
        // already open, and CloseAfter has to end it. The document must have passed its null check
        // first.
        brackets.BeginLoad(document);
        CheckParmsSize(parms);
        InitializeFileRequest(&request, conduit.GetConduit(), nullptr).ThrowIfError();
        conduit.SetFontListLanguage(uint32_t(m_currentLanguage));
        SEncodeParms* used = parms ? parms : ownParms.Get();
        // The change is opened before the conduit's set-up gets the document, so that whatever the
        // set-up and the read do to it falls inside the bracket.
        brackets.BeginChange();
        conduit.SetUpForGraphic(used, document, objects, properties, values, alpha, silent).ThrowIfError();
        m_bSilentOpen = silent;
        SetCommonRequestAttributes(&request, path, format, owner, m_hInstance, m_appName, status, title).ThrowIfError();
        // The raw settings are lent to the request from the facade's members for this open and
        // read back after it, which carries them from one open to the next.
        request.dRawScale = m_dRawScale;
        request.nRawValueA = m_nRawValueA;
        request.nRawValueB = m_nRawValueB;
        // The request's array has the order top, bottom, left, right, which is not the order
        // SQRECT is built in. With top 1, bottom 3, left 2 and right 4 it holds 1, 3, 2, 4.
        const double rect[4] = {m_placement.top, m_placement.bottom, m_placement.left, m_placement.right};
        std::copy(std::begin(rect), std::end(rect), request.adRawRect);
        request.bRawFlag1 = m_bPlacement;
        request.bRawFlag2 = m_bRawFlag2;
        request.bSilent = silent;
        request.bFastSmall = fastSmall;
        request.bRawUnprocessed = rawUnprocessed;
        OpenImageFile(&request).ThrowIfError();
        // Reached after a successful open, so a failed one leaves the members as they were. The
        // rotate flag is taken from the request without having been set from the member above.
        m_bAutoRotate = request.bAutoRotate != 0;
        m_dRawScale = request.dRawScale;
        m_nRawValueA = request.nRawValueA;
        m_nRawValueB = request.nRawValueB;
        // Puts the array back into the order left, top, right, bottom: 1, 3, 2, 4 becomes 2, 1, 4,
        // 3. A change to the order above must be matched here, or the sides would be swapped at
        // each open.
        m_placement = SQRECT{request.adRawRect[2], request.adRawRect[0], request.adRawRect[3], request.adRawRect[1]};
        m_bPlacement = request.bRawFlag1 != 0;
        m_bRawFlag2 = request.bRawFlag2 != 0;
        // The hand-off gets the conduit as well as the document, and so it comes before Finish.
        if (IsRawFile(path)) HandOffRawEdit(path, document, conduit);
        conduit.Finish().ThrowIfError();
        // A cancelled status ends the change with false even though no error was raised, and the
        // steps below still run. Without a status object the read counts as not cancelled.
        brackets.EndChange(!(status && status->IsCancelled()));
        ResetExifOrientation(document, kOpenGraphic);
        if (commandQueue) HandBackCommand(path, silent, removedCommand);
        // The result of this last step is the result of the open. If it is an error, the change
        // has already been ended and stays so, while CloseAfter still ends the load and resets the
        // conduit.
        return AttachDepthMap(document);
    });
    brackets.CloseAfter(result, conduit);
    CQMemStats::Pop(path ? path : u"");
    traced.Trace(u"End-CFileUtility::OpenImageGraphic(%s, %s, %s, %s, %s, %s)\n");
    return result;
}

CErrorAutoThrow CFileUtility::OpenImageGraphicMem(vcQFile* file, IQGLGraphic* document, VQGLObjectFactory* objects,
                                                  VQGLPropertyFactory* properties, VQGLValueFactory* values,
                                                  CStatusControl* status, const WCHAR* title, EQiroFileFormats format,
                                                  SEncodeParms* parms, bool alpha) {
    CGraphicReadConduit conduit;
    tSFILEREQUEST request;
    CEncodeParmsHolder ownParms;
    SReadBrackets brackets;
    CErrorAutoThrow result = nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        if (!file) throw CQException(QERR::InvalidArgument);
        CheckReadArguments(document, objects, properties, values);
        // Here the size is checked before the load begins, so a refused parameter record leaves
        // the document untouched and CloseAfter has no bracket to close.
        CheckParmsSize(parms);
        brackets.BeginLoad(document);
        InitializeFileRequest(&request, conduit.GetConduit(), nullptr).ThrowIfError();
        SEncodeParms* used = parms ? parms : ownParms.Get();
        brackets.BeginChange();
        conduit.SetUpForGraphic(used, document, objects, properties, values, alpha, false).ThrowIfError();
        SetCommonRequestAttributes(&request, u"", format, m_hMainWnd, m_hInstance, m_appName, status, title).ThrowIfError();
        request.dwStorageKind = eStorageMemory;
        // The request does not own the caller's file object, and this method does not close it on
        // either outcome.
        request.dwOwnsFile = 0;
        request.pFile = file;
        OpenImageFile(&request).ThrowIfError();
        conduit.Finish().ThrowIfError();
        // The change is ended with true without asking the status, unlike in the read from a path.
        // An error before this line leaves it to CloseAfter, which ends it with false.
        brackets.EndChange(true);
        ResetExifOrientation(document, u"CFileUtility::OpenImageGraphicMem");
        return QERR::Success;
    });
    brackets.CloseAfter(result, conduit);
    return result;
}

CErrorAutoThrow CFileUtility::OpenShapesLibrary(const WCHAR* path, IQGLGraphic* document, VQGLObjectFactory* objects,
                                                VQGLPropertyFactory* properties, VQGLValueFactory* values,
                                                CStatusControl* status, const WCHAR* title, SEncodeParms* parms) {
    CGraphicReadConduit conduit;
    tSFILEREQUEST request;
    CEncodeParmsHolder ownParms;
    SReadBrackets brackets;
    CErrorAutoThrow result = nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        if (!path || !*path) throw CQException(QERR::EmptyPath);
        CheckReadArguments(document, objects, properties, values);
        CheckParmsSize(parms);
        brackets.BeginLoad(document);
        InitializeFileRequest(&request, conduit.GetConduit(), nullptr).ThrowIfError();
        SEncodeParms* used = parms ? parms : ownParms.Get();
        brackets.BeginChange();
        // The document is prepared inside the change bracket and before the conduit is set up for
        // it, so a later failure ends this step's change with false too.
        document->PrepareShapesLibrary(0).ThrowIfError();
        conduit.SetUpForShapesLibrary(used, document, objects, properties, values).ThrowIfError();
        // There is no format argument: the format comes from the encode parameters in use, the
        // caller's or, without those, the ones the local holder was created with.
        SetCommonRequestAttributes(&request, path, used->formatId, m_hMainWnd, m_hInstance,
                                   m_appName, status, title)
            .ThrowIfError();
        OpenImageFile(&request).ThrowIfError();
        conduit.Finish().ThrowIfError();
        brackets.EndChange(true);
        return QERR::Success;
    });
    brackets.CloseAfter(result, conduit);
    return result;
}
