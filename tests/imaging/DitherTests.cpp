// Dithering to a palette: error splits, strength, pre-quantisation, the
// ordered matrix, the path table and the bottom-up error flow.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "QPixelAccess.h"
#include "imaging/QDib/QDib.h"
#include "imaging/QDib/source/DitherTables.h"

namespace {
CRowIteratorBands Solid(LONG w, LONG h, BYTE r, BYTE g, BYTE b) {
    CRowIteratorBands img;
    const CColorRef c(r, g, b);
    img.Create(w, h, eQPF_24BitRGB, &c).Take();
    return img;
}

int IndexAt(const CRowIterator& img, LONG x, LONG y) {
    const BYTE* row = nullptr;
    img.GetRow(row, y).Take();
    return QGetIndex(row, x, img.GetBPP() == 16 ? 8 : img.GetBPP());
}

// Passes the palette as bare bytes without a length, so the vector must hold as many entries as
// the dither reads, which can be more than colours.
CErrorAutoThrow Dither(const CRowIterator& src, CRowIterator& dst, int bits, EDitherKind kind,
                       const std::vector<RGBQUAD>* palette = nullptr, int pre = 0, WORD colours = 256,
                       BYTE reduce = 0, DWORD strength = 100) {
    return DitherDIBToPalette(nullptr, src, dst, bits, pre,
                              palette ? reinterpret_cast<const BYTE*>(palette->data()) : nullptr, kind, reduce,
                              colours, strength);
}
}  // namespace

TEST(DitherTables, ErrorSplitsAddUpAndStrengthScales) {
    dither::ErrorSplit split;
    struct Case { int e, right, belowLeft, below, belowRight; };
    // Each row is an error and its four shares. Rounding makes the split asymmetric: 16 gives 7,
    // 3, 5, 1, but -16 gives -9, -2, -5, 0. An error of 1 goes entirely to the right.
    for (const Case& c : {Case{16, 7, 3, 5, 1}, Case{-16, -9, -2, -5, 0}, Case{1, 1, 0, 0, 0}}) {
        size_t i = size_t(c.e + 255);
        EXPECT_EQ((std::vector<int>{split.right[i], split.belowLeft[i], split.below[i], split.belowRight[i]}),
                  (std::vector<int>{c.right, c.belowLeft, c.below, c.belowRight})) << c.e;
    }
    for (int e = -255; e <= 255; ++e) {
        size_t i = size_t(e + 255);
        ASSERT_EQ(split.right[i] + split.belowLeft[i] + split.below[i] + split.belowRight[i], e);
    }
    // The second argument cuts the strength to three quarters; factor is the same strength as a
    // fraction of 256: 75 * 256 / 100 = 192.
    EXPECT_EQ(dither::StrengthOf(100, true).eff, 75u);
    EXPECT_EQ(dither::StrengthOf(100, true).factor, 192u);
    EXPECT_EQ(dither::StrengthOf(100, false).eff, 100u);
    EXPECT_EQ(dither::StrengthOf(50, false).factor, 128u);
    auto m = dither::ThresholdMatrix(3.125);
    EXPECT_EQ((std::vector<int>{m[0], m[1], m[2], m[3]}), (std::vector<int>{0, 25, 6, 31}));
    // The largest threshold, 50, stays one below the colour cube's level step of 51, so a channel
    // that sits exactly on a level is not pushed to the next.
    EXPECT_EQ(*std::max_element(m.begin(), m.end()), 50);
    auto m4 = dither::ThresholdMatrix(15.875);
    EXPECT_EQ(*std::max_element(m4.begin(), m4.end()), 253);
}

TEST(DitherDIBToPalette, PreQuantisesTwentyFourBits) {
    CRowIteratorBands src = Solid(2, 1, 200, 200, 200), dst;
    BYTE* row = nullptr;
    src.GetRow(row, 0).Take();
    std::memset(row + 3, 255, 3);
    ASSERT_EQ(Dither(src, dst, 24, eDitherNearest, nullptr, 16).Take(), 0);
    const BYTE* out = nullptr;
    dst.GetRow(out, 0).Take();
    // For 16, blue and red keep 5 bits and green 6, with the top bits repeated below: 200 becomes
    // 200 + (200 >> 5) = 206 and 200 + (200 >> 6) = 203. White stays 255 because the low bits are
    // filled too.
    EXPECT_EQ((std::vector<BYTE>(out, out + 6)), (std::vector<BYTE>{206, 203, 206, 255, 255, 255}));
    ASSERT_EQ(Dither(src, dst, 24, eDitherNearest, nullptr, 15).Take(), 0);
    dst.GetRow(out, 0).Take();
    EXPECT_EQ(out[1], 206);
    // Halved-error diffusion keeps the 5-6-5 levels.
    ASSERT_EQ(Dither(src, dst, 24, eDitherErrorDiffusion, nullptr, 16).Take(), 0);
    dst.GetRow(out, 0).Take();
    // A 5-bit level repeats its top three bits in the low three, as in 206 = 11001110; a value off
    // that grid fails this comparison.
    EXPECT_EQ(out[0] & 7, out[0] >> 5);
}

