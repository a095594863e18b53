// The bridges between a request's conduit and a plug-in format: decode,
// encode and information with a recording conduit and a recording plug-in,
// and a plug-in format opened, queried and saved through the facade.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>
#include "EncodeParms.h"
#include "FileUtility.h"
#include "HostAppHook.h"
#include "HostExecutionContext.h"
#include "QFile.h"
#include "QRowIterator.h"
#include "RecordingPluginCommand.h"
#include "SConduit.h"
#include "nexa_platform.h"
#include "records/ConduitRasterRecords.h"
#include "records/ConduitRecords.h"
#include "records/ImageInfo.h"
#include "wstr.h"

namespace fs = std::filesystem;

namespace {

using Calls = std::vector<std::string>;

// The list's bridges and records are protected; the tests reach them through this.
struct SBridges : CFileFormat {
    using Bridge = QiroErrorCode (*)(CFileFormat*, tSFILEREQUEST*, FMTDATA_LIST*);
    // The pointer to member is named through SBridges, which is what gives access to the protected
    // method, and is then applied to a plain CFileFormat. No SBridges object is ever made or cast
    // to, and Take() yields the plain code the tests compare.
    static QiroErrorCode RunDecode(CFileFormat* list, tSFILEREQUEST* request, FMTDATA_LIST* format) {
        return (list->*(&SBridges::DecodeExternalFormat))(request, format).Take();
    }
    static QiroErrorCode RunEncode(CFileFormat* list, tSFILEREQUEST* request, FMTDATA_LIST* format) {
        return (list->*(&SBridges::EncodeExternalFormat))(request, format).Take();
    }
    static QiroErrorCode RunInfo(CFileFormat* list, tSFILEREQUEST* request, FMTDATA_LIST* format) {
        return (list->*(&SBridges::GetInfoExternalFormat))(request, format).Take();
    }
    // Gives the list's own entry for a format id, not a copy. A test that wants to alter an entry
    // has to copy it first.
    static FMTDATA_LIST* Record(CFileFormat* list, EQiroFileFormats id) {
        return (list->*(&SBridges::QIDToFmtdata))(id);
    }
};

// A grey raster whose pixel (x, y) is seed + x + 7y.
CRowIteratorBands Grey(LONG width, LONG height, int seed) {
    CRowIteratorBands image;
    // EXPECT is used here because ASSERT needs a function that returns void. A failure is recorded
    // and the helper carries on.
    EXPECT_EQ(image.CreateGreyscale(width, height).Take(), 0);
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = nullptr;
        EXPECT_EQ(image.GetRow(row, y).Take(), 0);
        // The cast keeps the low 8 bits. Grey(5, 3, 10) runs from 10 to 10 + 4 + 14 = 28, and
        // since rows step by 7, images up to 7 wide have no value twice, so a shifted or swapped
        // row shows up in a comparison.
        for (LONG x = 0; x < width; ++x) row[x] = BYTE(seed + x + 7 * y);
        image.ReleaseRow(y);
    }
    return image;
}

// Gathers whole rows from y = 0 on, each as long as GetBytesPerRow says. The result carries no
// dimensions, so tests that care about the shape check width and height apart.
std::vector<BYTE> Pixels(const CRowIterator& image) {
    std::vector<BYTE> bytes;
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        EXPECT_EQ(image.GetRow(row, y).Take(), 0);
        bytes.insert(bytes.end(), row, row + image.GetBytesPerRow());
        image.ReleaseRow(y);
    }
    return bytes;
}

QMMBlock DibOf(const CRowIterator& image) {
    QMMBlock dib;
    EXPECT_EQ(image.CopyToDIB(dib).Take(), 0);
    return dib;
}

// A movable block of pointers to new raster objects, as a plug-in hands its alpha channels.
QMMBlock RasterBlock(const std::vector<CRowIteratorBands*>& rasters) {
    QMMBlock block = QMM_ALLOC(QMM_GHND, rasters.size() * sizeof(CRowIteratorBands*));
    // The block is movable, so its address holds only between lock and unlock. Only the pointers
    // are stored: a null entry is kept as null, and the raster objects themselves pass to whoever
    // takes the block.
    auto** entries = static_cast<CRowIteratorBands**>(QMM_LOCK(block));
    for (size_t i = 0; i < rasters.size(); ++i) entries[i] = rasters[i];
    QMM_UNLOCK(block);
    return block;
}

