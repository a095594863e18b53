// The facade's layered saves: the host's document (or only its vornel data)
// written through a graphic write conduit to a path or into a file object of
// the caller's. The conduit's set-up prepares the document for the target
// and may ask the user; every argument is checked before it runs.
#include "EncodeParms.h"
#include "FileRequest.h"
#include "FileUtility.h"
#include "ImageInfo.h"
#include "QFile.h"
#include "QGLDocument.h"
#include "conduits/graphicwrite/GraphicWriteConduit.h"
#include "requests/facade/RequestArguments.h"
#include "requests/support/OperationGuard.h"
#include "requests/support/QiroTrace.h"

using request_arguments::COwnSpecs;
using request_arguments::RaiseForEmptyPath;
using request_arguments::RaiseUnless;
using request_arguments::TracedPath;

namespace {

constexpr const WCHAR* kSaveGraphic = u"CFileUtility::SaveImageGraphic";

void CheckDocumentArguments(IQGLGraphic* document, VQGLObjectFactory* objects, const SEncodeParms* parms,
                            const SThumbnailSpecs* specs) {
    // The document and the object factory are required. The two records may be null, since
    // DocumentEncodeParms and DocumentThumbnailSpecs then supply local ones; a record that is
    // given must have the expected size.
    RaiseUnless(document && objects);
    RaiseUnless(!parms || parms->size == SEncodeParms::kSize);
    RaiseUnless(!specs || specs->dib.size == SDibSpecs::kSize);
}

// A save's boundary: a raised code stays itself (the layered saves report
// 101 as 217); anything else is 203 and leaves the file object closed.
template <class Operation>
CErrorAutoThrow GuardedGraphicSave(bool refusalAsWriteFailure, vcQFile* const& file, Operation&& operation) {
    // The file comes in as a reference to the pointer, so the handler below sees its value at the
    // time of the failure. For a save to a path that is request.pFile, which can change while the
    // operation runs.
    QiroErrorCode code = QERR::Success;
    try {
        // A returned error and a raised one end up in the same variable, so the operation may use
        // either way to report a failure.
        code = operation().Take();
    } catch (const CQException& e) {
        code = e.GetErrorCode();
    } catch (...) {
        // The file object is closed in this branch alone; after a CQException it is left as the
        // save left it.
        code = QERR::SaveFailed;
        if (file) nexa::Quietly([&] { file->Close().Take(); });
    }
    // Applies to returned and raised codes alike. For example, a pixel format refused by
    // SetDefaultThumbnailSpecs raises InvalidArgument, which SaveImageGraphic reports as
    // WriteFailed and SaveVornelGraphic reports unchanged.
    if (refusalAsWriteFailure && code == QERR::InvalidArgument) code = QERR::WriteFailed;
    return code;
}

// The change bracket of a layered save: ended with true after the work,
// with false when the save fails before that.
class CSaveChange final {
public:
    void Begin(IQGLGraphic* document) {
        m_object = CComQIPtr<IQGLGraphicDoc>(document);
        // A document without this interface is saved without a change bracket, and End and the
        // destructor then do nothing.
        if (!m_object) return;
        m_object->BeginChange().ThrowIfError();
        m_open = true;
    }
    void End() {
        if (!m_open) return;
        // Cleared before the call, so that an EndChange that throws is not followed by a second
        // one from the destructor.
        m_open = false;
        m_object->EndChange(true).ThrowIfError();
    }
    // Covers each early exit between Begin and End. It can run while an exception is on its way
    // out, so the result of EndChange is dropped and the call is kept inside Quietly.
    ~CSaveChange() {
        if (m_open) nexa::Quietly([&] { m_object->EndChange(false).Take(); });
    }

private:
    CComPtr<IQGLGraphicDoc> m_object;
    bool m_open = false;
};

}  // namespace