TEST(DitherDIBToPalette, OrderedLevelsAndSixteenColours) {
    CRowIteratorBands src = Solid(16, 16, 254, 254, 254), dst;
    ASSERT_EQ(Dither(src, dst, 8, eDitherOrdered).Take(), 0);
    auto m = dither::ThresholdMatrix(3.125);
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 16; ++x) {
            // 254 is level 4 plus a remainder of 50. It rises to level 5 where the remainder
            // exceeds the threshold, which fails only where the threshold is 50 itself. The index
            // is red + 6 * green + 36 * blue, so grey level 4 is 172 and level 5 is 215. The
            // matrix is addressed column first.
            int want = m[size_t(16 * x + y)] == 50 ? 4 + 24 + 144 : 215;
            ASSERT_EQ(IndexAt(dst, x, y), want) << x << "," << y;
        }
    for (BYTE v : {BYTE(51), BYTE(255)}) {
        CRowIteratorBands s = Solid(16, 16, v, v, v);
        ASSERT_EQ(Dither(s, dst, 8, eDitherOrdered).Take(), 0);
        // 51 and 255 are exact levels, 1 and 5, with no remainder, so each of the 256 matrix
        // positions must give the same index; 43 is 1 + 6 + 36.
        int level = v == 51 ? 1 : 5;
        for (LONG y = 0; y < 16; ++y)
            for (LONG x = 0; x < 16; ++x) ASSERT_EQ(IndexAt(dst, x, y), level * 43);
    }
    struct Case { BYTE r, g, b; int want; };
    for (const Case& c : {Case{255, 255, 255, 15}, Case{0, 0, 0, 0}, Case{255, 0, 0, 9}}) {
        CRowIteratorBands s = Solid(16, 16, c.r, c.g, c.b);
        ASSERT_EQ(Dither(s, dst, 4, eDitherOrdered).Take(), 0);
        EXPECT_EQ(dst.GetPalette()[9].rgbRed, 255);  // the built-in 16-colour palette
        for (LONG y = 0; y < 16; ++y)
            for (LONG x = 0; x < 16; ++x) ASSERT_EQ(IndexAt(dst, x, y), c.want);
    }
}

TEST(DitherDIBToPalette, OneBitTargetsUseNearestColourForEveryKind) {
    CRowIteratorBands src;
    ASSERT_EQ(src.Create(9, 3, eQPF_24BitRGB).Take(), 0);
    for (LONG y = 0; y < 3; ++y) {
        BYTE* row = nullptr;
        src.GetRow(row, y).Take();
        for (int i = 0; i < 27; ++i) row[i] = BYTE(i * 37 + y * 91);
    }
    std::vector<RGBQUAD> bw = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    CRowIteratorBands plain, ordered, diffused;
    ASSERT_EQ(Dither(src, plain, 1, eDitherNearest, &bw, 0, 2).Take(), 0);
    ASSERT_EQ(Dither(src, ordered, 1, eDitherOrdered, &bw, 0, 2).Take(), 0);
    ASSERT_EQ(Dither(src, diffused, 1, eDitherErrorDiffusion, &bw, 0, 2).Take(), 0);
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 9; ++x) {
            EXPECT_EQ(IndexAt(ordered, x, y), IndexAt(plain, x, y));
            EXPECT_EQ(IndexAt(diffused, x, y), IndexAt(plain, x, y));
        }
    EXPECT_EQ(plain.GetPaletteCount(), 2);
}

