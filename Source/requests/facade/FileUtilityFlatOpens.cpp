// The facade's flat opens and information reads: a file flattened into the
// host's raster (by path or from a memory file), a brush file, a file's
// information, an image-spraying brush's information and thumbnail, and the
// default thumbnail size and depth. Each open runs in one request frame with
// a flat read conduit on its own stack.
#include <cstring>
#include "EncodeParms.h"
#include "FileRequest.h"
#include "FileUtility.h"
#include "ImageInfo.h"
#include "requests/support/AppHook.h"
#include "QFFRelease.h"
#include "QPixelFormat.h"
#include "QRowIterator.h"
#include "requests/support/QiroTrace.h"
#include "requests/dispatch/RequestConduit.h"
#include "requests/support/OperationGuard.h"
#include "conduits/flatread/FlatReadConduit.h"
#include "requests/facade/RequestArguments.h"

using request_arguments::RaiseForEmptyPath;
using request_arguments::TracedPath;

namespace {

constexpr EQiroFileFormats kBrushFormat = QFF_LUM;
constexpr int32_t kDefaultThumbnailSide = 300;

// A null record passes, since encode parameters are optional in the opens. One that is given must
// carry the expected size before HandInParms hands it to the conduit or HandOutParms writes into
// it.
void RaiseForWrongParms(const SEncodeParms* parms) {
    if (parms && parms->size != SEncodeParms::kSize) throw CQException(QERR::InvalidArgument);
}
// The caller's raster may still hold an earlier image, and it is let go before the conduit gets
// the raster. An open that fails after this point therefore does not give the earlier image back.
void DetachHeld(CRowIterator& image) {
    if (image.IsAttached()) image.Detach();
}

// The set-up of the opens that flatten a file into the caller's raster.
void SetUpFlatImage(CFlatReadConduit& conduit, SImageInfo& record, CRowIterator& image, const SEncodeParms* parms,
                    bool silent, bool metadata) {
    // The size check comes before the detach, so a wrong parameter record is refused while the
    // caller's raster still holds its image.
    RaiseForWrongParms(parms);
    DetachHeld(image);
    conduit.SetUpForImage(&record, &image, silent, metadata).ThrowIfError();
}

// The caller's encode parameters go to the conduit before the decode and
// come back, as the file gave them, only after a successful one.
void HandInParms(CFlatReadConduit& conduit, const SEncodeParms* parms) {
    if (parms) requestconduit::SetEncodeParms(conduit.GetConduit(), parms).Take();
}
void HandOutParms(SEncodeParms* parms, const SImageInfo& record) {
    if (parms) EncodeParmsCopy(*parms, record.encodeParms);
}

// The EXIF block of a record the operation made for itself is freed with it.
void FreeOwnExif(SImageInfo& info) {
    // A record that received no EXIF block is left alone, so this can run after success and
    // failure alike. The pointer is cleared after the free, so a second call on the same record
    // would do nothing.
    if (!info.exif) return;
    FreePrimary(info.exif);
    info.exif = QMM_NULL;
}

}  // namespace

// Opens the request and then finishes the conduit, turning either error into an exception. It has
// to be called inside a guarded block, and Finish is not reached when the open fails.
void CFileUtility::ReadThroughConduit(tSFILEREQUEST* request, CFlatReadConduit& conduit) {
    OpenImageFile(request).ThrowIfError();
    conduit.Finish().ThrowIfError();
}

CErrorAutoThrow CFileUtility::OpenImageFlat(const WCHAR* path, CRowIterator& image, EQiroFileFormats format,
                                            SEncodeParms* parms, SImageInfo* info, bool silent,
                                            CStatusControl* status, const WCHAR* title, bool fastSmall,
                                            bool rawUnprocessed, bool metadata) {
    RTRACE_INFO(u"CFileUtility::OpenImageFlat")(u"Start-CFileUtility::OpenImageFlat(%s)\n", TracedPath(path));
    // The conduit, the request and the spare record are declared outside the guarded block because
    // the clean-up after it still needs them: Reset works on the conduit and FreeOwnExif on the
    // record.
    CFlatReadConduit conduit;
    tSFILEREQUEST request;
    SImageInfo ownInfo;
    // The conduit always gets a record to fill: the caller's when info is given, the local one
    // otherwise. HandOutParms needs this too, because it copies the parameters out of the record
    // even when the caller passed no info.
    SImageInfo& record = info ? *info : ownInfo;
    CErrorAutoThrow result = nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        RaiseForEmptyPath(path);
        SetUpFlatImage(conduit, record, image, parms, silent, metadata);
        // This is a member of the facade, so the value outlives the call. It is set after the
        // arguments and the conduit's set-up have been accepted, and a refused call leaves the
        // earlier value in place.
        m_bSilentOpen = silent;
        InitializeFileRequest(&request, conduit.GetConduit(), nullptr).ThrowIfError();
        // The parameters go to the conduit the request has just been tied to, and they must be
        // there before ReadThroughConduit starts the decode.
        HandInParms(conduit, parms);
        SetCommonRequestAttributes(&request, path, format, m_hMainWnd, m_hInstance, m_appName, status, title)
            .ThrowIfError();
        request.bFastSmall = fastSmall;
        request.bRawUnprocessed = rawUnprocessed;
        ReadThroughConduit(&request, conduit);
        HandOutParms(parms, record);
        return QERR::Success;
    });
    // The conduit is reset while the caller's raster and record, which its set-up was given, still
    // exist. A successful open skips this because Finish has already run.
    if (result.IsError()) conduit.Reset();
    // With a caller's info the local record was never handed to the conduit, so nothing is freed
    // here. The EXIF block of the caller's record stays in that record for the caller to deal
    // with.
    FreeOwnExif(ownInfo);
    RTRACE_INFO(u"CFileUtility::OpenImageFlat")(u"End-CFileUtility::OpenImageFlat(%s)\n", TracedPath(path));
    return result;
}

