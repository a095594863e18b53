// Placing a layer on a canvas: addressing, clipping, layout checks, the copy
// paths of indexed canvases and the mask services.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "QPixelAccess.h"
#include "imaging/Compositor/Compositor.h"
#include "imaging/RasterFill.h"

namespace {

// A 24-bit image whose pixel (x, y) is (x, y, tag).
CRowIteratorBands Coordinates(LONG w, LONG h, BYTE tag) {
    CRowIteratorBands img;
    img.Create(w, h, eQPF_24BitRGB).Take();
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = nullptr;
        img.GetRow(row, y).Take();
        for (LONG x = 0; x < w; ++x) {
            // The casts wrap at 256, so coordinates read back correctly only while both sides stay
            // within 256 pixels.
            row[3 * x] = BYTE(x);
            row[3 * x + 1] = BYTE(y);
            row[3 * x + 2] = tag;
        }
    }
    return img;
}

// Only for formats with whole bytes per pixel: for 1-bit and 4-bit images GetBPP() / 8 is 0, and
// the result would be the start of the row whatever x is.
const BYTE* Pixel(const CRowIterator& img, LONG x, LONG y) {
    const BYTE* row = nullptr;
    img.GetRow(row, y).Take();
    return row + size_t(x) * (img.GetBPP() / 8);
}

BYTE At(const CRowIterator& img, LONG x, LONG y) {
    const BYTE* row = nullptr;
    img.GetRow(row, y).Take();
    return BYTE(QGetIndex(row, x, img.GetBPP()));
}

// Places the layer at its own size, with right and bottom exclusive. Mode comes before opacity
// here, while CompositeLayer takes opacity first. Tests that need range tables or a rectangle of
// another size call CompositeLayer directly.
CErrorAutoThrow Composite(CRowIterator& canvas, CRowIterator* canvasMask, CRowIterator& layer, CRowIterator* mask,
                          LONG left, LONG top, EBlendMode mode = eBlendNormal, int opacity = 255, int keep = 0) {
    RECT r{left, top, left + layer.GetWidth(), top + layer.GetHeight()};
    return CompositeLayer(canvas, canvasMask, layer, mask, opacity, mode, &r, keep, nullptr, nullptr, 0, nullptr);
}

}  // namespace

TEST(CompositeLayer, PlacementChangesExactlyTheCoveredPixels) {
    struct Case { LONG left, top; LONG x0, x1, y0, y1; };  // canvas span that changes, right and bottom exclusive
    // A 10 x 10 layer at -5 spans -5 to 5 and is clipped to 0 to 5. At 100 or -10 it merely
    // touches the edge and changes nothing, because right and bottom are exclusive. The last
    // position is far out, yet left + 10 still fits in a LONG.
    const Case cases[] = {
        {5, 5, 5, 15, 5, 15}, {-5, -5, 0, 5, 0, 5}, {95, 95, 95, 100, 95, 100},
        {100, 100, 0, 0, 0, 0}, {-10, 3, 0, 0, 0, 0}, {200, -300, 0, 0, 0, 0}, {-2000000000, -2000000000, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top);
        CRowIteratorBands canvas = Filled(100, 100, eQPF_24BitRGB, 7);
        CRowIteratorBands canvasMask = Filled(100, 100, eQPF_8BitGrey, 255);
        CRowIteratorBands layer = Coordinates(10, 10, 99);
        CRowIteratorBands mask = Filled(10, 10, eQPF_8BitGrey, 255);
        ASSERT_EQ(Composite(canvas, &canvasMask, layer, &mask, c.left, c.top).Take(), 0);
        for (LONG y = 0; y < 100; ++y)
            for (LONG x = 0; x < 100; ++x) {
                const BYTE* p = Pixel(canvas, x, y);
                bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                if (inside) {
                    ASSERT_EQ(p[0], x - c.left) << x << "," << y;
                    ASSERT_EQ(p[1], y - c.top) << x << "," << y;
                    // The tag tells a layer pixel from the fill value 7 even at layer column 7,
                    // where the first byte is 7 as well.
                    ASSERT_EQ(p[2], 99);
                } else {
                    ASSERT_EQ(p[0], 7) << x << "," << y;
                    ASSERT_EQ(p[2], 7) << x << "," << y;
                }
            }
    }
}

