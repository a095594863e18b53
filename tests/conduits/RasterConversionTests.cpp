// Rasters a format module delivers, converted for the host: depth by depth,
// the palette rule, colour and alpha combined, and what happens when they do not fit.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include "HostModelTestSupport.h"
#include "QImageServices.h"
#include "conduits/graphicread/RasterConversion.h"

namespace {

// Runs the raster conversions on small images filled with a single byte value, so that a byte in
// the result tells which input it came from. The fixture puts the document and its pixel format
// into a context; tests change that format or the context's palette before a call to bring another
// rule into play. Convert owns the raster it gets back, and FirstRow yields an address as well as
// bytes, which tells shared pixels from copied ones. CombineColourAndAlpha is tested without the
// fixture, as it takes no context.
void Fill(CRowIteratorBands& image, BYTE value) {
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        BYTE* row = nullptr;
        image.GetRow(row, y).Take();
        std::memset(row, value, image.GetBytesPerRow());
        image.ReleaseRow(y);
    }
}

CRowIteratorBands Image(EQPixelFormat format, LONG w, LONG h, BYTE value) {
    CRowIteratorBands image;
    EXPECT_EQ(image.Create(w, h, format).Take(), 0);
    Fill(image, value);
    return image;
}

// The pointer is handed out after the row is released, so it is of use only while the image's
// pixels exist; callers keep the image in a named variable for that reason.
const BYTE* FirstRow(const CRowIteratorBands& image) {
    const BYTE* row = nullptr;
    image.GetRow(row, 0).Take();
    image.ReleaseRow(0);
    return row;
}

class RasterConversionTest : public HostModelTest {
protected:
    void SetUp() override {
        // The base must run first: it creates the graphic whose format is set next.
        HostModelTest::SetUp();
        graphic->SetPixelFormat(eQPF_24BitRGB).Take();
        context.document = graphic;
    }
    // The block has 256 entries whatever the count says, so a test can state fewer or more colours
    // than the block holds. RGBQUAD runs blue, green, red, so the third value is the red that
    // tests look for.
    void GiveConduitPalette(uint32_t count, BYTE red) {
        block = _QMM_GlobalAlloc(QMM_GHND, 256 * sizeof(RGBQUAD), __FILE__, __LINE__);
        auto* colours = static_cast<RGBQUAD*>(_QMM_GlobalLock(block, __FILE__, __LINE__));
        for (int i = 0; i < 256; ++i) colours[i] = RGBQUAD{0, 0, red, 0};
        _QMM_GlobalUnlock(block, __FILE__, __LINE__);
        palette = SPaletteData{SPaletteData::kSize, {}, block, count, {}};
        // The context points at the fixture's own member, so the palette stays valid for the whole
        // test.
        context.palette = &palette;
    }
    // The conversion hands out a raster that the caller must delete; the unique_ptr takes that
    // over at once.
    std::unique_ptr<CRowIteratorBands> Convert(const CRowIteratorBands& image, const CRowIteratorBands& alpha) {
        CRowIteratorBands* out = nullptr;
        EXPECT_EQ(ConvertRasterForHost(context, image, alpha, &out).Take(), 0);
        return std::unique_ptr<CRowIteratorBands>(out);
    }

    SHostRasterContext context;
    SPaletteData palette{};
    QMMBlock block;
    // Never created, so it stays unattached and stands for "no alpha" or "no image" in the calls.
    CRowIteratorBands none;
};

TEST_F(RasterConversionTest, ColourTakesItsAlphaIntoThePixel) {
    CRowIteratorBands colour = Image(eQPF_24BitRGB, 2, 1, 10), alpha = Image(eQPF_8BitGrey, 2, 1, 77);
    auto combined = Convert(colour, alpha);
    ASSERT_EQ(combined->GetPixelFormat(), eQPF_32BitRGBA);
    // Byte 3 of the first pixel is its alpha: 77 from the alpha image, beside 10 in each colour
    // byte.
    EXPECT_EQ(FirstRow(*combined)[3], 77);
    EXPECT_EQ(FirstRow(*combined)[0], 10);

    auto shared = Convert(colour, none);
    // Compares addresses, not values: the result shows the very row of the source.
    EXPECT_EQ(FirstRow(*shared), FirstRow(colour)) << "without alpha the pixels are shared";

    CRowIteratorBands own = Image(eQPF_32BitRGBA, 2, 1, 200);
    // The separate alpha offers 77, but the pixel's own 200 stays.
    auto kept = Convert(own, alpha);
    EXPECT_EQ(FirstRow(*kept)[3], 200) << "an alpha in the pixel wins over the separate one";
}