// Chooses the parameter record of a save. The caller's is used unchanged; otherwise the local one
// is filled from the document, and a document that names no format raises MissingObject.
SEncodeParms* CFileUtility::DocumentEncodeParms(IQGLGraphic* document, SEncodeParms* given, SEncodeParms* own) {
    if (given) return given;
    document->GetEncodeParms(own).ThrowIfError();
    // The size is set after the document has filled the record, so it is right whatever the
    // document wrote there.
    own->size = SEncodeParms::kSize;
    if (own->formatId == QFF_NONE) throw CQException(QERR::MissingObject);
    return own;
}

// The caller's thumbnail record is used as given. Otherwise the local one gets the defaults for
// the document's pixel format, and a refused format raises an error.
SThumbnailSpecs* CFileUtility::DocumentThumbnailSpecs(IQGLGraphic* document, SThumbnailSpecs* given,
                                                      SThumbnailSpecs* own) {
    if (given) return given;
    SetDefaultThumbnailSpecs(own, document->GetPixelFormat().GetFormat()).ThrowIfError();
    return own;
}

// The body both layered saves share once the target is named.
CErrorAutoThrow CFileUtility::SaveThroughGraphicConduit(tSFILEREQUEST& request, CGraphicWriteConduit& conduit,
                                                        const WCHAR* path, IQGLGraphic* document,
                                                        VQGLObjectFactory* objects, SEncodeParms* parms,
                                                        SThumbnailSpecs* specs, CStatusControl* status,
                                                        const WCHAR* title, bool askQuestions, vcQFile* memory,
                                                        SEncodeParms* ownParms, SThumbnailSpecs* ownSpecs) {
    CheckDocumentArguments(document, objects, parms, specs);
    InitializeFileRequest(&request, conduit.GetConduit(), nullptr).ThrowIfError();
    // The fallback records belong to the calling method, not to this one, because the conduit
    // there is given pointers to them and lives on after this body returns.
    parms = DocumentEncodeParms(document, parms, ownParms);
    specs = DocumentThumbnailSpecs(document, specs, ownSpecs);
    // Being local to this body, the change is ended before the caller's conduit and records are
    // destroyed, also when a step below throws.
    CSaveChange change;
    change.Begin(document);
    // Initialize runs inside the change bracket because it prepares the document. It also runs
    // before the format is read for the request, so a format it changes is the one written.
    conduit.Initialize(GetWriteFormats(), parms, document, objects, specs, nullptr, true, askQuestions).ThrowIfError();
    SetCommonRequestAttributes(&request, memory ? u"" : path, parms->formatId, m_hMainWnd, m_hInstance, m_appName,
                               status, title)
        .ThrowIfError();
    // Must follow the attributes call, which sets up the request in the same way for both targets;
    // these lines then point it at the caller's file object without giving up the caller's
    // ownership.
    if (memory) {
        request.dwStorageKind = eStorageMemory;
        request.dwOwnsFile = 0;
        request.pFile = memory;
    } else if (parms->formatId == QFF_JPG) {
        RTRACE_INFO(kSaveGraphic)(u"JPG Compression Factor - %d\n", int(parms->quality));
    }
    SaveImage(&request).ThrowIfError();
    // The conduit's Finish belongs to a save to a path; a save into memory is done when SaveImage
    // returns.
    if (!memory) conduit.Finish().ThrowIfError();
    // The change is ended with true as the last step. If SaveImage or Finish throws, this line is
    // not reached and the destructor ends the change with false.
    change.End();
    return QERR::Success;
}

CErrorAutoThrow CFileUtility::SaveImageGraphic(const WCHAR* path, IQGLGraphic* document, VQGLObjectFactory* objects,
                                               SEncodeParms* parms, SThumbnailSpecs* specs, CStatusControl* status,
                                               const WCHAR* title, bool askQuestions) {
    RTRACE_INFO(kSaveGraphic)(u"Start-CFileUtility::SaveImageGraphic(%s)\n", TracedPath(path));
    // The records the conduit points at outlive it.
    CEncodeParmsHolder ownParms;
    COwnSpecs ownSpecs;
    CGraphicWriteConduit conduit;
    tSFILEREQUEST request;
    CErrorAutoThrow result = GuardedGraphicSave(true, request.pFile, [&]() -> CErrorAutoThrow {
        // The path is checked here because the shared body accepts a null path when it gets a file
        // object instead.
        RaiseForEmptyPath(path);
        return SaveThroughGraphicConduit(request, conduit, path, document, objects, parms, specs, status, title,
                                         askQuestions, nullptr, ownParms.Get(), ownSpecs.Get());
    });
    RTRACE_INFO(kSaveGraphic)(u"End-CFileUtility::SaveImageGraphic(%s)\n", TracedPath(path));
    return result;
}