// A conduit that answers the bridges' callbacks from plain state and logs them.
class CBridgeConduit final {
public:
    // Builds a record that leads back to this object through its owner field. Clearing it first
    // leaves each callback that is not set below as a null pointer. The lambdas capture nothing,
    // so the unary plus can turn them into plain function pointers, and each finds its state
    // through the handle.
    CBridgeConduit() {
        std::memset(&m_record, 0, sizeof m_record);
        m_record.size = SConduit::kSize;
        m_record.magic = kConduitMagic;
        m_record.owner = this;
        Set<CONDUIT_CB_HasThumbnailTarget>(+[](CONDUIT_HANDLE h) { return Of(h).thumbnailTarget; });
        Set<CONDUIT_CB_WantsAlphaChannels>(+[](CONDUIT_HANDLE h) { return Of(h).wantsAlphas; });
        // The 64 by 48 answered here is what the thumbnail test later expects to find at the
        // plug-in.
        Set<CONDUIT_CB_GetThumbnailSpecs>(+[](CONDUIT_HANDLE h, SDibSpecs* specs) -> CErrorAutoThrow {
            Of(h).Note("GetThumbnailSpecs");
            specs->width = 64;
            specs->height = 48;
            return QERR::Success;
        });
        Set<CONDUIT_CB_SetGraphicAttributes>(+[](CONDUIT_HANDLE h, const SGraphicAttributes* a) -> CErrorAutoThrow {
            Of(h).Note("SetGraphicAttributes");
            Of(h).header = *a;
            return QERR::Success;
        });
        // The DIB is turned back into a raster, so tests can compare its pixels with the picture
        // the plug-in produced.
        Set<CONDUIT_CB_SetCompositeDib>(+[](CONDUIT_HANDLE h, QMMBlock* dib) -> CErrorAutoThrow {
            Of(h).Note("SetCompositeDib");
            return Of(h).composite.CreateFromDIB(*dib);
        });
        Set<CONDUIT_CB_SetImageInfoValue>(+[](CONDUIT_HANDLE h, uint32_t value) -> CErrorAutoThrow {
            Of(h).Note("SetImageInfoValue " + std::to_string(value));
            return QERR::Success;
        });
        // The conduit takes the record's view of the channel, as a reader does.
        Set<CONDUIT_CB_AddAlphaChannel>(+[](CONDUIT_HANDLE h, SAlphaChannelData* channel) -> CErrorAutoThrow {
            Of(h).Note("AddAlphaChannel");
            EXPECT_EQ(channel->size, SAlphaChannelData::kSize);
            EXPECT_EQ(channel->name[0], 0);
            // The pixels are copied out before Detach, because the channel gives up its raster
            // there. The copy is all the test keeps of a delivered channel.
            Of(h).alphas.push_back(Pixels(channel->raster));
            channel->raster.Detach();
            return QERR::Success;
        });
        // This and the setter below both work on the holder, so a bridge that reads, changes and
        // writes back keeps the fields it did not touch, as the quality of 77 in the decode test
        // shows.
        Set<CONDUIT_CB_GetEncodeParms>(+[](CONDUIT_HANDLE h, SEncodeParms* out) -> CErrorAutoThrow {
            Of(h).Note("GetEncodeParms");
            EncodeParmsCopy(*out, *Of(h).parms);
            return QERR::Success;
        });
        Set<CONDUIT_CB_SetEncodeParms>(+[](CONDUIT_HANDLE h, const SEncodeParms* in) -> CErrorAutoThrow {
            Of(h).Note("SetEncodeParms");
            EncodeParmsCopy(*Of(h).parms, *in);
            return QERR::Success;
        });
        Set<CONDUIT_CB_SetFileFormat>(+[](CONDUIT_HANDLE h, uint32_t id) -> CErrorAutoThrow {
            Of(h).Note("SetFileFormat " + std::to_string(id));
            return QERR::Success;
        });
        Set<CONDUIT_CB_GetGraphicAttributes>(+[](CONDUIT_HANDLE h, SGraphicAttributes* a) -> CErrorAutoThrow {
            Of(h).Note("GetGraphicAttributes");
            *a = Of(h).header;
            // The header is filled in even when a failure code is answered, so a bridge has to go
            // by the code and not by the contents.
            return Of(h).attributesAnswer;
        });
        Set<CONDUIT_CB_GetCompositeDib>(+[](CONDUIT_HANDLE h, QMMBlock* dib) -> CErrorAutoThrow {
            Of(h).Note("GetCompositeDib");
            // A failure code is answered before the DIB is touched, so the caller gets no block
            // along with it.
            if (Of(h).compositeAnswer) return Of(h).compositeAnswer;
            return Of(h).composite.CopyToDIB(*dib);
        });
        // The answer is set apart from the channels vector, so a test can put bits above the low
        // 16 into it without supplying that many rasters.
        Set<CONDUIT_CB_GetAlphaChannelCount>(+[](CONDUIT_HANDLE h, uint32_t* count) -> CErrorAutoThrow {
            Of(h).Note("GetAlphaChannelCount");
            *count = Of(h).alphaCountAnswer;
            return QERR::Success;
        });
        Set<CONDUIT_CB_GetNextAlphaChannel>(+[](CONDUIT_HANDLE h, bool take, SAlphaChannelData* channel) -> CErrorAutoThrow {
            CBridgeConduit& self = Of(h);
            self.Note(take ? "GetNextAlphaChannel take" : "GetNextAlphaChannel");
            EXPECT_EQ(channel->size, SAlphaChannelData::kSize);
            // Each call hands out the next raster in order. Past the last one the call still
            // succeeds and leaves the channel's raster as it came.
            if (self.nextChannel < self.channels.size()) channel->raster = self.channels[self.nextChannel++];
            return QERR::Success;
        });
        header.size = SGraphicAttributes::kSize;
    }
    // A copy would carry an owner pointer to the original object, and its callbacks would log
    // there.
    CBridgeConduit(const CBridgeConduit&) = delete;

