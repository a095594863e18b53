// Splitting an image with alpha into colour and alpha images.
#include <gtest/gtest.h>
#include "QRowIterator.h"
#include "conduits/VConduit.h"

namespace {

// Checks that SplitAlphaChannel takes interleaved pixels apart into a colour image and an alpha
// image, with the formats and bytes each source format calls for. The table gives the sizes of
// both parts, and Pattern gives a value for each byte that can be worked out again on the output
// side. Further tests cover the reuse of output images, the palette, a source without alpha and
// one that is not attached.
struct SplitCase {
    EQPixelFormat source, colour, alpha;
    int colourBytes, alphaBytes;
};

// For x = 2, y = 1, k = 3 this is 34 + 15 + 59 + 1 = 109. The largest value used, at x = 8, y = 1,
// k = 7, is 231, so nothing wraps, and no two bytes of one row are alike: a byte taken from the
// wrong pixel or channel shows.
BYTE Pattern(LONG x, LONG y, int k) { return BYTE(17 * x + 5 * k + 59 * y + 1); }

TEST(SplitAlphaChannel, EveryFormatWithAlpha) {
    const SplitCase cases[] = {
        {eQPF_8BitIndexedAlpha, eQPF_8BitIndexed, eQPF_8BitGrey, 1, 1},
        {eQPF_8BitGreyAlpha, eQPF_8BitGrey, eQPF_8BitGrey, 1, 1},
        {eQPF_32BitRGBA, eQPF_24BitRGB, eQPF_8BitGrey, 3, 1},
        {eQPF_16BitGreyAlpha, eQPF_16BitGrey, eQPF_16BitGrey, 2, 2},
        {eQPF_64BitRGBA, eQPF_48BitRGB, eQPF_16BitGrey, 6, 2},
    };
    // 9 wide: whole runs of four pixels and a tail.
    for (const LONG width : {3, 9})
    for (const SplitCase& c : cases) {
        // The last two digits are the width, the ones before them the source format.
        SCOPED_TRACE(int(c.source) * 100 + width);
        // Colour and alpha lie side by side in the source: 3 + 1 = 4 bytes for 32-bit RGBA, 6 + 2
        // = 8 for 64-bit.
        const int pixelBytes = c.colourBytes + c.alphaBytes;
        CRowIteratorBands source, colour, alpha;
        ASSERT_EQ(source.Create(width, 2, c.source).Take(), 0);
        for (LONG y = 0; y < 2; ++y) {
            BYTE* row;
            ASSERT_EQ(source.GetRow(row, y).Take(), 0);
            for (LONG x = 0; x < width; ++x)
                for (int k = 0; k < pixelBytes; ++k) row[x * pixelBytes + k] = Pattern(x, y, k);
            source.ReleaseRow(y);
        }
        ASSERT_EQ(VConduit::SplitAlphaChannel(source, colour, alpha).Take(), 0);
        EXPECT_EQ(colour.GetPixelFormat(), c.colour);
        EXPECT_EQ(alpha.GetPixelFormat(), c.alpha);
        EXPECT_EQ(colour.GetWidth(), width);
        EXPECT_EQ(alpha.GetHeight(), 2);
        for (LONG y = 0; y < 2; ++y) {
            const BYTE *rc, *ra;
            ASSERT_EQ(colour.GetRow(rc, y).Take(), 0);
            ASSERT_EQ(alpha.GetRow(ra, y).Take(), 0);
            for (LONG x = 0; x < width; ++x) {
                // The colour is the front of each source pixel. For 32-bit RGBA, pixel 1 sits at
                // source bytes 4 to 7; bytes 4 to 6 land at colour bytes 3 to 5.
                for (int k = 0; k < c.colourBytes; ++k) EXPECT_EQ(rc[x * c.colourBytes + k], Pattern(x, y, k));
                // The alpha follows the colour, so its pattern index starts at colourBytes; in the
                // same example source byte 7 lands at alpha byte 1.
                for (int k = 0; k < c.alphaBytes; ++k)
                    EXPECT_EQ(ra[x * c.alphaBytes + k], Pattern(x, y, c.colourBytes + k));
            }
        }
    }
}

// Reused outputs take the rows in place only when no other image shows them.
TEST(SplitAlphaChannel, OutputsAreReusedOnlyWhenNothingElseShowsThem) {
    CRowIteratorBands first, second, colour, alpha;
    // The fourth value is the alpha, so 4 marks the first image and 8 the second.
    const CColorRef one(1, 2, 3, 4), two(5, 6, 7, 8);
    ASSERT_EQ(first.Create(5, 1, eQPF_32BitRGBA, &one).Take(), 0);
    ASSERT_EQ(second.Create(5, 1, eQPF_32BitRGBA, &two).Take(), 0);
    ASSERT_EQ(VConduit::SplitAlphaChannel(first, colour, alpha, true).Take(), 0);
    CRowIteratorBands held = alpha;  // another image shows the first alpha
    // The held image shares the first alpha, so this call has to put its rows elsewhere; index 4
    // below is the last of the five pixels.
    ASSERT_EQ(VConduit::SplitAlphaChannel(second, colour, alpha, true).Take(), 0);
    const BYTE *kept, *made;
    ASSERT_EQ(held.GetRow(kept, 0).Take(), 0);
    ASSERT_EQ(alpha.GetRow(made, 0).Take(), 0);
    EXPECT_EQ(kept[4], 4) << "the held alpha is not written";
    EXPECT_EQ(made[4], 8);
    // With the other holder gone, the next call may write into the existing alpha.
    held.Detach();
    const BYTE* before = made;
    ASSERT_EQ(VConduit::SplitAlphaChannel(first, colour, alpha, true).Take(), 0);
    ASSERT_EQ(alpha.GetRow(made, 0).Take(), 0);
    // The same address alone could mean that nothing was written; the 4 below, where 8 stood
    // before, shows the row was filled anew.
    EXPECT_EQ(made, before) << "taken in place";
    EXPECT_EQ(made[0], 4);
}

TEST(SplitAlphaChannel, IndexedColourKeepsThePalette) {
    RGBQUAD palette[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    CRowIteratorBands source, colour, alpha;
    ASSERT_EQ(source.Create(2, 2, eQPF_8BitIndexedAlpha, nullptr, reinterpret_cast<const BYTE*>(palette), 3).Take(), 0);
    ASSERT_EQ(VConduit::SplitAlphaChannel(source, colour, alpha).Take(), 0);
    ASSERT_EQ(colour.GetPaletteCount(), source.GetPaletteCount());
    // RGBQUAD puts red third, so entry 2, {7, 8, 9, 0}, has red 9.
    EXPECT_EQ(colour.GetPalette()[2].rgbRed, 9);
}

TEST(SplitAlphaChannel, WithoutAlphaTheColourIsACopy) {
    CRowIteratorBands source, colour, alpha;
    ASSERT_EQ(source.Create(2, 2, eQPF_24BitRGB).Take(), 0);
    ASSERT_EQ(VConduit::SplitAlphaChannel(source, colour, alpha).Take(), 0);
    EXPECT_EQ(colour.GetPixelFormat(), eQPF_24BitRGB);
    // Having no alpha is not an error: the call succeeds and leaves the alpha output unattached.
    EXPECT_FALSE(alpha.IsAttached());
    // A copy of its own: writing it leaves the source alone.
    BYTE* row;
    ASSERT_EQ(colour.GetRow(row, 0).Take(), 0);
    row[0] = 200;
    const BYTE* original;
    ASSERT_EQ(source.GetRow(original, 0).Take(), 0);
    EXPECT_NE(original[0], 200);
}

TEST(SplitAlphaChannel, UnattachedSourceDetachesTheOutputsAndAnswers101) {
    CRowIteratorBands source, colour, alpha, other;
    // Both outputs are attached to an image first, so that the checks below show the call
    // detaching them and not merely leaving them empty.
    ASSERT_EQ(other.Create(2, 2, eQPF_8BitGrey).Take(), 0);
    ASSERT_EQ(colour.Attach(other).Take(), 0);
    ASSERT_EQ(alpha.Attach(other).Take(), 0);
    EXPECT_EQ(VConduit::SplitAlphaChannel(source, colour, alpha).Take(), 101);
    EXPECT_FALSE(colour.IsAttached());
    EXPECT_FALSE(alpha.IsAttached());
}

}  // namespace
