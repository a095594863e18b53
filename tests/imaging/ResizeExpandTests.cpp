// Canvas expansion and nearest-neighbour resize.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "QPixelAccess.h"
#include "imaging/QDib/QDib.h"

namespace {

// An image whose pixel (x, y) holds (x + 3y) in its first channel, or as its index.
CRowIteratorBands Numbered(LONG w, LONG h, EQPixelFormat f) {
    // Create sets the row layout, so the bit depth is read back from the image rather than worked
    // out from the format.
    CRowIteratorBands img;
    img.Create(w, h, f).Take();
    int bits = img.GetBPP();
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = nullptr;
        img.GetRow(row, y).Take();
        for (LONG x = 0; x < w; ++x) {
            int v = x + 3 * y;
            // Indices wrap at the depth: pixel (2, 1) has v = 5, which is stored as 1 in a 1-bit
            // image and as 5 in a 4-bit one. From 8 bits up, just the first byte of the pixel is
            // written, modulo 256.
            if (bits < 8) QPutIndex(row, x, bits, v % (1 << bits));
            else row[size_t(x) * (bits / 8)] = BYTE(v);
        }
    }
    return img;
}

// Reads back what Numbered stores, with the same split at 8 bits: an index below that, the first
// byte of the pixel from there on. For 48-bit pixels that is one half of a 16-bit channel, so
// those are compared by raw bytes instead.
int Value(const CRowIterator& img, LONG x, LONG y) {
    const BYTE* row = nullptr;
    img.GetRow(row, y).Take();
    int bits = img.GetBPP();
    return bits < 8 ? QGetIndex(row, x, bits) : row[size_t(x) * (bits / 8)];
}

// Asks for cancellation as soon as the reported position reaches `at`: a nonzero return from
// OnStatusProgress means stop, zero means carry on.
struct CancelAt final : IQStatusSink {
    LONG at;
    explicit CancelAt(LONG a) : at(a) {}
    void OnStatusText(const WCHAR*) override {}
    int OnStatusProgress(LONG position, LONG) override { return position >= at; }
};

}  // namespace

TEST(ExpandDIBCanvas, PlacesTheSourceInsideTheMargins) {
    CRowIteratorBands src = Numbered(100, 50, eQPF_24BitRGB), dst;
    // Entries 0 and 2 widen the image and entries 1 and 3 heighten it: 100 + 10 + 30 = 140 and 50
    // + 20 + 40 = 110. In GetRow order, entry 3 comes before the source and entry 1 after it,
    // which is why the source starts at row 40.
    const LONG margins[4] = {10, 20, 30, 40};
    ASSERT_EQ(ExpandDIBCanvas(nullptr, src, dst, margins, CColorRef(3, 2, 1)).Take(), 0);
    ASSERT_EQ(dst.GetWidth(), 140);
    ASSERT_EQ(dst.GetHeight(), 110);
    for (LONG y = 0; y < 110; ++y)
        for (LONG x = 0; x < 140; ++x) {
            const BYTE* row = nullptr;
            dst.GetRow(row, y).Take();
            const BYTE* p = row + 3 * x;
            bool inside = x >= 10 && x < 110 && y >= 40 && y < 90;
            // The largest value expected here is 99 + 3 * 49 = 246, so no byte wraps and each
            // source pixel is checked exactly. The margin colour (3, 2, 1) is stored blue first,
            // as 1, 2, 3.
            if (inside) ASSERT_EQ(p[0], BYTE((x - 10) + 3 * (y - 40))) << x << "," << y;
            else ASSERT_EQ((std::vector<BYTE>{p[0], p[1], p[2]}), (std::vector<BYTE>{1, 2, 3})) << x << "," << y;
        }
}