TEST(CompositeLayer, CanvasSizedLayerWithSmallerMaskReadsTheLayerAtCanvasPixels) {
    CRowIteratorBands canvas = Filled(20, 20, eQPF_24BitRGB, 7);
    CRowIteratorBands layer = Coordinates(20, 20, 50);
    CRowIteratorBands mask = Filled(4, 3, eQPF_8BitGrey, 255);
    // The rectangle has the mask's size while the layer has the canvas's. Clipping leaves columns
    // 0 and 1 of rows 18 and 19. Canvas pixel (0, 18) must show layer pixel (0, 18); counted from
    // the rectangle's corner it would be (2, 0).
    RECT r{-2, 18, 2, 21};
    ASSERT_EQ(CompositeLayer(canvas, nullptr, layer, &mask, 255, eBlendNormal, &r, 0, nullptr, nullptr, 0, nullptr).Take(), 0);
    for (LONG y = 0; y < 20; ++y)
        for (LONG x = 0; x < 20; ++x) {
            const BYTE* p = Pixel(canvas, x, y);
            if (x < 2 && y >= 18) {
                EXPECT_EQ(p[0], x);
                EXPECT_EQ(p[1], y);
            } else {
                EXPECT_EQ(p[0], 7) << x << "," << y;
            }
        }
}

TEST(CompositeLayer, RefusalsLeaveTheCanvasUnchanged) {
    CRowIteratorBands canvas = Filled(8, 8, eQPF_24BitRGB, 7);
    CRowIteratorBands layer = Filled(4, 4, eQPF_24BitRGB, 200);
    CRowIteratorBands badMask = Filled(3, 3, eQPF_8BitGrey, 255);
    CRowIteratorBands wideMask = Filled(4, 4, eQPF_24BitRGB, 255);
    CRowIteratorBands smallCover = Filled(7, 8, eQPF_8BitGrey, 255);
    CRowIteratorBands empty;
    RECT r{0, 0, 4, 4};
    struct Case { const char* name; CRowIterator* canvas; CRowIterator* cover; CRowIterator* layer; CRowIterator* mask; const RECT* rect; int want; };
    const Case cases[] = {
        {"unattached canvas", &empty, nullptr, &layer, nullptr, &r, 101},
        {"unattached layer", &canvas, nullptr, &empty, nullptr, &r, 101},
        {"null rectangle", &canvas, nullptr, &layer, nullptr, nullptr, 101},
        {"mask of another size", &canvas, nullptr, &layer, &badMask, &r, 101},
        {"mask not 8-bit", &canvas, nullptr, &layer, &wideMask, &r, 101},
        {"coverage of another size", &canvas, &smallCover, &layer, nullptr, &r, 101},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompositeLayer(*c.canvas, c.cover, *c.layer, c.mask, 255, eBlendNormal, c.rect, 0, nullptr, nullptr, 0,
                                 nullptr).Take(), c.want) << c.name;
        EXPECT_EQ(Pixel(canvas, 0, 0)[0], 7) << c.name;
    }
    // Composited nothing, and succeeded.
    CRowIteratorBands rgba = Filled(4, 4, eQPF_32BitRGBA, 200);
    // A 32-bit layer on a 24-bit canvas is passed over with result 0, so success alone does not
    // mean that pixels changed. The same holds for the mode value 25 and for the 32-bit canvas
    // below.
    EXPECT_EQ(Composite(canvas, nullptr, rgba, nullptr, 0, 0).Take(), 0);
    EXPECT_EQ(Composite(canvas, nullptr, layer, nullptr, 0, 0, EBlendMode(25)).Take(), 0);
    EXPECT_EQ(Pixel(canvas, 0, 0)[0], 7);
    CRowIteratorBands canvas32 = Filled(8, 8, eQPF_32BitRGBA, 7);
    EXPECT_EQ(Composite(canvas32, nullptr, rgba, nullptr, 0, 0).Take(), 0);
    EXPECT_EQ(Pixel(canvas32, 0, 0)[0], 7);
    CRowIteratorBands grey16 = Filled(8, 8, eQPF_16BitGrey, 7);
    EXPECT_EQ(Composite(grey16, nullptr, grey16, nullptr, 0, 0).Take(), 0);
    // Opacity beyond 255 is taken as 255.
    EXPECT_EQ(Composite(canvas, nullptr, layer, nullptr, 0, 0, eBlendNormal, 1000).Take(), 0);
    EXPECT_EQ(Pixel(canvas, 3, 3)[0], 200);
}

