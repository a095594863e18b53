// The facade's thumbnail read: a flat or layered file read through a graphic
// read conduit into a document of the conduit's own, which makes the
// caller's thumbnail of the requested size. A file that gives no thumbnail
// is no failure: the thumbnail then stays empty.
#include "CommandExecutionContext.h"
#include "EncodeParms.h"
#include "FileRequest.h"
#include "FileUtility.h"
#include "ImageInfo.h"
#include "QFFRelease.h"
#include "QRowIterator.h"
#include "conduits/graphicread/GraphicReadConduit.h"
#include "requests/dispatch/RequestConduit.h"
#include "requests/facade/RequestArguments.h"
#include "requests/support/OperationGuard.h"
#include "requests/support/QiroTrace.h"

using request_arguments::RaiseForEmptyPath;
using request_arguments::TracedPath;

namespace {

constexpr const WCHAR* kOpenThumbnail = u"CFileUtility::OpenImageThumbnail";

void FreeExif(SImageInfo& info) {
    if (!info.exif) return;
    FreePrimary(info.exif);
    info.exif = QMM_NULL;
}

}  // namespace

void CFileUtility::FetchDocumentFactories() {
    if (m_pObjectFactory || !m_spContext) return;
    CComPtr<IHostApplication> application;
    m_spContext->GetApplication(application.Slot()).ThrowIfError();
    if (!application) return;
    application->GetDocumentFactories(&m_pObjectFactory, &m_pValueFactory, &m_pPropertyFactory, nullptr)
        .ThrowIfError();
}

CErrorAutoThrow CFileUtility::OpenImageThumbnail(const WCHAR* path, const SDibSpecs& size, CRowIterator& thumbnail,
                                                 SImageInfo& info, EQiroFileFormats format,
                                                 CStatusControl* status) {
    RTRACE_INFO(kOpenThumbnail)(u"Start-CFileUtility::OpenImageThumbnail(%s, %d, %d)\n", TracedPath(path),
                                size.width, size.height);
    CGraphicReadConduit conduit;
    tSFILEREQUEST request;
    SThumbnailSpecs specs{};
    // The conduit's target: the caller's iterator takes its pixels only once
    // the read has made them.
    CRowIteratorBands made;
    CErrorAutoThrow result = nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        RaiseForEmptyPath(path);
        if (thumbnail.IsAttached()) thumbnail.Detach();
        info.Clear();
        // The size replaces the request's raster size whole, so it must be one.
        if (size.size != SDibSpecs::kSize) throw CQException(QERR::InvalidArgument);
        InitializeFileRequest(&request, conduit.GetConduit(), &specs).ThrowIfError();
        specs.dib = size;
        FetchDocumentFactories();
        conduit
            .SetUpForThumbnail(&info.encodeParms, &made, &specs, &info, m_pObjectFactory, m_pPropertyFactory,
                               m_pValueFactory)
            .ThrowIfError();
        requestconduit::GetEncodeParms(conduit.GetConduit(), &info.encodeParms).Take();
        info.encodeParms.thumbnailRead = 1;
        requestconduit::SetEncodeParms(conduit.GetConduit(), &info.encodeParms).Take();
        SetCommonRequestAttributes(&request, path, format, m_hMainWnd, m_hInstance, m_appName, status, nullptr)
            .ThrowIfError();
        request.bSilent = 1;
        request.bFastSmall = 1;
        OpenImageFile(&request).ThrowIfError();
        conduit.Finish().ThrowIfError();
        FreeExif(info);
        if (made.IsAttached()) thumbnail = made;
        return QERR::Success;
    });
    if (result.IsError()) conduit.Reset();
    RTRACE_INFO(kOpenThumbnail)(u"End-CFileUtility::OpenImageThumbnail(%s, %d, %d)\n", TracedPath(path), size.width,
                                size.height);
    if (specs.palette) specs.palette->Release();
    return result;
}
