// What the office import tests share: a private temporary folder (TMPDIR),
// drawings written as the test filter and helper read them, a conduit that
// records what a bridge delivers, and the list's protected bridges.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EncodeParms.h"
#include "FileUtility.h"
#include "HostAppHook.h"
#include "HostExecutionContext.h"
#include "QFile.h"
#include "QRowIterator.h"
#include "SConduit.h"
#include "nexa_platform.h"
#include "records/ConduitRasterRecords.h"
#include "records/ConduitRecords.h"
#include "wstr.h"

namespace filtertests {

namespace fs = std::filesystem;

// Drives the office import bridges against a drawing on disk and keeps what they hand back. The
// fixture sets up a facade in a private folder, a test registers a filter module and writes a
// drawing, and Decode builds a new request and calls the list's bridge with it. The request
// carries the conduit's record, so the bridge's callbacks end in the conduit object, where the
// test reads them. The conduit's options must be set before Decode, since the callbacks answer
// from them at call time.
inline fs::path ModulesDir() { return fs::path(NEXA_TEST_MODULES_DIR); }
inline fs::path FilterModule(const char* name) { return ModulesDir() / "filters" / (std::string(name) + ".flt"); }

// Naming the members through this derived class is what gives access to them; the member pointers
// are then applied to a plain CFileFormat, so the list need not really be an SBridges.
struct SBridges : CFileFormat {
    static QiroErrorCode Decode(CFileFormat* list, tSFILEREQUEST* request) {
        return (list->*(&SBridges::DecodeMSImportFormat))(request).Take();
    }
    static QiroErrorCode Info(CFileFormat* list, tSFILEREQUEST* request) {
        return (list->*(&SBridges::GetInfoMSImportFormat))(request).Take();
    }
};

// The pixels of a 24-bit raster, row after row (blue, green, red).
inline std::vector<BYTE> Pixels(const CRowIterator& image) {
    std::vector<BYTE> bytes;
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        EXPECT_EQ(image.GetRow(row, y).Take(), 0);
        // Copies width times 3 bytes, so padding at the end of a row stays out of comparisons.
        bytes.insert(bytes.end(), row, row + size_t(image.GetWidth()) * 3);
        image.ReleaseRow(y);
    }
    return bytes;
}

class CFilterConduit final {
public:
    CFilterConduit() {
        std::memset(&m_record, 0, sizeof m_record);
        m_record.size = SConduit::kSize;
        m_record.magic = kConduitMagic;
        m_record.owner = this;
        // The plus sign turns the lambda into a plain function pointer, which the cast in Set
        // needs. Such a lambda captures nothing, so the object is found again through Of(h).
        Set<CONDUIT_CB_GetFileFormat>(+[](CONDUIT_HANDLE h, uint32_t* out) -> CErrorAutoThrow {
            *out = Of(h).format;
            return QERR::Success;
        });
        Set<CONDUIT_CB_GetEncodeParms>(+[](CONDUIT_HANDLE h, SEncodeParms* out) -> CErrorAutoThrow {
            EncodeParmsCopy(*out, *Of(h).parms);
            return QERR::Success;
        });
        Set<CONDUIT_CB_ShowImportOptions>(+[](CONDUIT_HANDLE h) { return Of(h).showOptions; });
        Set<CONDUIT_CB_HasThumbnailTarget>(+[](CONDUIT_HANDLE h) { return Of(h).thumbnail; });
        Set<CONDUIT_CB_WantsImage>(+[](CONDUIT_HANDLE) { return true; });
        Set<CONDUIT_CB_WantsVectorImport>(+[](CONDUIT_HANDLE h) { return Of(h).vector; });
        Set<CONDUIT_CB_SetGraphicAttributes>(+[](CONDUIT_HANDLE h, const SGraphicAttributes* a) -> CErrorAutoThrow {
            Of(h).calls.push_back("SetGraphicAttributes");
            Of(h).header = *a;
            return QERR::Success;
        });
        Set<CONDUIT_CB_SetCompositeDib>(+[](CONDUIT_HANDLE h, QMMBlock* dib) -> CErrorAutoThrow {
            Of(h).calls.push_back("SetCompositeDib");
            return Of(h).image.CreateFromDIB(*dib);
        });
        Set<CONDUIT_CB_SetCompositeImage>(+[](CONDUIT_HANDLE h, CRowIteratorBands* image) -> CErrorAutoThrow {
            Of(h).calls.push_back("SetCompositeImage");
            Of(h).image = *image;
            return QERR::Success;
        });
        Set<CONDUIT_CB_SetEmbeddedThumbnail>(+[](CONDUIT_HANDLE h, SThumbnailData* thumbnail) -> CErrorAutoThrow {
            Of(h).calls.push_back("SetEmbeddedThumbnail");
            EXPECT_EQ(thumbnail->size, SThumbnailData::kSize);
            Of(h).image = thumbnail->image;
            return QERR::Success;
        });
    }
    // The record's owner field points back at this object, so a copied record would still deliver
    // into the first one.
    CFilterConduit(const CFilterConduit&) = delete;
    SConduit* Record() { return &m_record; }

