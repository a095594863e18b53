// The native office import road with real filter modules: each filter
// answer and code, the picture checks, the raster road drawing as the
// imaging stand-in draws, the vector road, the temporary copy and the
// current directory.
#include <gtest/gtest.h>

#include "FilterTestSupport.h"
#include "platform/MetafileFixtures.h"
#include "gdiplus.h"
#include "requests/filters/FilterFiles.h"

namespace {

using namespace filtertests;

// Runs filter modules registered as kind 0 and checks the code, the delivered picture and what is
// left behind. Tables supply the module and the script, which Draw writes into the drawing for the
// filter to act on, while the conduit's flags choose between raster, thumbnail and vector. A
// second group draws the same metafile bytes through the flat imaging functions and compares
// pixels. The other tests cover paths, the choice of road, cancelling, the information bridge and
// the temporary copy. The current directory belongs to the whole process, so a test that changes
// it must put it back.
struct SNativeCase {
    const char* name;
    const char* module;
    const char* script;
    // The thumbnail flag wins: vector alone ends with 124, vector with thumbnail is drawn as a
    // raster.
    bool thumbnail, vector;
    // Some of the filter's answers are mapped: 5307, 5308 and 5314 become 5301, as do a missing
    // import entry and a throw during the import; 5310, 5319 and 5355 become 100; 4242 passes
    // unchanged. A picture that is missing or fails the size checks gives 5202.
    QiroErrorCode code;
    LONG width, height;  // of what was delivered, when the code is 0
};

class NativeFilterAnswers : public CFilterFixture, public ::testing::WithParamInterface<SNativeCase> {};

TEST_P(NativeFilterAnswers, GiveTheirCodeAndLeaveNothingBehind) {
    const SNativeCase& c = GetParam();
    Register(FilterModule(c.module), 0);
    Draw(c.script);
    conduit.thumbnail = c.thumbnail;
    conduit.vector = c.vector;
    const fs::path before = fs::current_path();
    EXPECT_EQ(Decode(), c.code);
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(TempFiles(), 0u) << "the temporary copy is gone";
    if (c.code != 0) {
        EXPECT_FALSE(conduit.image.IsAttached());
        return;
    }
    ASSERT_TRUE(conduit.image.IsAttached());
    EXPECT_EQ(conduit.image.GetWidth(), c.width);
    EXPECT_EQ(conduit.image.GetHeight(), c.height);
    EXPECT_EQ(conduit.header.width, c.width);
    EXPECT_EQ(conduit.header.fileSize, fs::file_size(drawingPath));
    // Compared as a whole list, so order and number count: the attributes first, then exactly one
    // picture.
    const std::vector<std::string> delivered{"SetGraphicAttributes", c.thumbnail ? "SetEmbeddedThumbnail" : "SetCompositeDib"};
    EXPECT_EQ(conduit.calls, delivered);
}

// Sizes are box times 96 over inch: 100 by 50 at inch 192 gives 50 by 25, and width 1 at inch 200
// gives 0.48, which rounds to nothing and is refused. The limit is tried one step over, at 32768,
// which the tall box reaches as -16384 to 16384. The box from -2000000000 to 2000000000 is
// 4000000000 wide, more than a signed 32-bit number holds, so the width must not wrap into the
// valid range. For a thumbnail, a box without width or a negative inch gives 578 by 578 instead of
// a refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, NativeFilterAnswers,
    ::testing::Values(
        SNativeCase{"EnhancedForm", "Enhanced", "", false, false, 0, 100, 50},
        SNativeCase{"CurrentForm", "Current", "", false, false, 0, 100, 50},
        SNativeCase{"WindowsForm", "Windows", "", false, false, 0, 100, 50},
        SNativeCase{"OldForm", "Old", "", false, false, 0, 100, 50},
        SNativeCase{"AskedAgainInTheOldForm", "Retried", "", false, false, 0, 100, 50},
        SNativeCase{"UpperCaseImportName", "UpperImport", "", false, false, 0, 100, 50},
        SNativeCase{"RunsInTheCopysFolder", "Enhanced", "expect-cwd", false, false, 0, 100, 50},
        SNativeCase{"UnknownForm", "Unknown", "", false, false, 5202, 0, 0},
        SNativeCase{"NoInformationEntry", "NoInfo", "", false, false, 5202, 0, 0},
        SNativeCase{"InformationThrows", "InfoThrows", "", false, false, 5202, 0, 0},
        SNativeCase{"NoImportEntry", "NoImport", "", false, false, 5301, 0, 0},
        SNativeCase{"ImportThrows", "Enhanced", "throw", false, false, 5301, 0, 0},
        SNativeCase{"Answer5307", "Enhanced", "answer 5307", false, false, 5301, 0, 0},
        SNativeCase{"Answer5308", "Windows", "answer 5308", false, false, 5301, 0, 0},
        SNativeCase{"Answer5314", "Old", "answer 5314", false, false, 5301, 0, 0},
        SNativeCase{"Answer5310", "Enhanced", "answer 5310", false, false, 100, 0, 0},
        SNativeCase{"Answer5319", "Enhanced", "answer 5319", false, false, 100, 0, 0},
        SNativeCase{"Answer5355", "Enhanced", "answer 5355", false, false, 100, 0, 0},
        SNativeCase{"OtherAnswerPassesThrough", "Enhanced", "answer 4242", false, false, 4242, 0, 0},
        SNativeCase{"NoPicture", "Enhanced", "picture 0", false, false, 5202, 0, 0},
        SNativeCase{"InvertedBox", "Enhanced", "box 100 50 0 0", false, false, 0, 100, 50},
        SNativeCase{"HalfInch", "Windows", "inch 192", false, false, 0, 50, 25},
        SNativeCase{"DegenerateBox", "Enhanced", "box 10 0 10 50", false, false, 5202, 0, 0},
        SNativeCase{"DegenerateBoxThumbnail", "Enhanced", "box 10 0 10 50", true, false, 0, 578, 578},
        SNativeCase{"InchZero", "Windows", "inch 0", false, false, 5202, 0, 0},
        SNativeCase{"InchNegative", "Enhanced", "inch -96", false, false, 5202, 0, 0},
        SNativeCase{"InchNegativeThumbnail", "Enhanced", "inch -96", true, false, 0, 578, 578},
        SNativeCase{"RoundsToNothing", "Enhanced", "box 0 0 1 100\ninch 200", false, false, 5202, 0, 0},
        SNativeCase{"WiderThan32767", "Enhanced", "box 0 0 32768 100", false, false, 5202, 0, 0},
        SNativeCase{"TallerThan32767", "Enhanced", "box 0 -16384 100 16384", false, false, 5202, 0, 0},
        SNativeCase{"WidthBeyond32Bits", "Enhanced", "box -2000000000 0 2000000000 100\ninch 1", false, false, 5202, 0, 0},
        SNativeCase{"VectorRoadIsTheCodecs", "Windows", "", false, true, 124, 0, 0},
        SNativeCase{"VectorAskedOfAnEnhancedFilter", "Enhanced", "", false, true, 124, 0, 0},
        SNativeCase{"VectorWithAThumbnailIsRaster", "Windows", "", true, true, 0, 100, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture the stand-in draws from a metafile file of the same bytes, at the frame's size.
std::vector<BYTE> DrawnByTheImagingStandIn(const fs::path& file) {
    using namespace Gdiplus::DllExports;
    Gdiplus::GpImage* picture = nullptr;
    EXPECT_EQ(GdipLoadImageFromFile(nexa::Utf8ToUtf16(file.string()).c_str(), &picture), Gdiplus::Ok);
    Gdiplus::GpBitmap* canvas = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromScan0(100, 50, 0, Gdiplus::PixelFormat32bppRGB, nullptr, &canvas), Gdiplus::Ok);
    Gdiplus::GpGraphics* graphics = nullptr;
    EXPECT_EQ(GdipGetImageGraphicsContext(reinterpret_cast<Gdiplus::GpImage*>(canvas), &graphics), Gdiplus::Ok);
    UINT w = 0, h = 0;
    GdipGetImageWidth(picture, &w);
    GdipGetImageHeight(picture, &h);
    EXPECT_EQ(GdipDrawImageRectRectI(graphics, picture, 0, 0, 100, 50, 0, 0, INT(w), INT(h), Gdiplus::UnitPixel,
                                     nullptr, nullptr, nullptr),
              Gdiplus::Ok);
    GdipDeleteGraphics(graphics);
    Gdiplus::BitmapData locked{};
    const Gdiplus::Rect all{0, 0, 100, 50};
    EXPECT_EQ(GdipBitmapLockBits(canvas, &all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppRGB, &locked), Gdiplus::Ok);
    std::vector<BYTE> bgr;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            // Stride is signed and can be negative for a bottom-up bitmap, so the row offset is
            // worked out as ptrdiff_t. The fourth byte of each pixel is dropped, which gives the
            // layout that Pixels returns.
            const BYTE* p = static_cast<const BYTE*>(locked.Scan0) + ptrdiff_t(locked.Stride) * y + 4 * x;
            bgr.insert(bgr.end(), p, p + 3);
        }
    GdipBitmapUnlockBits(canvas, &locked);
    GdipDisposeImage(reinterpret_cast<Gdiplus::GpImage*>(canvas));
    GdipDisposeImage(picture);
    return bgr;
}

struct SRasterCase {
    const char* name;
    const char* module;
    bool windows;
};

class NativeFilterRaster : public CFilterFixture, public ::testing::WithParamInterface<SRasterCase> {};

// The filter's metafile becomes the picture its file would be: same bytes
// drawn by the same renderer, and the rectangle's colour at its centre.
TEST_P(NativeFilterRaster, DrawsTheMetafileAsItsFileIsDrawn) {
    Register(FilterModule(GetParam().module), 0);
    Draw("");
    ASSERT_EQ(Decode(), 0);
    const fs::path file = root / (GetParam().windows ? "picture.wmf" : "picture.emf");
    const std::vector<BYTE> bytes = GetParam().windows ? metafixtures::RedRectangleWmf() : metafixtures::RedRectangleEmf();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::vector<BYTE> drawn = Pixels(conduit.image);
    ASSERT_EQ(drawn, DrawnByTheImagingStandIn(file));
    // (25 * 100 + 50) * 3 = 7650 is the blue byte of the centre pixel; 7652 is the red one.
    const size_t centre = (25 * 100 + 50) * 3;
    EXPECT_EQ(drawn[centre + 2], 255) << "the red rectangle";
    EXPECT_EQ(drawn[centre], 0);
    EXPECT_EQ(drawn[0], 255) << "white around it";
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeFilterRaster,
                         ::testing::Values(SRasterCase{"Windows", "Windows", true}, SRasterCase{"Old", "Old", true},
                                           SRasterCase{"Enhanced", "Enhanced", false}),
                         [](const auto& info) { return std::string(info.param.name); });

using NativeFilterRoad = CFilterFixture;

TEST_F(NativeFilterRoad, AnEmptyOrMissingDrawingGives201AndNoCopy) {
    Register(FilterModule("Enhanced"), 0);
    Draw("");
    fs::resize_file(drawingPath, 0);
    EXPECT_EQ(Decode(), 201);
    fs::remove(drawingPath);
    EXPECT_EQ(Decode(), 201);
    EXPECT_EQ(TempFiles(), 0u);
}

// The current directory comes back from the handle kept to it, even when
// its path is longer than any buffer and the filter throws.
TEST_F(NativeFilterRoad, TheCurrentDirectoryComesBackAfterAThrow) {
    Register(FilterModule("Enhanced"), 0);
    Draw("throw");
    fs::path deep = root;
    // Twelve names of 60 letters with their separators add 732 characters, while each name stays
    // under the 255 that file systems commonly allow.
    for (int i = 0; i < 12; ++i) deep /= std::string(60, char('a' + i));
    fs::create_directories(deep);
    const fs::path before = fs::current_path();
    fs::current_path(deep);
    EXPECT_EQ(Decode(), 5301);
    EXPECT_EQ(fs::current_path(), deep);
    // Needed before TearDown deletes the folder: the process would otherwise go on in a directory
    // that no longer exists.
    fs::current_path(before);
}

struct SPathCase {
    const char* name;
    const char* module;
    // Separators and "drawing.cgm" add 13 to this after the root, so 250 makes 263 characters and
    // 120 makes 133. The old form takes the path at 40 and refuses it at 120; the enhanced one
    // refuses it at 250.
    size_t folderChars;  // a folder of this many characters holds the drawing
    bool lossy;          // its name has a lone surrogate
    QiroErrorCode code;
};

class NativeFilterPaths : public CFilterFixture, public ::testing::WithParamInterface<SPathCase> {};

// Without a copy the request's own path goes to the filter: only when it
// converts without loss and fits the record (never cut).
TEST_P(NativeFilterPaths, WithoutACopyTheRequestsPathMustFit) {
    const SPathCase& c = GetParam();
    Register(FilterModule(c.module), 0);
    // With no folder to write to, the temporary copy cannot be made, and the filter gets the
    // request's path instead.
    setenv("TMPDIR", (root / "no-such-folder").c_str(), 1);
    fs::path folder = root / std::string(c.folderChars, 'f');
    fs::create_directories(folder);
    drawingPath = folder / "drawing.cgm";
    Draw("expect-cwd");
    NewRequest();
    if (c.lossy) {
        const size_t end = std::char_traits<WCHAR>::length(request.szPath);
        // Half of a surrogate pair has no valid form in another encoding. The drawing is copied to
        // the altered name too, so that 101 stands for the conversion and not for a missing file.
        request.szPath[end] = 0xD800;
        request.szPath[end + 1] = 0;
        fs::copy_file(drawingPath, nexa::ToNativePath(request.szPath));
    }
    // Called directly: the fixture's Decode would build a new request and lose the changed path.
    EXPECT_EQ(SBridges::Decode(list, &request), c.code);
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeFilterPaths,
                         ::testing::Values(SPathCase{"Fits", "Enhanced", 10, false, 0},
                                           SPathCase{"TooLongForTheRecord", "Enhanced", 250, false, 101},
                                           SPathCase{"FitsTheOldRecord", "Old", 40, false, 0},
                                           SPathCase{"TooLongForTheOldRecord", "Old", 120, false, 101},
                                           SPathCase{"LostInConversion", "Enhanced", 10, true, 101}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeFilterRoad, TheDispatcherPicksTheRoadByTheRecord) {
    Draw("");
    // The conduit answers with this number when asked for the format, so changing it is enough to
    // select another road.
    conduit.format = QFF_BMP;
    EXPECT_EQ(Decode(), 0) << "below 500: nothing done";
    EXPECT_TRUE(conduit.calls.empty());
    conduit.format = QFF_OFFICE501;
    EXPECT_EQ(Decode(), 101) << "no filter record";
    Register(FilterModule("Enhanced"), 7, QFF_OFFICE501);
    EXPECT_EQ(Decode(), 0) << "another kind: nothing done";
    EXPECT_TRUE(conduit.calls.empty());
    Register(root / "missing.flt", 0, QFF_OFFICE502);
    conduit.format = QFF_OFFICE502;
    EXPECT_EQ(Decode(), 104) << "a module that does not load";
    EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(NativeFilterRoad, ACancelOnTheStatusGives100AndDeliversNothing) {
    Register(FilterModule("Enhanced"), 0);
    Draw("");
    NewRequest();
    // Set after NewRequest, which initialises the request, and followed by the bridge itself,
    // since Decode would start over with a new one.
    request.statusControl.m_bShowStatus = 1;
    request.statusControl.m_bCancel = 1;
    EXPECT_EQ(SBridges::Decode(list, &request), 100);
    // The cancel is pending from the start, yet progress stands at 75 with nothing delivered: it
    // takes effect before the picture goes out.
    EXPECT_EQ(request.statusControl.GetProgress(), 75);
    EXPECT_TRUE(conduit.calls.empty());
    EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(NativeFilterRoad, InformationIsTheFilesSize) {
    Draw("a drawing of some size");
    NewRequest();
    ASSERT_EQ(SBridges::Info(list, &request), 0);
    EXPECT_EQ(conduit.header.size, SGraphicAttributes::kSize);
    EXPECT_EQ(conduit.header.fileSize, fs::file_size(drawingPath));
    EXPECT_EQ(conduit.header.layerCount, 1u);
    // No filter is registered in this test and none is needed: the bridge reports the file's size
    // and leaves the width at 0.
    EXPECT_EQ(conduit.header.width, 0);
    fs::resize_file(drawingPath, 5ull << 30);  // sparse: the size goes whole into the 8-byte field
    ASSERT_EQ(SBridges::Info(list, &request), 0);
    // 5 << 30 is 5368709120; cut to 32 bits it would read 1073741824, so a narrow step on the way
    // would show.
    EXPECT_EQ(conduit.header.fileSize, 5ull << 30);
    fs::resize_file(drawingPath, 0);
    EXPECT_EQ(SBridges::Info(list, &request), 201);
    // The request still has its file object, so 101 shows that an empty path is refused by itself.
    request.szPath[0] = 0;
    EXPECT_EQ(SBridges::Info(list, &request), 101);
}

// A source whose reads fail after the first piece.
class CFailingSource final : public vcQFile {
public:
    CErrorAutoThrow Open(UINT) override { return QERR::Success; }
    CErrorAutoThrow Close() override { return QERR::Success; }
    CErrorAutoThrow Truncate() override { return QERR::NotSupported; }
    CErrorAutoThrow Read(void* buffer, DWORD count, DWORD* done) override {
        // The first call succeeds and every later one fails, so a copy already has bytes in it
        // when the error comes.
        if (m_reads++ > 0) return QERR::OpenFailed;
        std::memset(buffer, 'x', count);
        *done = count;
        return QERR::Success;
    }
    CErrorAutoThrow Write(const void*, DWORD, DWORD*) override { return QERR::NotSupported; }
    CErrorAutoThrow Seek(LONGLONG, UINT, ULONGLONG* position) override {
        *position = 0;
        return QERR::Success;
    }
    CErrorAutoThrow GetSize(ULONGLONG& size) override {
        size = 4096;
        return QERR::Success;
    }
    bool IsOpen() const override { return true; }
    bool CheckContent() override { return true; }
    const WCHAR* GetFilePath() const override { return u""; }

private:
    int m_reads = 0;
};

TEST_F(NativeFilterRoad, ACopyIsWholeFromTheCurrentPositionOrNothing) {
    Draw("0123456789");
    CQFileDisk source(nexa::Utf8ToUtf16(drawingPath.string()).c_str());
    ASSERT_EQ(source.Open(vcQFile::modeRead).Take(), 0);
    ULONGLONG position = 0;
    // The first line, "drawing" with its line end, is 8 bytes, so the copy starts at the script:
    // 19 bytes in the file, 11 in the copy.
    ASSERT_EQ(source.Seek(8, vcQFile::begin, &position).Take(), 0);
    char path[MAX_PATH];
    ASSERT_TRUE(CopyToAnsiTempFile(source, path));
    source.Close().Take();
    EXPECT_EQ(fs::path(path).parent_path(), temp);
    EXPECT_EQ(fs::path(path).filename().string().substr(0, 3), "_pf");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::ifstream copied(path);
    const std::string text{std::istreambuf_iterator<char>(copied), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, "0123456789\n");
    // Removed so that the last count sees only what the failed copy left.
    fs::remove(path);

    CFailingSource failing;
    EXPECT_FALSE(CopyToAnsiTempFile(failing, path));
    // The buffer still held the first copy's name, so this shows that a failure clears it.
    EXPECT_EQ(path[0], 0);
    EXPECT_EQ(TempFiles(), 0u) << "a partial copy is removed";
}

}  // namespace
