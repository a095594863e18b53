// Helpers of the built-in codec's tests: a conduit that records what the
// codec hands it, requests on disk and in memory, rasters and temporary folders.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ConduitRasterRecords.h"
#include "EncodeParms.h"
#include "FileRequest.h"
#include "QFile.h"
#include "QRowIterator.h"
#include "SConduit.h"
#include "imaging/codec/GdiplusCodec.h"
#include "wstr.h"

namespace codectest {

namespace fs = std::filesystem;

// A temporary folder that is also the process's temporary folder, so "Sav"
// files left behind show up in it.
struct TempDir {
    fs::path path;
    std::string oldTmp;
    // Tells an unset TMPDIR from one set to an empty string, so the destructor can put back
    // exactly what it found.
    bool hadTmp = false;
    TempDir() {
        // The parent folder is looked up before TMPDIR is changed below. mkdtemp replaces the six
        // X characters in place, so it needs the string's writable buffer.
        std::string tmpl = (fs::temp_directory_path() / "codectest-XXXXXX").string();
        path = mkdtemp(tmpl.data());
        if (const char* t = std::getenv("TMPDIR")) {
            hadTmp = true;
            // The text is copied because the setenv below may invalidate the pointer getenv
            // returned.
            oldTmp = t;
        }
        setenv("TMPDIR", path.c_str(), 1);
    }
    // Objects that overlap must be destroyed in reverse order of creation, or TMPDIR ends up
    // naming a folder that is already gone.
    ~TempDir() {
        if (hadTmp) setenv("TMPDIR", oldTmp.c_str(), 1); else unsetenv("TMPDIR");
        std::error_code ec;
        // Tests may leave read-only entries behind. The folder's own rights come first, since it
        // must be readable to be listed. The error_code overloads report trouble without throwing
        // out of the destructor.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto& e : fs::directory_iterator(path, ec)) fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    // The same file in two spellings: UTF-16 for the codec's calls here, and the native one below
    // for the standard library and stat.
    std::u16string File(const std::string& name) const { return nexa::Utf8ToUtf16((path / name).string()); }
    std::string Native(const std::string& name) const { return (path / name).string(); }
    // Files whose name begins with Sav.
    int SavFiles() const {
        int n = 0;
        // Looks at the folder's direct entries and not into subfolders.
        for (auto& e : fs::directory_iterator(path))
            if (e.path().filename().string().rfind("Sav", 0) == 0) ++n;
        return n;
    }
};

// A file that cannot be opened gives an empty vector and no error, so comparing a missing file
// before and after a call still works.
inline std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
}
inline void WriteBytes(const std::string& path, const void* data, size_t n) {
    // An existing file is truncated first. The stream is a temporary, so it is flushed and closed
    // when the statement ends and the bytes are there for the next call.
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(n));
}

// The conduit: answers the queries it is set up with and keeps what it is given.
class RecordingConduit {
public:
    bool wantsImage = false;
    bool wantsThumbnail = false;
    // What the codec is given when it asks for parameters; what it sends back lands in parmsOut,
    // so the two can be compared.
    SEncodeParms parmsIn{};
    SDibSpecs thumbnailSpecs{SDibSpecs::kSize, 160, 160, 32, 0};
    // Left unattached, it means there is no picture to encode; see GetCompositeImage.
    CRowIteratorBands compositeIn;

    // Grows over the conduit's whole life. A conduit used for several requests holds the calls of
    // all of them.
    std::vector<uint32_t> calls;  // callback indices in call order
    SGraphicAttributes attributes{};
    SEncodeParms parmsOut{};
    CRowIteratorBands image;
    CRowIteratorBands thumbnail;