    // The pointer leads into this object, so the conduit has to outlive each request that was set
    // up with it.
    SConduit* Record() { return &m_record; }

    bool thumbnailTarget = false;
    bool wantsAlphas = true;
    SGraphicAttributes header{};
    CRowIteratorBands composite;
    CEncodeParmsHolder parms;
    std::vector<std::vector<BYTE>> alphas;  // the pixels of each channel delivered
    QiroErrorCode attributesAnswer = 0, compositeAnswer = 0;
    uint32_t alphaCountAnswer = 0;
    std::vector<CRowIteratorBands> channels;  // handed out by GetNextAlphaChannel
    size_t nextChannel = 0;
    Calls calls;

private:
    template <uint32_t I, class F>
    void Set(F function) {
        // The cast drops the signature, and the compiler no longer checks it. Each lambda must
        // have exactly the parameters and result with which its slot is called, or the call is
        // undefined.
        m_record.callbacks[I] = reinterpret_cast<PFNConduitCallback>(function);
    }
    void Note(std::string call) { calls.push_back(std::move(call)); }
    static CBridgeConduit& Of(CONDUIT_HANDLE handle) {
        // The handle is the address of the record's magic field, not of the record. Taking off
        // that field's offset gives the start of the record, and its owner field leads to the
        // conduit.
        auto* record = reinterpret_cast<SConduit*>(static_cast<char*>(handle) - offsetof(SConduit, magic));
        return *static_cast<CBridgeConduit*>(record->owner);
    }
    SConduit m_record;
};

// Sets up a facade with one scripted plug-in format, a small file on disk and a request tied to
// the recording conduit. Tests script the plug-in, call Run with a bridge and then look at two
// logs, the conduit's and the script's. The list stays locked from SetUp to TearDown.
class ExternalFormats : public ::testing::Test {
protected:
    void SetUp() override {
        // The coder outlasts a single fixture, so it is dropped both before and after each test.
        // Otherwise a test could meet the script of the one before it.
        DestroyPluginCoder();
        context = new CHostExecutionContext();
        script = std::make_shared<SPluginScript>();
        // The plug-in has to be registered before ConfigurePluginFormats, which looks for formats
        // through this context. Set-up leaves one "Describe" in the script's log, and later tests
        // count on finding just that.
        RegisterPlugin(context->Application().Commands(), script);
        ASSERT_EQ(facade.Initialize(&hook, context.p, nullptr, nullptr, nullptr).Take(), 0);
        unsigned short ids[] = {QFF_BMP};
        ASSERT_EQ(facade.ConfigureFormats(ids, 1, nullptr).Take(), 0);
        ASSERT_EQ(facade.ConfigurePluginFormats(context).Take(), 0);
        list = facade.GetReadFormats();
        ASSERT_TRUE(list->Lock());
        // The plug-in format's id is not fixed in the tests but looked up by its extension. The
        // null check on the record below stops set-up when the lookup led to no entry.
        list->ExtensionToQID(u".tst", &id, QFF_NONE).Take();
        record = SBridges::Record(list, id);
        ASSERT_NE(record, nullptr);
        // The process id keeps test processes that run side by side from sharing a file. The text
        // written is 13 bytes long, a length the file size test uses again.
        file = fs::temp_directory_path() / ("nexa-external-" + std::to_string(getpid()) + ".tst");
        std::ofstream(file, std::ios::binary) << "plug-in bytes";
        path = nexa::Utf8ToUtf16(file.string());
        NewRequest(request, conduit);
    }
    void TearDown() override {
        // The request is cleaned up while the list is still locked and before its file is removed
        // from disk.
        list->CleanupFile(&request, nullptr);
        list->Unlock();
        DestroyPluginCoder();
        fs::remove(file);
    }
    // Ties a request to a conduit and to a new file object on the shared path, marked as owned by
    // the request. A test that makes a second request must pass it to CleanupFile itself, since
    // TearDown handles only the fixture's own.
    void NewRequest(tSFILEREQUEST& into, CBridgeConduit& through) {
        ASSERT_EQ(list->InitializeFileRequest(&into, through.Record(), nullptr).Take(), 0);
        wcscpy_bounded(into.szPath, 513, path.c_str());
        into.dwStorageKind = eStorageDisk;
        into.pFile = new CQFileDisk(into.szPath);
        into.dwOwnsFile = 1;
    }
    QiroErrorCode Run(SBridges::Bridge bridge, tSFILEREQUEST* on = nullptr) {
        return bridge(list, on ? on : &request, record);
    }
    // The plug-in decodes to the image, with alpha rasters and a resolution.
    void DecodesTo(CRowIteratorBands image, std::vector<CRowIteratorBands*> rasters = {}, int32_t resolution = -1,
                   uint16_t count = 0xFFFF) {
        // The lambda runs after this function has returned, so it captures by value. For the alpha
        // rasters that copies only pointers, which are handed over when the decode runs, so a
        // script with rasters is good for one decode.
        script->decode = [=](CRowIteratorBands& out, uint16_t& alphas, QMMBlock& block, int32_t& dpi) {
            out = image;
            // 0xFFFF means that the number of rasters is reported. Any other count is passed on as
            // given, even when it disagrees with the block, which the alpha cases rely on.
            alphas = count == 0xFFFF ? uint16_t(rasters.size()) : count;
            if (!rasters.empty()) block = RasterBlock(rasters);
            dpi = resolution;
            return QERR::Success;
        };
    }

