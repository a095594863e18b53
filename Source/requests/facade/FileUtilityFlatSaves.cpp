// The facade's flat saves: one image from the host's raster to a path or
// into a file object of the caller's, and brush files. Each runs in one
// request frame with a flat write conduit on its own stack, whose set-up
// prepares the image; every argument is checked before a question is asked.
#include <cstring>
#include "EncodeParms.h"
#include "FileRequest.h"
#include "FileUtility.h"
#include "ImageInfo.h"
#include "QFile.h"
#include "QRowIterator.h"
#include "requests/support/QiroTrace.h"
#include "conduits/flatwrite/FlatWriteConduit.h"
#include "requests/facade/RequestArguments.h"
#include "requests/support/OperationGuard.h"

using request_arguments::RaiseForEmptyPath;
using request_arguments::RaiseUnless;
using request_arguments::RaiseForLongPath;
using request_arguments::TracedPath;
using request_arguments::COwnSpecs;

namespace {

constexpr EQiroFileFormats kBrushFormat = EQiroFileFormats(45);
constexpr uint32_t kBrushCompression = 9;
constexpr uint16_t kBrushVersion = 6;

// The image, encode-parameter and thumbnail-record checks every flat save makes.
void CheckSaveArguments(const CRowIterator& image, const SEncodeParms* parms, const SThumbnailSpecs* specs) {
    // A save needs a raster that holds an image; the opens, in contrast, empty the raster they are
    // given.
    RaiseUnless(image.IsAttached());
    // Encode parameters are required here, and the null test comes first so that the size is not
    // read through a null pointer. The callers read parms->formatId without a further check.
    RaiseUnless(parms && parms->size == SEncodeParms::kSize);
    // A null thumbnail record is accepted because the callers then fill one of their own. One that
    // is given must have the expected size, as it goes to the conduit unchanged.
    RaiseUnless(!specs || specs->dib.size == SDibSpecs::kSize);
}

}  // namespace

// Runs the three stages of a write in order: open the target, encode, clean up. The layered saves
// end in this method too. A failed InitFileForWrite returns at once, without the encode and
// without CleanupFile.
CErrorAutoThrow CFileUtility::SaveImage(tSFILEREQUEST* request) {
    if (!request) return QERR::InvalidArgument;
    if (CErrorAutoThrow opened = m_writeFormats.InitFileForWrite(request); opened.IsError()) return opened;
    CErrorAutoThrow encoded = m_writeFormats.EncodeImage(request);
    // The clean-up runs whether or not the encode succeeded. The encode's result is kept from
    // before, so the caller learns of an encode error even when the clean-up has run.
    m_writeFormats.CleanupFile(request, nullptr);
    return encoded;
}

// Prepares an image in place with the simplest settings: no questions, no merging, no grey
// conversion, no alphas and no status. The image's own height, width and bit depth are the target,
// so this overload does not ask for a resize or a new depth.
CErrorAutoThrow CFileUtility::PrepImage(SEncodeParms* parms, CRowIterator& image) {
    CRowIterator prepared;
    // SDimension takes the height first: an image 640 wide and 480 high is passed as {480, 640}.
    CErrorAutoThrow result =
        m_writeFormats.PrepImage(false, false, SDimension{image.GetHeight(), image.GetWidth()},
                                 static_cast<unsigned short>(image.GetBPP()), false, parms, image, prepared, 0,
                                 nullptr, false, false, false);
    if (result.IsError()) return result;
    // The preparation may succeed without producing a new raster. The caller's image is replaced
    // when one was attached, and is otherwise kept as it is.
    if (prepared.IsAttached()) image = prepared;
    return result;
}

// Passes the caller's choices straight on and fixes the last three flags at false. The source is
// const and the prepared image comes back in result, which may be left unattached when the source
// needed no change.
CErrorAutoThrow CFileUtility::PrepImage(bool ask, bool merging, SDimension size, unsigned short bits, bool grey,
                                        SEncodeParms* parms, const CRowIterator& source, CRowIterator& result,
                                        unsigned long alphas, CStatusControl* status) {
    return m_writeFormats.PrepImage(ask, merging, size, bits, grey, parms, source, result, alphas, status, false,
                                    false, false);
}