TEST(CompositeLayer, GreyCanvasTakesTheLayersGreyAndModesItServes) {
    CRowIteratorBands canvas = Filled(4, 4, eQPF_8BitGrey, 10);
    CRowIteratorBands colour = Filled(2, 2, eQPF_24BitRGB, 0);
    BYTE* row = nullptr;
    colour.GetRow(row, 0).Take();
    row[2] = 255;  // pixel (0, 0) red
    ASSERT_EQ(Composite(canvas, nullptr, colour, nullptr, 1, 1).Take(), 0);
    // Red weighs about 0.299 in the grey value: 255 * 0.299 = 76.2, stored as 76. The neighbour is
    // a black layer pixel, hence 0 and not the canvas's 10.
    EXPECT_EQ(At(canvas, 1, 1), 76);
    EXPECT_EQ(At(canvas, 2, 1), 0);
    CRowIteratorBands grey = Filled(2, 2, eQPF_8BitGrey, 123);
    ASSERT_EQ(Composite(canvas, nullptr, grey, nullptr, 2, 2).Take(), 0);
    EXPECT_EQ(At(canvas, 3, 3), 123);
    // A grey canvas leaves this mode out: the call succeeds, and pixel (0, 0), which the earlier
    // placements did not reach, keeps its 10 instead of taking 123.
    ASSERT_EQ(Composite(canvas, nullptr, grey, nullptr, 0, 0, eBlendLuminance).Take(), 0);
    EXPECT_EQ(At(canvas, 0, 0), 10);
}

TEST(CompositeLayer, KeepSwitchLeavesCoverageAndZeroAddsTheLayer) {
    for (int keep : {0, 1}) {
        CRowIteratorBands canvas = Filled(2, 1, eQPF_24BitRGB, 0);
        CRowIteratorBands cover = Filled(2, 1, eQPF_8BitGrey, 100);
        CRowIteratorBands layer = Filled(2, 1, eQPF_24BitRGB, 255);
        CRowIteratorBands mask = Filled(2, 1, eQPF_8BitGrey, 51);
        ASSERT_EQ(Composite(canvas, &cover, layer, &mask, 0, 0, eBlendMultiply, 255, keep).Take(), 0);
        // With keep at 0 the mask fills part of what was still uncovered: 155 * 51 / 255 = 31, so
        // 100 becomes 131. A nonzero keep leaves 100.
        EXPECT_EQ(At(cover, 0, 0), keep ? 100 : 100 + 31);  // c + (255 - c) * 51 / 255
    }
}

// The copy paths honour the keep switch too: a kept canvas mask keeps every
// byte while the pixels are still copied.
TEST(CompositeLayer, KeepSwitchLeavesCoverageOnTheCopyPaths) {
    for (EQPixelFormat format : {eQPF_1Bit, eQPF_4Bit, eQPF_8BitIndexed}) {
        for (int keep : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "format " << int(format) << " keep " << keep);
            CRowIteratorBands canvas = Filled(8, 1, format, 0x00);
            if (format == eQPF_8BitIndexed) canvas.GetWritablePalette()[3] = {1, 2, 3, 0};  // not grey
            CRowIteratorBands cover = Filled(8, 1, eQPF_8BitGrey, 9);
            // Every pixel of the layer is index 1.
            const BYTE ones = format == eQPF_1Bit ? 0xFF : format == eQPF_4Bit ? 0x11 : 0x01;
            CRowIteratorBands layer = Filled(2, 1, format, ones);
            CRowIteratorBands mask = Filled(2, 1, eQPF_8BitGrey, 200);
            ASSERT_EQ(Composite(canvas, &cover, layer, &mask, 2, 0, eBlendNormal, 255, keep).Take(), 0);
            EXPECT_EQ(At(canvas, 2, 0), 1);
            EXPECT_EQ(At(canvas, 3, 0), 1);
            // Here the mask byte replaces the coverage instead of adding to it: covered pixels
            // hold exactly 200, whereas the accumulating formula would give 9 + 246 * 200 / 255 =
            // 201.
            for (LONG x = 0; x < 8; ++x) EXPECT_EQ(At(cover, x, 0), (!keep && (x == 2 || x == 3)) ? 200 : 9) << x;
        }
    }
}