    // Members are destroyed in reverse order. The hook and the context come before the facade that
    // is given them, and the conduit before the request that points to its record, so each
    // outlives its user.
    CHostAppHook hook;
    CComPtr<CHostExecutionContext> context;
    CFileUtility facade{false};
    std::shared_ptr<SPluginScript> script;
    CFileFormat* list = nullptr;
    EQiroFileFormats id = QFF_NONE;
    FMTDATA_LIST* record = nullptr;
    fs::path file;
    std::u16string path;
    CBridgeConduit conduit;
    tSFILEREQUEST request;
};

TEST_F(ExternalFormats, ADecodeDeliversTheImageTheFormatAndItsParameters) {
    const CRowIteratorBands picture = Grey(5, 3, 10);
    DecodesTo(picture);
    // Set beforehand to show that the decode edits the conduit's own parameters: the format id
    // must change while the quality stays at 77.
    conduit.parms->quality = 77;
    ASSERT_EQ(Run(SBridges::RunDecode), 0);
    EXPECT_EQ(script->path, path);
    EXPECT_EQ(Pixels(conduit.composite), Pixels(picture));
    EXPECT_EQ(conduit.header.width, 5);
    EXPECT_EQ(conduit.header.height, 3);
    EXPECT_EQ(conduit.header.bitsPerPixel, 8);
    EXPECT_TRUE(conduit.header.greyscale);
    EXPECT_EQ(conduit.parms->formatId, id);
    EXPECT_EQ(conduit.parms->quality, 77);
    const Calls expected{"SetGraphicAttributes", "SetCompositeDib", "GetEncodeParms",
                         "SetFileFormat " + std::to_string(id), "SetEncodeParms"};
    EXPECT_EQ(conduit.calls, expected);
    EXPECT_EQ(script->width, 0u);  // no thumbnail target, no size
}

// Pairs the resolution a coder reports with what the header must hold. Unit 1 is per inch and unit
// 2 per centimetre, so value and unit change together: 300 from the coder gives 300.0 with unit 1,
// while 0 and -1 leave 37.8 with unit 2.
struct SResolutionCase {
    const char* name;
    int32_t coder;
    double resolution;
    uint32_t unit;
};

class ExternalDecodeResolution : public ExternalFormats, public ::testing::WithParamInterface<SResolutionCase> {};