TEST(DitherDIBToPalette, ErrorFlowsFromTheLastRowUp) {
    CRowIteratorBands src = Solid(1, 2, 120, 120, 120);
    BYTE* row = nullptr;
    // Row 1 is the last row and is handled first. The image is one pixel wide, so the share for
    // the pixel below is the only one that reaches row 0: 100 against black leaves an error of
    // 100, of which 31 go there. Working from the top down would swap the two results.
    src.GetRow(row, 1).Take();
    std::memset(row, 100, 3);
    // All 256 entries must exist because the palette is read in full for 8 bits; the colour count
    // of 2 limits the search to black and white.
    std::vector<RGBQUAD> bw(256, RGBQUAD{0, 0, 0, 0});
    bw[1] = {255, 255, 255, 0};
    CRowIteratorBands dst;
    ASSERT_EQ(Dither(src, dst, 8, eDitherErrorDiffusion, &bw, 0, 2).Take(), 0);
    EXPECT_EQ(IndexAt(dst, 0, 1), 0);  // 100 goes to black, pushing +31 up
    EXPECT_EQ(IndexAt(dst, 0, 0), 1);  // 120 + 31 goes to white
    CRowIteratorBands plain;
    ASSERT_EQ(Dither(src, plain, 8, eDitherNearest, &bw, 0, 2).Take(), 0);
    EXPECT_EQ(IndexAt(plain, 0, 0), 0);
    // A fifth of the strength carries less: 120 + (31 * 51 >> 8) = 126 stays black.
    ASSERT_EQ(Dither(src, dst, 8, eDitherErrorDiffusion, &bw, 0, 2, 0, 20).Take(), 0);
    EXPECT_EQ(IndexAt(dst, 0, 0), 0);
}