TEST(CompositeLayer, IndexedCanvasesCopyByPhase) {
    // 4-bit with a mask: layer at x = 3 writes the low nibble of byte 1 first.
    CRowIteratorBands canvas4 = Filled(8, 1, eQPF_4Bit, 0x00);
    // Pixel 0 is the high nibble A and pixel 1 the low nibble B. At x = 3 and 4 they land in
    // opposite halves of two bytes, so the copy must shift them and leave the other halves at 0.
    CRowIteratorBands layer4 = Filled(2, 1, eQPF_4Bit, 0xAB);
    CRowIteratorBands mask2 = Filled(2, 1, eQPF_8BitGrey, 255);
    ASSERT_EQ(Composite(canvas4, nullptr, layer4, &mask2, 3, 0).Take(), 0);
    const BYTE* row = nullptr;
    canvas4.GetRow(row, 0).Take();
    EXPECT_EQ(row[1], 0x0A);
    EXPECT_EQ(row[2], 0xB0);

    struct Case { EQPixelFormat f; LONG width, layerWidth, left; };
    // The left positions vary how layer and canvas line up within a byte: for 4-bit, 2 is on a
    // byte boundary and 1 is not; for 1-bit, 8 is and 3 is not. Negative values start reading
    // inside the layer, at pixel 1 or 5.
    const Case cases[] = {
        {eQPF_4Bit, 9, 5, 2}, {eQPF_4Bit, 9, 5, 1}, {eQPF_4Bit, 9, 4, -1},
        {eQPF_1Bit, 40, 13, 3}, {eQPF_1Bit, 40, 17, 8}, {eQPF_1Bit, 40, 13, -5}, {eQPF_8BitIndexed, 9, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.f) << " left " << c.left << " width " << c.layerWidth);
        CRowIteratorBands canvas = Filled(c.width, 1, c.f, 0x00);
        CRowIteratorBands layer;
        ASSERT_EQ(layer.Create(c.layerWidth, 1, c.f).Take(), 0);
        BYTE* lrow = nullptr;
        layer.GetRow(lrow, 0).Take();
        int bits = CQPixelFormat(c.f).GetBitsPerPixel(), max = (1 << bits) - 1;
        // Indices run from 1 to max and never reach 0, so a copied pixel cannot pass for cleared
        // canvas. In 4 bits the sequence starts 2, 9, 1; in 1 bit each pixel is 1.
        for (LONG x = 0; x < c.layerWidth; ++x) QPutIndex(lrow, x, bits, (x * 7 + 1) % max + 1);
        ASSERT_EQ(Composite(canvas, nullptr, layer, nullptr, c.left, 0).Take(), 0);
        for (LONG x = 0; x < c.width; ++x) {
            LONG lx = x - c.left;
            int want = (lx >= 0 && lx < c.layerWidth) ? (lx * 7 + 1) % max + 1 : 0;
            EXPECT_EQ(At(canvas, x, 0), want) << "x " << x;
        }
        const BYTE* crow = nullptr;  // the bits past the last pixel stay clear
        canvas.GetRow(crow, 0).Take();
        // Rows are stored in whole bytes: nine 4-bit pixels take 36 bits, so at least one spare
        // nibble follows. A copy that works on whole bytes must not disturb it.
        for (LONG x = c.width; x < LONG(canvas.GetBytesPerRow() * 8 / bits); ++x) EXPECT_EQ(QGetIndex(crow, x, bits), 0);
    }

    // 1-bit with a mask: every pixel of the area is copied, the coverage takes the mask bytes.
    CRowIteratorBands canvas1 = Filled(8, 1, eQPF_1Bit, 0x00);
    CRowIteratorBands cover = Filled(8, 1, eQPF_8BitGrey, 9);
    CRowIteratorBands layer1 = Filled(2, 1, eQPF_1Bit, 0xFF);
    // A zero mask does not hold back a 1-bit copy; it only ends up in the coverage, which drops
    // from 9 to 0 where the layer lies.
    CRowIteratorBands mask = Filled(2, 1, eQPF_8BitGrey, 0);
    ASSERT_EQ(Composite(canvas1, &cover, layer1, &mask, 1, 0).Take(), 0);
    canvas1.GetRow(row, 0).Take();
    EXPECT_EQ(row[0], 0x60);
    EXPECT_EQ(At(cover, 1, 0), 0);
    EXPECT_EQ(At(cover, 0, 0), 9);
    // 8-bit indexed with a mask: only where the mask covers.
    CRowIteratorBands canvas8 = Filled(4, 1, eQPF_8BitIndexed, 1);
    canvas8.GetWritablePalette()[3] = {1, 2, 3, 0};  // not grey, so copied
    CRowIteratorBands layer8 = Filled(2, 1, eQPF_8BitIndexed, 5);
    CRowIteratorBands mask8 = Filled(2, 1, eQPF_8BitGrey, 0);
    BYTE* m = nullptr;
    mask8.GetRow(m, 0).Take();
    // A partial value is enough to copy the index whole. Indices are not colours and cannot be
    // mixed, so the pixel becomes 5 rather than something between 1 and 5.
    m[1] = 40;
    ASSERT_EQ(Composite(canvas8, nullptr, layer8, &mask8, 0, 0).Take(), 0);
    EXPECT_EQ(At(canvas8, 0, 0), 1);
    EXPECT_EQ(At(canvas8, 1, 0), 5);
}