    RecordingConduit() {
        EncodeParmsInit(parmsIn);
        record_.size = SConduit::kSize;
        record_.magic = kConduitMagic;
        // The record points back at this object, so the object must stay where it is. That is why
        // copying is deleted below.
        record_.owner = this;
        Set(CONDUIT_CB_WantsImage, &WantsImage);
        Set(CONDUIT_CB_HasThumbnailTarget, &HasThumbnailTarget);
        Set(CONDUIT_CB_GetEncodeParms, &GetEncodeParms);
        Set(CONDUIT_CB_SetEncodeParms, &SetEncodeParms);
        Set(CONDUIT_CB_SetGraphicAttributes, &SetGraphicAttributes);
        Set(CONDUIT_CB_SetCompositeImage, &SetCompositeImage);
        Set(CONDUIT_CB_GetThumbnailSpecs, &GetThumbnailSpecs);
        Set(CONDUIT_CB_SetEmbeddedThumbnail, &SetEmbeddedThumbnail);
        Set(CONDUIT_CB_GetCompositeImage, &GetCompositeImage);
    }
    // Both parameter sets are released here, since the callbacks fill parmsOut with a counted copy
    // of its own.
    ~RecordingConduit() {
        EncodeParmsRelease(parmsIn);
        EncodeParmsRelease(parmsOut);
    }
    RecordingConduit(const RecordingConduit&) = delete;
    RecordingConduit& operator=(const RecordingConduit&) = delete;
    SConduit* Record() { return &record_; }
    bool Called(uint32_t index) const { return std::find(calls.begin(), calls.end(), index) != calls.end(); }

private:
    // The callbacks differ in signature but share one table type. Whoever calls an entry must cast
    // it back to its true signature, so index and function have to match in the constructor.
    template <class F>
    void Set(uint32_t index, F f) { record_.callbacks[index] = reinterpret_cast<PFNConduitCallback>(f); }
    // The handle points at the record's magic field, not at its start. Subtracting that field's
    // offset gives the record, whose owner leads back to the conduit. Each callback comes through
    // here, so the call is logged before it does its work.
    static RecordingConduit* Self(CONDUIT_HANDLE h, uint32_t index) {
        auto* record = reinterpret_cast<SConduit*>(static_cast<char*>(h) - offsetof(SConduit, magic));
        auto* self = static_cast<RecordingConduit*>(record->owner);
        self->calls.push_back(index);
        return self;
    }
    static bool WantsImage(CONDUIT_HANDLE h) { return Self(h, CONDUIT_CB_WantsImage)->wantsImage; }
    static bool HasThumbnailTarget(CONDUIT_HANDLE h) { return Self(h, CONDUIT_CB_HasThumbnailTarget)->wantsThumbnail; }
    static CErrorAutoThrow GetEncodeParms(CONDUIT_HANDLE h, SEncodeParms* p) {
        EncodeParmsCopy(*p, Self(h, CONDUIT_CB_GetEncodeParms)->parmsIn);  // a counted copy, as every conduit hands out
        return CErrorAutoThrow();
    }
    static CErrorAutoThrow SetEncodeParms(CONDUIT_HANDLE h, const SEncodeParms* p) {
        EncodeParmsCopy(Self(h, CONDUIT_CB_SetEncodeParms)->parmsOut, *p);
        return CErrorAutoThrow();
    }
    static CErrorAutoThrow SetGraphicAttributes(CONDUIT_HANDLE h, const SGraphicAttributes* a) {
        // The attributes are stored before the refusal, so a test can still inspect them.
        Self(h, CONDUIT_CB_SetGraphicAttributes)->attributes = *a;
        return QERR::InvalidArgument;  // refused: the codec must not care
    }
    static CErrorAutoThrow SetCompositeImage(CONDUIT_HANDLE h, CRowIteratorBands* image) {
        // A later call replaces the picture of an earlier one.
        Self(h, CONDUIT_CB_SetCompositeImage)->image = *image;
        return CErrorAutoThrow();
    }
    static CErrorAutoThrow GetThumbnailSpecs(CONDUIT_HANDLE h, SDibSpecs* specs) {
        *specs = Self(h, CONDUIT_CB_GetThumbnailSpecs)->thumbnailSpecs;
        return CErrorAutoThrow();
    }
    static CErrorAutoThrow SetEmbeddedThumbnail(CONDUIT_HANDLE h, SThumbnailData* t) {
        // Of the thumbnail data just the raster is kept.
        Self(h, CONDUIT_CB_SetEmbeddedThumbnail)->thumbnail = t->image;
        return CErrorAutoThrow();
    }
    static CErrorAutoThrow GetCompositeImage(CONDUIT_HANDLE h, CRowIteratorBands* image) {
        RecordingConduit* self = Self(h, CONDUIT_CB_GetCompositeImage);
        // With no picture set up, the output is left as it came and the call still succeeds. The
        // caller has to look at the raster, not at the code.
        if (self->compositeIn.IsAttached()) {
            QiroErrorCode ignored = image->Attach(self->compositeIn);
            (void)ignored;
        }
        return CErrorAutoThrow();
    }