CErrorAutoThrow CFileUtility::SaveImageFlat(const WCHAR* path, CRowIterator& image, SEncodeParms* parms,
                                            SThumbnailSpecs* specs, SImageInfo* info, CStatusControl* status,
                                            const WCHAR* title, bool askQuestions) {
    RTRACE_INFO(u"CFileUtility::SaveImageFlat")(u"Start-CFileUtility::SaveImageFlat(%s)\n", TracedPath(path));
    CFlatWriteConduit conduit;
    tSFILEREQUEST request;
    COwnSpecs ownSpecs;
    CErrorAutoThrow result = nexa::Guarded(nexa::kSaveFailures, [&]() -> CErrorAutoThrow {
        RaiseForEmptyPath(path);
        CheckSaveArguments(image, parms, specs);
        // The length is checked before the conduit's set-up, so a path that is too long is refused
        // without a question to the user.
        RaiseForLongPath(path);
        // The assignment inside the argument redirects the captured specs pointer to the local
        // record, and the set-up below then uses that record. The default depends on the image's
        // pixel format, and a format that SetDefaultThumbnailSpecs refuses ends the save here.
        if (!specs) SetDefaultThumbnailSpecs(specs = ownSpecs.Get(), image.GetPixelFormat()).ThrowIfError();
        InitializeFileRequest(&request, conduit.GetConduit(), nullptr).ThrowIfError();
        // The set-up gets the raster and the parameters by pointer and runs before parms->formatId
        // is read for the request. If it changes the format, the request is made for the new one.
        conduit.SetUp(GetWriteFormats(), parms, &image, nullptr, specs, status, askQuestions, info).ThrowIfError();
        SetCommonRequestAttributes(&request, path, parms->formatId, m_hMainWnd, m_hInstance, m_appName, status,
                                   title)
            .ThrowIfError();
        if (parms->formatId == QFF_JPG)
            RTRACE_INFO(u"CFileUtility::SaveImageFlat")(u"JPG Compression Factor - %d\n", int(parms->quality));
        return SaveImage(&request);
    });
    RTRACE_INFO(u"CFileUtility::SaveImageFlat")(u"End-CFileUtility::SaveImageFlat(%s)\n", TracedPath(path));
    return result;
}

CErrorAutoThrow CFileUtility::SaveImageFlatMem(vcQFile* file, CRowIterator& image, CRowIterator* alpha,
                                               SEncodeParms* parms, SThumbnailSpecs* specs, SImageInfo* info,
                                               CStatusControl* status, const WCHAR* title, bool askQuestions) {
    CFlatWriteConduit conduit;
    tSFILEREQUEST request;
    COwnSpecs ownSpecs;
    // Records that the file object has reached the request. A failure before that, such as a wrong
    // parameter size, leaves the caller's file in the state it came in; a later failure closes it.
    bool handedOn = false;
    CErrorAutoThrow result = nexa::Guarded(nexa::kSaveFailures, [&]() -> CErrorAutoThrow {
        RaiseUnless(file != nullptr);
        CheckSaveArguments(image, parms, specs);
        if (!specs) SetDefaultThumbnailSpecs(specs = ownSpecs.Get(), image.GetPixelFormat()).ThrowIfError();
        InitializeFileRequest(&request, conduit.GetConduit(), nullptr).ThrowIfError();
        conduit.SetUp(GetWriteFormats(), parms, &image, alpha, specs, status, askQuestions, info).ThrowIfError();
        SetCommonRequestAttributes(&request, u"", parms->formatId, m_hMainWnd, m_hInstance, m_appName, status,
                                   title)
            .ThrowIfError();
        request.pFile = file;
        handedOn = true;
        request.dwStorageKind = eStorageMemory;
        // The request does not own the file object, so a successful save leaves it to the caller,
        // who also has to release it.
        request.dwOwnsFile = 0;
        return SaveImage(&request);
    });
    // The caller's file object is left closed after a failure.
    if (result.IsError() && handedOn) file->Close().Take();
    return result;
}

CErrorAutoThrow CFileUtility::SaveBrushFile(const WCHAR* path, CRowIterator& image, const SBrushData& brush,
                                            CStatusControl* status, const WCHAR* title) {
    CFlatWriteConduit conduit;
    tSFILEREQUEST request;
    COwnSpecs specs;
    // The caller has no encode parameters to give, so the holder makes a record for the brush
    // format. It stands outside the guarded block because the conduit is given a pointer to it.
    CEncodeParmsHolder parms(kBrushFormat);
    CErrorAutoThrow result = nexa::Guarded(nexa::kSaveFailures, [&]() -> CErrorAutoThrow {
        RaiseForEmptyPath(path);
        // CheckSaveArguments is not needed, since the parameters and the thumbnail record are made
        // here; the image is the one thing left to check besides the path.
        RaiseUnless(image.IsAttached());
        RaiseForLongPath(path);
        SetDefaultThumbnailSpecs(specs.Get(), image.GetPixelFormat()).ThrowIfError();
        // The three brush fields must be filled before SetUp, which receives the finished record.
        // The remaining fields keep what the holder gave them.
        parms->compression = kBrushCompression;
        parms->version = kBrushVersion;
        parms->brush = brush;
        InitializeFileRequest(&request, conduit.GetConduit(), nullptr).ThrowIfError();
        // Questions are switched off and no information record is passed, so a brush save runs
        // with the fixed settings above.
        conduit.SetUp(GetWriteFormats(), parms.Get(), &image, nullptr, specs.Get(), status, false, nullptr)
            .ThrowIfError();
        SetCommonRequestAttributes(&request, path, kBrushFormat, m_hMainWnd, m_hInstance, m_appName, status, title)
            .ThrowIfError();
        return SaveImage(&request);
    });
    return result;
}
