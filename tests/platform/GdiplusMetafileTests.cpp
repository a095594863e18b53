// Metafiles drawn on white at 96 dots per inch: a red rectangle in a small
// Windows metafile and in a small enhanced metafile.
#include <fstream>

#include "GdiplusTestSupport.h"
#include "MetafileFixtures.h"

namespace {

using namespace gdiptest;
using namespace metafixtures;

// Writes each metafile fixture to a temporary folder, loads it as a bitmap and checks its size and
// a few pixels, then does the same with a thumbnail. The Windows and the enhanced metafile go
// through identical checks, so both have to come out as the same picture.
TEST(GdiplusMetafile, RectanglesAreDrawnOnWhite) {
    TempDir tmp;
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    } cases[] = {{"rect.wmf", RedRectangleWmf()}, {"rect.emf", RedRectangleEmf()}};
    for (const Case& c : cases) {
        std::ofstream((tmp.path / c.name).string(), std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        GpBitmap* bitmap = nullptr;
        ASSERT_EQ(DllExports::GdipCreateBitmapFromFile(tmp.File(c.name).c_str(), &bitmap), Ok) << c.name;
        UINT w = 0, h = 0;
        PixelFormat f = 0;
        DllExports::GdipGetImagePixelFormat(reinterpret_cast<GpImage*>(bitmap), &f);
        EXPECT_EQ(GetPixelFormatSize(f), 32u) << c.name;
        std::vector<uint32_t> px = ReadArgb(bitmap, &w, &h);
        // One pixel of slack allows for rounding when metafile units become pixels.
        EXPECT_NEAR(double(w), 100, 1) << c.name;
        EXPECT_NEAR(double(h), 50, 1) << c.name;
        // The pixels are indexed directly below, so an empty result has to stop the test here.
        ASSERT_FALSE(px.empty());
        EXPECT_EQ(px[size_t(3) * w + 3], 0xFFFFFFFFu) << c.name;             // white outside
        // Pixels are stored row by row, so this is row 25, column 50, the middle of a 100 x 50
        // picture.
        EXPECT_EQ(px[size_t(25) * w + 50], 0xFFFF0000u) << c.name;           // red inside
        GpImage* thumb = nullptr;
        ASSERT_EQ(DllExports::GdipGetImageThumbnail(reinterpret_cast<GpImage*>(bitmap), 20, 10, &thumb, nullptr, nullptr), Ok);
        std::vector<uint32_t> small = ReadArgb(reinterpret_cast<GpBitmap*>(thumb));
        const uint32_t centre = small[5 * 20 + 10];  // rendered at the small size, not shrunk
        // Limits are used instead of an exact red, so slight blending at the small size is
        // accepted while a mostly white or dark centre is not.
        EXPECT_GT((centre >> 16) & 0xFF, 180u) << c.name;
        EXPECT_LT((centre >> 8) & 0xFF, 40u) << c.name;
        EXPECT_LT(centre & 0xFF, 40u) << c.name;
        DllExports::GdipDisposeImage(thumb);
        DllExports::GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
    }
}

}  // namespace
