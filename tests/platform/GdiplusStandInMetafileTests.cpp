// Metafiles drawn on white at 96 dots per inch: a red rectangle in a small
// Windows metafile and in a small enhanced metafile.
#include <fstream>

#include "GdiplusStandInTestSupport.h"
#include "MetafileFixtures.h"

namespace {

using namespace gdiptest;
using namespace metafixtures;

// Loads small Windows and enhanced metafiles from disk and checks where their red rectangle lands
// on the white page. Fixture bytes are written to a temporary file, loaded as a bitmap and read as
// ARGB, then single pixels are probed. The later tests vary the units and origin of the fixtures,
// and damage one header field to see the load refused.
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
        // One pixel of slack allows for rounding when the file's units are turned into pixels.
        EXPECT_NEAR(double(w), 100, 1) << c.name;
        EXPECT_NEAR(double(h), 50, 1) << c.name;
        ASSERT_FALSE(px.empty());
        EXPECT_EQ(px[size_t(3) * w + 3], 0xFFFFFFFFu) << c.name;             // white outside
        EXPECT_EQ(px[size_t(25) * w + 50], 0xFFFF0000u) << c.name;           // red inside
        GpImage* thumb = nullptr;
        ASSERT_EQ(DllExports::GdipGetImageThumbnail(reinterpret_cast<GpImage*>(bitmap), 20, 10, &thumb, nullptr, nullptr), Ok);
        std::vector<uint32_t> small = ReadArgb(reinterpret_cast<GpBitmap*>(thumb));
        const uint32_t centre = small[5 * 20 + 10];  // rendered at the small size, not shrunk
        // The bounds accept a slightly blended red but would reject pink, which a mix with the
        // white page would give.
        EXPECT_GT((centre >> 16) & 0xFF, 180u) << c.name;
        EXPECT_LT((centre >> 8) & 0xFF, 40u) << c.name;
        EXPECT_LT(centre & 0xFF, 40u) << c.name;
        DllExports::GdipDisposeImage(thumb);
        DllExports::GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
    }
}

// Points just inside and just outside the rectangle's edges: the picture
// must land where its frame says, whatever the file's units and origin.
TEST(GdiplusMetafile, RectanglesLandOnTheirFrameAtAnyUnitAndOrigin) {
    TempDir tmp;
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"96 units", RedRectangleWmf()},
        {"1440 units", RedRectangleWmf(1440)},
        {"moved origin", RedRectangleWmf(96, 1000)},
        {"negative origin", RedRectangleWmf(1440, -3000)},
        {"frame without a window origin", RedRectangleWmf(96, 1000, false)},
        {"enhanced", RedRectangleEmf()},
    };
    // The points bracket each edge within six pixels: left between 17 and 23, right between 77 and
    // 83, top between 7 and 13, bottom between 37 and 43. A shift or scale error beyond that turns
    // at least one of them the wrong colour.
    struct Point {
        UINT x, y;
        uint32_t argb;
    } points[] = {{23, 13, 0xFFFF0000u}, {77, 13, 0xFFFF0000u}, {23, 37, 0xFFFF0000u}, {77, 37, 0xFFFF0000u},
                  {17, 25, 0xFFFFFFFFu}, {83, 25, 0xFFFFFFFFu}, {50, 7, 0xFFFFFFFFu},  {50, 43, 0xFFFFFFFFu},
                  {2, 2, 0xFFFFFFFFu},   {97, 47, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        // The name has no extension, so the kind of metafile has to be found from the content.
        // Truncating keeps bytes of a longer earlier case from trailing behind a shorter one.
        std::ofstream((tmp.path / "m").string(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        GpBitmap* bitmap = nullptr;
        ASSERT_EQ(DllExports::GdipCreateBitmapFromFile(tmp.File("m").c_str(), &bitmap), Ok) << c.name;
        UINT w = 0, h = 0;
        const std::vector<uint32_t> px = ReadArgb(bitmap, &w, &h);
        // The pixels are already copied out, so the bitmap can go before the assertions, which
        // might leave the test early.
        DllExports::GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
        // These checks also protect the indexing below: the farthest probe is (97, 47), and the
        // smallest accepted picture is 99 x 49.
        ASSERT_NEAR(double(w), 100, 1) << c.name;
        ASSERT_NEAR(double(h), 50, 1) << c.name;
        for (const Point& p : points) EXPECT_EQ(px[size_t(p.y) * w + p.x], p.argb) << c.name << " at " << p.x << "," << p.y;
    }
}

// libwmf sets aside the header's largest-record size before reading, so a
// header that claims a record larger than its file is refused up front.
TEST(GdiplusMetafile, ARecordLargerThanTheFileIsRefused) {
    TempDir tmp;
    // The field follows 12 bytes of the standard header, which itself starts after the 22-byte
    // placeable header, so it sits at offset 34.
    constexpr size_t kLargestRecord = 22 + 12;  // after the placeable header
    struct Case {
        // Record sizes count 16-bit words, so 7 means 14 bytes. Doubled in 32 bits, 0x72727272
        // still fits, while 0xFFFFFFFF wraps to 0xFFFFFFFE.
        uint32_t words;
        bool loads;
    } cases[] = {{7, true}, {0x72727272u, false}, {0xFFFFFFFFu, false}};
    for (const Case& c : cases) {
        std::vector<BYTE> bytes = RedRectangleWmf();
        // Writes the value low byte first, the order metafiles use, whatever the host's own order.
        for (int i = 0; i < 4; ++i) bytes[kLargestRecord + i] = BYTE(c.words >> (8 * i));
        const uint32_t fileWords = uint32_t(bytes.size() / 2);
        std::ofstream((tmp.path / "m.wmf").string(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        GpImage* image = nullptr;
        EXPECT_EQ(DllExports::GdipLoadImageFromFile(tmp.File("m.wmf").c_str(), &image) == Ok, c.loads) << c.words << " of " << fileWords;
        if (image) DllExports::GdipDisposeImage(image);
    }
}

}  // namespace
