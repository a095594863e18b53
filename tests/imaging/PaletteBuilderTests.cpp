// Palette builder: median cut, octree, colour cube, system colours, refusals.
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <tuple>
#include <vector>
#include "imaging/QDib/QDib.h"
#include "imaging/QDib/source/OctTree.h"

namespace {
using Rgb = std::tuple<int, int, int>;

CRowIteratorBands FromColours(const std::vector<Rgb>& colours) {
    CRowIteratorBands img;
    img.Create(LONG(colours.size()), 1, eQPF_24BitRGB).Take();
    BYTE* row = nullptr;
    img.GetRow(row, 0).Take();
    for (size_t i = 0; i < colours.size(); ++i) {
        row[3 * i] = BYTE(std::get<2>(colours[i]));
        row[3 * i + 1] = BYTE(std::get<1>(colours[i]));
        row[3 * i + 2] = BYTE(std::get<0>(colours[i]));
    }
    return img;
}

Rgb Of(const RGBQUAD& q) { return {q.rgbRed, q.rgbGreen, q.rgbBlue}; }

std::vector<RGBQUAD> BuildWith(EPaletteMethod method, WORD count, const CRowIterator& img, int& result, BYTE depth = 8) {
    std::vector<RGBQUAD> palette(size_t(count) + 20, RGBQUAD{1, 1, 1, 1});
    EXPECT_EQ(PaletteBuilderInit(method, count, depth).Take(), 0);
    EXPECT_EQ(PaletteBuilderAddImage(img).Take(), 0);
    result = PaletteBuilderGetPalette(palette.data(), false);
    return palette;
}
}  // namespace

TEST(PaletteBuilder, MedianCutKeepsFewColoursWidened) {
    std::vector<Rgb> colours;
    for (int i = 0; i < 10; ++i) colours.push_back({i * 25, 255 - i * 20, i * 7});
    int result;
    auto palette = BuildWith(ePaletteMedianCut, 256, FromColours(colours), result);
    ASSERT_EQ(result, 10);
    std::set<Rgb> want, got;
    auto widen = [](int c) { return ((c >> 3) << 3) | (c >> 5); };
    for (const Rgb& c : colours) want.insert({widen(std::get<0>(c)), widen(std::get<1>(c)), widen(std::get<2>(c))});
    for (int i = 0; i < 10; ++i) got.insert(Of(palette[size_t(i)]));
    EXPECT_EQ(got, want);
    for (int i = 10; i < 256; ++i) ASSERT_EQ(Of(palette[size_t(i)]), Rgb(0, 0, 0)) << i;
}

TEST(PaletteBuilder, MedianCutSplitsManyColoursIntoTheCount) {
    std::vector<Rgb> colours;
    for (int i = 0; i < 300; ++i) colours.push_back({(i % 20) * 8, (i / 20) * 8, 128});
    int result;
    auto palette = BuildWith(ePaletteMedianCut, 256, FromColours(colours), result);
    EXPECT_EQ(result, 256);
    std::set<Rgb> distinct;
    for (int i = 0; i < 256; ++i) distinct.insert(Of(palette[size_t(i)]));
    EXPECT_GT(distinct.size(), 200u);
}

// Nine colours on a red-blue diagonal (5-bit red 2i, green 0, blue 16 - 2i;
// counts 4, 3, then 1 each) split into two colours, worked by hand:
// - red and blue both span 16: blue is not wider, so the box sorts along red;
// - the ends start at entries 0 (sum 4) and 8 (sum 1), move in by 8 / 8 = 1
//   entry each (sums 7 and 2), then the smaller sum takes the next entry: the
//   high end walks down to entry 2 (sum 7); on equal sums the high end takes
//   entry 1 (sum 10) and they meet;
// - 7 does not exceed 10, so the first part is entry 0 alone, one colour;
// - each part gives the plain average of its widened colours:
//   (0, 0, 132), and for entries 1 to 8 red 592 / 8 = 74, blue 460 / 8 = 57.
TEST(PaletteBuilder, MedianCutSplitsAsWorkedByHand) {
    std::vector<Rgb> pixels;
    const int counts[9] = {4, 3, 1, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < 9; ++i)
        for (int n = 0; n < counts[i]; ++n) pixels.push_back({i * 16, 0, (16 - 2 * i) * 8});
    int result;
    auto palette = BuildWith(ePaletteMedianCut, 2, FromColours(pixels), result);
    ASSERT_EQ(result, 2);
    EXPECT_EQ(Of(palette[0]), Rgb(0, 0, 132));
    EXPECT_EQ(Of(palette[1]), Rgb(74, 0, 57));
}