    // Value-initialised, so the entries the constructor does not set hold no stray pointers.
    SConduit record_{};
};

// A request on a disk file or a memory file, with its file object.
struct Request {
    // The record borrows the file and the conduit through plain pointers. This object owns the
    // file, while the conduit belongs to the caller and must outlive the request.
    tSFILEREQUEST record{};
    std::unique_ptr<vcQFile> file;
    explicit Request(RecordingConduit& conduit, const std::u16string& path) {
        record.dwSize = kFileRequestSize;
        record.dwStorageKind = eStorageDisk;
        // The path field is bounded at 513 UTF-16 units.
        wcscpy_bounded(record.szPath, 513, path.c_str());
        file = std::make_unique<CQFileDisk>(path.c_str());
        record.pFile = file.get();
        record.pConduit = conduit.Record();
    }
    // A memory request; the content comes from bytes (may be empty).
    Request(RecordingConduit& conduit, const std::vector<char>& bytes) {
        record.dwSize = kFileRequestSize;
        record.dwStorageKind = eStorageMemory;
        // Kept as its own type at first, because SetMemoryMode is called on it before it is handed
        // over as a plain vcQFile.
        auto memory = std::make_unique<CQFileMemory>();
        // Empty input attaches no block at all, rather than a block of length zero. The record's
        // path also stays empty for memory requests.
        if (!bytes.empty()) {
            QMMBlock block = _QMM_GlobalAlloc(QMM_GHND, bytes.size(), __FILE__, __LINE__);
            std::memcpy(_QMM_GlobalLock(block, __FILE__, __LINE__), bytes.data(), bytes.size());
            _QMM_GlobalUnlock(block, __FILE__, __LINE__);
            EXPECT_EQ(QiroErrorCode(memory->SetMemoryMode(CQFileMemory::memoryBlock, block)), 0);
        }
        file = std::move(memory);
        record.pFile = file.get();
        record.pConduit = conduit.Record();
    }
    // The bytes a memory file holds.
    std::vector<char> MemoryBytes() {
        // The cast is unchecked, so this may be called only on a request built from bytes, never
        // on a disk request.
        auto* memory = static_cast<CQFileMemory*>(file.get());
        IBinAccessor* block = memory->GetBlock();
        if (!block) return {};
        // The length is taken from the file object, not from the block behind it.
        ULONGLONG size = 0;
        EXPECT_EQ(QiroErrorCode(memory->GetSize(size)), 0);
        auto* p = static_cast<const char*>(_QMM_GlobalLock(block, __FILE__, __LINE__));
        // The pointer holds only while the block is locked, so the bytes are copied out before the
        // unlock.
        std::vector<char> out(p, p + size);
        _QMM_GlobalUnlock(block, __FILE__, __LINE__);
        return out;
    }
};

