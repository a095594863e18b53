// The graphics library's conversions for the save preparation, including
// those that run the module's dither through its provider.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "QConversions.h"
#include "QPixelAccess.h"
#include "imaging/QDib/QDib.h"

namespace {
CRowIteratorBands Indexed(LONG w, LONG h, EQPixelFormat f) {
    CRowIteratorBands img;
    img.Create(w, h, f).Take();
    int bits = img.GetBPP();
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = nullptr;
        img.GetRow(row, y).Take();
        // Indices rise along both axes and wrap at the format's colour count: a 1-bit image
        // becomes a checkerboard, and a 5 x 1 image of 4 bits holds 0 to 4.
        for (LONG x = 0; x < w; ++x) QPutIndex(row, x, bits, (x + y) % (1 << bits));
    }
    return img;
}
int At(const CRowIterator& img, LONG x, LONG y) {
    const BYTE* row = nullptr;
    img.GetRow(row, y).Take();
    return QGetIndex(row, x, img.GetBPP());
}
}  // namespace

TEST(Conversions, IncreaseMaxColorsKeepsIndicesAndColours) {
    CRowIteratorBands bits = Indexed(10, 3, eQPF_1Bit), eight, rgb, four;
    ASSERT_EQ(IncreaseMaxColors(nullptr, bits, eight, 8).Take(), 0);
    EXPECT_EQ(eight.GetPixelFormat(), eQPF_8BitIndexed);
    // Only the depth grows; the two palette entries are not filled up to 256.
    EXPECT_EQ(eight.GetPaletteCount(), 2);
    for (LONG x = 0; x < 10; ++x) EXPECT_EQ(At(eight, x, 1), (x + 1) % 2);
    CRowIteratorBands nibbles = Indexed(5, 1, eQPF_4Bit);
    ASSERT_EQ(IncreaseMaxColors(nullptr, nibbles, rgb, 24).Take(), 0);
    const BYTE* row = nullptr;
    rgb.GetRow(row, 0).Take();
    EXPECT_EQ(row[3 * 3], 51);  // index 3 of the 16-step grey ramp
    ASSERT_EQ(IncreaseMaxColors(nullptr, bits, four, 4).Take(), 0);
    EXPECT_EQ(At(four, 1, 0), 1);
    // Going from 24 to 8 bits would be a reduction, which this function refuses; 16 bits is not
    // accepted as a target either.
    EXPECT_EQ(IncreaseMaxColors(nullptr, rgb, four, 8).Take(), QERR::InvalidArgument);
    EXPECT_EQ(IncreaseMaxColors(nullptr, nibbles, four, 16).Take(), QERR::InvalidArgument);
}

TEST(Conversions, DithersRunTheModulesDither) {
    CRowIteratorBands src;
    const CColorRef grey(100, 100, 100);
    ASSERT_EQ(src.Create(8, 8, eQPF_24BitRGB, &grey).Take(), 0);
    CRowIteratorBands viaLibrary, direct;
    // The library call takes the kind as the plain number 2; the loop shows that it yields the
    // same indices as eDitherErrorDiffusion with the other arguments equal. Palettes are not
    // compared.
    ASSERT_EQ(DitherDIB(nullptr, src, viaLibrary, 4, 0, nullptr, 2, 1, 16, 100).Take(), 0);
    ASSERT_EQ(DitherDIBToPalette(nullptr, src, direct, 4, 0, nullptr, eDitherErrorDiffusion, 1, 16, 100).Take(), 0);
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x) ASSERT_EQ(At(viaLibrary, x, y), At(direct, x, y));
    CRowIteratorBands mono;
    CRowIteratorBands light;
    const CColorRef white(240, 240, 240);
    ASSERT_EQ(light.Create(4, 2, eQPF_8BitGrey, &white).Take(), 0);
    ASSERT_EQ(Dither2(nullptr, light, mono, 1, 0, 1).Take(), 0);
    EXPECT_EQ(mono.GetPixelFormat(), eQPF_1Bit);
    EXPECT_EQ(At(mono, 3, 1), 1);
    EXPECT_EQ(mono.GetPalette()[1].rgbRed, 255);
    CRowIteratorBands eight;
    ASSERT_EQ(Odither(nullptr, src, eight, 256, 2, 8, nullptr, 0, 1, 0, nullptr, nullptr, nullptr, nullptr, 100).Take(), 0);
    EXPECT_EQ(eight.GetPixelFormat(), eQPF_8BitIndexed);
    // The position of the colour in the palette is left open, so the check goes through the index
    // of a pixel instead of naming an entry.
    EXPECT_EQ(eight.GetPalette()[At(eight, 2, 2)].rgbGreen, 100);  // the one colour of the picture
}