TEST(MaskServices, NonOpaqueBounds) {
    RECT r;
    CRowIteratorBands opaque = Filled(13, 5, eQPF_8BitGrey, 255);
    // r has no value yet, so the zeros compared below must come from the call: a fully opaque mask
    // gives an empty rectangle, not an untouched one.
    ASSERT_EQ(GetMaskNonOpaqueBounds(opaque, &r).Take(), 0);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 0, 0}));
    CRowIteratorBands five = Filled(5, 4, eQPF_8BitGrey, 255);
    BYTE* row = nullptr;
    five.GetRow(row, 2).Take();
    // 254 already counts as not opaque. The pixel is in the last column of a width of 5, and the
    // expected right and bottom are one past it: 5 and 3.
    row[4] = 254;
    ASSERT_EQ(GetMaskNonOpaqueBounds(five, &r).Take(), 0);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{4, 2, 5, 3}));
    CRowIteratorBands one = Filled(1, 1, eQPF_8BitGrey, 0);
    ASSERT_EQ(GetMaskNonOpaqueBounds(one, &r).Take(), 0);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 1, 1}));
    CRowIteratorBands wide = Filled(40, 6, eQPF_8BitGrey, 255);
    wide.GetRow(row, 1).Take();
    row[20] = 0;
    wide.GetRow(row, 4).Take();
    row[9] = 3;
    row[33] = 3;
    ASSERT_EQ(GetMaskNonOpaqueBounds(wide, &r).Take(), 0);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{9, 1, 34, 5}));
    CRowIteratorBands colour = Filled(2, 2, eQPF_24BitRGB, 0);
    EXPECT_EQ(GetMaskNonOpaqueBounds(colour, &r).Take(), QERR::InvalidArgument);
    EXPECT_EQ(GetMaskNonOpaqueBounds(five, nullptr).Take(), QERR::InvalidArgument);
    BOOL nonOpaque = FALSE;
    ASSERT_EQ(GetMaskNonOpaqueBounds(five, &r, &nonOpaque).Take(), 0);
    EXPECT_TRUE(nonOpaque);
    // nonOpaque is still TRUE from the call before, so this also shows that the flag is cleared
    // for an opaque mask and not merely left alone.
    ASSERT_EQ(GetMaskNonOpaqueBounds(opaque, &r, &nonOpaque).Take(), 0);
    EXPECT_FALSE(nonOpaque);
    EXPECT_EQ(GetMaskNonOpaqueBounds(opaque, &r, nullptr).Take(), QERR::InvalidArgument);
}

