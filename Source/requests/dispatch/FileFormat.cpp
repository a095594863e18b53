// The request dispatcher of one format list. It fills the generic part of a
// request record, creates and checks the request's file object, and hands a
// decode or an encode to the module that owns the format by its type: the
// image codec (types 1 and 2), the office import filter bridge (3) or the
// external-format bridge over the plug-in coder (4). Each decode and encode
// holds the list's lock for its whole duration. Answers 101 for a bad
// request, conduit or format, 102 when the list cannot be locked, 207 for an
// empty file on read, otherwise the first error of the road taken.
#include "FileFormat.h"
#include <cstring>
#include <memory>
#include "requests/support/AppHook.h"
#include "CommandExecutionContext.h"
#include "ColorSpec.h"
#include "EncodeParms.h"
#include "requests/registry/FileFormatListText.h"
#include "IImageCodec.h"
#include "ImageInfo.h"
#include "LdStr.h"
#include "requests/support/PathHelpers.h"
#include "QFile.h"
#include "requests/dispatch/RequestConduit.h"
#include "requests/registry/FormatTraits.h"
#include "requests/support/OperationGuard.h"

namespace {

// The thumbnail specs ask for a 300 by 300 image at 24 bits. That is 900 bytes a row, already a
// multiple of four as DIB rows must be, so 270,000 bytes of pixels.
constexpr uint32_t kThumbnailSide = 300;
constexpr uint16_t kThumbnailBits = 24;
constexpr UINT kSaveStatusString = 18;

using nexa::formats::CScopedLock;

// Clears the request's status text on every way out.
class CStatusTextScope final {
public:
    // The request is held by reference and must outlive the scope. The flag is fixed at
    // construction, so the clearing matches the decision that put the text up.
    CStatusTextScope(tSFILEREQUEST& request, bool shown) : m_request(request), m_shown(shown) {}
    ~CStatusTextScope() {
        if (m_shown) m_request.statusControl.SetText(nullptr);
    }

private:
    tSFILEREQUEST& m_request;
    bool m_shown;
};

// The file-name part of a path; empty when the path ends in a separator.
const WCHAR* FileNamePart(const WCHAR* path) {
    const int index = GetFileNameIndex(path);
    return index < 0 ? u"" : path + index;
}

// The request owns the new file from here on. The old object is deleted only if the request owned
// it; a borrowed one is just dropped. The callers' new runs before this body, so a failed
// allocation leaves the old pointer in place.
void ReplaceFileObject(tSFILEREQUEST& request, vcQFile* file) {
    if (request.dwOwnsFile && request.pFile) delete request.pFile;
    request.pFile = file;
    request.dwOwnsFile = 1;
}

}  // namespace

CIXCriticalSection::CIXCriticalSection() : CCriticalSection() {}

BOOL CIXCriticalSection::Lock() {
    const BOOL entered = CCriticalSection::Lock();
    InterlockedIncrement(&m_lockCount);
    return entered;
}

BOOL CIXCriticalSection::Unlock() {
    // Leaving a section that no caller entered would break the lock.
    if (m_lockCount <= 0) return TRUE;
    // The count goes down while the section is still held; after the real unlock another thread
    // may already be raising it.
    InterlockedDecrement(&m_lockCount);
    CCriticalSection::Unlock();
    return TRUE;
}

CFileFormat::CFileFormat() = default;
CFileFormat::~CFileFormat() = default;

// Both pointers are checked before a member is written, so a refused call changes nothing. The RGB
// colour spec is optional: without a colour manager the member keeps its value and the answer is
// still success.
CErrorAutoThrow CFileFormat::Initialize(vcFileFmtAppHook* hook, IImageCodec* codec) {
    if (!hook || !codec) return QERR::InvalidArgument;
    m_pAppHook = hook;
    m_pImageCodec = codec;
    SetImageCodec(codec);
    if (CColorManager* colors = CColorManager::Instance()) colors->GetColorSpecRGB(m_colorSpecRGB);
    return QERR::Success;
}

// Clears both places that Initialize filled. Later codec encodes and decodes test the pointer and
// answer an invalid argument.
void CFileFormat::DetachCodec() {
    m_pImageCodec = nullptr;
    SetImageCodec(nullptr);
}

CErrorAutoThrow CFileFormat::IsRawActive(bool&) { return QERR::Success; }

CErrorAutoThrow CFileFormat::LUMVersion(tSFILEREQUEST*, int*) { return QERR::Success; }