TEST(ExpandDIBCanvas, CapsTakeTheExcessFromTheMargins) {
    struct Case { LONG w, h; LONG margins[4]; LONG wantW, wantH, sourceX, sourceY; };
    // A side is capped at 32767. In the first case 32000 + 500 + 500 is 233 too many: the left
    // margin gives up 116 and keeps 384, the right gives up 117 and keeps 383. With a single
    // margin it bears the whole excess, 1000 - 233 = 767. In the vertical case entry 3 loses 117
    // and entry 1 loses 116, so the source starts at row 383.
    const Case cases[] = {
        {32000, 1, {500, 0, 500, 0}, 32767, 1, 384, 0},
        {32000, 1, {1000, 0, 0, 0}, 32767, 1, 767, 0},
        {1, 32000, {0, 500, 0, 500}, 1, 32767, 0, 383},
        {3, 2, {0, 0, 0, 0}, 3, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        CRowIteratorBands src, dst;
        const CColorRef grey(200, 200, 200);
        ASSERT_EQ(src.Create(c.w, c.h, eQPF_8BitGrey, &grey).Take(), 0);
        ASSERT_EQ(ExpandDIBCanvas(nullptr, src, dst, c.margins, CColorRef(0, 0, 0)).Take(), 0);
        EXPECT_EQ(dst.GetWidth(), c.wantW);
        EXPECT_EQ(dst.GetHeight(), c.wantH);
        EXPECT_EQ(Value(dst, c.sourceX, c.sourceY), 200);
        // The pixel just before the source must be margin. Together with the check above it pins
        // the start of the source to one exact position.
        if (c.sourceX > 0) {
            EXPECT_EQ(Value(dst, c.sourceX - 1, c.sourceY), 0);
        }
        if (c.sourceY > 0) {
            EXPECT_EQ(Value(dst, c.sourceX, c.sourceY - 1), 0);
        }
        // The last pixel is margin when entry 1 or 2 asks for space after the source. Otherwise,
        // as with the lone left margin, the source runs to the very edge.
        EXPECT_EQ(Value(dst, c.wantW - 1, c.wantH - 1), (c.margins[1] || c.margins[2]) ? 0 : 200);
    }
}

TEST(ExpandDIBCanvas, SubBytePixelsShiftToExactPositions) {
    for (EQPixelFormat f : {eQPF_1Bit, eQPF_4Bit}) {
        // At 1 bit, 8 pixels share a byte, so 8 is a whole-byte shift, 1 and 3 fall inside a byte
        // and 9 does both. At 4 bits the odd margins land on half bytes. The width of 13 makes the
        // source end inside a byte as well.
        for (LONG left : {0, 1, 3, 8, 9}) {
            SCOPED_TRACE(testing::Message() << int(f) << " left " << left);
            CRowIteratorBands src = Numbered(13, 2, f), dst;
            const LONG margins[4] = {left, 1, 2, 1};
            ASSERT_EQ(ExpandDIBCanvas(nullptr, src, dst, margins, CColorRef(1, 0, 0)).Take(), 0);
            EXPECT_EQ(dst.GetPaletteCount(), src.GetPaletteCount());
            for (LONG y = 0; y < dst.GetHeight(); ++y)
                for (LONG x = 0; x < dst.GetWidth(); ++x) {
                    bool inside = x >= left && x < left + 13 && y >= 1 && y < 3;
                    // Margin pixels must come out as index 1 at both depths, and source pixels
                    // must keep their index unchanged.
                    int want = inside ? Value(src, x - left, y - 1) : 1;
                    ASSERT_EQ(Value(dst, x, y), want) << x << "," << y;
                }
        }
    }
}

TEST(ExpandDIBCanvas, FillsEachDepthAndRefusesWhatItCannotDo) {
    CRowIteratorBands dst;
    const LONG one[4] = {1, 0, 0, 0};
    CRowIteratorBands rgbx = Numbered(1, 1, eQPF_32BitOther);
    // The single left margin pixel is pixel 0, so the first bytes of the row are the fill alone:
    // blue, green, red and a zero fourth byte.
    ASSERT_EQ(ExpandDIBCanvas(nullptr, rgbx, dst, one, CColorRef(30, 20, 10)).Take(), 0);
    const BYTE* row = nullptr;
    dst.GetRow(row, 0).Take();
    EXPECT_EQ((std::vector<BYTE>(row, row + 4)), (std::vector<BYTE>{10, 20, 30, 0}));
    CRowIteratorBands wide = Numbered(1, 1, eQPF_48BitRGB);
    // Each 16-bit channel is stored low byte first and blue comes first, so 0x9ABC opens the row
    // as BC 9A.
    ASSERT_EQ(ExpandDIBCanvas(nullptr, wide, dst, one, CColorRef::FromRGB16(0x1234, 0x5678, 0x9ABC)).Take(), 0);
    dst.GetRow(row, 0).Take();
    EXPECT_EQ((std::vector<BYTE>(row, row + 6)), (std::vector<BYTE>{0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12}));
    CRowIteratorBands indexed = Numbered(1, 1, eQPF_8BitIndexed);
    // The palette entry is laid out blue, green, red, so entry 9 is a red of 250. Asking for red
    // 255 must resolve to that index.
    indexed.GetWritablePalette()[9] = {0, 0, 250, 0};
    ASSERT_EQ(ExpandDIBCanvas(nullptr, indexed, dst, one, CColorRef(255, 0, 0)).Take(), 0);
    EXPECT_EQ(Value(dst, 0, 0), 9);

    const LONG negative[4] = {0, -1, 0, 0};
    CRowIteratorBands grey = Numbered(4, 4, eQPF_8BitGrey);
    CRowIteratorBands alpha = Numbered(4, 4, eQPF_32BitRGBA), empty;
    // These margins are all zero: the refusal comes from the source alone, whose width of 32768 is
    // one above the cap.
    const LONG tooWide[4] = {0, 0, 0, 0};
    CRowIteratorBands huge;
    ASSERT_EQ(huge.Create(32768, 1, eQPF_1Bit).Take(), 0);  // wider than any result
    struct Case { const char* name; const CRowIterator* src; const LONG* margins; };
    const Case cases[] = {{"negative margin", &grey, negative}, {"alpha", &alpha, one}, {"unattached", &empty, one},
                          {"no room", &huge, tooWide}};
    const LONG ok[4] = {0, 0, 0, 0};
    for (const Case& c : cases) {
        // A successful run first leaves dst attached, so the check below shows that a refused call
        // also drops the earlier result.
        ASSERT_EQ(ExpandDIBCanvas(nullptr, grey, dst, ok, CColorRef()).Take(), 0);
        EXPECT_EQ(ExpandDIBCanvas(nullptr, *c.src, dst, c.margins, CColorRef()).Take(), QERR::InvalidArgument) << c.name;
        EXPECT_FALSE(dst.IsAttached()) << c.name;
    }
    CancelAt cancel(75);
    CStatusControl status;
    status.SetSink(&cancel);
    EXPECT_EQ(ExpandDIBCanvas(&status, grey, dst, one, CColorRef()).Take(), QERR::Cancelled);
    EXPECT_FALSE(dst.IsAttached());
}

TEST(ResizeDIBNearest, PicksTheDocumentedColumnsAndRows) {
    struct Case { LONG srcW, srcH; UINT newW, newH; std::vector<int> columns, rows; };
    // Each target position maps to floor(position * source / target). Going from 2 to 5 columns
    // gives 0, 0.4, 0.8, 1.2 and 1.6, hence 0, 0, 0, 1, 1; going from 3 to 2 gives 0 and 1.5,
    // hence 0, 1.
    const Case cases[] = {
        {3, 1, 2, 1, {0, 1}, {0}},
        {2, 1, 5, 1, {0, 0, 0, 1, 1}, {0}},
        {1, 3, 1, 2, {0}, {0, 1}},
        {4, 4, 4, 4, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {20000, 1, 1, 1, {0}, {0}},          // ratio 0: exact integers
        {30000, 1, 2, 1, {0, 15000}, {0}},
    };
    for (EQPixelFormat f : {eQPF_1Bit, eQPF_4Bit, eQPF_8BitIndexed, eQPF_8BitGrey, eQPF_8BitGreyAlpha, eQPF_24BitRGB,
                            eQPF_32BitRGBA, eQPF_32BitOther}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << int(f) << " " << c.srcW << "x" << c.srcH);
            CRowIteratorBands src = Numbered(c.srcW, c.srcH, f), dst;
            ASSERT_EQ(ResizeDIBNearest(nullptr, src, dst, c.newW, c.newH).Take(), 0);
            ASSERT_EQ(dst.GetWidth(), LONG(c.newW));
            ASSERT_EQ(dst.GetHeight(), LONG(c.newH));
            EXPECT_EQ(dst.GetPixelFormat(), f);
            for (size_t y = 0; y < c.rows.size(); ++y)
                for (size_t x = 0; x < c.columns.size(); ++x)
                    ASSERT_EQ(Value(dst, LONG(x), LONG(y)), Value(src, c.columns[x], c.rows[y])) << x << "," << y;
        }
    }
    CRowIteratorBands src = Numbered(100, 1, eQPF_8BitGrey), dst;
    ASSERT_EQ(ResizeDIBNearest(nullptr, src, dst, 300, 1).Take(), 0);
    // Tripling the width repeats each column three times, and column 299 reads source column 99,
    // so the values stay below 256.
    for (LONG x = 0; x < 300; ++x) EXPECT_EQ(Value(dst, x, 0), x / 3);
}