CErrorAutoThrow CFileUtility::OpenImageFlatMem(vcQFile* file, CRowIterator& image, EQiroFileFormats format,
                                               SEncodeParms* parms, SImageInfo* info, CStatusControl* status,
                                               const WCHAR* title) {
    CFlatReadConduit conduit;
    tSFILEREQUEST request;
    SImageInfo ownInfo;
    SImageInfo& record = info ? *info : ownInfo;
    CErrorAutoThrow result = nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        // A null file is refused before SetUpFlatImage runs, so the caller's raster keeps its
        // image in that case.
        if (!file) throw CQException(QERR::InvalidArgument);
        SetUpFlatImage(conduit, record, image, parms, false, false);
        InitializeFileRequest(&request, conduit.GetConduit(), nullptr).ThrowIfError();
        HandInParms(conduit, parms);
        SetCommonRequestAttributes(&request, u"MemFile", format, m_hMainWnd, m_hInstance, m_appName, status, title)
            .ThrowIfError();
        // The attributes call takes a name, so it is given a fixed one, and the path buffer is
        // cleared afterwards. Moving this line above that call would let the name stay in the
        // request.
        std::memset(request.szPath, 0, sizeof request.szPath);
        request.dwStorageKind = eStorageMemory;
        // Zero marks the file object as not owned by the request. It belongs to the caller before
        // and after the open, and this method does not close it, even on failure.
        request.dwOwnsFile = 0;
        request.pFile = file;
        ReadThroughConduit(&request, conduit);
        HandOutParms(parms, record);
        return QERR::Success;
    });
    if (result.IsError()) conduit.Reset();
    FreeOwnExif(ownInfo);
    return result;
}

// Works like OpenImageFlat with a fixed format, no caller's encode parameters and no caller's
// record. The brush settings arrive in the encode parameters of the local record.
CErrorAutoThrow CFileUtility::OpenBrushFile(const WCHAR* path, CRowIterator& image, SBrushData& brush,
                                            CStatusControl* status, const WCHAR* title) {
    CFlatReadConduit conduit;
    tSFILEREQUEST request;
    SImageInfo record;
    CErrorAutoThrow result = nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        RaiseForEmptyPath(path);
        SetUpFlatImage(conduit, record, image, nullptr, false, false);
        InitializeFileRequest(&request, conduit.GetConduit(), nullptr).ThrowIfError();
        SetCommonRequestAttributes(&request, path, kBrushFormat, m_hMainWnd, m_hInstance, m_appName, status, title)
            .ThrowIfError();
        ReadThroughConduit(&request, conduit);
        // The brush is assigned after the read and Finish have both succeeded, so a failed open
        // leaves the caller's brush as it was.
        brush = record.encodeParms.brush;
        return QERR::Success;
    });
    if (result.IsError()) conduit.Reset();
    // The record is local on every call here, so its EXIF block is freed after success as well as
    // after failure.
    FreeOwnExif(record);
    return result;
}

