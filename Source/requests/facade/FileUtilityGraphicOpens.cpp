// The facade's layered open: a file read through a graphic read conduit
// into the caller's document, inside the document's load and change
// brackets, each closed exactly once on every road.
#include <algorithm>
#include "EncodeParms.h"
#include "FileRequest.h"
#include "FileUtility.h"
#include "NexaMemory.h"
#include "QGLDocument.h"
#include "QStatusControl.h"
#include "conduits/graphicread/GraphicReadConduit.h"
#include "requests/support/OperationGuard.h"
#include "requests/support/QiroTrace.h"

namespace {

constexpr int kLayeredOpenStatistics = 9;
constexpr const WCHAR* kOpenGraphic = u"CFileUtility::OpenImageGraphic";

const WCHAR* Flag(bool set, const WCHAR* text) { return set ? text : u""; }

struct STracedOpen {
    const WCHAR* path;
    bool alpha, silent, fastSmall, reslock, rawUnprocessed;

    void Trace(const WCHAR* format) const {
        RTRACE_INFO(kOpenGraphic)(format, path ? path : u"INV_FILENAME", Flag(alpha, u" alpha"),
                                  Flag(silent, u" silent"), Flag(fastSmall, u" fast-small"),
                                  Flag(reslock, u" reslock"), Flag(rawUnprocessed, u" raw-unproc"));
    }
};

}  // namespace

CErrorAutoThrow CFileUtility::OpenImageGraphic(const WCHAR* path, IQGLGraphic* document, VQGLObjectFactory* objects,
                                               VQGLPropertyFactory* properties, VQGLValueFactory* values,
                                               CStatusControl* status, const WCHAR* title, HWND owner,
                                               EQiroFileFormats format, SEncodeParms* parms, bool alpha, bool silent,
                                               bool fastSmall, bool reslock, bool rawUnprocessed, bool commandQueue) {
    const STracedOpen traced{path, alpha, silent, fastSmall, reslock, rawUnprocessed};
    traced.Trace(u"Start-CFileUtility::OpenImageGraphic(%s, %s, %s, %s, %s, %s)\n");
    // The hand-back of a queued host command is not built: nothing is read.
    if (commandQueue) {
        traced.Trace(u"End-CFileUtility::OpenImageGraphic(%s, %s, %s, %s, %s, %s)\n");
        return QERR::NotSupported;
    }
    CGraphicReadConduit conduit;
    CQMemStats::Push(kLayeredOpenStatistics);
    tSFILEREQUEST request;
    CEncodeParmsHolder ownParms;
    CComPtr<IQGLGraphicDoc> documentObject;
    bool loadBegun = false, changeOpen = false;
    CErrorAutoThrow result = nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        if (!path || !*path) throw CQException(QERR::EmptyPath);
        if (!document || !objects || !properties || !values) throw CQException(QERR::InvalidArgument);
        document->BeginLoad().Take();
        loadBegun = true;
        if (parms && parms->size != SEncodeParms::kSize) throw CQException(QERR::InvalidArgument);
        InitializeFileRequest(&request, conduit.GetConduit(), nullptr).Take();
        conduit.SetFontListLanguage(uint32_t(m_currentLanguage));
        SEncodeParms* used = parms ? parms : ownParms.Get();
        documentObject = CComQIPtr<IQGLGraphicDoc>(document);
        if (documentObject) {
            documentObject->BeginChange().Take();
            changeOpen = true;
        }
        conduit.SetUpForGraphic(used, document, objects, properties, values, alpha, silent).Take();
        m_bSilentOpen = silent;
        SetCommonRequestAttributes(&request, path, format, owner, m_hInstance, m_appName, status, title).Take();
        request.dRawScale = m_dRawScale;
        request.nRawValueA = m_nRawValueA;
        request.nRawValueB = m_nRawValueB;
        const double rect[4] = {m_placement.top, m_placement.bottom, m_placement.left, m_placement.right};
        std::copy(std::begin(rect), std::end(rect), request.adRawRect);
        request.bRawFlag1 = m_bPlacement;
        request.bRawFlag2 = m_bRawFlag2;
        request.bSilent = silent;
        request.bFastSmall = fastSmall;
        request.bRawUnprocessed = rawUnprocessed;
        OpenImageFile(&request).ThrowIfError();
        m_bAutoRotate = request.bAutoRotate != 0;
        m_dRawScale = request.dRawScale;
        m_nRawValueA = request.nRawValueA;
        m_nRawValueB = request.nRawValueB;
        m_placement = SQRECT{request.adRawRect[2], request.adRawRect[0], request.adRawRect[3], request.adRawRect[1]};
        m_bPlacement = request.bRawFlag1 != 0;
        m_bRawFlag2 = request.bRawFlag2 != 0;
        conduit.Finish().Take();
        if (documentObject) {
            changeOpen = false;
            documentObject->EndChange(!(status && status->IsCancelled())).Take();
        }
        return QERR::Success;
    });
    nexa::Quietly([&] {
        if (result.IsError()) {
            if (loadBegun && document->IsLoading()) document->EndLoad().Take();
            if (changeOpen) documentObject->EndChange(false).Take();
            conduit.Reset();
        } else {
            document->EndLoad().Take();
        }
    });
    CQMemStats::Pop(path ? path : u"");
    traced.Trace(u"End-CFileUtility::OpenImageGraphic(%s, %s, %s, %s, %s, %s)\n");
    return result;
}