TEST(PaletteBuilder, OctreeStaysWithinTheCountAndKeepsExactGreys) {
    COctreePalette tree(256, 8);
    for (int i = 0; i < 1000; ++i) {
        tree.Add(BYTE(i * 37), BYTE(i * 91), BYTE(i * 13));
        ASSERT_LE(tree.LeafCount(), 256u);
    }
    std::vector<Rgb> greys;
    for (int v = 0; v < 256; ++v) greys.push_back({v, v, v});
    int result;
    auto palette = BuildWith(ePaletteOctree, 256, FromColours(greys), result);
    ASSERT_EQ(result, 256);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(Of(palette[size_t(v)]), Rgb(v, v, v));
    // Fewer leaves than wanted: the rest of the requested entries are black.
    auto few = BuildWith(ePaletteOctree, 16, FromColours({{255, 0, 0}, {0, 0, 255}}), result);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Of(few[0]), Rgb(0, 0, 255));
    EXPECT_EQ(Of(few[1]), Rgb(255, 0, 0));
    EXPECT_EQ(Of(few[15]), Rgb(0, 0, 0));
    // Reduction averages what it folds.
    auto one = BuildWith(ePaletteOctree, 1, FromColours({{10, 0, 0}, {20, 0, 0}}), result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Of(one[0]), Rgb(15, 0, 0));
}

TEST(PaletteBuilder, ColourCubeMergesTheCheapestCells) {
    int result;
    auto all = BuildWith(ePaletteColorCube, 216, FromColours({{0, 0, 0}}), result);
    ASSERT_EQ(result, 216);
    for (int c = 0; c < 216; ++c)
        ASSERT_EQ(Of(all[size_t(c)]), Rgb((c / 36) * 51, ((c / 6) % 6) * 51, (c % 6) * 51)) << c;
    auto bw = BuildWith(ePaletteColorCube, 8, FromColours({{0, 0, 0}, {255, 255, 255}, {0, 0, 0}}), result);
    ASSERT_EQ(result, 8);
    EXPECT_EQ(Of(bw[0]), Rgb(0, 0, 0));
    for (int i = 1; i < 8; ++i) {
        int c = 208 + i;
        EXPECT_EQ(Of(bw[size_t(i)]), Rgb((c / 36) * 51, ((c / 6) % 6) * 51, (c % 6) * 51)) << i;
    }
    // Taking the palette keeps the cube's counts: asking again gives the same palette.
    std::vector<RGBQUAD> again(8, RGBQUAD{1, 2, 3, 4});
    ASSERT_EQ(PaletteBuilderGetPalette(again.data(), false), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Of(again[size_t(i)]), Of(bw[size_t(i)])) << i;
}

// Ties in the neighbour list go to the lower cell offset. Cells 85, 86 and 87
// (blue levels 1, 2, 3) hold 4, 1 and 4 pixels; k = 1. The empty cells go
// first (cost 0); then 86 (cost 1 x 2601) is cheapest, and its pixels move to
// 85, offset -1, ahead of 87 at +1. Cell 85 now costs 4 x 4 x 2601 for itself
// plus 2601 for 86's pixels (whose next live cluster is 87), 87 only 4 x 4 x
// 2601, so 87 goes and 85 is the palette. Had 86 gone to 87, 85 would go.
TEST(PaletteBuilder, ColourCubeTiesGoToTheLowerOffset) {
    std::vector<Rgb> pixels(4, {102, 102, 51});
    pixels.push_back({102, 102, 102});
    pixels.insert(pixels.end(), 4, {102, 102, 153});
    int result;
    auto palette = BuildWith(ePaletteColorCube, 1, FromColours(pixels), result);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(Of(palette[0]), Rgb(102, 102, 51));
}