TEST(MaskServices, MatteOntoWhite) {
    CRowIteratorBands img = Filled(3, 1, eQPF_24BitRGB, 0);
    CRowIteratorBands alpha = Filled(3, 1, eQPF_8BitGrey, 0);
    BYTE* a = nullptr;
    alpha.GetRow(a, 0).Take();
    // Over a black image the result is the white that shows through, 255 - alpha: 128 leaves 127,
    // and 0 gives full white.
    a[1] = 128;
    a[2] = 255;
    ASSERT_EQ(MatteOntoWhite(img, alpha).Take(), 0);
    EXPECT_EQ(std::vector<BYTE>(Pixel(img, 0, 0), Pixel(img, 0, 0) + 9), (std::vector<BYTE>{255, 255, 255, 127, 127, 127, 0, 0, 0}));

    CRowIteratorBands img16 = Filled(2, 1, eQPF_48BitRGB, 0);
    CRowIteratorBands alpha16 = Filled(2, 1, eQPF_16BitGrey, 0);
    BYTE* a16 = nullptr;
    alpha16.GetRow(a16, 0).Take();
    // Samples are two bytes with the low byte first, so bytes 2 and 3 are the alpha of the second
    // pixel. The result is 65535 - 32767 = 32768.
    a16[2] = 0xFF;
    a16[3] = 0x7F;  // 32767
    ASSERT_EQ(MatteOntoWhite(img16, alpha16).Take(), 0);
    const BYTE* p = Pixel(img16, 0, 0);
    EXPECT_EQ(p[0] | (p[1] << 8), 65535);
    EXPECT_EQ(p[6] | (p[7] << 8), 32768);

    CRowIteratorBands small = Filled(2, 1, eQPF_8BitGrey, 0);
    EXPECT_EQ(MatteOntoWhite(img, small).Take(), QERR::InvalidArgument);
    EXPECT_EQ(MatteOntoWhite(img16, Filled(2, 1, eQPF_8BitGrey, 0)).Take(), QERR::InvalidArgument);
    CRowIteratorBands rgba = Filled(3, 1, eQPF_32BitRGBA, 1);
    EXPECT_EQ(MatteOntoWhite(rgba, alpha).Take(), 0);
    // Alpha is 0 at this pixel, so a matte would have made it 255. The 32-bit image is accepted
    // with result 0 but its bytes stay as they were.
    EXPECT_EQ(Pixel(rgba, 0, 0)[0], 1);
    CRowIteratorBands empty;
    EXPECT_EQ(MatteOntoWhite(empty, alpha).Take(), QERR::InvalidArgument);
}

TEST(CompositeLayer, FullOpaqueNormalLayerReplacesTheCanvasExactly) {
    BYTE record[40];
    // Ten groups of 0, 0, 255, 255. Tables built from them have to let each level through, since
    // an exact replacement is expected below.
    for (int w = 0; w < 10; ++w) { record[4 * w] = 0; record[4 * w + 1] = 0; record[4 * w + 2] = 255; record[4 * w + 3] = 255; }
    SBlendRangeTables identity;
    BuildBlendRangeTables(record, &identity);
    for (LONG top : {0, 3, -2}) {
        CRowIteratorBands canvas = Filled(8, 6, eQPF_24BitRGB, 7);
        CRowIteratorBands layer = Coordinates(8, 6, 42);
        RECT r{0, top, 8, top + 6};
        ASSERT_EQ(CompositeLayer(canvas, nullptr, layer, nullptr, 255, eBlendNormal, &r, 0, &identity, nullptr, 0, nullptr).Take(), 0);
        for (LONG y = 0; y < 6; ++y)
            for (LONG x = 0; x < 8; ++x) {
                const BYTE* p = Pixel(canvas, x, y);
                // ly is the layer row under canvas row y. With top = -2, canvas rows 0 to 3 show
                // layer rows 2 to 5, and rows 4 and 5 keep the 7.
                const LONG ly = y - top;
                if (ly >= 0 && ly < 6) {
                    ASSERT_EQ((std::vector<BYTE>{p[0], p[1], p[2]}), (std::vector<BYTE>{BYTE(x), BYTE(ly), 42})) << top;
                } else {
                    ASSERT_EQ(p[0], 7) << top;
                }
            }
    }
}