TEST(ResizeDIBNearest, KeepsThePaletteAndRefusesWhatItCannotDo) {
    CRowIteratorBands src = Numbered(4, 4, eQPF_8BitIndexed), dst;
    src.GetWritablePalette()[2] = {7, 8, 9, 0};
    ASSERT_EQ(ResizeDIBNearest(nullptr, src, dst, 2, 2).Take(), 0);
    EXPECT_EQ(dst.GetPalette()[2].rgbRed, 9);
    struct Case { const char* name; EQPixelFormat f; UINT w, h; };
    const Case cases[] = {{"width 32768", eQPF_24BitRGB, 32768, 4}, {"height 32768", eQPF_24BitRGB, 4, 32768},
                          {"48-bit", eQPF_48BitRGB, 2, 2}, {"indexed with alpha", eQPF_8BitIndexedAlpha, 2, 2},
                          {"no size", eQPF_24BitRGB, 0, 2}};
    for (const Case& c : cases) {
        // The target starts out attached, so a refusal has to detach it and not merely leave it
        // alone.
        CRowIteratorBands s = Numbered(4, 4, c.f), d = Numbered(1, 1, eQPF_8BitGrey);
        EXPECT_EQ(ResizeDIBNearest(nullptr, s, d, c.w, c.h).Take(), QERR::InvalidArgument) << c.name;
        EXPECT_FALSE(d.IsAttached()) << c.name;
    }
    CancelAt cancel(3);
    CStatusControl status;
    status.SetSink(&cancel);
    // dst still holds the 2 x 2 result from above, so cancelling must discard that as well as the
    // unfinished image.
    EXPECT_EQ(ResizeDIBNearest(&status, src, dst, 8, 8).Take(), QERR::Cancelled);
    EXPECT_FALSE(dst.IsAttached());
}