TEST(PaletteBuilder, ReadsByPixelFormatAndSkipsTransparentPixels) {
    CRowIteratorBands grey;
    const CColorRef grey77(77, 77, 77);
    ASSERT_EQ(grey.Create(1, 1, eQPF_8BitGrey, &grey77).Take(), 0);
    int result;
    auto g = BuildWith(ePaletteOctree, 4, grey, result);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(Of(g[0]), Rgb(77, 77, 77));
    // An index past the palette's count is black.
    RGBQUAD two[2] = {{0, 0, 200, 0}, {0, 200, 0, 0}};
    CRowIteratorBands indexed;
    ASSERT_EQ(indexed.CreateIndexed(1, 1, eQPF_8BitIndexed, two, 2).Take(), 0);
    BYTE* row = nullptr;
    indexed.GetRow(row, 0).Take();
    row[0] = 5;
    auto black = BuildWith(ePaletteOctree, 4, indexed, result);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(Of(black[0]), Rgb(0, 0, 0));
    CRowIteratorBands clear;
    const CColorRef transparent(9, 9, 9, 0);
    ASSERT_EQ(clear.Create(4, 4, eQPF_32BitRGBA, &transparent).Take(), 0);
    BuildWith(ePaletteOctree, 4, clear, result);
    EXPECT_EQ(result, -1);  // nothing was built
}

TEST(PaletteBuilder, SystemColoursAroundThePalette) {
    std::vector<RGBQUAD> p(256, RGBQUAD{5, 5, 5, 0});
    ASSERT_EQ(AddSystemColours(p.data(), 236).Take(), 0);
    EXPECT_EQ(Of(p[0]), Rgb(0, 0, 0));
    EXPECT_EQ(Of(p[9]), Rgb(166, 202, 240));
    EXPECT_EQ(Of(p[10]), Rgb(5, 5, 5));
    EXPECT_EQ(Of(p[245]), Rgb(5, 5, 5));
    EXPECT_EQ(Of(p[246]), Rgb(255, 251, 240));
    EXPECT_EQ(Of(p[255]), Rgb(255, 255, 255));
    std::vector<RGBQUAD> q(257, RGBQUAD{5, 5, 5, 0});
    EXPECT_EQ(AddSystemColours(q.data(), 237).Take(), QERR::InvalidArgument);
    EXPECT_EQ(Of(q[0]), Rgb(5, 5, 5));
}

TEST(PaletteBuilder, RefusalsAndPerThreadState) {
    EXPECT_EQ(PaletteBuilderInit(EPaletteMethod(3), 256, 8).Take(), QERR::InvalidArgument);
    EXPECT_EQ(PaletteBuilderInit(ePaletteOctree, 0, 8).Take(), QERR::InvalidArgument);
    EXPECT_EQ(PaletteBuilderInit(ePaletteOctree, 256, 9).Take(), QERR::InvalidArgument);
    CRowIteratorBands img = FromColours({{1, 2, 3}});
    EXPECT_EQ(PaletteBuilderAddImage(img).Take(), QERR::InvalidArgument);  // nothing started
    ASSERT_EQ(PaletteBuilderInit(ePaletteOctree, 256, 8).Take(), 0);
    QiroErrorCode other = 0;
    std::thread([&] { other = PaletteBuilderAddImage(img).Take(); }).join();
    EXPECT_EQ(other, QERR::InvalidArgument);  // the other thread has no build
    EXPECT_EQ(PaletteBuilderAddImage(img).Take(), 0);
    RGBQUAD palette[256];
    EXPECT_EQ(PaletteBuilderGetPalette(palette, false), 1);
    EXPECT_EQ(PaletteBuilderAddImage(img).Take(), QERR::InvalidArgument);  // the build ended
    EXPECT_EQ(PaletteBuilderGetPalette(palette, false), -1);
    CRowIteratorBands empty;
    ASSERT_EQ(PaletteBuilderInit(ePaletteMedianCut, 16, 0).Take(), 0);
    EXPECT_EQ(PaletteBuilderAddImage(empty).Take(), 0);  // adds nothing
}