CErrorAutoThrow CFileFormat::InitializeFileRequest(tSFILEREQUEST* request, SConduit* conduit,
                                                   SThumbnailSpecs* specs) {
    if (!request || !conduit) return QERR::InvalidArgument;
    // The zeroing also drops pFile without deleting it, so a request that still owns a file must
    // go through CleanupFile before it is initialized again.
    std::memset(static_cast<void*>(request), 0, sizeof(tSFILEREQUEST));
    request->dwSize = kFileRequestSize;
    request->pConduit = conduit;
    if (specs) {
        // The palette is asked for only when the table came through, and its own failure does not
        // stop the call.
        if (m_pAppHook && apphook::GetThumbnailTable(m_pAppHook, &specs->imageBuffer) == QERR::Success)
            apphook::GetThumbnailPalette(m_pAppHook, &specs->palette).Take();
        specs->dib.width = kThumbnailSide;
        specs->dib.height = kThumbnailSide;
        specs->dib.bitsPerPixel = kThumbnailBits;
    }
    return QERR::Success;
}

namespace {
// The steps reads and writes share: check the request, read its format ID,
// and give formats that open their file themselves a disk file object on
// the request's path. `handled` says the answer is final.
CErrorAutoThrow PrepareSelfOpeningFormat(tSFILEREQUEST* request, uint32_t& format, bool& handled) {
    // Final is the default, so each early return below, refusal or success, stops the caller. Only
    // the fall-through at the end clears the flag.
    handled = true;
    if (!request || !request->pConduit) return QERR::InvalidArgument;
    requestconduit::GetFileFormat(request->pConduit, &format).ThrowIfError();
    if (FormatHas(format, kFmtOpensFileItself)) {
        if (!request->szPath[0]) return QERR::InvalidArgument;
        // This replaces even a file object that the caller supplied, because these formats work
        // from the path.
        ReplaceFileObject(*request, new CQFileDisk(request->szPath));
        return QERR::Success;
    }
    handled = false;
    return QERR::Success;
}
}  // namespace

CErrorAutoThrow CFileFormat::InitFileForRead(tSFILEREQUEST* request) {
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        uint32_t format = 0;
        bool handled = false;
        CErrorAutoThrow early = PrepareSelfOpeningFormat(request, format, handled);
        // A self-opening format leaves here, without the trial open and the empty-file test below.
        if (handled) return early;
        early.Take();
        if (!request->pFile) {
            // Without a supplied object only a disk path can be read; a memory request has to
            // bring its own file. A supplied file in turn needs a known format.
            if (request->dwStorageKind != eStorageDisk) return QERR::InvalidArgument;
            ReplaceFileObject(*request, new CQFileDisk(request->szPath));
        } else if (format == QFF_NONE) {
            return QERR::InvalidArgument;
        }
        vcQFile* file = request->pFile;
        file->Open(vcQFile::modeRead).ThrowIfError();
        ULONGLONG size = 0;
        // The size result is kept until the file is closed, so a failed GetSize does not leave it
        // open. The file goes back closed in either case.
        CErrorAutoThrow sized = file->GetSize(size);
        file->Close().Take();
        sized.ThrowIfError();
        return size == 0 ? QERR::EmptyFile : QERR::Success;
    });
}

CErrorAutoThrow CFileFormat::InitFileForWrite(tSFILEREQUEST* request) {
    return nexa::Guarded(nexa::kWriteFailures, [&]() -> CErrorAutoThrow {
        uint32_t format = 0;
        bool handled = false;
        CErrorAutoThrow early = PrepareSelfOpeningFormat(request, format, handled);
        if (handled) return early;
        early.Take();
        // A supplied file is kept whatever the storage kind says; the kind matters only when an
        // object has to be created. Nothing is opened here.
        if (request->pFile) return QERR::Success;
        if (request->dwStorageKind == eStorageDisk)
            ReplaceFileObject(*request, new CQFileDisk(request->szPath));
        else if (request->dwStorageKind == eStorageMemory)
            ReplaceFileObject(*request, new CQFileMemory());
        else
            return QERR::InvalidArgument;
        return QERR::Success;
    });
}

// A borrowed file is neither closed nor deleted. The pointer is nulled after the delete, so a
// second call finds nothing to do.
void CFileFormat::CleanupFile(tSFILEREQUEST* request, CComPtr<ICommandExecutionContext> context) {
    if (request && request->dwOwnsFile && request->pFile) {
        request->pFile->Close().Take();
        delete request->pFile;
        request->pFile = nullptr;
    }
    context.Release();
}

