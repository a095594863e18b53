// The graphics library's tables, colour models, nearest-colour search and
// grey services.
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include "NexaGDI.h"

// Pins the numeric results of the graphics library, from its lookup tables and colour conversions
// to palette search, matrices, code pages, resampling and alpha handling. Expected values are
// mostly worked out by hand, while the nearest-colour cache is compared with the uncached search
// over random colours. Picture tests share one pattern: create a CRowIteratorBands, fill a row
// through GetRow, run the service and fetch the row of the result. Pixel bytes in colour rows and
// tables lie in blue, green, red order.
TEST(LookupTables, ProductTableRoundsToNearest) {
    const BYTE* lut = GetMask64KLUT();
    // The index is the product of two bytes and the entry is that product divided by 255, rounded:
    // 127 / 255 = 0.498 gives 0, and 128 / 255 = 0.502 gives 1.
    for (int x = 0; x < 256; ++x) EXPECT_EQ(lut[255 * x], x);
    EXPECT_EQ(lut[127], 0);
    EXPECT_EQ(lut[128], 1);
    EXPECT_EQ(lut[32640], 128);
    EXPECT_EQ(lut[65025], 255);
    EXPECT_EQ(lut[100 * 200], 78);  // 78.43
}

TEST(LookupTables, AlphaRatiosAreSharesOfTheCoverage) {
    const uint32_t* ratio = GetAlphaRatioTable();
    // The high part of the index is the alpha and the low byte the coverage; 65536 stands for a
    // ratio of one. Row 0 holds 0 even at coverage 0, where there is nothing to divide by.
    for (int a = 0; a < 256; ++a) EXPECT_EQ(ratio[a * 256 + a], a ? 65536u : 0u);
    EXPECT_EQ(ratio[128 * 256 + 255], 32897u);  // 32896.5, rounded up
    EXPECT_EQ(ratio[0 * 256 + 200], 0u);
    // 200 / 100 would be twice the full share, so the entry is held at 65536.
    EXPECT_EQ(ratio[200 * 256 + 100], 65536u);
}

TEST(LookupTables, DissolveAndSquareRootAreFixed) {
    const BYTE* d = GetDissolveTable();
    int counts[2] = {0, 0};
    for (int i = 0; i < 128 * 128; ++i) {
        ASSERT_GE(d[i], 1);
        // The comparison serves as the index, so counts[1] gathers thresholds up to 128. Values
        // run from 1 to 255, which makes about 8224 of 16384 expected there, well within the
        // tolerance.
        ++counts[d[i] <= 128];
    }
    EXPECT_NEAR(counts[1], 128 * 128 / 2, 400);  // thresholds spread evenly
    // The same seed gives the same table in every process.
    uint32_t s = kDissolveSeed;
    // One xorshift step comes before the first entry, so the seed itself is not used as a value.
    // The remainder by 255 plus 1 keeps 0 out of the table.
    s ^= s << 13; s ^= s >> 17; s ^= s << 5;
    EXPECT_EQ(d[0], 1 + s % 255);
    const BYTE* sq = GetSqrt256Table();
    // Entry v is the rounded square root of v * 255, which leaves both ends of the range where
    // they are.
    EXPECT_EQ(sq[0], 0);
    EXPECT_EQ(sq[255], 255);
    EXPECT_EQ(sq[64], 128);  // sqrt(16320) = 127.75
    EXPECT_EQ(sq[1], 16);    // sqrt(255) = 15.97
    for (int v = 1; v < 256; ++v) EXPECT_GE(sq[v], sq[v - 1]);
}

TEST(ColorModels, ConvertingBackGivesTheColour) {
    // The steps 5, 3 and 7 give 52 x 86 x 37 = 165464 colours, a wide sample without the cost of
    // all 16.7 million.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                SQColorFract f;
                BYTE r2, g2, b2;
                RGB_to_HSY_Fract(BYTE(r), BYTE(g), BYTE(b), f);
                HSY_Fract_to_RGB(f, r2, g2, b2);
                // No tolerance is allowed: the fractions must carry enough precision to round back
                // to the very same bytes. ASSERT ends the test at the first miss instead of
                // reporting thousands.
                ASSERT_EQ((std::array<int, 3>{r2, g2, b2}), (std::array<int, 3>{r, g, b})) << "HSY";
                RGB_to_HSL_Fract(BYTE(r), BYTE(g), BYTE(b), f);
                HSL_Fract_to_RGB(f, r2, g2, b2);
                ASSERT_EQ((std::array<int, 3>{r2, g2, b2}), (std::array<int, 3>{r, g, b})) << "HSL";
            }
}