TEST_F(RasterConversionTest, WideSamplesTakeTheAlphaShiftedOrAsItIs) {
    auto deep = Convert(Image(eQPF_48BitRGB, 1, 1, 1), Image(eQPF_8BitGrey, 1, 1, 255));
    ASSERT_EQ(deep->GetPixelFormat(), eQPF_64BitRGBA);
    // An 8-bit alpha moves into the high byte: 255 << 8 = 65280. Scaling to the full range would
    // give 65535 instead, so full 8-bit alpha is not quite the 16-bit maximum.
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(FirstRow(*deep))[3], 65280);

    CRowIteratorBands grey16 = Image(eQPF_16BitGrey, 1, 1, 0), alpha16 = Image(eQPF_16BitGrey, 1, 1, 0);
    BYTE* row = nullptr;
    grey16.GetRow(row, 0).Take();
    // Two different bytes per sample, unlike Fill's repeated value, so swapped or cut bytes would
    // be noticed.
    reinterpret_cast<uint16_t*>(row)[0] = 0x1234;
    grey16.ReleaseRow(0);
    alpha16.GetRow(row, 0).Take();
    reinterpret_cast<uint16_t*>(row)[0] = 0xBEEF;
    alpha16.ReleaseRow(0);
    auto greyAlpha = Convert(grey16, alpha16);
    ASSERT_EQ(greyAlpha->GetPixelFormat(), eQPF_16BitGreyAlpha);
    const auto* samples = reinterpret_cast<const uint16_t*>(FirstRow(*greyAlpha));
    EXPECT_EQ(samples[0], 0x1234);
    // Each pixel is a grey sample followed by its alpha, and a 16-bit alpha goes in unshifted.
    EXPECT_EQ(samples[1], 0xBEEF);
}

TEST_F(RasterConversionTest, IndexedImagesAndThePaletteRule) {
    // Red 90 marks the module's palette, and red 33 further down marks the image's own, so entry 1
    // tells which one was used.
    GiveConduitPalette(2, 90);
    auto indexed = Convert(Image(eQPF_8BitIndexed, 2, 1, 1), Image(eQPF_8BitGrey, 2, 1, 0));
    EXPECT_EQ(indexed->GetPixelFormat(), eQPF_8BitIndexed) << "the separate alpha is lost";
    EXPECT_EQ(FirstRow(*indexed)[0], 1);
    EXPECT_EQ(indexed->GetPaletteCount(), 2);
    EXPECT_EQ(indexed->GetPalette()[1].rgbRed, 90);

    CRowIteratorBands four;
    const RGBQUAD own[2] = {{0, 0, 0, 0}, {0, 0, 33, 0}};
    ASSERT_EQ(four.CreateIndexed(3, 1, eQPF_4Bit, own, 2).Take(), 0);
    auto widened = Convert(four, none);
    // Four-bit pixels are widened to eight bits, and the module's palette goes before the one the
    // image carries.
    EXPECT_EQ(widened->GetPixelFormat(), eQPF_8BitIndexed);
    EXPECT_EQ(widened->GetPalette()[1].rgbRed, 90) << "the module's palette";
    // Without a module palette the same image falls back on its own, and entry 1 turns from 90 to
    // 33.
    context.palette = nullptr;
    auto ownPalette = Convert(four, none);
    EXPECT_EQ(ownPalette->GetPalette()[1].rgbRed, 33) << "its own palette when the module gave none";
}

// A count beside the palette block is held to the block and to 256 colours.
TEST_F(RasterConversionTest, PaletteCountIsClampedToTheBlock) {
    // Claims 100000 colours beside a block of 256; trusting the count would read far past its end.
    GiveConduitPalette(100000, 7);
    auto indexed = Convert(Image(eQPF_8BitIndexed, 1, 1, 0), none);
    EXPECT_EQ(indexed->GetPaletteCount(), 256);
}

TEST_F(RasterConversionTest, GreyDocumentsTakeTheLibrarysGrey) {
    // With a grey document an indexed image becomes plain grey: its one colour, pure red, is
    // turned into the value QGreyOf gives for (255, 0, 0).
    graphic->SetPixelFormat(eQPF_8BitGrey).Take();
    CRowIteratorBands palette8;
    RGBQUAD colours[1] = {{0, 0, 255, 0}};
    ASSERT_EQ(palette8.CreateIndexed(1, 1, eQPF_8BitIndexed, colours, 1).Take(), 0);
    auto grey = Convert(palette8, none);
    EXPECT_EQ(grey->GetPixelFormat(), eQPF_8BitGrey);
    EXPECT_EQ(FirstRow(*grey)[0], QGreyOf(255, 0, 0));
}

// Mended: an alpha that does not fit leaves the image without it, never blank.
TEST_F(RasterConversionTest, AnAlphaThatDoesNotFitIsDropped) {
    graphic->SetPixelFormat(eQPF_8BitGrey).Take();
    // The alpha is 3 wide and the image 2, so the result stays without alpha and keeps its 120.
    auto grey = Convert(Image(eQPF_8BitGrey, 2, 2, 120), Image(eQPF_8BitGrey, 3, 2, 9));
    EXPECT_EQ(grey->GetPixelFormat(), eQPF_8BitGrey);
    EXPECT_EQ(FirstRow(*grey)[0], 120);
    graphic->SetPixelFormat(eQPF_24BitRGB).Take();
    // Here the size fits but the format does not: a 24-bit RGB image is not taken as alpha, and
    // the result stays 24-bit.
    auto colour = Convert(Image(eQPF_24BitRGB, 2, 2, 60), Image(eQPF_24BitRGB, 2, 2, 9));
    EXPECT_EQ(colour->GetPixelFormat(), eQPF_24BitRGB);
    EXPECT_EQ(FirstRow(*colour)[0], 60);
}