TEST(DitherDIBToPalette, PaletteSourcesAndTheAlphaBand) {
    // An indexed source: colours from its palette, indices past its count black.
    RGBQUAD two[2] = {{0, 0, 250, 0}, {250, 0, 0, 0}};
    CRowIteratorBands indexed;
    ASSERT_EQ(indexed.CreateIndexed(3, 1, eQPF_8BitIndexed, two, 2).Take(), 0);
    BYTE* row = nullptr;
    indexed.GetRow(row, 0).Take();
    row[0] = 0; row[1] = 1; row[2] = 7;
    std::vector<RGBQUAD> pal(256, RGBQUAD{0, 0, 0, 0});
    pal[1] = {0, 0, 255, 0};
    pal[2] = {255, 0, 0, 0};
    CRowIteratorBands dst;
    ASSERT_EQ(Dither(indexed, dst, 8, eDitherNearest, &pal, 0, 3).Take(), 0);
    EXPECT_EQ((std::vector<int>{IndexAt(dst, 0, 0), IndexAt(dst, 1, 0), IndexAt(dst, 2, 0)}), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(dst.GetPaletteCount(), 3);
    // A grey source without a palette reads as (v, v, v).
    CRowIteratorBands grey;
    const CColorRef g(200, 200, 200);
    ASSERT_EQ(grey.Create(2, 1, eQPF_8BitGrey, &g).Take(), 0);
    ASSERT_EQ(Dither(grey, dst, 8, eDitherNearest).Take(), 0);
    EXPECT_EQ(IndexAt(dst, 0, 0), 4 * 43);  // cube entry (204, 204, 204)
    // An indexed source with an alpha band keeps the band.
    CRowIteratorBands withAlpha;
    ASSERT_EQ(withAlpha.CreateIndexed(2, 1, eQPF_8BitIndexedAlpha, two, 2).Take(), 0);
    withAlpha.GetRow(row, 0).Take();
    // Each pixel is an index byte followed by an alpha byte. Index 1 (blue) maps to 2 and index 0
    // (red) to 1, while 77 and 200 pass through.
    const BYTE px[4] = {1, 77, 0, 200};
    std::memcpy(row, px, 4);
    ASSERT_EQ(Dither(withAlpha, dst, 8, eDitherNearest, &pal, 0, 3).Take(), 0);
    EXPECT_EQ(dst.GetPixelFormat(), eQPF_8BitIndexedAlpha);
    const BYTE* out = nullptr;
    dst.GetRow(out, 0).Take();
    EXPECT_EQ((std::vector<BYTE>(out, out + 4)), (std::vector<BYTE>{2, 77, 1, 200}));
    EXPECT_EQ(withAlpha.GetBPP(), 16);  // the caller's image keeps its access
}

TEST(DitherDIBToPalette, RefusesAndDestroysTheDestination) {
    CRowIteratorBands rgb = Solid(2, 2, 1, 2, 3), oneBit, empty;
    ASSERT_EQ(oneBit.Create(2, 2, eQPF_1Bit).Take(), 0);
    struct Case { const char* name; const CRowIterator* src; int bits; EDitherKind kind; int pre; WORD colours; };
    const Case cases[] = {
        {"unattached", &empty, 8, eDitherNearest, 0, 256},
        {"target 2", &rgb, 2, eDitherNearest, 0, 256},
        {"no colours", &rgb, 8, eDitherNearest, 0, 0},
        {"1-bit source", &oneBit, 8, eDitherNearest, 0, 256},
        {"ordered 24-bit target", &rgb, 24, eDitherOrdered, 16, 256},
        {"24-bit without pre-quantisation", &rgb, 24, eDitherNearest, 0, 256},
        {"unknown kind to 8 bits", &rgb, 8, EDitherKind(7), 0, 256},
    };
    for (const Case& c : cases) {
        // The destination already holds an image, so a refusal must visibly detach it: callers
        // cannot count on the old contents after a failure.
        CRowIteratorBands dst = Solid(1, 1, 0, 0, 0);
        EXPECT_EQ(DitherDIBToPalette(nullptr, *c.src, dst, c.bits, c.pre, nullptr, c.kind, 0, c.colours, 100).Take(),
                  QERR::InvalidArgument) << c.name;
        EXPECT_FALSE(dst.IsAttached()) << c.name;
    }
    CRowIteratorBands dst;
    EXPECT_EQ(Dither(rgb, dst, 1, EDitherKind(7)).Take(), 0);  // unknown kinds still serve 24 to 1 bit
    struct Cancel final : IQStatusSink {
        void OnStatusText(const WCHAR*) override {}
        // A nonzero return from the progress callback asks the dither to stop; it then reports
        // Cancelled and leaves no half-written destination.
        int OnStatusProgress(LONG, LONG) override { return 1; }
    } cancel;
    CStatusControl status;
    status.SetSink(&cancel);
    EXPECT_EQ(DitherDIBToPalette(&status, rgb, dst, 8, 0, nullptr, eDitherErrorDiffusion, 1, 256, 100).Take(),
              QERR::Cancelled);
    EXPECT_FALSE(dst.IsAttached());
}

TEST(DitherDIBToPalette, ReadsThirtyTwoBitColourWithoutItsFourthByte) {
    for (EQPixelFormat f : {eQPF_32BitRGBA, eQPF_32BitOther}) {
        CRowIteratorBands src;
        const CColorRef red(255, 0, 0, 0);
        ASSERT_EQ(src.Create(3, 2, f, &red).Take(), 0);
        CRowIteratorBands dst;
        ASSERT_EQ(Dither(src, dst, 8, eDitherNearest).Take(), 0) << int(f);
        EXPECT_EQ(IndexAt(dst, 2, 1), 5);  // cube entry (255, 0, 0)
        EXPECT_EQ(src.GetBPP(), 32);
    }
}

namespace {
// Error diffusion written out plainly: two error rows of (width + 2) slots of
// blue, green, red; rows from the last up; each error split right, below-left,
// below and below-right.
struct PlainDiffusion {
    int w, h;
    std::vector<int> first, second;
    // Pixel x owns slot x + 1. The extra slot at each end takes the shares that fall outside the
    // row, so the edges need no special case.
    PlainDiffusion(int w_, int h_) : w(w_), h(h_), first(size_t(w_ + 2) * 3), second(size_t(w_ + 2) * 3) {}
    void StartRow() {
        // The shares collected for the next row become the current row's. Of the new row only slot
        // 1 is cleared: each later slot is first written by a plain assignment of the below-right
        // share, before anything is added to it. Slot 0 keeps old sums, but is never read.
        first = second;
        second[3] = second[4] = second[5] = 0;
    }
    static int Split(int e, int which) {  // 0 right, 1 below-left, 2 below, 3 below-right
        // Each share is taken from what the earlier ones left, and right gets the remainder, so
        // the four always add up to e. For 16: t1 = 1 leaves 15, t2 = 3 leaves 12, t3 = 5 leaves
        // 7. Division cuts toward zero, which is why negative errors split differently.
        const int t1 = (e + 8) / 16, r = e - t1, t2 = (2 * r + 5) / 10, r2 = r - t2, t3 = (5 * r2 + 6) / 12;
        const int parts[4] = {r2 - t3, t2, t3, t1};
        return parts[which];
    }
};

int PlainNearest(const int* v, const std::vector<RGBQUAD>& pal, int count) {
    int best = 0, bestD = 1 << 30;
    for (int i = 0; i < count; ++i) {
        const int d = (v[0] - pal[size_t(i)].rgbBlue) * (v[0] - pal[size_t(i)].rgbBlue) +
                      (v[1] - pal[size_t(i)].rgbGreen) * (v[1] - pal[size_t(i)].rgbGreen) +
                      (v[2] - pal[size_t(i)].rgbRed) * (v[2] - pal[size_t(i)].rgbRed);
        // The strict comparison keeps the lowest index on a tie. The largest possible distance, 3
        // * 255 * 255, is well below the start value.
        if (d < bestD) { bestD = d; best = i; }
    }
    return best;
}

CRowIteratorBands Noise(LONG w, LONG h, uint32_t seed) {
    CRowIteratorBands img;
    img.Create(w, h, eQPF_24BitRGB).Take();
    uint32_t s = seed;
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = nullptr;
        img.GetRow(row, y).Take();
        for (LONG i = 0; i < 3 * w; ++i) {
            // Unsigned overflow wraps by definition, so a seed gives the same picture on each run.
            s = s * 1103515245u + 12345u;
            row[i] = BYTE(s >> 16);
        }
    }
    return img;
}
}  // namespace