CErrorAutoThrow CFileUtility::OpenImageInfo(const WCHAR* path, SImageInfo& info, EQiroFileFormats format,
                                            CStatusControl* status, bool metadata, bool exif) {
    const WCHAR* metadataText = metadata ? u" Metadata" : u"";
    const WCHAR* exifText = exif ? u" Exif" : u"";
    RTRACE_INFO(u"CFileUtility::OpenImageInfo")(u"Start-CFileUtility::OpenImageInfo(%s, %s, %s)\n",
                                               TracedPath(path), metadataText, exifText);
    CFlatReadConduit conduit;
    tSFILEREQUEST request;
    CErrorAutoThrow result = nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        RaiseForEmptyPath(path);
        // Old contents are cleared after the path check: an empty path leaves the record as it
        // was, while a later failure leaves it cleared or partly filled. FreeOwnExif is not used
        // here, because the record and its EXIF block are the caller's.
        info.Clear();
        InitializeFileRequest(&request, conduit.GetConduit(), nullptr).ThrowIfError();
        // The conduit gets two pointers into the same record, one to the encode parameters inside
        // it and one to the whole, so info must stay alive until the read has ended. No raster is
        // passed, as this open returns information and no image.
        conduit.SetUpForInfo(&info.encodeParms, &info, metadata, exif).ThrowIfError();
        SetCommonRequestAttributes(&request, path, format, m_hMainWnd, m_hInstance, m_appName, status, nullptr)
            .ThrowIfError();
        ReadThroughConduit(&request, conduit);
        return QERR::Success;
    });
    if (result.IsError()) conduit.Reset();
    RTRACE_INFO(u"CFileUtility::OpenImageInfo")(u"End-CFileUtility::OpenImageInfo(%s, %s, %s)\n",
                                               TracedPath(path), metadataText, exifText);
    return result;
}

CErrorAutoThrow CFileUtility::OpenVornelInfoThumb(const WCHAR* path, const SDibSpecs& size, CRowIterator& thumbnail,
                                                  SImageInfo& info, EQiroFileFormats format,
                                                  CStatusControl* status) {
    CFlatReadConduit conduit;
    tSFILEREQUEST request;
    // The record starts zeroed, so the palette test after the guarded block finds null when the
    // call failed before a palette was put in.
    SThumbnailSpecs specs{};
    CErrorAutoThrow result = nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        RaiseForEmptyPath(path);
        // The caller's size is copied whole into the thumbnail record.
        if (size.size != SDibSpecs::kSize) throw CQException(QERR::InvalidArgument);
        // The thumbnail raster is emptied once the path and the size record have been accepted; a
        // refused argument leaves the caller's raster and info as they were.
        DetachHeld(thumbnail);
        info.Clear();
        InitializeFileRequest(&request, conduit.GetConduit(), &specs).ThrowIfError();
        // The size goes in after InitializeFileRequest has had the record, so nothing that call
        // sets there can replace the caller's size. It must be in place before the conduit's
        // set-up receives the record.
        specs.dib = size;
        conduit.SetUpForVornelInfoThumb(&info.encodeParms, &specs, &thumbnail, &info).ThrowIfError();
        SetCommonRequestAttributes(&request, path, format, m_hMainWnd, m_hInstance, m_appName, status, nullptr)
            .ThrowIfError();
        ReadThroughConduit(&request, conduit);
        return QERR::Success;
    });
    if (result.IsError()) conduit.Reset();
    // The palette reference in the local record is released on both outcomes, since the record
    // goes out of scope here and nobody else could release it.
    if (specs.palette) specs.palette->Release();
    return result;
}

// Fills the caller's record and checks its arguments before writing to it. The pixel formats 0 and
// -1 are refused, so a save that relies on the default record fails for an image with either of
// them.
CErrorAutoThrow CFileUtility::SetDefaultThumbnailSpecs(SThumbnailSpecs* specs, EQPixelFormat pixelFormat) {
    if (!specs || pixelFormat == EQPixelFormat(0) || pixelFormat == EQPixelFormat(-1)) return QERR::InvalidArgument;
    // Without a hook there is no buffer or palette to hand out; the size is still filled.
    if (vcFileFmtAppHook* hook = GetWriteFormats()->GetAppHook()) {
        // The palette is requested after the table was obtained. Its own result is taken and
        // dropped, so a missing palette does not make the method fail.
        if (apphook::GetThumbnailTable(hook, &specs->imageBuffer) == QERR::Success)
            apphook::GetThumbnailPalette(hook, &specs->palette).Take();
    }
    const CQPixelFormat format(pixelFormat);
    specs->dib.size = SDibSpecs::kSize;
    // The two tests are joined before the choice is made: an indexed or a greyscale format gives 8
    // bits per pixel, and any other format gives 24. A 24-bit or 32-bit colour image thus both get
    // a 24-bit thumbnail.
    specs->dib.bitsPerPixel = format.IsIndexedColor() || format.IsGreyscale() ? 8 : 24;
    // Width and height are both 300 whatever the shape of the image, because this method knows the
    // pixel format but not the image's dimensions.
    specs->dib.width = kDefaultThumbnailSide;
    specs->dib.height = kDefaultThumbnailSide;
    return QERR::Success;
}