    uint32_t format = QFF_OFFICE500;
    bool showOptions = false, thumbnail = false, vector = false;
    CEncodeParmsHolder parms;
    SGraphicAttributes header{};
    CRowIteratorBands image;
    // Kept in order of arrival and, like header and image, not cleared between requests: a second
    // Decode in one test adds to what the first left.
    std::vector<std::string> calls;

private:
    template <uint32_t I, class F>
    void Set(F function) {
        m_record.callbacks[I] = reinterpret_cast<PFNConduitCallback>(function);
    }
    static CFilterConduit& Of(CONDUIT_HANDLE handle) {
        // A handle points at the record's magic field and not at its start, so the field's offset
        // is taken off before owner is read.
        auto* record = reinterpret_cast<SConduit*>(static_cast<char*>(handle) - offsetof(SConduit, magic));
        return *static_cast<CFilterConduit*>(record->owner);
    }
    SConduit m_record;
};

// A facade with the built-in codec, a private temporary folder and a
// drawing in it; each test registers the filter record it runs.
class CFilterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart; tests within one program
        // share the name, so leftovers are removed first.
        root = fs::temp_directory_path() / ("nexa-filters-" + std::to_string(getpid()));
        fs::remove_all(root);
        temp = root / "temp";
        fs::create_directories(temp);
        setenv("TMPDIR", temp.c_str(), 1);
        helperFolder = root / "helper";
        fs::create_directories(helperFolder);
        hook = std::make_unique<CHostAppHook>(std::string(), CString(nexa::Utf8ToUtf16(helperFolder.string()).c_str()));
        context = new CHostExecutionContext();
        ASSERT_EQ(facade.Initialize(hook.get(), context.p, nullptr, nullptr, nullptr).Take(), 0);
        unsigned short ids[] = {QFF_BMP};
        ASSERT_EQ(facade.ConfigureFormats(ids, 1, nullptr).Take(), 0);
        list = facade.GetReadFormats();
        drawingPath = root / "drawing.cgm";
        metafilesBefore = nexa::LiveMetafileCount();
    }
    void TearDown() override {
        list->CleanupFile(&request, nullptr);
        EXPECT_EQ(nexa::LiveMetafileCount(), metafilesBefore) << "every metafile is deleted";
        fs::remove_all(root);
        // Left set, it would make the next SetUp look for its temporary folder inside the one just
        // deleted.
        unsetenv("TMPDIR");
    }
    void Register(const fs::path& module, short kind, uint32_t id = QFF_OFFICE500) {
        ASSERT_EQ(list->AddMSIFilter(EQiroFileFormats(id), nexa::Utf8ToUtf16(module.string()).c_str(), u"Test drawing",
                                     nullptr, kind)
                      .Take(),
                  0);
    }
    // Even an empty script gives 9 bytes, "drawing" and two line ends, so a test that wants an
    // empty file has to resize it. The temporary stream closes with the statement, so the file is
    // complete when Draw returns.
    void Draw(const std::string& script) { std::ofstream(drawingPath) << "drawing\n" << script << "\n"; }
    void NewRequest() {
        list->CleanupFile(&request, nullptr);
        ASSERT_EQ(list->InitializeFileRequest(&request, conduit.Record(), nullptr).Take(), 0);
        const std::u16string path = nexa::Utf8ToUtf16(drawingPath.string());
        ASSERT_TRUE(wcscpy_bounded(request.szPath, 513, path.c_str()));
        request.dwStorageKind = eStorageDisk;
        // Only names the file, so a test can also decode a drawing it has deleted. With dwOwnsFile
        // set, the request and not the fixture answers for deleting the object.
        request.pFile = new CQFileDisk(request.szPath);
        request.dwOwnsFile = 1;
    }
    QiroErrorCode Decode() {
        NewRequest();
        return SBridges::Decode(list, &request);
    }
    size_t TempFiles() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp)) ++n;
        return n;
    }

    fs::path root, temp, helperFolder, drawingPath;
    // Hook and context stand before the facade, which is initialised with both: members are
    // destroyed in reverse order, so they outlive it.
    std::unique_ptr<CHostAppHook> hook;
    CComPtr<CHostExecutionContext> context;
    CFileUtility facade{false};
    CFileFormat* list = nullptr;
    CFilterConduit conduit;
    tSFILEREQUEST request{};
    size_t metafilesBefore = 0;
};

}  // namespace filtertests