CErrorAutoThrow CFileFormat::DecodeImage(tSFILEREQUEST* request, bool) {
    return nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        if (!requestconduit::IsWellFormedRequest(request)) return QERR::InvalidArgument;
        CScopedLock lock(*this);
        if (!lock.Locked()) return QERR::OutOfMemory;
        SConduit* conduit = request->pConduit;
        const bool pixels = requestconduit::PixelsWanted(conduit);
        uint32_t format = 0;
        // The result is dropped because the lookup below decides: an ID without a record is
        // refused there.
        requestconduit::GetFileFormat(conduit, &format).Take();
        FMTDATA_LIST* record = QIDToFmtdata(EQiroFileFormats(format));
        if (!record) return QERR::InvalidArgument;
        switch (record->type) {
        case FFMT_TYPE_STANDARD:
        case FFMT_TYPE_FILTER_DLL:
            // The settings are laid into the conduit before the codec runs. The true lets
            // DecodeInternalFormat look for an office filter by the file's extension if the codec
            // fails.
            GetDecodeSettings(EQiroFileFormats(format), request).ThrowIfError();
            DecodeInternalFormat(request, true).ThrowIfError();
            break;
        case FFMT_TYPE_MSI_FILTER:
            // The filter formats share the stored settings of one metafile format, whichever ID
            // the request carries.
            GetDecodeSettings(kMetafileSettingsFormat, request).ThrowIfError();
            (pixels ? DecodeMSImportFormat(request) : GetInfoMSImportFormat(request)).ThrowIfError();
            break;
        case FFMT_TYPE_EXTERNAL:
            (pixels ? DecodeExternalFormat(request, record) : GetInfoExternalFormat(request, record)).ThrowIfError();
            break;
        default:
            return QERR::InvalidArgument;
        }
        return QERR::Success;
    });
}

CErrorAutoThrow CFileFormat::EncodeImage(tSFILEREQUEST* request) {
    return nexa::Guarded(nexa::kSaveFailures, [&]() -> CErrorAutoThrow {
        if (!requestconduit::IsWellFormedRequest(request)) return QERR::InvalidArgument;
        CScopedLock lock(*this);
        if (!lock.Locked()) return QERR::OutOfMemory;
        uint32_t format = 0;
        requestconduit::GetFileFormat(request->pConduit, &format).Take();
        FMTDATA_LIST* record = QIDToFmtdata(EQiroFileFormats(format));
        if (!record) return QERR::InvalidArgument;
        const bool showStatus = RequestShowsStatus(*request);
        if (showStatus) {
            CString text;
            LdCStr(text, kSaveStatusString);
            // Only the name is shown: a title of C:\out\a.png adds a.png.
            text += FileNamePart(request->szTitle);
            request->statusControl.SetText(text);
        }
        // Declared after the lock and so destroyed before it: the text is cleared while the list
        // is still locked, also when an encode throws.
        CStatusTextScope clearText(*request, showStatus);
        switch (record->type) {
        case FFMT_TYPE_STANDARD:
        case FFMT_TYPE_FILTER_DLL: EncodeInternalFormat(request).ThrowIfError(); break;
        case FFMT_TYPE_EXTERNAL: EncodeExternalFormat(request, record).ThrowIfError(); break;
        // The office filter type ends here, since it has a decode road but no encode road.
        default: return QERR::InvalidArgument;
        }
        return QERR::Success;
    });
}

CErrorAutoThrow CFileFormat::EncodeInternalFormat(tSFILEREQUEST* request) {
    if (!requestconduit::IsWellFormedRequest(request) || !m_pImageCodec) return QERR::InvalidArgument;
    return m_pImageCodec->Encode(request);
}

CErrorAutoThrow CFileFormat::GetImageInfo(tSFILEREQUEST* request, bool identify) {
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        if (!request || !request->pFile || !request->pConduit) return QERR::InvalidArgument;
        // A trial open and close, so a file that cannot be opened fails with its open error before
        // identification or decoding starts.
        request->pFile->Open(vcQFile::modeRead).ThrowIfError();
        request->pFile->Close().Take();
        uint32_t format = 0;
        CErrorAutoThrow result = requestconduit::GetFileFormat(request->pConduit, &format);
        if (identify) {
            result.Take();
            format = IdentifyFile(request->pFile, EQiroFileFormats(format));
            // The identified ID must be written back, because DecodeImage reads the format from
            // the conduit again and not from this variable.
            result = requestconduit::SetFileFormat(request->pConduit, format);
        }
        result.Take();
        // The ID alone decides here; an error from reading or storing it was dropped just above.
        if (format == QFF_NONE) return QERR::WrongFileType;
        return DecodeImage(request, true);
    });
}
