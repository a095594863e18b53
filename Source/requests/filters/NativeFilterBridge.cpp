// The native office import road: the drawing is copied to an 8-bit
// temporary path, the filter module is loaded, asked which calling form it
// speaks and run in the file's folder; its metafile becomes the request's
// image through the codec (vector) or a raster drawn from it.
#include <cstring>
#include <memory>
#include "EncodeParms.h"
#include "FileFormat.h"
#include "GraphicAttributes.h"
#include "MetafileToDib.h"
#include "QFile.h"
#include "IImageCodec.h"
#include "nexa_platform.h"
#include "records/ConduitRasterRecords.h"
#include "records/ConduitRecords.h"
#include "records/FilterRecords.h"
#include "requests/dispatch/RequestConduit.h"
#include "requests/filters/FilterAnswers.h"
#include "requests/filters/FilterFiles.h"
#include "requests/registry/FileFormatListText.h"
#include "requests/support/OperationGuard.h"
#include "winfind.h"
#include "wstr.h"

namespace {

using namespace requestconduit;
using officefilter::EPicture;

// Runs an office import filter from its own module and delivers what it draws.
// DecodeNativeMSFilter copies the drawing to a temporary path, looks up and loads the module,
// agrees a calling form with it, offers it its preferences call and then runs its import. The
// resulting metafile goes straight to the codec when a vector import is wanted and it is a Windows
// metafile; otherwise it is drawn into a raster and delivered as a header and an image. Small
// owner classes release the module, preferences, screen context and metafile on each way out.
constexpr int kScreenMappingMode = MM_ISOTROPIC;

// The filter module, loaded with the critical-error boxes off for the load only.
class CFilterModule {
public:
    explicit CFilterModule(const WCHAR* path) {
        // The error mode belongs to the whole process, so the earlier value is put back right
        // after the load, whether or not it succeeded.
        const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
        m_module = LoadLibraryW(path);
        SetErrorMode(previous);
    }
    ~CFilterModule() {
        if (m_module) FreeLibrary(m_module);
    }
    CFilterModule(const CFilterModule&) = delete;
    CFilterModule& operator=(const CFilterModule&) = delete;
    bool Loaded() const { return m_module != nullptr; }
    template <class F>
    F Find(const char* name) const {
        // Gives null when the module has no export of that exact spelling, so callers test the
        // result. Call it only after Loaded() is true.
        return reinterpret_cast<F>(GetProcAddress(m_module, name));
    }

private:
    HMODULE m_module = nullptr;
};

// The preferences handle a filter may make; freed with the call.
struct CPreferences {
    HGLOBAL handle = nullptr;
    ~CPreferences() {
        if (handle) GlobalFree(handle);
    }
};

// A screen context with the filters' mapping mode, released with the call.
class CScreenContext {
public:
    CScreenContext() : m_dc(GetDC(nullptr)) { SetMapMode(m_dc, kScreenMappingMode); }
    ~CScreenContext() { ReleaseDC(nullptr, m_dc); }
    CScreenContext(const CScreenContext&) = delete;
    CScreenContext& operator=(const CScreenContext&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
};

// Whatever metafile the filter handed back, deleted on every exit.
class CFilterMetafile {
public:
    CFilterMetafile(void* handle, EPicture kind) : m_handle(handle), m_kind(kind) {}
    ~CFilterMetafile() { Delete(); }
    CFilterMetafile(const CFilterMetafile&) = delete;
    CFilterMetafile& operator=(const CFilterMetafile&) = delete;
    HMETAFILE Windows() const { return static_cast<HMETAFILE>(m_handle); }
    HENHMETAFILE Enhanced() const { return static_cast<HENHMETAFILE>(m_handle); }
    // Clearing the handle makes a second call harmless: the decode deletes the metafile early, and
    // the destructor then finds nothing to do. The kind has to match the handle, since each sort
    // of metafile has its own delete function.
    void Delete() {
        if (!m_handle) return;
        if (m_kind == EPicture::Enhanced) DeleteEnhMetaFile(Enhanced());
        else DeleteMetaFile(Windows());
        m_handle = nullptr;
    }

private:
    void* m_handle;
    EPicture m_kind;
};

// What the host wants from this import. The code here treats vector as wanted only while thumbnail
// is false, so a request with both set takes the raster way.
struct SImportAsk {
    bool showOptions, thumbnail, vector;
};

// The folder before the path's last separator, when one is not its last character.
std::string FolderOf(const std::string& path) {
    const size_t separator = path.find_last_of("\\/");
    // With no separator, or with one at the very end, the result is empty and RunImport leaves the
    // current directory as it is. For example, "C:\art\a.cgm" gives "C:\art", and "\a.cgm" keeps
    // its one separator and gives "\".
    if (separator == std::string::npos || separator + 1 == path.size()) return {};
    return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

// Runs the import in the file's folder; the current directory comes back
// from its kept handle on every exit. A throw is the filter's failure.
QiroErrorCode RunImport(PFNImportGr import, HDC dc, const std::string& ansiPath, void* fileSpec, void* picture,
                        HGLOBAL preferences, int& answer) {
    const nexa::CKeptCurrentDirectory kept;
    const std::string folder = FolderOf(ansiPath);
    if (!folder.empty()) SetCurrentDirectoryW(nexa::Utf8ToUtf16(folder).c_str());
    QiroErrorCode result = QERR::Success;
    try {
        answer = import(dc, fileSpec, picture, preferences);
    } catch (...) {
        // The answer keeps the caller's value here, so the caller has to look at this result
        // before it reads the answer.
        result = QERR::FilterImportFailed;
    }
    kept.Restore();
    return result;
}

// Asks "GetFilterInfo" which calling form the filter speaks (0: unusable).
officefilter::SCallingForm AskCallingForm(const CFilterModule& filter, const SImportAsk& ask, CPreferences& prefs) {
    auto info = filter.Find<PFNGetFilterInfo>("GetFilterInfo");
    if (!info) return {0, EPicture::Windows};
    const int flags = ask.vector && !ask.thumbnail ? kFilterInfoVectorWanted : kFilterInfoRasterWanted;
    try {
        // Form 3 is asked for first; only an answer of 0 leads to the second question, for form 2.
        // Both calls get the address of the same preferences handle, which the filter may fill and
        // which is later passed to its other entry points.
        int answer = info(3, nullptr, &prefs.handle, flags);
        if (answer == 0) answer = info(2, nullptr, &prefs.handle, 0);
        return officefilter::CallingFormOf(answer, ask.vector, ask.thumbnail);
    } catch (...) {
        return {0, EPicture::Windows};
    }
}

// Delivers the raster drawn from the metafile: header, then the composite
// or the embedded thumbnail.
CErrorAutoThrow DeliverRaster(SConduit* conduit, CRowIteratorBands& raster, ULONGLONG fileSize, bool thumbnail) {
    QMMBlock dib;
    raster.CopyToDIB(dib).ThrowIfError();
    SGraphicAttributes header{};
    SetGraphicAttributesFromDIB(&header, dib).ThrowIfError();
    // These two fields are set after the DIB has filled the header, so that they hold the record's
    // own size and the size of the drawing's file, not of the DIB.
    header.size = SGraphicAttributes::kSize;
    header.fileSize = fileSize;
    // The header goes to the host before the image, and an error from it throws, so no image
    // follows a header that failed.
    Call<CONDUIT_CB_SetGraphicAttributes>(conduit, static_cast<const SGraphicAttributes*>(&header)).ThrowIfError();
    if (thumbnail) {
        SThumbnailData embedded{};
        embedded.size = SThumbnailData::kSize;
        embedded.image.CreateFromDIB(dib).ThrowIfError();
        return Call<CONDUIT_CB_SetEmbeddedThumbnail>(conduit, &embedded);
    }
    return Call<CONDUIT_CB_SetCompositeDib>(conduit, &dib);
}

}  // namespace

CErrorAutoThrow CFileFormat::DecodeNativeMSFilter(tSFILEREQUEST* request) {
    if (!IsWellFormedRequest(request)) return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        SConduit* conduit = request->pConduit;
        SImportAsk ask{};
        ask.showOptions = Ask<CONDUIT_CB_ShowImportOptions>(conduit);
        ask.thumbnail = HasThumbnailTarget(conduit);
        ask.vector = WantsVectorImport(conduit);
        CEncodeParmsHolder parms;
        GetEncodeParms(conduit, parms.Get()).ThrowIfError();
        uint32_t format = 0;
        GetFileFormat(conduit, &format).ThrowIfError();

        // The drawing, copied to a path the filter can read.
        officefilter::CTemporaryFile copy;
        ULONGLONG fileSize = 0;
        {
            CQFileDisk file(request->szPath);
            file.Open(vcQFile::modeRead).ThrowIfError();
            CErrorAutoThrow sized = file.GetSize(fileSize);
            // The result is not tested here: a failed copy leaves Made() false, and the path below
            // is then taken from the original file. An empty file is not copied at all.
            if (!sized.IsError() && fileSize > 0) copy.Copy(file);
            file.Close().Take();
            // A failed size query is thrown only now, after the file has been closed.
            sized.ThrowIfError();
        }
        if (fileSize == 0) return QERR::FileNotFound;
        // The copy's path is preferred. Without a copy the request's own path serves, but only if
        // it converts to 8 bits without loss; otherwise there is no path and the request is
        // refused.
        const std::optional<std::string> ansiPath = copy.Made() ? copy.Path() : officefilter::AnsiPath(request->szPath);
        SFilterFileSpec fileSpec{};
        if (!ansiPath || !officefilter::PutPath(*ansiPath, fileSpec)) return QERR::InvalidArgument;

        std::u16string modulePath;
        {
            // The record is used only under the lock. Its path is copied out, so the module can be
            // loaded and run after the lock has been given up.
            nexa::formats::CScopedLock lock(*this);
            if (!lock.Locked()) return QERR::OutOfMemory;
            const tMSIFMTDATA* record = GetMSIFilterByQID(EQiroFileFormats(format));
            if (!record) return QERR::InvalidArgument;
            modulePath = officefilter::FilterModulePath(*record);
        }

        // Declared before the preferences and the metafile, and so destroyed after them: the
        // module stays loaded until both have been freed.
        CFilterModule filter(modulePath.c_str());
        if (!filter.Loaded()) return QERR::HelperNotStarted;
        CPreferences prefs;
        const officefilter::SCallingForm form = AskCallingForm(filter, ask, prefs);
        if (form.form == 0) return QERR::FilterUnusable;
        // This export is optional; a filter without it goes straight to the import. It has to run
        // first, because the import gets the same preferences handle.
        if (auto pref = filter.Find<PFNGetFilterPref>("GetFilterPref")) {
            try {
                pref(request->hInstance, request->hwndOwner, prefs.handle, 1);
            } catch (...) {
                return QERR::FilterUnusable;
            }
        }

        SFilterPictureInfo picture{};
        int answer = 0;
        QiroErrorCode ran = QERR::Success;
        {
            const CScreenContext screen;
            auto import = filter.Find<PFNImportGr>("ImportGr");
            // Export names are case-sensitive, so both spellings are tried before the filter is
            // given up.
            if (!import) import = filter.Find<PFNImportGr>("ImportGR");
            if (!import) return QERR::FilterImportFailed;
            if (form.form == 3) {
                ran = RunImport(import, screen.Get(), *ansiPath, &fileSpec, &picture, prefs.handle, answer);
            } else {
                // Any usable form other than 3 works on the older records. Their result is copied
                // into the newer one, so that the code below deals with a single layout.
                SFilterFileSpec2 oldSpec{};
                if (!officefilter::PutPath(*ansiPath, oldSpec)) return QERR::InvalidArgument;
                SFilterPictureInfo2 oldPicture{};
                ran = RunImport(import, screen.Get(), *ansiPath, &oldSpec, &oldPicture, prefs.handle, answer);
                officefilter::CopyOldPicture(oldPicture, picture);
            }
        }
        // The metafile gets its owner before either result is tested, so one that the filter left
        // behind along with an error is deleted too.
        CFilterMetafile metafile(picture.metafile, form.picture);
        if (ran != QERR::Success) return ran;
        // An answer of 0 means success and lets the decode go on; other values are translated into
        // the program's own error codes.
        if (answer != 0) return officefilter::ImportAnswerCode(answer);

        int32_t width = 0, height = 0;
        if (const QiroErrorCode sized = officefilter::PictureSize(picture, ask.thumbnail, width, height)) return sized;
        // A true result from SetProgress means the user has cancelled; the metafile's owner then
        // deletes it on the way out.
        if (RequestShowsStatus(*request) && request->statusControl.SetProgress(75)) return QERR::Cancelled;

        // An enhanced metafile does not come this way even when vector is wanted; it is drawn into
        // a raster below.
        if (ask.vector && !ask.thumbnail && form.picture == EPicture::Windows) {
            if (!m_pImageCodec) return QERR::InvalidArgument;
            CErrorAutoThrow decoded = m_pImageCodec->DecodeWMFImport(request, metafile.Windows(), short(width), short(height));
            metafile.Delete();
            const QiroErrorCode code = decoded.Peek();
            // Success, cancelling and lack of memory are returned as they are. Any other error is
            // thrown, so that it passes through the enclosing Guarded call and its decode failure
            // handling.
            if (code == QERR::Success || code == QERR::Cancelled || code == QERR::OutOfMemory) return decoded;
            decoded.ThrowIfError();
            return QERR::Success;
        }

        return nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
            CRowIteratorBands raster;
            const RECT box{picture.left, picture.top, picture.right, picture.bottom};
            CErrorAutoThrow drawn = form.picture == EPicture::Enhanced
                                        ? EnhancedMetaToDIB(request->hwndOwner, metafile.Enhanced(), raster, box, width,
                                                            height, ask.showOptions, 100, 100)
                                        : MetaToDIB(request->hwndOwner, metafile.Windows(), raster, box, width, height,
                                                    ask.showOptions, 100, 100);
            // The raster now holds the picture, so the metafile need not stay alive while the
            // image is delivered.
            metafile.Delete();
            if (!raster.IsAttached() || drawn.IsError()) return drawn;
            drawn.Take();
            DeliverRaster(conduit, raster, fileSize, ask.thumbnail).ThrowIfError();
            // The result is ignored on purpose of order: the image has already been delivered, so
            // cancelling could no longer stop it.
            if (RequestShowsStatus(*request)) request->statusControl.SetProgress(100);
            return QERR::Success;
        });
    });
}
