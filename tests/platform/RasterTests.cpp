// Raster basics of the graphics library: row sizes, sharing, rectangle views,
// band selection, palettes, packed DIBs and the status control.
#include <gtest/gtest.h>
#include <cstring>
#include <new>
#include <vector>
#include "NexaGDI.h"

namespace {

// Exercises rasters from creation through views, band selection, palettes and DIB conversion, and
// then the status control. Most raster tests get a row pointer, write or read bytes at offsets
// worked out by hand, and compare them through a second object or after a round trip. The pattern
// helpers give neighbouring bytes different values so that a shifted or swapped row shows. Where a
// row is seen in a converted form, its changes are checked in the source only after the row is
// released.
BYTE PatternByte(LONG x, LONG y, int i) { return BYTE(x * 7 + y * 13 + i * 29 + 1); }

// Fills every byte of every row (up to the pixels' bytes) with a pattern.
void FillPattern(CRowIterator& img) {
    size_t bytes = (size_t(img.GetWidth()) * img.GetBPP() + 7) / 8;
    for (LONG y = 0; y < img.GetHeight(); ++y) {
        BYTE* row = nullptr;
        ASSERT_EQ(img.GetRow(row, y).Take(), 0);
        for (size_t i = 0; i < bytes; ++i) row[i] = PatternByte(LONG(i), y, 0);
        if (img.GetBPP() < 8)  // keep the bits past the last pixel clear
            for (LONG x = img.GetWidth(); x < LONG(bytes * 8 / img.GetBPP()); ++x) QPutIndex(row, x, img.GetBPP(), 0);
        img.ReleaseRow(y);
    }
}

// Compares size, depth and pixel values only. Row padding, palettes and the pixel format itself
// are left out, so callers check those separately. Below 8 bits it compares index by index,
// because one byte holds several pixels and may end in unused bits.
bool SamePixels(const CRowIterator& a, const CRowIterator& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBPP() != b.GetBPP()) return false;
    for (LONG y = 0; y < a.GetHeight(); ++y) {
        const BYTE *ra = nullptr, *rb = nullptr;
        a.GetRow(ra, y).Take();
        b.GetRow(rb, y).Take();
        for (LONG x = 0; x < a.GetWidth(); ++x) {
            if (a.GetBPP() < 8) {
                if (QGetIndex(ra, x, a.GetBPP()) != QGetIndex(rb, x, a.GetBPP())) return false;
            } else if (std::memcmp(ra + x * (a.GetBPP() / 8), rb + x * (a.GetBPP() / 8), a.GetBPP() / 8) != 0) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

TEST(Raster, EveryPixelFormatHasItsRowSizeAndKind) {
    // rowOf5 is the row size for five pixels, rounded up to a multiple of 4 bytes: 24-bit pixels
    // need 15 bytes and take 16, 48-bit pixels need 30 and take 32.
    struct Case { EQPixelFormat f; int bits; size_t rowOf5; bool indexed, grey, rgb, alpha; };
    const Case cases[] = {
        {eQPF_1Bit, 1, 4, true, false, false, false},
        {eQPF_4Bit, 4, 4, true, false, false, false},
        {eQPF_8BitIndexed, 8, 8, true, false, false, false},
        {eQPF_8BitIndexedAlpha, 16, 12, true, false, false, true},
        {eQPF_8BitGrey, 8, 8, false, true, false, false},
        {eQPF_8BitGreyAlpha, 16, 12, false, true, false, true},
        {eQPF_24BitRGB, 24, 16, false, false, true, false},
        {eQPF_32BitRGBA, 32, 20, false, false, true, true},
        {eQPF_32BitOther, 32, 20, false, false, true, false},
        {eQPF_16BitGrey, 16, 12, false, true, false, false},
        {eQPF_16BitGreyAlpha, 32, 20, false, true, false, true},
        {eQPF_48BitRGB, 48, 32, false, false, true, false},
        {eQPF_64BitRGBA, 64, 40, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.f));
        CQPixelFormat pf(c.f);
        EXPECT_EQ(pf.GetBitsPerPixel(), c.bits);
        EXPECT_EQ(pf.GetBytesPerRow(5), c.rowOf5);
        EXPECT_EQ(pf.IsIndexedColor(), c.indexed);
        EXPECT_EQ(pf.IsGreyscale(), c.grey);
        EXPECT_EQ(pf.IsRGBColor(), c.rgb);
        EXPECT_EQ(pf.HasAlpha(), c.alpha);
        CRowIteratorBands img;
        ASSERT_EQ(img.Create(5, 3, c.f).Take(), 0);
        EXPECT_EQ(img.GetBPP(), c.bits);
        EXPECT_EQ(img.GetBytesPerRow(), c.rowOf5);
        // An image created without a palette of its own reports the largest count its format
        // allows.
        EXPECT_EQ(img.GetPaletteCount(), pf.GetMaxPaletteCount());
    }
    EXPECT_FALSE(CQPixelFormat(eQPF_Unknown).IsValid());
    CRowIteratorBands bad;
    // A value outside the accepted formats and a zero width are both refused, and the object stays
    // unattached after them.
    EXPECT_EQ(bad.Create(5, 3, EQPixelFormat(14)).Take(), QERR::InvalidArgument);
    EXPECT_EQ(bad.Create(0, 3, eQPF_24BitRGB).Take(), QERR::InvalidArgument);
    EXPECT_FALSE(bad.IsAttached());
}

TEST(Raster, AllZeroBytesAreAnEmptyImage) {
    alignas(CRowIteratorBands) unsigned char bytes[sizeof(CRowIteratorBands)];
    // No constructor runs on this memory: zero bytes alone must act as a valid empty image that
    // can be queried and then created.
    std::memset(bytes, 0, sizeof(bytes));
    auto* img = reinterpret_cast<CRowIteratorBands*>(bytes);
    EXPECT_FALSE(img->IsAttached());
    EXPECT_EQ(img->GetWidth(), 0);
    EXPECT_EQ(img->GetBPP(), 0);
    const BYTE* row = nullptr;
    EXPECT_EQ(img->GetRow(row, 0).Take(), QERR::InvalidArgument);
    ASSERT_EQ(img->Create(2, 2, eQPF_24BitRGB).Take(), 0);
    // No destructor will run either, so Detach has to empty the object, and it must leave every
    // byte zero again.
    img->Detach();
    for (unsigned char b : bytes) EXPECT_EQ(b, 0);
}

TEST(Raster, CopiesShareAndOwnCopySeparates) {
    CRowIteratorBands a;
    ASSERT_EQ(a.Create(4, 4, eQPF_24BitRGB).Take(), 0);
    CRowIteratorBands b(a);
    BYTE* row = nullptr;
    // Asks for row 1 from pixel 2 on. At 3 bytes a pixel that is byte 6 of the row, which is where
    // the copy is read below.
    a.GetRow(row, 1, 2).Take();
    row[0] = 77;
    const BYTE* seen = nullptr;
    b.GetRow(seen, 1).Take();
    EXPECT_EQ(seen[6], 77);
    ASSERT_EQ(b.OwnCopy().Take(), 0);
    // Writes through the pointer into the first image's pixels. The copy now has pixels of its own
    // and must keep 77.
    row[0] = 5;
    b.GetRow(seen, 1).Take();
    EXPECT_EQ(seen[6], 77);
    a.Destroy();
    EXPECT_TRUE(b.IsAttached());
    EXPECT_FALSE(a.IsAttached());
}

TEST(Raster, CallerMemoryIsShownInPlaceAndCopiedOnlyByOwnCopy) {
    std::vector<BYTE> memory(3 * 8);
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = BYTE(i);
    // Bottom-up rows: row 0 is the last 8 bytes.
    STile tile{DWORD(eQPF_24BitRGB), 2, 3, 0, memory.data() + 16, -8, 0, 0};
    CRowIteratorBands view;
    // With a stride of -8 from byte 16, row 2 starts at 16 - 2 * 8 = 0, the start of the caller's
    // memory. The pointer comparison proves that nothing was copied.
    ASSERT_EQ(view.Attach(tile, QMM_NULL).Take(), 0);
    const BYTE* row = nullptr;
    ASSERT_EQ(view.GetRow(row, 2).Take(), 0);
    EXPECT_EQ(row, memory.data());
    STile seen{};
    ASSERT_EQ(view.ImageToTile(POINT{0, 0}).Take(), 0);
    ASSERT_EQ(view.GetTile(seen).Take(), 0);
    EXPECT_EQ(seen.firstRow, memory.data() + 16);
    EXPECT_EQ(seen.stride, -8);
    ASSERT_EQ(view.OwnCopy().Take(), 0);
    // Clearing the caller's memory after OwnCopy shows that the view no longer depends on it. Row
    // 0 was bytes 16 to 23, so its byte 5 must still be 21.
    memory.assign(memory.size(), 0);
    ASSERT_EQ(view.GetRow(row, 0).Take(), 0);
    EXPECT_EQ(row[5], 21);

    // Each tile is wrong in one way. Two 24-bit pixels need 6 bytes, so a stride of -5 is too
    // short whatever its sign. INT64_MIN has no positive counterpart in 64 bits, so its size
    // cannot be found by negating it.
    const struct {
        const char* name;
        STile tile;
    } refused[] = {{"no pixels", {DWORD(eQPF_24BitRGB), 2, 3, 0, nullptr, 8, 0, 0}},
                   {"no format", {0, 2, 3, 0, memory.data(), 8, 0, 0}},
                   {"stride shorter than a row", {DWORD(eQPF_24BitRGB), 2, 3, 0, memory.data(), -5, 0, 0}},
                   {"stride INT64_MIN", {DWORD(eQPF_24BitRGB), 2, 3, 0, memory.data(), INT64_MIN, 0, 0}}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        CRowIteratorBands bad;
        EXPECT_EQ(bad.Attach(c.tile, QMM_NULL).Take(), 101);
        EXPECT_FALSE(bad.IsAttached());
    }
}

TEST(Raster, RectangleViewsShowAndWriteTheirPart) {
    CRowIteratorBands img;
    ASSERT_EQ(img.Create(10, 8, eQPF_8BitGrey).Take(), 0);
    FillPattern(img);
    CRowIteratorBands view;
    // Right and bottom are exclusive: columns 3 to 6 and rows 2 to 4 give a view of 4 x 3.
    ASSERT_EQ(view.Attach(img, RECT{3, 2, 7, 5}).Take(), 0);
    EXPECT_EQ(view.GetWidth(), 4);
    EXPECT_EQ(view.GetHeight(), 3);
    const BYTE *v = nullptr, *full = nullptr;
    view.GetRow(v, 0).Take();
    img.GetRow(full, 2).Take();
    EXPECT_EQ(v[0], full[3]);
    BYTE* w = nullptr;
    // Row 2, column 3 of the view is row 4, column 6 of the image, so the write must appear there.
    view.GetRow(w, 2, 3).Take();
    *w = 200;
    img.GetRow(full, 4).Take();
    EXPECT_EQ(full[6], 200);
    const BYTE* out = nullptr;
    // Row 3 and column 4 are the first positions outside the view. They exist in the image, but
    // the view must keep to its own bounds.
    EXPECT_EQ(view.GetRow(out, 3).Take(), QERR::InvalidArgument);
    EXPECT_EQ(view.GetRow(out, 0, 4).Take(), QERR::InvalidArgument);

    CRowIteratorBands bad;
    // A right edge of 11 passes the image's width of 10, and the next rectangle has no width.
    EXPECT_EQ(bad.Attach(img, RECT{3, 2, 11, 5}).Take(), QERR::InvalidArgument);
    EXPECT_EQ(bad.Attach(img, RECT{3, 2, 3, 5}).Take(), QERR::InvalidArgument);
    CRowIteratorBands bits;
    ASSERT_EQ(bits.Create(16, 2, eQPF_1Bit).Take(), 0);
    EXPECT_EQ(bad.Attach(bits, RECT{3, 0, 8, 2}).Take(), QERR::InvalidArgument);  // not on a byte
    EXPECT_EQ(bad.Attach(bits, RECT{8, 0, 16, 2}).Take(), 0);
}

TEST(Raster, PalettesAreCopiedBoundedAndShared) {
    RGBQUAD pal[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    CRowIteratorBands img;
    ASSERT_EQ(img.CreateIndexed(4, 4, eQPF_8BitIndexed, pal, 3).Take(), 0);
    EXPECT_EQ(img.GetPaletteCount(), 3);
    // RGBQUAD stores blue, green, red in that order, so the red of {7, 8, 9} is 9.
    EXPECT_EQ(img.GetPalette()[2].rgbRed, 9);
    CRowIteratorBands like;
    ASSERT_EQ(like.CreateCompatible(img).Take(), 0);
    EXPECT_EQ(like.GetPaletteCount(), 3);
    EXPECT_EQ(like.GetPalette()[1].rgbGreen, 5);
    // Eight-bit indices reach 256 colours, so 257 is the first count refused.
    EXPECT_EQ(img.SetPaletteCount(257).Take(), QERR::InvalidArgument);
    EXPECT_EQ(img.SetPaletteCount(256).Take(), 0);

    CRowIteratorBands fourBit;
    ASSERT_EQ(fourBit.Create(3, 1, eQPF_4Bit).Take(), 0);
    EXPECT_EQ(fourBit.GetPaletteCount(), 16);  // default grey ramp
    EXPECT_EQ(fourBit.GetPalette()[15].rgbRed, 255);
    // Sixteen greys from 0 to 255 lie 255 / 15 = 17 apart.
    EXPECT_EQ(fourBit.GetPalette()[1].rgbRed, 17);
    // The array holds three entries, so a count of 17 must be refused before the palette is read.
    EXPECT_EQ(fourBit.SetPalette(pal, 17).Take(), QERR::InvalidArgument);

    CRowIteratorBands colour;
    ASSERT_EQ(colour.Create(3, 1, eQPF_24BitRGB).Take(), 0);
    EXPECT_FALSE(colour.HasWritablePalette());
    EXPECT_EQ(colour.GetPalette(), nullptr);
    EXPECT_EQ(colour.SetPalette(pal, 3).Take(), QERR::InvalidArgument);
}

TEST(Raster, FillColourReachesEveryFormat) {
    CColorRef white(255, 255, 255, 255);
    struct Case { EQPixelFormat f; std::vector<BYTE> pixel; };
    const Case cases[] = {
        {eQPF_8BitGrey, {255}},
        {eQPF_24BitRGB, {255, 255, 255}},
        {eQPF_32BitRGBA, {255, 255, 255, 255}},
        {eQPF_48BitRGB, {255, 255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        CRowIteratorBands img;
        ASSERT_EQ(img.Create(3, 2, c.f, &white).Take(), 0);
        const BYTE* row = nullptr;
        // Looks at the last pixel of the last row, which a fill that stops early would miss.
        img.GetRow(row, 1, 2).Take();
        EXPECT_EQ(std::vector<BYTE>(row, row + c.pixel.size()), c.pixel) << int(c.f);
    }
    // Pure red is not in the palette. The fill must choose entry 1, whose red is 250, over black.
    // Nine pixels of index 1 give 0xFF and then 0x80, with the bits past the ninth left clear.
    CColorRef red(255, 0, 0);
    RGBQUAD pal[2] = {{0, 0, 0, 0}, {0, 0, 250, 0}};
    CRowIteratorBands idx;
    ASSERT_EQ(idx.Create(9, 1, eQPF_1Bit, &red, reinterpret_cast<const BYTE*>(pal), 2).Take(), 0);
    const BYTE* row = nullptr;
    idx.GetRow(row, 0).Take();
    EXPECT_EQ(row[0], 0xFF);
    EXPECT_EQ(row[1], 0x80);
}

TEST(Raster, BandSelectionReadsAndWritesOnlyThoseBands) {
    CRowIteratorBands img;
    ASSERT_EQ(img.Create(2, 1, eQPF_32BitRGBA).Take(), 0);
    BYTE* row = nullptr;
    img.GetRow(row, 0).Take();
    const BYTE px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(row, px, 8);

    // The copy shares its pixels with the first image, while the band selection belongs to the
    // copy alone.
    CRowIteratorBands colour(img);
    ASSERT_EQ(colour.SetChannelAccess(kQChannelColor, kQAccessRead).Take(), 0);
    EXPECT_EQ(colour.GetBPP(), 24);
    const BYTE* c = nullptr;
    colour.GetRow(c, 0).Take();
    // The fourth byte of each pixel, its alpha, is left out and the colours close up: 1 2 3, then
    // 5 6 7.
    EXPECT_EQ(std::vector<BYTE>(c, c + 6), (std::vector<BYTE>{1, 2, 3, 5, 6, 7}));
    colour.ReleaseRow(0);

    CRowIteratorBands alpha(img);
    ASSERT_EQ(alpha.SetChannelAccess(eQCS_Alpha, kQAccessWrite).Take(), 0);
    EXPECT_EQ(alpha.GetBPP(), 8);
    BYTE* a = nullptr;
    alpha.GetRow(a, 0).Take();
    // Rows opened for writing show the present values too, so a caller may change some pixels and
    // keep the rest.
    EXPECT_EQ(a[1], 8);
    a[0] = 40;
    a[1] = 80;
    // The one-band row is checked in the shared pixels after this release: 40 and 80 must land in
    // bytes 3 and 7 and the colours stay as they were.
    alpha.ReleaseRow(0);
    EXPECT_EQ(std::vector<BYTE>(row, row + 8), (std::vector<BYTE>{1, 2, 3, 40, 5, 6, 7, 80}));
    ASSERT_EQ(alpha.SetChannelAccess(eQCS_All, kQAccessRead).Take(), 0);
    EXPECT_EQ(alpha.GetBPP(), 32);

    CRowIteratorBands grey;
    ASSERT_EQ(grey.Create(2, 1, eQPF_8BitGrey).Take(), 0);
    // A grey image without alpha has no such band to select, while selecting its grey band keeps
    // all 8 bits.
    EXPECT_EQ(grey.SetChannelAccess(kQChannelAlpha, kQAccessRead).Take(), QERR::InvalidArgument);
    ASSERT_EQ(grey.SetChannelAccess(kQChannelGrey, kQAccessRead).Take(), 0);
    EXPECT_EQ(grey.GetBPP(), 8);
}

TEST(Raster, IndexedImageShownAsEightBitsWritesBack) {
    CRowIteratorBands bits;
    ASSERT_EQ(bits.Create(10, 1, eQPF_1Bit).Take(), 0);
    // Rows now show one byte per pixel, though the image still stores one bit.
    ASSERT_EQ(bits.SetPixelFormat(eQPF_8BitIndexed, kQAccessWrite).Take(), 0);
    EXPECT_EQ(bits.GetBPP(), 8);
    BYTE* row = nullptr;
    bits.GetRow(row, 0).Take();
    row[0] = 1;
    row[9] = 1;
    bits.ReleaseRow(0);
    // eQPF_Unknown goes back to the stored format. The leftmost pixel is the highest bit, so pixel
    // 0 gives 0x80 in the first byte and pixel 9 gives 0x40 in the second.
    ASSERT_EQ(bits.SetPixelFormat(eQPF_Unknown, kQAccessWrite).Take(), 0);
    bits.GetRow(row, 0).Take();
    EXPECT_EQ(row[0], 0x80);
    EXPECT_EQ(row[1], 0x40);
    EXPECT_EQ(bits.SetPixelFormat(eQPF_24BitRGB, 0).Take(), QERR::InvalidArgument);
}

TEST(Raster, PackedDibRoundTripKeepsRowsBottomUp) {
    const EQPixelFormat formats[] = {eQPF_1Bit, eQPF_4Bit, eQPF_8BitIndexed, eQPF_8BitGrey, eQPF_24BitRGB,
                                     eQPF_32BitRGBA, eQPF_48BitRGB, eQPF_64BitRGBA};
    for (EQPixelFormat f : formats) {
        SCOPED_TRACE(int(f));
        CRowIteratorBands img;
        ASSERT_EQ(img.Create(5, 3, f).Take(), 0);
        // The DIB header records 8 bits but not whether they are grey or indexed. A palette that
        // is no grey ramp lets the indexed image come back in its own format.
        if (img.HasWritablePalette()) img.GetWritablePalette()[1] = {9, 8, 7, 0};  // not a grey ramp
        FillPattern(img);
        std::vector<BYTE> dib;
        ASSERT_EQ(img.CopyToPackedDIB(dib).Take(), 0);
        BITMAPINFOHEADER h;
        std::memcpy(&h, dib.data(), sizeof(h));
        EXPECT_EQ(h.biWidth, 5);
        EXPECT_EQ(h.biHeight, 3);
        EXPECT_EQ(h.biBitCount, CQPixelFormat(f).GetBitsPerPixel());
        // The DIB's first row is the image's last row.
        size_t rowBytes = QBytesPerRow(5, h.biBitCount);
        // The palette, 4 bytes an entry, stands between header and pixels.
        const BYTE* firstDibRow = dib.data() + sizeof(h) + h.biClrUsed * 4;
        const BYTE* lastRow = nullptr;
        img.GetRow(lastRow, 2).Take();
        EXPECT_EQ(std::memcmp(firstDibRow, lastRow, (5 * h.biBitCount + 7) / 8), 0);
        // For 24-bit pixels without a palette this is 40 + 16 * 3 = 88 bytes.
        EXPECT_EQ(dib.size(), sizeof(h) + h.biClrUsed * 4 + rowBytes * 3);
        CRowIteratorBands back;
        ASSERT_EQ(back.CreateFromPackedDIB(dib.data(), dib.size()).Take(), 0);
        EXPECT_EQ(back.GetPixelFormat(), f);
        EXPECT_EQ(back.GetPaletteCount(), img.GetPaletteCount());
        EXPECT_TRUE(SamePixels(img, back));
    }
}

TEST(Raster, PackedDibFromAViewAndBadDibs) {
    CRowIteratorBands img;
    ASSERT_EQ(img.Create(6, 4, eQPF_24BitRGB).Take(), 0);
    FillPattern(img);
    CRowIteratorBands view;
    // The view is 3 x 2 and starts inside the image, so its rows lie further apart than the rows
    // of the DIB, and copying the memory in one piece would give wrong pixels.
    ASSERT_EQ(view.Attach(img, RECT{1, 1, 4, 3}).Take(), 0);
    std::vector<BYTE> dib;
    ASSERT_EQ(view.CopyToPackedDIB(dib).Take(), 0);
    CRowIteratorBands back;
    ASSERT_EQ(back.CreateFromPackedDIB(dib.data(), dib.size()).Take(), 0);
    EXPECT_TRUE(SamePixels(view, back));

    // One missing byte at the end is enough for a refusal.
    std::vector<BYTE> cut(dib.begin(), dib.end() - 1);
    EXPECT_EQ(back.CreateFromPackedDIB(cut.data(), cut.size()).Take(), QERR::InvalidArgument);
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof(h));
    h.biBitCount = 7;
    std::memcpy(dib.data(), &h, sizeof(h));
    EXPECT_EQ(back.CreateFromPackedDIB(dib.data(), dib.size()).Take(), QERR::InvalidArgument);
    EXPECT_TRUE(back.IsAttached());  // a refused DIB leaves the image as it was
}

TEST(Raster, CopyRectMovesSelectedBands) {
    CRowIteratorBands rgba, grey;
    ASSERT_EQ(rgba.Create(3, 2, eQPF_32BitRGBA).Take(), 0);
    ASSERT_EQ(grey.Create(3, 2, eQPF_8BitGrey).Take(), 0);
    FillPattern(grey);
    // With all bands selected the target has 32 bits a pixel against the source's 8. Once only
    // alpha is selected the depths agree and the copy goes through.
    EXPECT_EQ(RowIterator_CopyRect(grey, rgba).Take(), QERR::InvalidArgument);
    ASSERT_EQ(rgba.SetChannelAccess(kQChannelAlpha, kQAccessWrite).Take(), 0);
    ASSERT_EQ(RowIterator_CopyRect(grey, rgba).Take(), 0);
    ASSERT_EQ(rgba.SetChannelAccess(kQChannelAll, kQAccessRead).Take(), 0);
    const BYTE *p = nullptr, *g = nullptr;
    rgba.GetRow(p, 1).Take();
    grey.GetRow(g, 1).Take();
    // Alpha of pixel 2 is byte 4 * 2 + 3 = 11 of the row. The colour byte checked next keeps its
    // zero from creation.
    EXPECT_EQ(p[3 + 4 * 2], g[2]);
    EXPECT_EQ(p[0], 0);
}

namespace {
// Keeps what it is told and asks for cancelling by returning 1 at one chosen position. The default
// of -1 matches no position reported here, so a sink left alone lets the work go on.
struct RecordingSink final : IQStatusSink {
    int cancelAt = -1;
    std::vector<LONG> positions;
    std::u16string text;
    void OnStatusText(const WCHAR* t) override { text = t; }
    int OnStatusProgress(LONG position, LONG) override {
        positions.push_back(position);
        return position == cancelAt ? 1 : 0;
    }
};
}  // namespace

TEST(StatusControl, ReportsToTheSinkAndCancelReachesChildren) {
    RecordingSink sink;
    sink.cancelAt = 3;
    CStatusControl parent;
    parent.SetSink(&sink);
    // The child gets no sink of its own; its text and progress still reach the parent's.
    CStatusControl child(&parent);
    child.SetProgressRange(10);
    EXPECT_EQ(child.SetProgress(1), 0);
    child.SetText(u"Working");
    EXPECT_EQ(sink.text, u"Working");
    // The sink's non-zero answer comes back from SetProgress and marks the child as cancelled, but
    // not its parent.
    EXPECT_NE(child.SetProgress(3), 0);
    EXPECT_TRUE(child.IsCancelled());
    EXPECT_FALSE(parent.IsCancelled());
    // Cancelling passes downwards: the sink would let position 0 through, so the non-zero result
    // for the second child comes from the parent's flag.
    parent.m_bCancel = 1;
    CStatusControl second(&parent);
    EXPECT_NE(second.SetProgress(0), 0);

    CStatusControl copy;
    std::memcpy(static_cast<void*>(&copy), &child, sizeof(copy));  // records carry byte copies
    EXPECT_EQ(copy.GetSink(), &sink);
    std::u16string longText(100, u'x');
    copy.SetText(longText.c_str());
    // Text longer than the control's storage is cut: 100 characters become 71.
    EXPECT_EQ(std::u16string(copy.GetText()).size(), 71u);

    // With neither parent nor sink, progress is accepted and the work goes on.
    CStatusControl alone;
    EXPECT_EQ(alone.SetProgress(5), 0);
}

TEST(Raster, DibBlocksRoundTripThroughMovableMemory) {
    // The mode outlasts this test, so the earlier setting is kept and put back at the end.
    bool was = QMM_SetRelocationMode(true);  // a pointer kept past its unlock would be caught
    CRowIteratorBands img;
    ASSERT_EQ(img.Create(7, 5, eQPF_4Bit).Take(), 0);
    FillPattern(img);
    QMMBlock block;
    ASSERT_EQ(img.CopyToDIB(block, false).Take(), 0);
    ASSERT_TRUE(block != nullptr);
    // Seven 4-bit pixels take 28 bits, thus a 4-byte row. Header, 16 palette entries and 5 rows
    // make 40 + 64 + 20 = 124 bytes.
    EXPECT_EQ(_QMM_GlobalSize(block), sizeof(BITMAPINFOHEADER) + 16 * 4 + 4 * 5);
    CRowIteratorBands back;
    ASSERT_EQ(back.CreateFromDIB(block).Take(), 0);
    EXPECT_TRUE(SamePixels(img, back));
    EXPECT_EQ(back.CreateFromDIB(nullptr).Take(), QERR::InvalidArgument);
    QMM_SetRelocationMode(was);
}

TEST(Raster, SixteenBitDibsAreWidenedByTheirMasks) {
    // Expected bytes run blue, green, red, each widened to the full range. Half blue is 16 of 31,
    // and 16 * 255 / 31 = 131.6, which rounds to 132.
    struct Case { DWORD compression; DWORD masks[3]; WORD pixel; std::vector<BYTE> bgr; };
    const Case cases[] = {
        {BI_RGB, {0, 0, 0}, 0x7C00, {0, 0, 255}},                      // 5-5-5 red
        {BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0x07E0, {0, 255, 0}},  // 5-6-5 green
        {BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0x0010, {132, 0, 0}},  // 5-6-5 half blue
    };
    for (const Case& c : cases) {
        // The last 4 bytes are the single row: one 2-byte pixel padded to a multiple of 4.
        std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + (c.compression == BI_BITFIELDS ? 12 : 0) + 4, 0);
        BITMAPINFOHEADER h{};
        h.biSize = sizeof(h);
        h.biWidth = 1;
        h.biHeight = 1;
        h.biPlanes = 1;
        h.biBitCount = 16;
        h.biCompression = c.compression;
        std::memcpy(dib.data(), &h, sizeof(h));
        size_t at = sizeof(h);
        // With BI_BITFIELDS three 4-byte masks follow the header, which moves the pixels from byte
        // 40 to byte 52. Plain BI_RGB carries none and means 5-5-5.
        if (c.compression == BI_BITFIELDS) {
            std::memcpy(dib.data() + at, c.masks, 12);
            at += 12;
        }
        std::memcpy(dib.data() + at, &c.pixel, 2);
        CRowIteratorBands img;
        ASSERT_EQ(img.CreateFromPackedDIB(dib.data(), dib.size()).Take(), 0);
        EXPECT_EQ(img.GetPixelFormat(), eQPF_24BitRGB);
        const BYTE* row = nullptr;
        img.GetRow(row, 0).Take();
        EXPECT_EQ(std::vector<BYTE>(row, row + 3), c.bgr) << std::hex << c.pixel;
    }
}