TEST(ColorModels, ComponentsMeanWhatTheySay) {
    SQColorFract f;
    RGB_to_HSY_Fract(255, 0, 0, f);
    // Hue is a fraction of the full turn, with red at 0, green at 1/3 and blue at 2/3.
    EXPECT_DOUBLE_EQ(f.hue, 0.0);
    EXPECT_DOUBLE_EQ(f.saturation, 1.0);
    EXPECT_NEAR(f.luma, 0.30, 1e-12);
    RGB_to_HSL_Fract(0, 0, 255, f);
    EXPECT_NEAR(f.hue, 2.0 / 3, 1e-12);
    // The luma field depends on the model. HSY weights the channels, which gives red 0.30, while
    // HSL takes the middle of the largest and smallest channel, which gives pure blue 0.5.
    EXPECT_DOUBLE_EQ(f.luma, 0.5);
    BYTE h, s, l, r, g, b;
    RGB_to_HSL(0, 255, 0, h, s, l);
    // In bytes, a third of the turn is 255 / 3 = 85, and a lightness of 127.5 rounds up to 128.
    EXPECT_EQ(h, 85);
    EXPECT_EQ(s, 255);
    EXPECT_EQ(l, 128);
    HSL_to_RGB(0, 0, 200, r, g, b);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 200);
    // A luma beyond what the hue and chroma allow is pulled into the cube.
    HSY_Fract_to_RGB({0.0, 1.0, 0.9}, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(QLumaInt(255, 255, 255), 65535u);
}

TEST(NearestColor, CacheGivesTheBruteForceAnswer) {
    std::mt19937 rng(7);
    for (int count : {1, 2, 16, 200, 256}) {
        std::vector<BYTE> table(size_t(count) * 3);
        // Two random bits decide: when both are 0, about one time in four, the byte becomes 0x80.
        // Repeated values put many entries at equal distance.
        for (BYTE& v : table) v = BYTE(rng() & 0xC0 ? rng() : 0x80);  // many ties
        // A new cache goes with each table, since a remembered index means something only for the
        // table it was found in.
        HQCOLORCACHE cache = CreateColorLookupCache(count);
        ASSERT_NE(cache, nullptr);
        SQColorLookupCache* locked = LockColorLookupCache(cache);
        for (int i = 0; i < 20000; ++i) {
            BYTE r = BYTE(rng()), g = BYTE(rng()), b = BYTE(rng());
            // Without a cache the function searches the whole table, which gives the reference.
            // The indices must match, so the cached search has to settle ties the same way.
            int want = LocateNearestColor(r, g, b, table.data(), count, 3, nullptr);
            ASSERT_EQ(LocateNearestColor(r, g, b, table.data(), count, 3, locked), want);
        }
        UnlockColorLookupCache(cache);
        FreeColorLookupCache(cache);
    }
}

TEST(NearestColor, SquaredDistanceAndLowestIndexOnTies) {
    // Entries are blue, green, red.
    const BYTE table[] = {0, 0, 10, 0, 0, 30, 0, 0, 30, 0, 0, 50};
    EXPECT_EQ(LocateNearestColor(20, 0, 0, table, 4, 3, nullptr), 0);  // 10 and 30 tie
    // Entries 1 and 2 are the same colour, one step away, and the lower index wins.
    EXPECT_EQ(LocateNearestColor(31, 0, 0, table, 4, 3, nullptr), 1);
    EXPECT_EQ(LocateNearestColor(255, 0, 0, table, 3, 3, nullptr), 1);  // count bounds the search
    // An empty table also gives 0, so the result alone doesn't show that an entry was found.
    EXPECT_EQ(LocateNearestColor(1, 2, 3, table, 0, 3, nullptr), 0);
}

