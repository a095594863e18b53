// The format dispatcher: request set-up, file objects and the decode roads.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include "DispatchDoubles.h"
#include "FileFormat.h"
#include "requests/dispatch/FileFormatOptions.h"
#include "HostAppHook.h"
#include "HostExecutionContext.h"
#include "ImageInfo.h"
#include "QFile.h"
#include "nexa_platform.h"
#include "winbase.h"

namespace fs = std::filesystem;

namespace {

// The dispatcher with its protected roads reachable.
class CTestFormatList final : public CFileFormat {
public:
    using CFileFormat::DecodeInternalFormat;
    using CFileFormat::GetDecodeSettings;

    // The assertion sits in a void helper, so a failure leaves only this method, and the calling
    // test carries on with the format missing.
    void Add(uint32_t id, FFMT_TYPE type, const char16_t* extensions) {
        ASSERT_EQ(AddFormat(EQiroFileFormats(id), type, FFMT_SUPPORT_BOTH, false, false, u"Test format", u"",
                            extensions, u"", nullptr, false)
                      .Take(),
                  0);
    }
};

// Builds a list with one codec double, one conduit double and a few formats of different types.
// Tests prepare a request, create its file object, run a road and clean up.
class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bridges that are not built leave trace lines; tracing is on for the process.
        m_traceSwitch = CreateEventW(nullptr, TRUE, TRUE, u"LUM_OUTPUT_DEBUG_ENABLE");
        m_codec = new CRecordingCodec();
        // The fixture's own reference. It keeps the codec usable for checks until TearDown,
        // whatever the list does with its own.
        m_codec->AddRef();
        ASSERT_EQ(list.InitializeList().Take(), 0);
        ASSERT_EQ(list.Initialize(&hook, m_codec).Take(), 0);
        list.Add(26, FFMT_TYPE_STANDARD, u".jpg");
        list.Add(57, FFMT_TYPE_STANDARD, u".wpg");
        list.Add(505, FFMT_TYPE_STANDARD, u".pct");
        list.Add(107, FFMT_TYPE_STANDARD, u".f107");
        list.Add(520, FFMT_TYPE_MSI_FILTER, u".cdr");
        list.Add(1400, FFMT_TYPE_EXTERNAL, u".plg");
        // All tests of one process use the same folder name, so TearDown removes the folder after
        // each of them.
        m_folder = fs::temp_directory_path() / ("nexa-dispatch-" + std::to_string(getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        // The list lets go of the codec and hook before the fixture gives up its reference.
        list.Reset();
        m_codec->Release();
        fs::remove_all(m_folder);
        CloseHandle(m_traceSwitch);
    }

    // Writes the content unchanged and closes the file before returning its path. An existing file
    // of that name is replaced.
    std::u16string File(const std::string& name, const std::string& content) {
        std::ofstream(m_folder / name, std::ios::binary) << content;
        return nexa::Utf8ToUtf16((m_folder / name).string());
    }

    // A request on a disk file, set up as the facade's common steps leave it.
    void Prepare(tSFILEREQUEST& request, const std::u16string& path, uint32_t format) {
        // Clears the whole record, so path, title and storage kind can only be filled in
        // afterwards. A file object left from an earlier use must have been cleaned up by then, or
        // its pointer is lost.
        ASSERT_EQ(list.InitializeFileRequest(&request, conduit.Record(), nullptr).Take(), 0);
        wcscpy_bounded(request.szPath, 513, path.c_str());
        wcscpy_bounded(request.szTitle, 513, path.c_str());
        request.dwStorageKind = eStorageDisk;
        conduit.SetFormat(format);
    }

    // Searches all lines kept so far. Clear the debug output before the call under test, or a line
    // from an earlier case will match.
    static bool Traced(const char16_t* road) {
        for (const std::u16string& line : nexa::DebugOutputLines())
            if (line.find(road) != std::u16string::npos) return true;
        return false;
    }

    // Hook and conduit are declared before the list, so they are destroyed after it and its
    // pointers to them stay valid.
    CRecordingAppHook hook;
    CRecordingConduit conduit;
    CTestFormatList list;
    CRecordingCodec* m_codec = nullptr;
    fs::path m_folder;
    HANDLE m_traceSwitch = nullptr;
};

}  // namespace