CErrorAutoThrow CFileUtility::SaveImageGraphicMem(vcQFile* file, IQGLGraphic* document, VQGLObjectFactory* objects,
                                                  SEncodeParms* parms, SThumbnailSpecs* specs, CStatusControl* status,
                                                  const WCHAR* title, bool askQuestions) {
    CEncodeParmsHolder ownParms;
    COwnSpecs ownSpecs;
    CGraphicWriteConduit conduit;
    tSFILEREQUEST request;
    // The guard gets the caller's own pointer, so an unexpected exception closes that file even if
    // it comes before the request has received it. A null file is skipped by the guard and refused
    // by the operation.
    return GuardedGraphicSave(true, file, [&]() -> CErrorAutoThrow {
        RaiseUnless(file != nullptr);
        return SaveThroughGraphicConduit(request, conduit, nullptr, document, objects, parms, specs, status, title,
                                         askQuestions, file, ownParms.Get(), ownSpecs.Get());
    });
}

CErrorAutoThrow CFileUtility::SaveVornelGraphic(const WCHAR* path, IQGLGraphic* document, VQGLObjectFactory* objects,
                                                SEncodeParms* parms, SThumbnailSpecs* specs, CStatusControl* status,
                                                const WCHAR* title) {
    CEncodeParmsHolder ownParms;
    COwnSpecs ownSpecs;
    CGraphicWriteConduit conduit;
    tSFILEREQUEST request;
    // Differs from the shared body of the layered saves: there is no change bracket, no flag for
    // questions and no Finish, and InvalidArgument reaches the caller as it is.
    return GuardedGraphicSave(false, request.pFile, [&]() -> CErrorAutoThrow {
        RaiseForEmptyPath(path);
        CheckDocumentArguments(document, objects, parms, specs);
        // The captured parameters are redirected to the local record when the caller gave none, so
        // the lines below can read parms->formatId without a null check.
        parms = DocumentEncodeParms(document, parms, ownParms.Get());
        specs = DocumentThumbnailSpecs(document, specs, ownSpecs.Get());
        InitializeFileRequest(&request, conduit.GetConduit(), nullptr).ThrowIfError();
        conduit.InitializeVornel(GetWriteFormats(), parms, document, objects, specs, nullptr).ThrowIfError();
        SetCommonRequestAttributes(&request, path, parms->formatId, m_hMainWnd, m_hInstance, m_appName, status,
                                   title)
            .ThrowIfError();
        SaveImage(&request).ThrowIfError();
        return QERR::Success;
    });
}

// Works without a document, so there is nothing to take defaults from: the parameters come by
// reference, and their formatId is used as the caller set it.
CErrorAutoThrow CFileUtility::SaveVornelDataOnly(const WCHAR* path, SEncodeParms& parms, CStatusControl* status,
                                                 const WCHAR* title) {
    CGraphicWriteConduit conduit;
    tSFILEREQUEST request;
    return GuardedGraphicSave(false, request.pFile, [&]() -> CErrorAutoThrow {
        RaiseForEmptyPath(path);
        // The size is checked before the conduit receives the address of the caller's record,
        // which must stay alive until the save is over.
        RaiseUnless(parms.size == SEncodeParms::kSize);
        InitializeFileRequest(&request, conduit.GetConduit(), nullptr).ThrowIfError();
        conduit.SetVornelDataOnly(&parms).ThrowIfError();
        SetCommonRequestAttributes(&request, path, parms.formatId, m_hMainWnd, m_hInstance, m_appName, status, title)
            .ThrowIfError();
        SaveImage(&request).ThrowIfError();
        return QERR::Success;
    });
}