// A raster of the format with a pattern that differs in every pixel.
inline CRowIteratorBands Pattern(LONG w, LONG h, EQPixelFormat format, const std::vector<RGBQUAD>& palette = {}) {
    CRowIteratorBands image;
    // Without a palette the raster gets a null pointer and a count of -1; otherwise the entries go
    // in as raw bytes with their number.
    EXPECT_EQ(QiroErrorCode(image.Create(w, h, format, nullptr, palette.empty() ? nullptr : reinterpret_cast<const BYTE*>(palette.data()),
                                         palette.empty() ? -1 : int(palette.size()))),
              0);
    // Meant for whole bytes per pixel: 8 bits give 1, 24 give 3 and 32 give 4. Below 8 bits the
    // result is 0 and the loop writes nothing.
    const int bytes = CQPixelFormat(format).GetBitsPerPixel() / 8;
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = nullptr;
        EXPECT_EQ(QiroErrorCode(image.GetRow(row, y)), 0);
        // The sum wraps at 256, and the fourth byte of a pixel gets 200 more. In a 32-bit raster,
        // row 1, byte 7 is 37 + 77 + 200 = 314, stored as 58.
        for (LONG i = 0; i < w * bytes; ++i) row[i] = BYTE(y * 37 + i * 11 + (i % bytes == 3 ? 200 : 0));
        image.ReleaseRow(y);
    }
    return image;
}

// Rows of a raster as bytes, top first, without padding.
inline std::vector<BYTE> RowsOf(const CRowIterator& image) {
    std::vector<BYTE> out;
    // Counts only the pixels' own bytes: 5 pixels of 24 bits make 15, even if the row is stored in
    // 16. Rasters with different padding can so be compared directly.
    const size_t n = size_t(image.GetWidth()) * image.GetBPP() / 8;
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        EXPECT_EQ(QiroErrorCode(image.GetRow(row, y)), 0);
        out.insert(out.end(), row, row + n);
        image.ReleaseRow(y);
    }
    return out;
}

// A smooth colour picture, kind to JPEG.
inline CRowIteratorBands Gradient(LONG w, LONG h) {
    CRowIteratorBands image;
    EXPECT_EQ(QiroErrorCode(image.Create(w, h, eQPF_24BitRGB)), 0);
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = nullptr;
        EXPECT_EQ(QiroErrorCode(image.GetRow(row, y)), 0);
        for (LONG x = 0; x < w; ++x) {
            // Width and height must be at least 2, or the division is by zero. For a width of 8
            // the first byte runs from 0 at x = 0 through 109 at x = 3 to 255 at x = 7.
            row[3 * x] = BYTE(x * 255 / (w - 1));
            row[3 * x + 1] = BYTE(y * 255 / (h - 1));
            // Changes by one step in four pixels around the middle value. In a 16 by 16 picture it
            // stays between 125 and 131.
            row[3 * x + 2] = BYTE(128 + (x - y) / 4);
        }
        image.ReleaseRow(y);
    }
    return image;
}

inline QiroErrorCode EncodeTo(CGdiplusCodec& codec, CRowIteratorBands& image, EQiroFileFormats format, const std::u16string& path,
                              int16_t quality = 0, uint32_t compression = 0) {
    // The conduit is local, so what the codec reports back is lost; a test that needs it must
    // build its own. Quality and compression are passed on unchanged, including their default of
    // 0.
    RecordingConduit conduit;
    conduit.parmsIn.formatId = format;
    conduit.parmsIn.quality = quality;
    conduit.parmsIn.compression = compression;
    conduit.compositeIn = image;
    Request request(conduit, path);
    return codec.Encode(&request.record);
}

// A full decode of a file; the raster lands in conduit.image.
inline QiroErrorCode DecodeFile(CGdiplusCodec& codec, RecordingConduit& conduit, const std::u16string& path, EQiroFileFormats format = QFF_NONE) {
    // Overwrites two settings of the caller's conduit. The request ends with this function, but
    // the results stay in the conduit.
    conduit.wantsImage = true;
    conduit.parmsIn.formatId = format;
    Request request(conduit, path);
    return codec.Decode(&request.record);
}

inline std::vector<RGBQUAD> GreyRamp() {
    std::vector<RGBQUAD> p(256);
    // Entry i is the grey of level i, so an index and its brightness are the same number.
    for (int i = 0; i < 256; ++i) p[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    return p;
}
inline std::vector<RGBQUAD> Colours() {
    std::vector<RGBQUAD> p(256);
    // The fields run blue, green, red. Entry 100 is blue 100, green 155 and red 700, which wraps
    // to 188. The blue value alone already tells all entries apart.
    for (int i = 0; i < 256; ++i) p[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
    return p;
}

}  // namespace codectest
