// The facade's thumbnail read end to end: refusals and what they leave of
// the caller's thumbnail and record, what the format module sees of the
// request, the host application's factories fetched once, flat files through
// the built-in codec (its embedded thumbnail kept or reduced), and layered
// documents rendered by the host.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "EncodeParms.h"
#include "FacadeTestSupport.h"
#include "HostDocument.h"
#include "HostExecutionContext.h"
#include "ImageInfo.h"
#include "QColorRef.h"
#include "QRowIterator.h"
#include "platform/GdiplusStandInTestSupport.h"
#include "requests/TestCodecLog.h"
#include "nexa_platform.h"
#include "winbase.h"
#include "wstr.h"

// Defined with the flat open tests; read by the serving test module.
extern "C" STestDecodeScript g_requestsTestDecodeScript;

namespace {

namespace fs = std::filesystem;

SDibSpecs Box(int32_t width, int32_t height) { return SDibSpecs{SDibSpecs::kSize, width, height, 24, 0}; }

class ThumbnailTest : public FacadeFolderTest {
protected:
    // The facade as the editor sets it up: no factories given, the host
    // application hands out the model's.
    void StartFacade(const char* module) {
        if (module) Place(module, m_module, "NexaImageFormats");
        context = new CHostExecutionContext();
        context->Application().SetDocumentFactories(model.Objects(), model.Values(), model.Properties());
        ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
        facade = &CFileUtility::Instance();
        ASSERT_EQ(facade->Initialize(&hook, context.p, nullptr, nullptr, nullptr).Take(), 0);
        ASSERT_EQ(facade->ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
    }
    void SetUp() override {
        // Tracing is settled at the process's first trace line: on for the tests that read it.
        m_traceSwitch = CreateEventW(nullptr, TRUE, TRUE, u"LUM_OUTPUT_DEBUG_ENABLE");
        FacadeFolderTest::SetUp();
    }
    void TearDown() override {
        FacadeFolderTest::TearDown();
        context.Release();
        CloseHandle(m_traceSwitch);
    }
    static bool Traced(const std::u16string& text) {
        for (const std::u16string& line : nexa::DebugOutputLines())
            if (line.find(text) != std::u16string::npos) return true;
        return false;
    }
    std::u16string File(const std::string& name, const std::string& content) {
        const fs::path file = m_root / name;
        std::ofstream(file, std::ios::binary) << content;
        return nexa::Utf8ToUtf16(file.string());
    }
    QiroErrorCode Thumbnail(const std::u16string& path, const SDibSpecs& box) {
        return facade->OpenImageThumbnail(path.empty() ? nullptr : path.c_str(), box, thumbnail, info, QFF_NONE,
                                          nullptr)
            .Take();
    }
    static STestDecodeScript& Script() { return g_requestsTestDecodeScript; }

    CHostDocumentFactories model;
    CComPtr<CHostExecutionContext> context;
    CFileUtility* facade = nullptr;
    CRowIterator thumbnail;
    SImageInfo info;
    HANDLE m_traceSwitch = nullptr;
};

void ExpectFits(const CRowIterator& image, int32_t width, int32_t height) {
    ASSERT_TRUE(image.IsAttached());
    EXPECT_EQ(image.GetBPP(), 24);
    EXPECT_LE(image.GetWidth(), width);
    EXPECT_LE(image.GetHeight(), height);
    EXPECT_TRUE(image.GetWidth() == width || image.GetHeight() == height)
        << image.GetWidth() << " x " << image.GetHeight();
}

}  // namespace

// The path is checked before anything is touched; every later refusal
// leaves the thumbnail detached and the record fresh.
TEST_F(ThumbnailTest, RefusalsAndWhatTheyLeave) {
    Script() = STestDecodeScript();
    StartFacade("Serving");
    const std::u16string known = File("known.jpg", "x");
    Script().identifyAs = 0;
    const std::u16string unknown = File("unknown.bin", "x");
    struct SCase {
        const char* name;
        std::u16string path;
        SDibSpecs box;
        QiroErrorCode code;
        bool keepsThumbnail;
    } cases[] = {
        {"NullPath", u"", Box(64, 64), QERR::EmptyPath, true},
        {"WrongSizeField", known, SDibSpecs{15, 64, 64, 24, 0}, QERR::InvalidArgument, false},
        {"MissingFile", nexa::Utf8ToUtf16((m_root / "none.jpg").string()), Box(64, 64), QERR::FileNotFound, false},
        {"UnrecognisedFile", unknown, Box(64, 64), QERR::WrongFileType, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(thumbnail.Create(4, 4, eQPF_24BitRGB).Take(), 0);
        info.attributes.width = 77;
        EXPECT_EQ(Thumbnail(c.path, c.box), c.code);
        EXPECT_EQ(thumbnail.IsAttached(), c.keepsThumbnail);
        if (!c.keepsThumbnail) {
            EXPECT_EQ(info.attributes.width, 0);
            EXPECT_EQ(info.encodeParms.size, SEncodeParms::kSize);
            EXPECT_EQ(info.attributes.size, SGraphicAttributes::kSize);
        }
    }
    EXPECT_EQ(facade->OpenImageThumbnail(u"", Box(64, 64), thumbnail, info, QFF_NONE, nullptr).Take(),
              QERR::EmptyPath);
    EXPECT_TRUE(Traced(u"[CFileUtility::OpenImageThumbnail]\t:\t"
                       u"Start-CFileUtility::OpenImageThumbnail(INV_FILENAME, 64, 64)\n"));
    EXPECT_TRUE(Traced(u"End-CFileUtility::OpenImageThumbnail(INV_FILENAME, 64, 64)\n"));
}

// A read without questions, fast and small, marked as a thumbnail read; the
// factories come from the host application once and are kept.
TEST_F(ThumbnailTest, TheModuleSeesAThumbnailReadAndTheFactoriesAreFetchedOnce) {
    Script() = STestDecodeScript();
    Script().identifyAs = QFF_JPG;
    Script().width = 40;
    Script().height = 20;
    Script().shade = 0x30;
    StartFacade("Serving");
    const std::u16string path = File("picture.jpg", "x");
    ASSERT_EQ(Thumbnail(path, Box(16, 16)), 0);
    EXPECT_TRUE(Traced(u"Start-CFileUtility::OpenImageThumbnail(" + path + u", 16, 16)\n"));
    EXPECT_TRUE(Traced(u"End-CFileUtility::OpenImageThumbnail(" + path + u", 16, 16)\n"));
    EXPECT_EQ(Script().silent, 1);
    EXPECT_EQ(Script().fastSmall, 1);
    EXPECT_EQ(Script().thumbnailRead, 1);
    ExpectFits(thumbnail, 16, 16);
    EXPECT_EQ(thumbnail.GetHeight(), 8);
    const BYTE* row = nullptr;
    ASSERT_EQ(thumbnail.GetRow(row, 4).Take(), 0);
    EXPECT_EQ(row[0], 0x30);
    thumbnail.ReleaseRow(4);
    EXPECT_EQ(info.attributes.width, 40);
    EXPECT_EQ(info.exif, QMM_NULL);

    ASSERT_EQ(Thumbnail(path, Box(16, 16)), 0);
    EXPECT_EQ(context->Application().FactoryRequests(), 1);
}

// A failing decode gives its code and no thumbnail; a file that yields no
// picture is no failure: success with the thumbnail empty.
TEST_F(ThumbnailTest, NoPictureIsSuccessWithTheThumbnailEmptyAndADecodeErrorIsItsCode) {
    Script() = STestDecodeScript();
    Script().identifyAs = QFF_JPG;
    StartFacade("Serving");
    const std::u16string path = File("picture.jpg", "x");
    Script().deliverImage = false;
    ASSERT_EQ(thumbnail.Create(4, 4, eQPF_24BitRGB).Take(), 0);
    EXPECT_EQ(Thumbnail(path, Box(16, 16)), 0);
    EXPECT_FALSE(thumbnail.IsAttached());
    EXPECT_EQ(info.attributes.width, 6);

    Script().deliverImage = true;
    Script().decodeResult = 512;
    EXPECT_EQ(Thumbnail(path, Box(16, 16)), 512);
    EXPECT_FALSE(thumbnail.IsAttached());
}

// Without factories from the host application the own document cannot be
// made: the read is refused with the application's answer.
TEST_F(ThumbnailTest, AnApplicationWithoutFactoriesRefusesTheRead) {
    Script() = STestDecodeScript();
    Script().identifyAs = QFF_JPG;
    StartFacade("Serving");
    context->Application().SetDocumentFactories(nullptr, nullptr, nullptr);
    EXPECT_NE(Thumbnail(File("picture.jpg", "x"), Box(16, 16)), 0);
    EXPECT_FALSE(thumbnail.IsAttached());
}

// Factories given to Initialize serve; the application is not asked.
TEST_F(ThumbnailTest, FactoriesGivenAtInitializeServeWithoutAskingTheApplication) {
    Script() = STestDecodeScript();
    Script().identifyAs = QFF_JPG;
    Place("Serving", m_module, "NexaImageFormats");
    context = new CHostExecutionContext();
    ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
    facade = &CFileUtility::Instance();
    ASSERT_EQ(facade->Initialize(&hook, context.p, model.Objects(), model.Properties(), model.Values()).Take(), 0);
    ASSERT_EQ(facade->ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
    ASSERT_EQ(Thumbnail(File("picture.jpg", "x"), Box(16, 16)), 0);
    EXPECT_TRUE(thumbnail.IsAttached());
    EXPECT_EQ(context->Application().FactoryRequests(), 0);
}

// The samples through the built-in codec: a box larger than the picture and
// one smaller, each filled on one side.
TEST_F(ThumbnailTest, SamplesThroughTheBuiltInCodecFitTheBox) {
    StartFacade(nullptr);
    const char* source = std::getenv("NEXA_TEST_SOURCE_DIR");
    const fs::path samples = fs::path(source ? source : ".") / "resources" / "samples";
    struct SCase {
        const char* name;
        int32_t width, height;
        int32_t expectWidth, expectHeight;
    } cases[] = {
        {"sample.jpg", 256, 256, 256, 192}, {"sample.jpg", 80, 80, 80, 60},  {"sample.jpg", 30, 200, 30, 23},
        {"sample.png", 256, 256, 256, 192}, {"sample.png", 100, 50, 67, 50},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_EQ(Thumbnail(nexa::Utf8ToUtf16((samples / c.name).string()), Box(c.width, c.height)), 0);
        ExpectFits(thumbnail, c.width, c.height);
        EXPECT_EQ(thumbnail.GetWidth(), c.expectWidth);
        EXPECT_EQ(thumbnail.GetHeight(), c.expectHeight);
        EXPECT_EQ(info.encodeParms.formatId, std::string(c.name) == "sample.jpg" ? QFF_JPG : QFF_PNG);
        EXPECT_EQ(info.exif, QMM_NULL);
    }
}

// Every PNG of the corpus that the codec reads gives a 24-bit thumbnail
// within the box; the broken ones fail and leave none.
TEST_F(ThumbnailTest, CorpusPngsGiveThumbnailsWithinTheBox) {
    const std::string corpus = gdiptest::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no sample corpus";
    StartFacade(nullptr);
    int made = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(corpus) / "png")) {
        if (entry.path().extension() != ".png") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const QiroErrorCode code = Thumbnail(nexa::Utf8ToUtf16(entry.path().string()), Box(48, 48));
        if (code != 0) {
            EXPECT_FALSE(thumbnail.IsAttached());
            continue;
        }
        ExpectFits(thumbnail, 48, 48);
        // The codec's picture is fitted to the box by aspect, the longer side filling it.
        SImageInfo header;
        ASSERT_EQ(facade->OpenImageInfo(nexa::Utf8ToUtf16(entry.path().string()).c_str(), header, QFF_NONE, nullptr,
                                        false, false)
                      .Take(),
                  0);
        const int32_t w = header.attributes.width, h = header.attributes.height;
        const int32_t shorter = int32_t(std::trunc(48.0 * std::min(w, h) / std::max(w, h) + 0.5));
        EXPECT_EQ(thumbnail.GetWidth(), w >= h ? 48 : shorter);
        EXPECT_EQ(thumbnail.GetHeight(), w >= h ? shorter : 48);
        ++made;
    }
    EXPECT_GT(made, 0);
}

// A layered document: the host renders its layers into the thumbnail.
TEST_F(ThumbnailTest, LayeredDocumentsAreRenderedByTheHost) {
    StartFacade("Layered");
    const std::u16string path = File("document.nxl", R"(nexa-layered 12
header w=8 h=4 bpp=24
layer kind=1 name=Bottom rect=0,0,8,4 fill=200,10,10
layer kind=1 name=Top rect=4,0,8,4 fill=10,10,200
)");
    ASSERT_EQ(Thumbnail(path, Box(4, 4)), 0);
    ExpectFits(thumbnail, 4, 4);
    ASSERT_EQ(thumbnail.GetHeight(), 2);
    const BYTE* row = nullptr;
    ASSERT_EQ(thumbnail.GetRow(row, 1).Take(), 0);
    // Blue, green, red: the bottom layer left, the top one right.
    EXPECT_GT(row[2], 150);
    EXPECT_GT(row[3 * 3], 150);
    thumbnail.ReleaseRow(1);
    EXPECT_EQ(info.attributes.width, 8);
    EXPECT_EQ(context->Application().FactoryRequests(), 1);
}