TEST(DitherDIBToPalette, DiffusionSpreadsEveryErrorToItsFourNeighbours) {
    const LONG w = 13, h = 7;
    CRowIteratorBands src = Noise(w, h, 77);
    std::vector<RGBQUAD> pal(256, RGBQUAD{0, 0, 0, 0});
    const int count = 12;
    for (int i = 0; i < count; ++i) pal[size_t(i)] = {BYTE(i * 23), BYTE(255 - i * 19), BYTE((i * 97) % 256), 0};
    struct Case { BYTE reduce; DWORD strength; };
    for (const Case& c : {Case{0, 100}, Case{1, 100}, Case{0, 50}}) {
        SCOPED_TRACE(testing::Message() << "reduce " << int(c.reduce) << " strength " << c.strength);
        const auto strength = dither::StrengthOf(c.strength, c.reduce != 0);
        PlainDiffusion plain(w, h);
        std::vector<int> want(size_t(w * h));
        for (LONG y = h - 1; y >= 0; --y) {
            const BYTE* row = nullptr;
            src.GetRow(row, y).Take();
            plain.StartRow();
            int carried[3] = {0, 0, 0};
            for (LONG x = 0; x < w; ++x) {
                int v[3];
                for (int k = 0; k < 3; ++k) {
                    int s = carried[k] + plain.first[size_t(x + 1) * 3 + k];
                    // The strength applies to the sum of the carried shares and not to each share.
                    // The shift rounds down, so at factor 128 a sum of -3 becomes -2.
                    if (strength.eff != 100) s = int16_t((s * int(strength.factor)) >> 8);
                    // The error below is measured from this clamped value; whatever exceeds 0 to
                    // 255 is dropped rather than carried on.
                    v[k] = std::clamp(row[3 * x + k] + s, 0, 255);
                }
                const int index = PlainNearest(v, pal, count);
                want[size_t(y * w + x)] = index;
                const int m[3] = {pal[size_t(index)].rgbBlue, pal[size_t(index)].rgbGreen, pal[size_t(index)].rgbRed};
                for (int k = 0; k < 3; ++k) {
                    const int e = v[k] - m[k];
                    carried[k] = PlainDiffusion::Split(e, 0);
                    plain.second[size_t(x) * 3 + k] += PlainDiffusion::Split(e, 1);
                    plain.second[size_t(x + 1) * 3 + k] += PlainDiffusion::Split(e, 2);
                    // Assigned, not added: this is the first write to the slot for the new row and
                    // replaces the shares of the previous one, which += would count again.
                    plain.second[size_t(x + 2) * 3 + k] = PlainDiffusion::Split(e, 3);
                }
            }
        }
        CRowIteratorBands dst;
        ASSERT_EQ(Dither(src, dst, 8, eDitherErrorDiffusion, &pal, 0, count, c.reduce, c.strength).Take(), 0);
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) ASSERT_EQ(IndexAt(dst, x, y), want[size_t(y * w + x)]) << x << "," << y;
    }
}