TEST_F(DispatcherTest, InitializeFileRequestClearsTheRecordAndFixesTheThumbnail) {
    tSFILEREQUEST request;
    // Fills the record with a pattern that is not zero, so a byte that was never cleared shows up
    // below.
    std::memset(static_cast<void*>(&request), 0xAB, sizeof request);
    EXPECT_EQ(list.InitializeFileRequest(nullptr, conduit.Record(), nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(list.InitializeFileRequest(&request, nullptr, nullptr).Take(), QERR::InvalidArgument);
    // Runs once with the thumbnail table available and once with it refused. The request itself
    // succeeds both times.
    for (QiroErrorCode tableAnswer : {QERR::Success, QERR::MissingObject}) {
        hook.ClearCalls();
        hook.SetThumbnailTableResult(tableAnswer);
        SThumbnailSpecs specs{};
        ASSERT_EQ(list.InitializeFileRequest(&request, conduit.Record(), &specs).Take(), 0);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&request);
        EXPECT_EQ(request.dwSize, 3504u);
        SConduit* atConduit;
        // Copies the pointer out by its offset, which pins the record's layout: 8 bytes from 3440.
        // Apart from these and the size in bytes 0 to 3, everything must be zero.
        std::memcpy(&atConduit, bytes + 3440, sizeof atConduit);
        EXPECT_EQ(atConduit, conduit.Record());
        for (size_t i = 4; i < sizeof request; ++i)
            if (i < 3440 || i >= 3448) { ASSERT_EQ(bytes[i], 0) << "byte " << i; }
        EXPECT_EQ(specs.dib.width, 300u);
        EXPECT_EQ(specs.dib.height, 300u);
        EXPECT_EQ(specs.dib.bitsPerPixel, 24);
        // The palette is asked only after the table was handed out.
        EXPECT_EQ(hook.Calls().size(), tableAnswer == QERR::Success ? 2u : 1u);
        EXPECT_EQ(specs.imageBuffer != nullptr, tableAnswer == QERR::Success);
        // The palette comes with a reference that the caller has to give back.
        if (specs.palette) specs.palette->Release();
    }
}

TEST_F(DispatcherTest, InitFileForReadChecksTheFile) {
    const std::u16string empty = File("empty.jpg", "");
    const std::u16string full = File("full.jpg", "\xFF\xD8 data");
    const std::u16string missing = nexa::Utf8ToUtf16((m_folder / "missing.jpg").string());
    // `fileObject` tells whether the request holds a file object after the call. A missing or
    // empty file fails and still leaves one behind, so clean-up is due after a failure too.
    struct Case {
        std::u16string path;
        uint32_t format;
        uint32_t kind;
        QiroErrorCode result;
        bool fileObject;
    } cases[] = {
        {u"", 26, eStorageDisk, QERR::InvalidArgument, true},
        {missing, 26, eStorageDisk, QERR::FileNotFound, true},
        {empty, 26, eStorageDisk, QERR::EmptyFile, true},
        {full, 26, eStorageDisk, QERR::Success, true},
        {full, 26, 3, QERR::InvalidArgument, false},
        // A format whose module opens the file itself: the path only, nothing touched.
        {u"", 11, eStorageDisk, QERR::InvalidArgument, false},
        {missing, 11, eStorageDisk, QERR::Success, true},
        {missing, 1000, eStorageMemory, QERR::Success, true},
    };
    for (const Case& c : cases) {
        tSFILEREQUEST request;
        Prepare(request, c.path, c.format);
        request.dwStorageKind = c.kind;
        EXPECT_EQ(list.InitFileForRead(&request).Take(), c.result) << nexa::Utf16ToUtf8(c.path) << " " << c.format;
        EXPECT_EQ(request.pFile != nullptr, c.fileObject);
        // Checking the file must not leave it open. The later road opens it itself.
        if (request.pFile) { EXPECT_FALSE(request.pFile->IsOpen()); }
        list.CleanupFile(&request, nullptr);
        EXPECT_EQ(request.pFile, nullptr);
    }
    // A caller's file object with no format to go by is refused.
    tSFILEREQUEST request;
    Prepare(request, full, 0);
    CQFileDisk callers(full.c_str());
    request.pFile = &callers;
    EXPECT_EQ(list.InitFileForRead(&request).Take(), QERR::InvalidArgument);
    list.CleanupFile(&request, nullptr);
    EXPECT_EQ(request.pFile, &callers);  // not the request's to delete
}

TEST_F(DispatcherTest, InitFileForWriteMakesTheFileObjectByStorageKind) {
    struct Case {
        uint32_t kind;
        QiroErrorCode result;
        bool memory;
    } cases[] = {{eStorageDisk, 0, false}, {eStorageMemory, 0, true}, {7, QERR::InvalidArgument, false}};
    for (const Case& c : cases) {
        tSFILEREQUEST request;
        Prepare(request, nexa::Utf8ToUtf16((m_folder / "out.jpg").string()), 26);
        request.dwStorageKind = c.kind;
        EXPECT_EQ(list.InitFileForWrite(&request).Take(), c.result);
        // The cast gives null both for a disk object and for no object at all, so the refused kind
        // 7 expects false as well.
        EXPECT_EQ(dynamic_cast<CQFileMemory*>(request.pFile) != nullptr, c.memory);
        EXPECT_FALSE(fs::exists(m_folder / "out.jpg"));  // nothing is opened
        CComPtr<CHostExecutionContext> context(new CHostExecutionContext());
        // The count is taken before the clean-up and compared after it, so a reference kept by
        // CleanupFile would show.
        const ULONG held = context->References();
        list.CleanupFile(&request, context.p);
        EXPECT_EQ(context->References(), held);  // the clean-up's reference is let go
    }
}

// Breaks one precondition at a time and repairs it before the next, so each refusal has a single
// cause.
TEST_F(DispatcherTest, DecodeRefusesBadRequestsAndUnknownFormats) {
    const std::u16string full = File("full.jpg", "data");
    tSFILEREQUEST request;
    Prepare(request, full, 26);
    EXPECT_EQ(list.DecodeImage(&request, true).Take(), QERR::InvalidArgument);  // no file object
    ASSERT_EQ(list.InitFileForRead(&request).Take(), 0);
    // One byte short of the 3504 that InitializeFileRequest wrote. The conduit's size is tried the
    // same way, with 711 for 712.
    request.dwSize = 3503;
    EXPECT_EQ(list.DecodeImage(&request, true).Take(), QERR::InvalidArgument);
    request.dwSize = 3504;
    conduit.Record()->size = 711;
    EXPECT_EQ(list.DecodeImage(&request, true).Take(), QERR::InvalidArgument);
    conduit.Record()->size = 712;
    conduit.SetFormat(42);  // not in the list
    EXPECT_EQ(list.DecodeImage(&request, true).Take(), QERR::InvalidArgument);
    // The refusals come before the codec is reached, and none of them leaves the list locked.
    EXPECT_TRUE(m_codec->calls.empty());
    EXPECT_FALSE(list.IsLocked());
    list.CleanupFile(&request, nullptr);
}

// The office bridges answer 101 here: the list holds no filter record and
// the conduit double takes no header.
TEST_F(DispatcherTest, DecodeRoadsByFormatAndCodecAnswer) {
    // `answers` scripts the codec by format, `decodes` counts its Decode calls, and `formatsSet`
    // lists the format changes. For example, format 505 answered with 103 goes to the office
    // bridge; with pixels wanted the codec is then asked again, giving two decodes and 103. Code
    // 304 on a .cdr file is final when pixels are wanted, but for information alone the extension
    // leads to format 520 and the bridge's 101.
    struct Case {
        const char* name;
        uint32_t format;
        std::string file;
        bool pixels;
        std::map<uint32_t, QiroErrorCode> answers;
        QiroErrorCode result;
        int decodes;
        std::vector<uint32_t> formatsSet;
        const char16_t* road;
    } cases[] = {
        {"codec success", 26, "a.jpg", true, {}, 0, 1, {}, nullptr},
        {"office ID, codec does not know it, information", 505, "a.pct", false, {{505, 103}}, 101, 1, {},
         u"CFileFormat::GetInfoMSImportFormat"},
        {"office ID, codec does not know it, pixels, codec again", 505, "a.pct", true, {{505, 103}}, 103, 2, {},
         u"CFileFormat::DecodeMSImportFormat"},
        {"WPG rejected, retried through filter 506 (not listed)", 57, "a.wpg", true, {{57, 539}},
         QERR::InvalidArgument, 1, {}, nullptr},
        {"GIF failure with pixels keeps its code", 26, "a.cdr", true, {{26, 304}}, 304, 1, {}, nullptr},
        {"GIF failure without pixels goes to the extension's filter", 26, "a.cdr", false, {{26, 304}}, 101, 1, {520},
         u"CFileFormat::GetInfoMSImportFormat"},
        {"other failure with pixels goes to the extension's filter", 26, "a.cdr", true, {{26, 309}}, 101, 1, {520},
         u"CFileFormat::DecodeMSImportFormat"},
        {"failure without a filter for the extension", 26, "a.jpg", true, {{26, 309}}, 309, 1, {}, nullptr},
        {"a format the codec never sees goes to the extension's filter", 107, "a.cdr", true, {}, 101, 0, {520},
         u"CFileFormat::DecodeMSImportFormat"},
        {"a format the codec never sees, no filter for the extension", 107, "a.f107", false, {}, 103, 0, {},
         nullptr},
        {"cancel is never retried", 26, "a.cdr", false, {{26, 100}}, 100, 1, {}, nullptr},
        {"office filter format", 520, "a.cdr", true, {}, 101, 0, {}, u"CFileFormat::DecodeMSImportFormat"},
        {"plug-in format without its handle", 1400, "a.plg", false, {}, QERR::InvalidArgument, 0, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Codec, conduit and trace lines are shared by all cases, so the logs are emptied before
        // each one.
        nexa::ClearDebugOutput();
        m_codec->calls.clear();
        m_codec->answers = c.answers;
        conduit.formatsSet.clear();
        conduit.wantsImage = c.pixels;
        tSFILEREQUEST request;
        // Also sets the conduit's format again, which the case before may have left at 520.
        Prepare(request, File(c.file, "content"), c.format);
        ASSERT_EQ(list.InitFileForRead(&request).Take(), 0);
        EXPECT_EQ(list.DecodeImage(&request, true).Take(), c.result);
        EXPECT_EQ(m_codec->Count("Decode"), c.decodes);
        EXPECT_EQ(conduit.formatsSet, c.formatsSet);
        // Cases without a road name leave the trace unchecked.
        if (c.road) { EXPECT_TRUE(Traced(c.road)); }
        EXPECT_FALSE(list.IsLocked());
        list.CleanupFile(&request, nullptr);
    }
}

TEST_F(DispatcherTest, WpgRejectedIsRetriedThroughFilter506WhenListed) {
    // Listed under .wpx, so the .wpg file cannot lead to it by extension. The retry has to find it
    // by its ID.
    list.Add(506, FFMT_TYPE_MSI_FILTER, u".wpx");
    for (QiroErrorCode rejection : {539, QERR::OpenFailed}) {
        nexa::ClearDebugOutput();
        m_codec->answers = {{57, rejection}};
        conduit.formatsSet.clear();
        conduit.wantsImage = true;
        tSFILEREQUEST request;
        Prepare(request, File("a.wpg", "content"), 57);
        ASSERT_EQ(list.InitFileForRead(&request).Take(), 0);
        EXPECT_EQ(list.DecodeImage(&request, true).Take(), QERR::InvalidArgument);  // no filter record
        // The conduit is moved to 506 before the bridge runs, and stays there although the bridge
        // fails.
        EXPECT_EQ(conduit.formatsSet, std::vector<uint32_t>{506});
        EXPECT_TRUE(Traced(u"CFileFormat::DecodeMSImportFormat"));
        list.CleanupFile(&request, nullptr);
    }
}

TEST_F(DispatcherTest, DecodeSettingsOverlayKeepsWhatIsNotASetting) {
    tSFILEREQUEST request;
    Prepare(request, u"x.jpg", 26);
    conduit.wantsImage = true;
    conduit.thumbnailTarget = true;
    // The parameters are viewed as raw bytes in order to watch parts that the settings must leave
    // alone.
    auto* bytes = reinterpret_cast<uint8_t*>(&conduit.parms);
    bytes[77] = 1;
    // Each byte differs from its neighbour, so moved data shows as well as cleared data. The first
    // is 1312 * 7, which is 224 when cut to a byte. The range ends before 1888.
    for (size_t i = 1312; i < 1888; ++i) bytes[i] = uint8_t(i * 7);
    conduit.parms.quality = 55;  // not a decode setting of format 26: cleared
    hook.Profile().WriteInt(u"Decoding\\General", u"AutoRotate", 0);
    // The stored prompt is on, yet the thumbnail target overrides it below. Without that target
    // the same setting gives 1 at the end of the test.
    hook.Profile().WriteInt(u"Decoding\\General", u"Prompt", 1);
    ASSERT_EQ(list.GetDecodeSettings(QFF_JPG, &request).Take(), 0);
    EXPECT_EQ(request.bAutoRotate, 0);
    EXPECT_EQ(bytes[77], 1);
    for (size_t i = 1312; i < 1888; ++i) ASSERT_EQ(bytes[i], uint8_t(i * 7)) << i;
    EXPECT_EQ(conduit.parms.formatId, QFF_JPG);
    EXPECT_EQ(conduit.parms.quality, 0);
    EXPECT_EQ(conduit.parms.showImportOptions, 0);  // a thumbnail read shows no import options

    // The metafile settings laid over an office format keep the office format's ID.
    conduit.SetFormat(520);
    conduit.thumbnailTarget = false;
    ASSERT_EQ(list.GetDecodeSettings(QFF_WMF, &request).Take(), 0);
    EXPECT_EQ(conduit.parms.formatId, EQiroFileFormats(520));
    // No image width was stored in this test, so 100 is the value used in its absence.
    EXPECT_EQ(conduit.parms.rawWidth, 100u);
    EXPECT_EQ(conduit.parms.showImportOptions, 1);
}

// The settings format and the conduit's format are separate: format 38 reads the metafile section
// through 56 and still keeps its own ID in the parameters.
TEST_F(DispatcherTest, DecodeSettingsSectionsAndInformationReads) {
    struct Case {
        uint32_t conduitFormat;
        EQiroFileFormats settings;
        bool wantsImage;
        // Null means that no settings may be read, which is checked by the conduit having no
        // logged call.
        const char* section;
    } cases[] = {
        {26, QFF_JPG, false, nullptr},  // information only: nothing done
        {47, QFF_RAW, true, "Encoding\\RAW"},
        {36, QFF_PCD, false, "Decoding\\PCD"},
        {38, EQiroFileFormats(56), false, "Decoding\\MetaFile"},
    };
    for (const Case& c : cases) {
        hook.ClearCalls();
        conduit.calls.clear();
        tSFILEREQUEST request;
        Prepare(request, u"x", c.conduitFormat);
        conduit.wantsImage = c.wantsImage;
        ASSERT_EQ(list.GetDecodeSettings(c.settings, &request).Take(), 0);
        if (!c.section) {
            EXPECT_TRUE(conduit.calls.empty());
            // The hook was not asked anything in this case, so there is no first call to look at.
            continue;
        }
        ASSERT_FALSE(hook.Calls().empty());
        // The first profile access shows which section was chosen.
        EXPECT_EQ(hook.Calls().front().section.Utf8(), c.section);
        EXPECT_EQ(conduit.parms.formatId, EQiroFileFormats(c.conduitFormat));
    }
}

TEST_F(DispatcherTest, PostScriptSettingsKeepTheFormatOfTheFile) {
    // SetUp does not list 38, and DecodeImage refuses a format that is not in the list.
    list.Add(38, FFMT_TYPE_STANDARD, u".eps2");
    tSFILEREQUEST request;
    Prepare(request, File("a.eps2", "content"), 38);
    ASSERT_EQ(list.InitFileForRead(&request).Take(), 0);
    ASSERT_EQ(list.DecodeImage(&request, true).Take(), 0);
    EXPECT_EQ(conduit.parms.formatId, EQiroFileFormats(38));
    EXPECT_EQ(conduit.parms.resolution, 72u);
    ASSERT_EQ(m_codec->calls.size(), 1u);
    // The codec must see the file's own format, not the one whose settings were borrowed.
    EXPECT_EQ(m_codec->calls[0].format, 38u);
    list.CleanupFile(&request, nullptr);
}

TEST_F(DispatcherTest, MetafileFormatsTakeTheMetafileSettingsFirst) {
    // The stored metafile settings reach the conduit for exactly these formats.
    hook.Profile().WriteInt(u"Decoding\\MetaFile", u"ImageWidth", 321);
    const struct {
        uint32_t format;
        FFMT_TYPE type;
        bool metafileSettings;
    } cases[] = {
        {7, FFMT_TYPE_STANDARD, true},    {13, FFMT_TYPE_STANDARD, true}, {15, FFMT_TYPE_STANDARD, true},
        {30, FFMT_TYPE_STANDARD, true},   {40, FFMT_TYPE_STANDARD, true}, {51, FFMT_TYPE_STANDARD, true},
        {57, FFMT_TYPE_FILTER_DLL, true}, {503, FFMT_TYPE_FILTER_DLL, true},
        {26, FFMT_TYPE_STANDARD, false},  {53, FFMT_TYPE_STANDARD, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // 26 and 57 are already in the list from SetUp, so only the others are added.
        if (c.format != 26 && c.format != 57) list.Add(c.format, c.type, (u".f" + nexa::Utf8ToUtf16(std::to_string(c.format))).c_str());
        tSFILEREQUEST request;
        Prepare(request, File("a.f" + std::to_string(c.format), "content"), c.format);
        conduit.wantsImage = true;
        // Neither expected result is 5: metafile formats take the stored 321, and the others have
        // the field cleared to 0. A road that skipped the settings would leave 5.
        conduit.parms.rawWidth = 5;
        ASSERT_EQ(list.InitFileForRead(&request).Take(), 0);
        // The decode's own result does not matter here, only what the settings step left in the
        // conduit.
        list.DecodeImage(&request, true).Take();
        EXPECT_EQ(conduit.parms.rawWidth, c.metafileSettings ? 321u : 0u);
        EXPECT_EQ(conduit.parms.formatId, EQiroFileFormats(c.format));
        list.CleanupFile(&request, nullptr);
    }
}

// The dispatcher's copies of the conduit's encode parameters are given back
// on every road: the shared array keeps the conduit's one reference.
TEST_F(DispatcherTest, EncodeParameterCopiesAreGivenBackOnEveryRoad) {
    list.Add(17, FFMT_TYPE_STANDARD, u".ps2");
    list.Add(38, FFMT_TYPE_STANDARD, u".eps2");
    struct Case {
        const char* road;
        uint32_t format;
        const char* file;
        QiroErrorCode codec;
    } cases[] = {
        {"decode settings", 26, "a.jpg", QERR::Success},
        {"decode settings, codec failure", 26, "b.jpg", 309},
        {"metafile settings", 57, "a.wpg", QERR::Success},
        {"PostScript settings", 17, "a.ps2", QERR::Success},
        {"PostScript settings for 38", 38, "a.eps2", QERR::Success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        m_codec->answers = {{c.format, c.codec}};
        conduit.wantsImage = true;
        tSFILEREQUEST request;
        Prepare(request, File(c.file, "content"), c.format);
        conduit.parms.sharedArray = new uint8_t[8]();
        // The conduit holds the one reference to this array. A copy of the parameters made by the
        // dispatcher raises the count for as long as it lives.
        conduit.parms.sharedArrayRefs = new uint32_t(1);
        uint32_t* refs = conduit.parms.sharedArrayRefs;
        ASSERT_EQ(list.InitFileForRead(&request).Take(), 0);
        EXPECT_EQ(list.DecodeImage(&request, false).Take(), c.codec);
        // The same counter must still be in place, and its value must be 1. A copy not given back
        // would leave 2.
        EXPECT_EQ(conduit.parms.sharedArrayRefs, refs);
        EXPECT_EQ(*refs, 1u);
        // Gives back this round's array before the next round puts a new one in its place. The
        // counter must not be read after this.
        EncodeParmsRelease(conduit.parms);
        list.CleanupFile(&request, nullptr);
    }
}

// Formats of the filter module type go to the codec directly in both directions, and its codes,
// 309 and 217, come back unchanged.
TEST_F(DispatcherTest, FilterModuleFormatsDecodeAndEncodeThroughTheCodec) {
    list.Add(22, FFMT_TYPE_FILTER_DLL, u".f22");
    tSFILEREQUEST read;
    Prepare(read, File("a.f22", "content"), 22);
    conduit.wantsImage = true;
    ASSERT_EQ(list.InitFileForRead(&read).Take(), 0);
    m_codec->answers = {{22, 309}};
    EXPECT_EQ(list.DecodeImage(&read, true).Take(), 309);
    list.CleanupFile(&read, nullptr);
    tSFILEREQUEST write;
    Prepare(write, nexa::Utf8ToUtf16((m_folder / "b.f22").string()), 22);
    ASSERT_EQ(list.InitFileForWrite(&write).Take(), 0);
    m_codec->answers = {{22, 217}};
    EXPECT_EQ(list.EncodeImage(&write).Take(), 217);
    list.CleanupFile(&write, nullptr);
    // One call each way shows that neither failure led to a second attempt.
    ASSERT_EQ(m_codec->calls.size(), 2u);
    EXPECT_EQ(m_codec->calls[0].operation, "Decode");
    EXPECT_EQ(m_codec->calls[1].operation, "Encode");
    EXPECT_EQ(m_codec->calls[1].format, 22u);
    EXPECT_FALSE(list.IsLocked());
}

// Whatever a codec throws ends the request with the code of its kind: its
// own code for a CQException, else 202 on a decode and 203 on a save, a
// failed allocation included. The list is unlocked on every road.
TEST_F(DispatcherTest, AnExceptionOfTheCodecEndsAsTheRequestsCode) {
    // `raise` is run by the codec double inside its call, after logging it, so the exception
    // starts where a real codec's would.
    struct Case {
        const char* name;
        std::function<void()> raise;
        QiroErrorCode decode, encode;
    } cases[] = {
        {"a code", [] { throw CQException(309); }, 309, 309},
        {"memory", [] { throw std::bad_alloc(); }, QERR::OpenFailed, QERR::SaveFailed},
        {"any other exception", [] { throw std::runtime_error("codec"); }, QERR::OpenFailed, QERR::SaveFailed},
        {"not an exception class", [] { throw 42; }, QERR::OpenFailed, QERR::SaveFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_codec->raise = c.raise;
        conduit.wantsImage = true;
        tSFILEREQUEST request;
        Prepare(request, File("thrown.jpg", "content"), 26);
        ASSERT_EQ(list.InitFileForRead(&request).Take(), 0);
        EXPECT_EQ(list.DecodeImage(&request, false).Take(), c.decode);
        EXPECT_FALSE(list.IsLocked());
        // The same record serves the save next. Its file object has to go first, because Prepare
        // overwrites the pointer.
        list.CleanupFile(&request, nullptr);
        Prepare(request, nexa::Utf8ToUtf16((m_folder / "thrown-out.jpg").string()), 26);
        ASSERT_EQ(list.InitFileForWrite(&request).Take(), 0);
        EXPECT_EQ(list.EncodeImage(&request).Take(), c.encode);
        EXPECT_FALSE(list.IsLocked());
        list.CleanupFile(&request, nullptr);
    }
    m_codec->raise = nullptr;
}

TEST_F(DispatcherTest, EncodeShowsTheStatusTextWhileTheCodecRuns) {
    tSFILEREQUEST request;
    Prepare(request, nexa::Utf8ToUtf16((m_folder / "picture.jpg").string()), 26);
    request.statusControl.m_bShowStatus = 1;
    ASSERT_EQ(list.InitFileForWrite(&request).Take(), 0);
    m_codec->answers = {{26, 217}};
    EXPECT_EQ(list.EncodeImage(&request).Take(), 217);
    // The text is checked through the codec's log, as the dispatcher has emptied it by the time
    // EncodeImage returns.
    ASSERT_EQ(m_codec->calls.size(), 1u);
    // The title was set to the full path, but only the file name is shown.
    EXPECT_EQ(m_codec->calls[0].statusText, u"Saving picture.jpg");
    EXPECT_EQ(std::u16string(request.statusControl.GetText()), u"");
    EXPECT_FALSE(list.IsLocked());
    list.CleanupFile(&request, nullptr);

    tSFILEREQUEST plugin;
    Prepare(plugin, nexa::Utf8ToUtf16((m_folder / "p.plg").string()), 1400);
    ASSERT_EQ(list.InitFileForWrite(&plugin).Take(), 0);
    // This list's plug-in format carries no handle, so the bridge refuses it.
    EXPECT_EQ(list.EncodeImage(&plugin).Take(), QERR::InvalidArgument);
    list.CleanupFile(&plugin, nullptr);
}

TEST_F(DispatcherTest, ListsWithoutACodecOrAHookRefuse) {
    // Both attempts to initialise this list fail, so it has formats but neither hook nor codec.
    CTestFormatList bare;
    EXPECT_EQ(bare.Initialize(nullptr, m_codec).Take(), QERR::InvalidArgument);
    EXPECT_EQ(bare.Initialize(&hook, nullptr).Take(), QERR::InvalidArgument);
    ASSERT_EQ(bare.InitializeList().Take(), 0);
    bare.Add(26, FFMT_TYPE_STANDARD, u".jpg");
    tSFILEREQUEST request;
    ASSERT_EQ(bare.InitializeFileRequest(&request, conduit.Record(), nullptr).Take(), 0);
    wcscpy_bounded(request.szPath, 513, File("a.jpg", "content").c_str());
    request.dwStorageKind = eStorageDisk;
    conduit.SetFormat(26);
    // For this format the settings are read only when pixels are wanted, so without this line the
    // missing hook would not be met.
    conduit.wantsImage = true;
    ASSERT_EQ(bare.InitFileForRead(&request).Take(), 0);
    // No hook: the stored settings cannot be read.
    EXPECT_EQ(bare.DecodeImage(&request, true).Take(), QERR::InvalidArgument);
    // Called directly to get past the settings step, which would refuse first and hide the check
    // for the codec.
    EXPECT_EQ(bare.DecodeInternalFormat(&request, true).Take(), QERR::InvalidArgument);  // no codec
    bare.CleanupFile(&request, nullptr);
    bare.Reset();
}

TEST(ImportLock, CountsItsCallers) {
    CIXCriticalSection section;
    EXPECT_TRUE(section.Lock());
    EXPECT_TRUE(section.Lock());
    // The same thread may lock again, and each lock is counted. The count stops at 0, so a surplus
    // unlock cannot make a later lock come out wrong.
    EXPECT_EQ(section.GetLockCount(), 2);
    EXPECT_TRUE(section.Unlock());
    EXPECT_TRUE(section.Unlock());
    EXPECT_TRUE(section.Unlock());  // one too many changes nothing
    EXPECT_EQ(section.GetLockCount(), 0);
}

TEST(OpenOptions, ModeResolutionAndWarnings) {
    // `resolved` is the mode after SetFormat when none was chosen: 2 with pixels and 1 without for
    // QFF_LUM and 44, and 0 for QFF_JPG either way.
    struct Case {
        EQiroFileFormats format;
        bool pixels;
        uint32_t resolved;
    } cases[] = {{QFF_LUM, true, 2}, {QFF_LUM, false, 1}, {EQiroFileFormats(44), true, 2},
                 {EQiroFileFormats(44), false, 1}, {QFF_JPG, true, 0}, {QFF_JPG, false, 0}};
    for (const Case& c : cases) {
        CFileFormatOptions options;
        EXPECT_EQ(options.GetOptions()->size, 60u);
        options.SetFormat(c.format, c.pixels);
        EXPECT_EQ(options.GetOptions()->resolvedMode, c.resolved) << c.format << " " << c.pixels;
        EXPECT_EQ(options.GetOptions()->pixelsWanted, c.pixels ? 1u : 0u);
    }
    CFileFormatOptions options;
    // Set before SetFormat, which would otherwise resolve this format with pixels to 2.
    options.GetOptions()->modePixels = 1;
    options.SetFormat(QFF_LUM, true);
    EXPECT_EQ(options.GetOptions()->resolvedMode, 1u);  // a chosen mode stays
    SOpenOptions& record = *options.GetOptions();
    record.warningCount = 9;  // a format module that reports too many
    // Fills the five places with 560 to 564. The reported count of 9 is cut to 5, so index 4 gives
    // 564, and an index outside the range gives 0 instead of reading past the array.
    for (int i = 0; i < 5; ++i) record.warnings[i] = 560 + i;
    EXPECT_EQ(options.GetWarningCount(), 5);
    EXPECT_EQ(options.GetWarning(4).Take(), 564);
    EXPECT_EQ(options.GetWarning(5).Take(), 0);
    EXPECT_EQ(options.GetWarning(-1).Take(), 0);
}

TEST_F(DispatcherTest, ImageInformationDecodesAKnownFormatAndRefusesAnUnknownOne) {
    tSFILEREQUEST request;
    Prepare(request, File("a.jpg", "content"), 26);
    ASSERT_EQ(list.InitFileForRead(&request).Take(), 0);
    // With a known format and no identification asked for, the codec decodes directly and the
    // conduit's format is not set.
    EXPECT_EQ(list.GetImageInfo(&request, false).Take(), 0);
    EXPECT_EQ(m_codec->Count("Decode"), 1);
    // Identification by content: what the codec recognises is decoded, nothing recognised ends with 103.
    conduit.SetFormat(0);
    m_codec->identifyAs = QFF_JPG;
    EXPECT_EQ(list.GetImageInfo(&request, true).Take(), 0);
    // The log was never cleared, so its single entry also shows that the first read changed no
    // format.
    EXPECT_EQ(conduit.formatsSet, std::vector<uint32_t>{26});
    EXPECT_EQ(m_codec->Count("Decode"), 2);
    conduit.SetFormat(0);
    m_codec->identifyAs = QFF_NONE;
    EXPECT_EQ(list.GetImageInfo(&request, true).Take(), QERR::WrongFileType);
    // The count stays at 2: a file that nobody recognises is not decoded.
    EXPECT_EQ(m_codec->Count("Decode"), 2);
    list.CleanupFile(&request, nullptr);
}

TEST_F(DispatcherTest, ImageInformationOfAFileThatCannotBeOpened) {
    const std::u16string path = File("gone.jpg", "content");
    tSFILEREQUEST request;
    Prepare(request, path, 26);
    ASSERT_EQ(list.InitFileForRead(&request).Take(), 0);
    // Removed only after InitFileForRead, which would itself report the missing file. This way the
    // failure comes from the open inside GetImageInfo.
    fs::remove(m_folder / "gone.jpg");
    // The file object's own code for the open comes back; nothing is decoded or identified.
    for (bool identify : {false, true}) EXPECT_EQ(list.GetImageInfo(&request, identify).Take(), QERR::FileNotFound) << identify;
    EXPECT_TRUE(m_codec->calls.empty());
    EXPECT_TRUE(conduit.formatsSet.empty());
    // A failed open must not leave the list locked, or later requests would be held up.
    EXPECT_FALSE(list.IsLocked());
    list.CleanupFile(&request, nullptr);
}
