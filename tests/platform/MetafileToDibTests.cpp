// The file-formats library's metafile rendering over metafile handles:
// what it refuses, and the raster it makes.
#include <gtest/gtest.h>

#include "MetafileFixtures.h"
#include "MetafileToDib.h"
#include "nexa_platform.h"

namespace {

// Renders the same small picture from a Windows and an enhanced metafile and checks the refusals
// and the pixels. This struct owns one live handle of each kind for the length of a test and
// deletes both at the end. The refusal cases run through one parameterised test that expects error
// 101 and an unattached raster. The drawing test runs both kinds through the same expectations.
struct SMetafiles {
    SMetafiles() {
        const std::vector<BYTE> file = metafixtures::RedRectangleWmf();
        // The first 22 bytes are the placeable header, ten words and a checksum word, which
        // SetMetaFileBitsEx does not take; the plain metafile starts after them.
        windows = SetMetaFileBitsEx(UINT(file.size() - 22), file.data() + 22);
        const std::vector<BYTE> emf = metafixtures::RedRectangleEmf();
        enhanced = SetEnhMetaFileBits(UINT(emf.size()), emf.data());
    }
    ~SMetafiles() {
        DeleteMetaFile(windows);
        DeleteEnhMetaFile(enhanced);
    }
    HMETAFILE windows;
    HENHMETAFILE enhanced;
};

struct SRefusalCase {
    const char* name;
    bool liveHandle;
    RECT box;
    LONG width, height;
    int percent;
};

class MetafileToDibRefusals : public ::testing::TestWithParam<SRefusalCase> {};

TEST_P(MetafileToDibRefusals, Answer101AndMakeNoRaster) {
    const SRefusalCase& c = GetParam();
    SMetafiles metafiles;
    CRowIteratorBands raster;
    HMETAFILE windows = c.liveHandle ? metafiles.windows : reinterpret_cast<HMETAFILE>(uintptr_t(0x1234));
    HENHMETAFILE enhanced = c.liveHandle ? metafiles.enhanced : reinterpret_cast<HENHMETAFILE>(uintptr_t(0x1234));
    EXPECT_EQ(MetaToDIB(nullptr, windows, raster, c.box, c.width, c.height, false, c.percent, c.percent).Take(), 101);
    // True when the box is the only thing wrong with a case. Those cases are asserted for the
    // Windows metafile alone, so they say nothing about how the enhanced one treats such a box.
    const bool boxOnly = c.width > 0 && c.width <= 32767 && c.height > 0 && c.height <= 32767 && c.percent == 100 && c.liveHandle;
    if (!boxOnly) {
        EXPECT_EQ(EnhancedMetaToDIB(nullptr, enhanced, raster, c.box, c.width, c.height, false, c.percent, c.percent).Take(), 101);
    }
    EXPECT_FALSE(raster.IsAttached());
}

// Each case spoils one value of an otherwise usable call, so a failure points to one check. The
// height 32768 is one above the limit of 32767 used in the test body.
INSTANTIATE_TEST_SUITE_P(Cases, MetafileToDibRefusals,
                         ::testing::Values(SRefusalCase{"StaleHandle", false, {0, 0, 100, 50}, 100, 50, 100},
                                           SRefusalCase{"NoWidth", true, {0, 0, 100, 50}, 0, 50, 100},
                                           SRefusalCase{"TooTall", true, {0, 0, 100, 50}, 100, 32768, 100},
                                           SRefusalCase{"NoPercent", true, {0, 0, 100, 50}, 100, 50, 0},
                                           SRefusalCase{"BoxBeyond16Bits", true, {0, 0, 40000, 50}, 100, 50, 100},
                                           SRefusalCase{"EmptyBox", true, {0, 0, 0, 50}, 100, 50, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MetafileToDib, DrawsOnWhiteIntoA24BitRasterOfTheScaledSize) {
    SMetafiles metafiles;
    const size_t live = nexa::LiveMetafileCount();
    for (bool enhanced : {false, true}) {
        SCOPED_TRACE(enhanced ? "enhanced" : "windows");
        CRowIteratorBands raster;
        // Left and right, and top and bottom, are swapped on purpose: the drawing must come out
        // the same way round as for an ordered box.
        const RECT inverted{100, 50, 0, 0};
        CErrorAutoThrow drawn = enhanced
                                          ? EnhancedMetaToDIB(nullptr, metafiles.enhanced, raster, inverted, 200, 100, true, 50, 50)
                                          : MetaToDIB(nullptr, metafiles.windows, raster, inverted, 200, 100, true, 50, 50);
        ASSERT_EQ(drawn.Take(), 0);
        ASSERT_EQ(raster.GetPixelFormat(), eQPF_24BitRGB);
        // 200 x 100 at 50 percent gives 100 x 50, the picture's own size, so fixture coordinates
        // are pixel coordinates.
        ASSERT_EQ(raster.GetWidth(), 100);
        ASSERT_EQ(raster.GetHeight(), 50);
        const BYTE* row = nullptr;
        ASSERT_EQ(raster.GetRow(row, 25).Take(), 0);
        // Pixel 50 of row 25 lies inside the rectangle (20 to 80, 10 to 40). Bytes run blue,
        // green, red, so offset 2 holds the red.
        EXPECT_EQ(row[50 * 3 + 2], 255);
        EXPECT_EQ(row[50 * 3], 0);
        EXPECT_EQ(row[2 * 3], 255) << "white beside the rectangle";
        EXPECT_EQ(row[2 * 3 + 1], 255);
        raster.ReleaseRow(25);
    }
    EXPECT_EQ(nexa::LiveMetafileCount(), live) << "the handles stay the caller's";
}

}  // namespace