// Only a resolution above 0 replaces the DIB's (37.8 pixels per centimetre).
TEST_P(ExternalDecodeResolution, ComesFromTheCoderOnlyAboveZero) {
    DecodesTo(Grey(4, 4, 0), {}, GetParam().coder);
    ASSERT_EQ(Run(SBridges::RunDecode), 0);
    EXPECT_DOUBLE_EQ(conduit.header.resolution, GetParam().resolution);
    EXPECT_EQ(conduit.header.unit, GetParam().unit);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExternalDecodeResolution,
                         ::testing::Values(SResolutionCase{"Zero", 0, 37.8, 2}, SResolutionCase{"Unset", -1, 37.8, 2},
                                           SResolutionCase{"Given", 300, 300.0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SAlphaCase {
    const char* name;
    int rasters;     // objects in the block; the second is null when nullSecond
    bool nullSecond;
    int count;       // what the plug-in reports
    bool wanted;
    int counted;     // SetImageInfoValue, or -1 for no call
    int delivered;   // AddAlphaChannel records
};

class ExternalDecodeAlphas : public ExternalFormats, public ::testing::WithParamInterface<SAlphaCase> {};

TEST_P(ExternalDecodeAlphas, AreCountedAndDeliveredAsViewsAndReleased) {
    const SAlphaCase& c = GetParam();
    std::vector<CRowIteratorBands> shown;
    std::vector<CRowIteratorBands*> rasters;
    for (int i = 0; i < c.rasters; ++i) {
        if (c.nullSecond && i == 1) {
            rasters.push_back(nullptr);
            continue;
        }
        // One copy stays with the test for comparing, and a second object on the heap goes to the
        // plug-in's block. Null entries add nothing here, so shown follows the deliveries and not
        // the block positions: in NullEntrySkipped, shown[1] is the third raster, with seed 120.
        shown.push_back(Grey(5, 3, 40 * (i + 1)));
        rasters.push_back(new CRowIteratorBands(shown.back()));
    }
    DecodesTo(Grey(5, 3, 0), rasters, -1, uint16_t(c.count));
    conduit.wantsAlphas = c.wanted;
    // Counted before the run because the script allocates the alpha block during the decode. Both
    // allocation and release fall between the two readings, also when the channels are not wanted
    // or the count is 0.
    const size_t blocks = QMM_GetStats().liveBlocks;
    ASSERT_EQ(Run(SBridges::RunDecode), 0);
    EXPECT_EQ(QMM_GetStats().liveBlocks, blocks) << "the alpha block and the DIB are freed";
    // Stays at -1 when no such call was logged, which sets "no count given" apart from a count of
    // 0. The text before the number is 18 characters long, hence the substr(18).
    int counted = -1;
    for (const std::string& call : conduit.calls)
        if (call.rfind("SetImageInfoValue ", 0) == 0) counted = std::stoi(call.substr(18));
    EXPECT_EQ(counted, c.counted);
    // This must be an ASSERT, because the loop below indexes the delivered channels by the
    // expected number.
    ASSERT_EQ(int(conduit.alphas.size()), c.delivered);
    for (int i = 0; i < c.delivered; ++i) EXPECT_EQ(conduit.alphas[i], Pixels(shown[i]));
}

// The count is limited by the block, so 9 reported for 2 entries gives 2. A null entry is counted
// but not delivered, so 3 entries give 3 and 2. Unwanted channels are still counted. With a count
// of 0 or without a block, neither call is made.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExternalDecodeAlphas,
    ::testing::Values(SAlphaCase{"TwoWanted", 2, false, 2, true, 2, 2},
                      SAlphaCase{"TwoNotWanted", 2, false, 2, false, 2, 0},
                      SAlphaCase{"CountBeyondTheBlock", 2, false, 9, true, 2, 2},
                      SAlphaCase{"NullEntrySkipped", 3, true, 3, true, 3, 2},
                      SAlphaCase{"CountZero", 2, false, 0, true, -1, 0},
                      SAlphaCase{"NoBlock", 0, false, 3, true, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExternalFormats, ADecodeWithoutAnImageGives213AndEndsTheRun) {
    CRowIteratorBands* alpha = new CRowIteratorBands(Grey(2, 2, 1));
    DecodesTo(CRowIteratorBands(), {alpha});
    EXPECT_EQ(Run(SBridges::RunDecode), QERR::NoPluginImage);
    EXPECT_EQ(conduit.calls, Calls{});
    // A flag left set by the failed run would make this decode return 100 instead of 0.
    DecodesTo(Grey(2, 2, 3));
    EXPECT_EQ(Run(SBridges::RunDecode), 0) << "the flag was cleared";
}

// A second decode while one runs is refused without touching its conduit;
// the first goes on unaffected. A throwing coder also clears the flag.
TEST_F(ExternalFormats, ASecondDecodeWhileOneRunsGives100) {
    CBridgeConduit inner;
    tSFILEREQUEST nested;
    NewRequest(nested, inner);
    const CRowIteratorBands picture = Grey(3, 3, 9);
    QiroErrorCode second = 0;
    script->decode = [&](CRowIteratorBands& out, uint16_t& alphas, QMMBlock&, int32_t&) {
        // The nested call comes from inside the plug-in's decode, so the first run is certain to
        // be in progress without a second thread. It has its own request and conduit, which lets
        // the empty log show that it was turned away before any callback.
        second = Run(SBridges::RunDecode, &nested);
        out = picture;
        alphas = 0;
        return QERR::Success;
    };
    EXPECT_EQ(Run(SBridges::RunDecode), 0);
    EXPECT_EQ(second, QERR::Cancelled);
    EXPECT_EQ(inner.calls, Calls{});
    EXPECT_EQ(Pixels(conduit.composite), Pixels(picture));
    list->CleanupFile(&nested, nullptr);

    script->decode = [](CRowIteratorBands&, uint16_t&, QMMBlock&, int32_t&) -> QiroErrorCode {
        // The exception has to come back from the bridge as the plain code 150. The decode after
        // it would give 100 if the flag had survived the throw.
        throw CQException(QiroErrorCode(150));
    };
    EXPECT_EQ(Run(SBridges::RunDecode), 150);
    DecodesTo(Grey(2, 2, 3));
    EXPECT_EQ(Run(SBridges::RunDecode), 0);
}

TEST_F(ExternalFormats, ThumbnailSizeAndStatusReachThePlugin) {
    DecodesTo(Grey(2, 2, 3));
    conduit.thumbnailTarget = true;
    request.statusControl.m_bShowStatus = 1;
    ASSERT_EQ(Run(SBridges::RunDecode), 0);
    EXPECT_EQ(script->width, 64u);
    EXPECT_EQ(script->height, 48u);
    EXPECT_EQ(conduit.calls.front(), "GetThumbnailSpecs");
    // The plug-in gets the address of the request's own status control, not of a copy, so progress
    // it reports lands in the request. After the run both range and progress stand at 100.
    EXPECT_EQ(script->status, &request.statusControl);
    EXPECT_EQ(request.statusControl.GetProgressRange(), 100);
    EXPECT_EQ(request.statusControl.GetProgress(), 100);
}

// Unusable requests and a missing coder, on each road.
TEST_F(ExternalFormats, UnusableRequestsGive101AndNoCoderGives110) {
    // Each entry spoils one thing in an otherwise usable request or format. The name is printed on
    // failure, as all three bridges go through the same table.
    const std::pair<const char*, std::function<void(tSFILEREQUEST&, FMTDATA_LIST&)>> breaks[] = {
        {"size", [](tSFILEREQUEST& r, FMTDATA_LIST&) { r.dwSize = 3503; }},
        {"file", [](tSFILEREQUEST& r, FMTDATA_LIST&) { r.pFile = nullptr; }},
        {"conduit", [](tSFILEREQUEST& r, FMTDATA_LIST&) { r.pConduit = nullptr; }},
        {"conduit size", [](tSFILEREQUEST& r, FMTDATA_LIST&) { r.pConduit->size = 700; }},
        {"handle", [](tSFILEREQUEST&, FMTDATA_LIST& f) { f.handle = nullptr; }},
    };
    const SBridges::Bridge bridges[] = {SBridges::RunDecode, SBridges::RunEncode, SBridges::RunInfo};
    for (const SBridges::Bridge bridge : bridges) {
        EXPECT_EQ(bridge(list, nullptr, record), QERR::InvalidArgument);
        for (const auto& broken : breaks) {
            // Request, format and conduit record are copied for each case, so one break does not
            // reach the next case or the fixture. The copied record keeps its owner, so any
            // callback made through it would still show in conduit.calls, which has to be empty at
            // the end.
            tSFILEREQUEST unusable = request;
            FMTDATA_LIST format = *record;
            SConduit copy = *conduit.Record();
            unusable.pConduit = &copy;
            broken.second(unusable, format);
            EXPECT_EQ(bridge(list, &unusable, &format), QERR::InvalidArgument) << broken.first;
        }
    }
    // The one entry comes from set-up, so no bridge reached the plug-in.
    EXPECT_EQ(script->calls, Calls{"Describe"});
    EXPECT_EQ(conduit.calls, Calls{});
    DestroyPluginCoder();
    for (const SBridges::Bridge bridge : bridges) {
        // Gives the encode a picture to fetch, so that the missing coder is what ends it.
        conduit.composite = Grey(2, 2, 0);
        EXPECT_EQ(Run(bridge), QERR::MissingObject);
    }
}

struct SDpiCase {
    const char* name;
    double resolution;
    uint32_t unit;
    int32_t passed;
};

class ExternalEncodeResolution : public ExternalFormats, public ::testing::WithParamInterface<SDpiCase> {};

TEST_P(ExternalEncodeResolution, IsPassedInDotsPerInch) {
    conduit.composite = Grey(4, 2, 5);
    conduit.header.resolution = GetParam().resolution;
    conduit.header.unit = GetParam().unit;
    // No case expects -7, so an encode that never ran cannot pass for a result. The script also
    // checks that without channels the count is 0 and the block null.
    int32_t passed = -7;
    std::vector<BYTE> pixels;
    script->encode = [&](CRowIteratorBands& image, uint16_t count, IBinAccessor* block, int32_t dpi) {
        passed = dpi;
        pixels = Pixels(image);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(block, nullptr);
        return QERR::Success;
    };
    ASSERT_EQ(Run(SBridges::RunEncode), 0);
    EXPECT_EQ(passed, GetParam().passed);
    EXPECT_EQ(pixels, Pixels(conduit.composite));
    EXPECT_EQ(script->path, path);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Per centimetre is multiplied by 2.54: 100 gives 254, and 28.35 gives 72.009, passed as 72. Per
// inch and no unit go through unscaled, with 300.5 giving 300. Values that are not finite or do
// not fit in 32 signed bits give 0, while 2147483647, the largest that fits, is kept.
INSTANTIATE_TEST_SUITE_P(Cases, ExternalEncodeResolution,
                         ::testing::Values(SDpiCase{"HundredPerCentimetre", 100.0, 2, 254},
                                           SDpiCase{"PerCentimetre2835", 28.35, 2, 72},
                                           SDpiCase{"Inches", 300.5, 1, 300},
                                           SDpiCase{"NoUnit", 96.0, 0, 96},
                                           SDpiCase{"NotANumber", kNaN, 2, 0},
                                           SDpiCase{"Infinite", kInfinity, 1, 0},
                                           SDpiCase{"TooLarge", 1e12, 2, 0},
                                           SDpiCase{"LargestThatFits", 2147483647.0, 1, 2147483647}),
                         [](const auto& info) { return std::string(info.param.name); });

// The count is the answer's low 16 bits; each channel is taken into a raster of its own.
TEST_F(ExternalFormats, AnEncodeTakesEachAlphaChannelAndReleasesThem) {
    conduit.composite = Grey(3, 3, 0);
    conduit.channels = {Grey(3, 3, 50), Grey(3, 3, 90)};
    // 0x30002 is 196610 as a whole and 2 in its low 16 bits. Just two channels are supplied and
    // just two takes are expected in the log.
    conduit.alphaCountAnswer = 0x30002;
    std::vector<std::vector<BYTE>> seen;
    script->encode = [&](CRowIteratorBands&, uint16_t count, IBinAccessor* block, int32_t) {
        EXPECT_EQ(count, 2);
        EXPECT_EQ(_QMM_GlobalSize(block), 2 * sizeof(CRowIteratorBands*));
        auto** entries = static_cast<CRowIteratorBands**>(QMM_LOCK(block));
        // The pixels are copied while the plug-in runs, since the bridge releases the rasters and
        // their block before it returns.
        for (int i = 0; i < count; ++i) seen.push_back(Pixels(*entries[i]));
        QMM_UNLOCK(block);
        return QERR::Success;
    };
    const size_t blocks = QMM_GetStats().liveBlocks;
    ASSERT_EQ(Run(SBridges::RunEncode), 0);
    EXPECT_EQ(QMM_GetStats().liveBlocks, blocks);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], Pixels(conduit.channels[0]));
    EXPECT_EQ(seen[1], Pixels(conduit.channels[1]));
    const Calls expected{"GetGraphicAttributes", "GetCompositeDib", "GetAlphaChannelCount",
                         "GetNextAlphaChannel take", "GetNextAlphaChannel take"};
    EXPECT_EQ(conduit.calls, expected);
}

// A failing header or composite ends the encode with its code; the plug-in is never asked.
TEST_F(ExternalFormats, AFailingHeaderOrCompositeEndsTheEncode) {
    conduit.composite = Grey(3, 3, 0);
    conduit.attributesAnswer = 150;
    EXPECT_EQ(Run(SBridges::RunEncode), 150);
    // The header is fetched before the composite, so its failure has to be lifted first or the
    // composite would never be asked for.
    conduit.attributesAnswer = 0;
    conduit.compositeAnswer = 151;
    EXPECT_EQ(Run(SBridges::RunEncode), 151);
    EXPECT_EQ(script->calls, Calls{"Describe"});
    conduit.compositeAnswer = 0;
    script->encode = [](CRowIteratorBands&, uint16_t, IBinAccessor*, int32_t) -> QiroErrorCode {
        throw CQException(QiroErrorCode(152));
    };
    EXPECT_EQ(Run(SBridges::RunEncode), 152);
}

TEST_F(ExternalFormats, InformationMapsWhatThePluginGives) {
    script->fillInfo = [](SExternalImageInfo& info) {
        // Each value counts only with its Given flag. 4000000000 lies above the signed 32-bit
        // range and 65535 is the largest 16-bit value, so a narrowing or sign error on the way
        // would show.
        info.fileSizeGiven = 1, info.fileSize = 4000000000u;
        info.compressionGiven = 1, info.compression = 65535;
        info.bitsGiven = 1, info.bitsPerPixel = 24;
        info.planesGiven = 1, info.planes = 3;
        info.colorCountGiven = 1, info.colorCount = 1u << 24;
        info.greyscaleGiven = 1, info.greyscale = 1;
        info.imageSizeGiven = 1, info.imageSize = 1234;
        info.dimensionsGiven = 1, info.width = 640, info.height = 480;
        info.resolutionGiven = 1, info.resolution = 118.11, info.resolutionUnit = 2;
    };
    ASSERT_EQ(Run(SBridges::RunInfo), 0);
    const SGraphicAttributes& h = conduit.header;
    EXPECT_EQ(h.size, SGraphicAttributes::kSize);
    EXPECT_EQ(h.fileSize, 4000000000u);
    EXPECT_EQ(conduit.parms->compression, 65535u);
    EXPECT_EQ(conduit.parms->formatId, id);
    EXPECT_EQ(h.bitsPerPixel, 24);
    EXPECT_EQ(h.bitsPerPixel2, 24);
    EXPECT_EQ(h.planes, 3);
    EXPECT_EQ(h.planes2, 3);
    EXPECT_EQ(h.colorCount, 1u << 24);
    EXPECT_EQ(h.greyscale, 1);
    EXPECT_EQ(h.imageSize, 1234u);
    EXPECT_EQ(h.width, 640);
    EXPECT_EQ(h.height, 480);
    EXPECT_DOUBLE_EQ(h.resolution, 118.11);
    EXPECT_EQ(h.unit, 2u);
    // The plug-in gives no layer count; the bridge sets 1 itself. Bits and planes each have to
    // arrive in two header fields.
    EXPECT_EQ(h.layerCount, 1u);
    EXPECT_EQ(conduit.calls, (Calls{"SetEncodeParms", "SetGraphicAttributes"}));
}

// Without a size from the plug-in the file object's size is taken, whole,
// also beyond 32 bits; the other fields stay cleared.
TEST_F(ExternalFormats, InformationWithoutAFileSizeTakesTheFileObjects) {
    // 13 is the length the file already has, and 5 << 30 is 5368709120, above the 4294967295 that
    // 32 bits can hold. No fillInfo is scripted, so the plug-in gives nothing at all.
    for (uintmax_t size : {uintmax_t(13), uintmax_t(5) << 30}) {
        fs::resize_file(file, size);
        ASSERT_EQ(Run(SBridges::RunInfo), 0);
        EXPECT_EQ(conduit.header.fileSize, size);
        EXPECT_EQ(conduit.header.width, 0);
        EXPECT_EQ(conduit.header.bitsPerPixel, 0);
        EXPECT_EQ(conduit.header.resolution, 0.0);
        EXPECT_EQ(conduit.parms->formatId, id);
    }
    // The query must leave the request's file object closed.
    EXPECT_FALSE(request.pFile->IsOpen());
}

// The plug-in's file: "TSTP" and the packed DIB of the image.
void WritePluginFile(const std::u16string& path, const CRowIterator& image) {
    std::vector<BYTE> dib;
    // The image is packed before the file is opened, so a failure here leaves no file behind. The
    // stream closes at the end of the function, so the file is complete when the encode returns.
    ASSERT_EQ(image.CopyToPackedDIB(dib).Take(), 0);
    std::ofstream out(nexa::Utf16ToUtf8(path), std::ios::binary);
    out << "TSTP";
    out.write(reinterpret_cast<const char*>(dib.data()), std::streamsize(dib.size()));
}

QiroErrorCode ReadPluginFile(const std::u16string& path, CRowIteratorBands& image) {
    std::ifstream in(nexa::Utf16ToUtf8(path), std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length is checked first: it keeps memcmp within the bytes read and the subtraction of 4
    // below from wrapping round on a shorter file.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "TSTP", 4) != 0) return QERR::WrongFileType;
    return image.CreateFromPackedDIB(bytes.data() + 4, bytes.size() - 4).Take();
}

// Saved, queried and opened again through the facade, the plug-in doing the file.
TEST_F(ExternalFormats, APluginFormatSavesQueriesAndOpensThroughTheFacade) {
    // The lock taken in SetUp is given back while the facade does the work. It is taken again at
    // the end, because TearDown unlocks once more.
    list->Unlock();
    script->fillCapabilities = [](uint8_t* block) { block[3] = 1; };  // 8-bit grey
    script->encode = [&](CRowIteratorBands& image, uint16_t, IBinAccessor*, int32_t) -> QiroErrorCode {
        WritePluginFile(script->path, image);
        return QERR::Success;
    };
    script->decode = [&](CRowIteratorBands& image, uint16_t& alphas, QMMBlock&, int32_t& dpi) {
        alphas = 0;
        dpi = 150;
        return ReadPluginFile(script->path, image);
    };
    script->fillInfo = [&](SExternalImageInfo& info) {
        CRowIteratorBands image;
        // A code other than 0 means the file could not be read. Returning here leaves the Given
        // flags unset, so nothing is reported.
        if (ReadPluginFile(script->path, image)) return;
        info.dimensionsGiven = 1, info.width = image.GetWidth(), info.height = image.GetHeight();
        info.bitsGiven = 1, info.bitsPerPixel = uint16_t(image.GetBPP());
    };
    const fs::path saved = fs::temp_directory_path() / ("nexa-external-saved-" + std::to_string(getpid()) + ".tst");
    const std::u16string target = nexa::Utf8ToUtf16(saved.string());
    CRowIteratorBands picture = Grey(9, 4, 20);
    CEncodeParmsHolder parms(id);
    auto info = std::make_unique<SImageInfo>();
    ASSERT_EQ(facade.SaveImageFlat(target.c_str(), picture, parms.Get(), nullptr, nullptr, nullptr, nullptr, false)
                  .Take(),
              0);
    ASSERT_TRUE(fs::exists(saved));

    ASSERT_EQ(facade.OpenImageInfo(target.c_str(), *info, id, nullptr, false, false).Take(), 0);
    EXPECT_EQ(info->attributes.width, 9);
    EXPECT_EQ(info->attributes.height, 4);
    EXPECT_EQ(info->attributes.bitsPerPixel, 8);
    EXPECT_EQ(info->attributes.fileSize, fs::file_size(saved));
    EXPECT_EQ(info->encodeParms.formatId, id);

    CRowIteratorBands opened;
    // Emptied so that the checks after opening cannot pass on values left from the query. The
    // resolution of 150 with unit 1 can then only come from the decode script.
    info->Clear();
    ASSERT_EQ(facade.OpenImageFlat(target.c_str(), opened, id, nullptr, info.get(), true, nullptr, nullptr, false,
                                   false, false)
                  .Take(),
              0);
    EXPECT_EQ(Pixels(opened), Pixels(picture));
    EXPECT_DOUBLE_EQ(info->attributes.resolution, 150.0);
    EXPECT_EQ(info->attributes.unit, 1u);
    EXPECT_EQ(info->encodeParms.formatId, id);
    // TearDown removes only the fixture's own file, so the saved one is removed here.
    fs::remove(saved);
    ASSERT_TRUE(list->Lock());
}

}  // namespace