TEST(GreyServices, GreyDetectionConversionAndPaletteSearch) {
    CRowIteratorBands colour;
    ASSERT_EQ(colour.Create(2, 1, eQPF_24BitRGB).Take(), 0);
    BYTE* row = nullptr;
    colour.GetRow(row, 0).Take();
    // Pure red in blue, green, red order, then a grey.
    const BYTE px[6] = {0, 0, 255, 100, 100, 100};
    std::memcpy(row, px, 6);
    EXPECT_FALSE(IsDIBGreyScaled(colour));
    CRowIteratorBands grey;
    ASSERT_EQ(GreyScaleDIB(nullptr, colour, grey, nullptr).Take(), 0);
    EXPECT_EQ(grey.GetPixelFormat(), eQPF_8BitGrey);
    EXPECT_TRUE(IsDIBGreyScaled(grey));
    const BYTE* g = nullptr;
    grey.GetRow(g, 0).Take();
    // Red weighs 0.30, and 0.30 * 255 = 76.5 comes out as 76, not 77.
    EXPECT_EQ(g[0], 76);
    EXPECT_EQ(g[1], 100);

    CRowIteratorBands indexed;
    ASSERT_EQ(indexed.Create(2, 1, eQPF_8BitIndexed).Take(), 0);
    EXPECT_TRUE(IsDIBGreyScaled(indexed));  // default grey ramp
    // Palette entries start with blue, so this one is found below as red 3, green 2, blue 1. A
    // single coloured entry is enough to make the palette no longer grey.
    indexed.GetWritablePalette()[7] = {1, 2, 3, 0};
    EXPECT_FALSE(IsDIBGreyScaled(indexed));
    EXPECT_EQ(LocateColorInPal(indexed, 3, 2, 1, true), 7);
    // An exact search answers -1 when no entry matches. The loose search below takes the nearest
    // entry, yet still gives -1 for a picture without a palette.
    EXPECT_EQ(LocateColorInPal(indexed, 3, 2, 2, true), -1);
    EXPECT_EQ(LocateColorInPal(indexed, 200, 200, 200, false), 200);
    EXPECT_EQ(LocateColorInPal(colour, 0, 0, 0, false), -1);
}

TEST(Geometry, TurnsAboutAPointAndReportsItsParts) {
    CQMatrix3x3 m;
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_EQ(QGDI_MatrixFlagGet(m), 0u);
    // The call made last acts on the point first: (1, 0.5) moves to (0.5, 0), turns to (0, 0.5)
    // and moves back to (0.5, 1). Swapping the two translations would turn about another point.
    m.Translate(0.5, 0.5);
    m.RotateAngle(90);
    m.Translate(-0.5, -0.5);
    double x = 1.0, y = 0.5;
    m.Transform(x, y);
    EXPECT_NEAR(x, 0.5, 1e-12);
    EXPECT_NEAR(y, 1.0, 1e-12);
    EXPECT_EQ(QGDI_MatrixFlagGet(m) & kQMatrixRotates, kQMatrixRotates);
    CQMatrix3x3 moved;
    moved.Translate(3, 4);
    EXPECT_EQ(QGDI_MatrixFlagGet(moved), kQMatrixTranslates);
    moved.SetCell(0, 0, 2.0);
    EXPECT_EQ(QGDI_MatrixFlagGet(moved), kQMatrixTranslates | kQMatrixScales);
    EXPECT_EQ(CQLength(12.5, kQUnitPoints).GetUnit(), kQUnitPoints);
}

TEST(CodePages, CharsetsAndTheSystemCodePage) {
    EXPECT_EQ(GetSystemACP(), 1252u);
    // The Russian and Shift-JIS charsets have code pages of their own, whatever the system one is.
    EXPECT_EQ(CharsetToCodepage(204), 1251u);
    EXPECT_EQ(CharsetToCodepage(128), 932u);
    // The setter returns the code page it replaces. The unknown charset 99 falls back to the new
    // one as well.
    EXPECT_EQ(SetSystemACP(1250), 1252u);
    EXPECT_EQ(CharsetToCodepage(1), 1250u);  // the default set follows the system code page
    EXPECT_EQ(CharsetToCodepage(99), 1250u);
}

