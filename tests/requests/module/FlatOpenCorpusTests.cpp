// The sample corpus through the facade as the editor sets it up, with the
// built-in codec: every PNG that the codec reads opens, identified by its
// content, with libpng's pixels; one it refuses answers the codec's code
// while its information still reads; broken files fail and hand back no raster.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include "FacadeTestSupport.h"
#include "ImageInfo.h"
#include "QRowIterator.h"
#include "platform/GdiplusStandInTestSupport.h"
#include "support/RasterArgb.h"

namespace {

namespace fs = std::filesystem;

class FlatOpenCorpusTest : public FacadeFolderTest {};

}  // namespace

TEST_F(FlatOpenCorpusTest, EveryPngOpensWithLibpngsPixelsOrAnswersTheCodecsCode) {
    const std::string corpus = gdiptest::CorpusDir();
    if (corpus.empty()) GTEST_SKIP() << "no sample corpus";
    ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
    CFileUtility& facade = CFileUtility::Instance();
    ASSERT_EQ(facade.Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
    ASSERT_EQ(facade.ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
    int opened = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(corpus) / "png")) {
        if (entry.path().extension() != ".png") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::u16string path = nexa::Utf8ToUtf16(entry.path().string());
        CRowIterator image;
        SImageInfo info;
        const QiroErrorCode code =
            facade.OpenImageFlat(path.c_str(), image, QFF_NONE, nullptr, &info, true, nullptr, nullptr, false, false,
                                 false)
                .Take();
        if (name.rfind("testpngs_crashers_", 0) == 0) {
            EXPECT_NE(code, 0);
            EXPECT_FALSE(image.IsAttached());
            continue;
        }
        SImageInfo header;
        EXPECT_EQ(facade.OpenImageInfo(path.c_str(), header, QFF_NONE, nullptr, false, false).Take(), 0);
        EXPECT_EQ(header.encodeParms.formatId, QFF_PNG);
        if (code != 0) {
            EXPECT_EQ(code, QERR::PngDecode);
            EXPECT_FALSE(image.IsAttached());
            continue;
        }
        std::vector<uint32_t> want;
        UINT width = 0, height = 0;
        ASSERT_TRUE(gdiptest::ReferenceDecode(entry.path().string(), want, width, height));
        EXPECT_EQ(RasterArgb(image), want);
        ++opened;
    }
    EXPECT_GT(opened, 0);
}