TEST(DitherDIBToPalette, HalvedDiffusionCarriesHalfTheQuantisationError) {
    const LONG w = 11, h = 6;
    CRowIteratorBands src = Noise(w, h, 5);
    for (int pre : {16, 15}) {
        SCOPED_TRACE(pre);
        PlainDiffusion plain(w, h);
        std::vector<BYTE> want(size_t(w * h * 3));
        for (LONG y = h - 1; y >= 0; --y) {
            const BYTE* row = nullptr;
            src.GetRow(row, y).Take();
            plain.StartRow();
            int carried[3] = {0, 0, 0};
            for (LONG x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) {
                    const int v = std::clamp(row[3 * x + k] + carried[k] + plain.first[size_t(x + 1) * 3 + k], 0, 255);
                    // Channels run blue, green, red. Green keeps 6 bits when pre is 16; otherwise
                    // each channel keeps 5. The top bits fill the low ones.
                    const int q = (k == 1 && pre == 16) ? (v & 0xFC) + (v >> 6) : (v & 0xF8) + (v >> 5);
                    want[size_t((y * w + x) * 3 + k)] = BYTE(q);
                    // Half of the error is shared out twice: 5/8 below and the rest below-left,
                    // then 7/8 right and the rest below-right. For v = 200 and q = 206, half is
                    // -3, c5 is -2 and c7 is -3, so the shares are -1, -2, 0 and -3, which add up
                    // to -6.
                    const int half = (v - q) >> 1, c5 = (5 * half) >> 3, c7 = (7 * half) >> 3;
                    plain.second[size_t(x) * 3 + k] += half - c5;
                    plain.second[size_t(x + 1) * 3 + k] += c5;
                    plain.second[size_t(x + 2) * 3 + k] = half - c7;
                    carried[k] = c7;
                }
        }
        CRowIteratorBands dst;
        ASSERT_EQ(Dither(src, dst, 24, eDitherErrorDiffusion, nullptr, pre).Take(), 0);
        for (LONG y = 0; y < h; ++y) {
            const BYTE* row = nullptr;
            dst.GetRow(row, y).Take();
            ASSERT_EQ(std::vector<BYTE>(row, row + 3 * w),
                      std::vector<BYTE>(want.begin() + y * w * 3, want.begin() + (y + 1) * w * 3)) << "row " << y;
        }
    }
}

// Ordered dithering with a caller's palette writes that palette's entries:
// each ordered result colour goes to the caller's nearest entry.
TEST(DitherDIBToPalette, OrderedWithACallersPaletteWritesItsNearestEntries) {
    // A palette is read for 2^bits entries; the colour count limits the search to the first four.
    std::vector<RGBQUAD> callers(256, RGBQUAD{0, 0, 0, 0});
    // In RGBQUAD order these are white, blue, green and red. Built-in indices written unconverted
    // would fail: white is 215 in the 8-bit cube and 15 among the sixteen colours, but 0 here.
    callers[0] = {255, 255, 255, 0};
    callers[1] = {255, 0, 0, 0};
    callers[2] = {0, 255, 0, 0};
    callers[3] = {0, 0, 255, 0};
    struct Case {
        int target;
        BYTE r, g, b;
        int entry;
    } cases[] = {
        {8, 255, 255, 255, 0}, {8, 0, 0, 255, 1}, {8, 0, 255, 0, 2}, {8, 255, 0, 0, 3}, {8, 240, 10, 10, 3},
        {4, 255, 255, 255, 0}, {4, 0, 0, 255, 1}, {4, 0, 255, 0, 2}, {4, 255, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " bits, " << int(c.r) << "," << int(c.g) << "," << int(c.b));
        CRowIteratorBands src = Solid(16, 16, c.r, c.g, c.b), dst;
        // For (240, 10, 10) red dithers between 204 and 255, green and blue between 0 and 51. Even
        // (204, 51, 51) is nearest to pure red, so the whole area is entry 3.
        ASSERT_EQ(Dither(src, dst, c.target, eDitherOrdered, &callers, 0, 4).Take(), 0);
        for (LONG y = 0; y < 16; ++y)
            for (LONG x = 0; x < 16; ++x) ASSERT_EQ(IndexAt(dst, x, y), c.entry) << x << "," << y;
    }
}