TEST(Resample, BilinearColourAndNearestIndices) {
    CRowIteratorBands src, dst;
    ASSERT_EQ(src.Create(2, 1, eQPF_8BitGrey).Take(), 0);
    BYTE* row = nullptr;
    src.GetRow(row, 0).Take();
    row[0] = 0;
    row[1] = 200;
    ASSERT_EQ(dst.Create(4, 2, eQPF_8BitGrey).Take(), 0);
    ASSERT_EQ(CIoResample(92).Apply(dst, src).Take(), 0);
    const BYTE* out = nullptr;
    dst.GetRow(out, 1).Take();
    // Pixel centres are mapped, so the four targets fall at -0.25, 0.25, 0.75 and 1.25 in the
    // source. The outer two are held at the edge pixels, and the inner two blend to 50 and 150.
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2], out[3]}), (std::vector<int>{0, 50, 150, 200}));
    CRowIteratorBands bits, wide;
    ASSERT_EQ(bits.Create(2, 2, eQPF_1Bit).Take(), 0);
    bits.GetRow(row, 1).Take();
    row[0] = 0x40;  // pixel (1, 1)
    ASSERT_EQ(wide.Create(4, 4, eQPF_1Bit).Take(), 0);
    ASSERT_EQ(CIoResample().Apply(wide, bits).Take(), 0);
    wide.GetRow(out, 3).Take();
    // Row 3 comes from source row 1, and its set pixel widens to columns 2 and 3, bits 0x20 and
    // 0x10.
    EXPECT_EQ(out[0], 0x30);
    // The source has 8 bits a pixel and the target 1; resampling doesn't convert between formats.
    EXPECT_EQ(CIoResample().Apply(wide, src).Take(), QERR::InvalidArgument);
}

TEST(AlphaServices, TransparentColourAndFlatteningOntoABackground) {
    CRowIteratorBands img, alpha;
    ASSERT_EQ(img.Create(2, 1, eQPF_24BitRGB).Take(), 0);
    BYTE* row = nullptr;
    img.GetRow(row, 0).Take();
    const BYTE px[6] = {3, 2, 1, 9, 9, 9};  // (1, 2, 3) then (9, 9, 9)
    std::memcpy(row, px, 6);
    const CColorRef opaque(255, 255, 255, 255);
    // The mask starts fully opaque, so the 255 checked below shows that a pixel of another colour
    // was left alone.
    ASSERT_EQ(alpha.CreateGreyscale(2, 1, &opaque).Take(), 0);
    ASSERT_EQ(SetColorToTransparent(alpha, img, CColorRef(1, 2, 3)).Take(), 0);
    const BYTE* a = nullptr;
    alpha.GetRow(a, 0).Take();
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 255);

    CRowIteratorBands rgba;
    ASSERT_EQ(rgba.Create(2, 1, eQPF_32BitRGBA).Take(), 0);
    rgba.GetRow(row, 0).Take();
    const BYTE two[8] = {0, 0, 0, 0, 10, 20, 30, 255};
    std::memcpy(row, two, 8);
    ASSERT_EQ(DeleteAlphaChannel(rgba, GetMask64KLUT(), 0xFFFFFF).Take(), 0);
    EXPECT_EQ(rgba.GetPixelFormat(), eQPF_24BitRGB);
    const BYTE* flat = nullptr;
    // The picture was converted in place to three bytes a pixel, so the row has to be fetched
    // again; the earlier pointer belongs to the old layout.
    rgba.GetRow(flat, 0).Take();
    // Alpha 0 leaves only the white background, and alpha 255 keeps the colour unchanged.
    EXPECT_EQ((std::vector<BYTE>(flat, flat + 6)), (std::vector<BYTE>{255, 255, 255, 10, 20, 30}));
    EXPECT_EQ(CQPixelFormat(eQPF_8BitGreyAlpha).GetFlatFormat(), eQPF_8BitGrey);
    EXPECT_TRUE(CQPixelFormat(eQPF_64BitRGBA).IsAlphaChannelPresent());
}