TEST_F(RasterConversionTest, RefusalsLeaveNothing) {
    CRowIteratorBands* out = reinterpret_cast<CRowIteratorBands*>(0x1);
    EXPECT_EQ(ConvertRasterForHost(context, none, none, &out).Take(), QERR::InvalidArgument);
    SHostRasterContext noDocument;
    EXPECT_EQ(ConvertRasterForHost(noDocument, Image(eQPF_8BitGrey, 1, 1, 0), none, &out).Take(), QERR::InvalidArgument);
    EXPECT_EQ(ConvertRasterForHost(context, Image(eQPF_8BitGrey, 1, 1, 0), none, nullptr).Take(), QERR::InvalidArgument);
    CRowIteratorBands* single = nullptr;
    // Unlike ConvertRasterForHost, which refuses an unattached image, the single form succeeds and
    // still hands out an object, which the caller must delete.
    ASSERT_EQ(ConvertSingleRasterForHost(context, none, &single).Take(), 0);
    std::unique_ptr<CRowIteratorBands> empty(single);
    EXPECT_FALSE(empty->IsAttached()) << "an unknown depth gives an empty raster";
}

TEST_F(RasterConversionTest, SingleRastersKeepTheirOwnTransparency) {
    CRowIteratorBands* out = nullptr;
    CRowIteratorBands rgba = Image(eQPF_32BitRGBA, 1, 1, 44);
    ASSERT_EQ(ConvertSingleRasterForHost(context, rgba, &out).Take(), 0);
    std::unique_ptr<CRowIteratorBands> shared(out);
    // The same address again: a 32-bit image with its own alpha is shared, not copied.
    EXPECT_EQ(FirstRow(*shared), FirstRow(rgba));
    CRowIteratorBands greyAlpha = Image(eQPF_8BitGreyAlpha, 1, 1, 66);
    ASSERT_EQ(ConvertSingleRasterForHost(context, greyAlpha, &out).Take(), 0);
    std::unique_ptr<CRowIteratorBands> grey(out);
    EXPECT_EQ(grey->GetPixelFormat(), eQPF_8BitGreyAlpha);
    // Byte 1 is the first pixel's alpha, still 66 although the document is 24-bit RGB.
    EXPECT_EQ(FirstRow(*grey)[1], 66);
}

// One pairing that cannot be combined. The destination is 2 pixels wide in each case, so
// colourWidth alone decides whether the widths agree; the name becomes part of the test's name and
// must be unique, with letters and digits only.
struct CombineCase {
    const char* name;
    EQPixelFormat colour;
    LONG colourWidth;
    EQPixelFormat destination;
};

class CombineRefusal : public ::testing::TestWithParam<CombineCase> {};

TEST_P(CombineRefusal, WritesNothing) {
    const CombineCase& c = GetParam();
    // The destination starts as 0xEE and the colour as 1, so a write before the refusal would
    // change the byte checked below.
    CRowIteratorBands colour = Image(c.colour, c.colourWidth, 1, 1), destination = Image(c.destination, 2, 1, 0xEE);
    EXPECT_EQ(CombineColourAndAlpha(colour, CRowIteratorBands(), destination).Take(), QERR::InvalidArgument);
    EXPECT_EQ(FirstRow(destination)[0], 0xEE);
}

// The first case fails on width, 3 against 2. The other two agree in width but not in format:
// 16-bit grey does not go into 8-bit pairs, nor RGB into grey with alpha.
INSTANTIATE_TEST_SUITE_P(Misfits, CombineRefusal,
                         ::testing::Values(CombineCase{"OnePixelWider", eQPF_24BitRGB, 3, eQPF_32BitRGBA},
                                           CombineCase{"Grey16IntoGreyAlpha8", eQPF_16BitGrey, 2, eQPF_8BitGreyAlpha},
                                           CombineCase{"RgbIntoGreyAlpha", eQPF_24BitRGB, 2, eQPF_8BitGreyAlpha}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CombineColourAndAlphaTest, WithoutAlphaEveryPixelIsOpaque) {
    CRowIteratorBands colour = Image(eQPF_8BitGrey, 2, 1, 5), destination = Image(eQPF_8BitGreyAlpha, 2, 1, 0);
    ASSERT_EQ(CombineColourAndAlpha(colour, CRowIteratorBands(), destination).Take(), 0);
    const BYTE* row = FirstRow(destination);
    EXPECT_EQ(row[0], 5);
    EXPECT_EQ(row[1], 255);
    // Two pixels of two bytes each, so the row reads 5, 255, 5, 255 and index 3 is the second
    // pixel's alpha; the destination began as zeros.
    EXPECT_EQ(row[3], 255);
}

}  // namespace