TEST(Conversions, GreyFormsAndStatistics) {
    // RGBQUAD lists blue first, so entry 0 is pure red, whose grey value is 0.299 * 255 = 76.
    RGBQUAD pal[2] = {{0, 0, 255, 0}, {255, 255, 255, 0}};
    CRowIteratorBands img;
    ASSERT_EQ(img.CreateIndexed(2, 1, eQPF_8BitIndexed, pal, 2).Take(), 0);
    BYTE* row = nullptr;
    img.GetRow(row, 0).Take();
    row[1] = 1;
    // Converts in place: the palette image becomes a grey one, and its pixels change from palette
    // indices to grey levels.
    ASSERT_EQ(GreyScaleToQiroGreyScale(img).Take(), 0);
    EXPECT_EQ(img.GetPixelFormat(), eQPF_8BitGrey);
    EXPECT_EQ(At(img, 0, 0), 76);
    EXPECT_EQ(At(img, 1, 0), 255);
    SQDibStats s;
    ASSERT_EQ(GetDIBStats(img, s).Take(), 0);
    EXPECT_EQ(s.width, 2);
    EXPECT_EQ(s.height, 1);
    EXPECT_EQ(s.bitsPerPixel, 8);
    EXPECT_TRUE(s.greyscale);
    LONG w = 0;
    WORD bits = 0;
    // Null is allowed for figures the caller does not want.
    ASSERT_EQ(GetDIBStats(img, &w, nullptr, &bits, nullptr).Take(), 0);
    EXPECT_EQ(w, 2);
    CRowIteratorBands empty;
    EXPECT_EQ(GetDIBStats(empty, s).Take(), QERR::InvalidArgument);
}

TEST(Conversions, PadsForMacAndMakesThumbnails) {
    RGBQUAD pal[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    CRowIteratorBands small;
    ASSERT_EQ(small.CreateIndexed(10, 3, eQPF_1Bit, pal, 2).Take(), 0);  // all black
    QMMBlock in, out;
    ASSERT_EQ(small.CopyToDIB(in).Take(), 0);
    ASSERT_EQ(PadDIBforMAC(in, out).Take(), 0);
    CRowIteratorBands padded;
    ASSERT_EQ(padded.CreateFromDIB(out).Take(), 0);
    EXPECT_EQ(padded.GetWidth(), 576);
    EXPECT_EQ(padded.GetHeight(), 720);
    // (9, 2) is the last pixel of the 10 x 3 picture. The padding starts right beside and below it
    // and is index 1, white, although the source was black throughout.
    EXPECT_EQ(At(padded, 9, 2), 0);
    EXPECT_EQ(At(padded, 10, 2), 1);
    EXPECT_EQ(At(padded, 0, 3), 1);

    CRowIteratorBands photo;
    ASSERT_EQ(photo.Create(100, 50, eQPF_24BitRGB).Take(), 0);
    for (LONG y = 0; y < 50; ++y) {
        BYTE* row = nullptr;
        photo.GetRow(row, y).Take();
        for (LONG x = 0; x < 100; ++x) row[3 * x] = BYTE(x % 2 ? 200 : 100);
    }
    CRowIteratorBands thumb;
    WORD bits = 24;
    LONG w = 40, h = 40;
    // w and h go in as a limit and come back as the real size: 100 x 50 within 40 x 40 is scaled
    // by 0.4 to 40 x 20.
    ASSERT_EQ(MakeThumbnail(photo, thumb, &bits, &w, &h).Take(), 0);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 20);
    const BYTE* row = nullptr;
    thumb.GetRow(row, 5).Take();
    // Source columns alternate between 100 and 200. Taking single pixels would give one of those
    // two, both outside 120 to 180.
    EXPECT_NEAR(row[0], 150, 30);  // averaged
    bits = 16;
    EXPECT_EQ(MakeThumbnail(photo, thumb, &bits, &w, &h).Take(), QERR::InvalidArgument);
}
