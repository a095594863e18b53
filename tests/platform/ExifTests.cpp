// EXIF blocks through libexif: the orientation tag, the private depth-map
// carrier, and blocks that are no EXIF at all.
#include <gtest/gtest.h>
#include <cstring>
#include "Exif.h"
#include "QRowIterator.h"

namespace {

// Drives CExif through memory blocks: raw bytes are copied into a block by BlockOf, and Saved
// serialises an object into a new block. The round-trip tests put a value in one object, save it,
// load the block into a fresh object and read the value back, so nothing can come from state left
// in the first one. Results are read with Take, since an untaken error would throw.
QMMBlock BlockOf(const void* bytes, size_t size) {
    QMMBlock block = QMM_ALLOC(QMM_GHND, size);
    std::memcpy(QMM_LOCK(block), bytes, size);
    QMM_UNLOCK(block);
    return block;
}

QMMBlock Saved(const CExif& exif) {
    QMMBlock block;
    EXPECT_EQ(exif.GetExifMain(block).Take(), 0);
    return block;
}

TEST(Exif, OrientationIsThereOnlyWhenTagged) {
    CExif exif;
    int orientation = 0;
    // 110 is the answer while the block carries no orientation, and 0 and 9 below lie just outside
    // the valid range of 1 to 8.
    EXPECT_EQ(exif.GetOrientation(orientation).Take(), 110);
    EXPECT_EQ(exif.PutOrientation(0).Take(), 101);
    EXPECT_EQ(exif.PutOrientation(9).Take(), 101);
    ASSERT_EQ(exif.PutOrientation(6).Take(), 0);
    QMMBlock block = Saved(exif);
    const auto* bytes = static_cast<const char*>(QMM_LOCK(block));
    EXPECT_EQ(std::memcmp(bytes, "Exif\0\0", 6), 0) << "an APP1 payload";
    QMM_UNLOCK(block);

    CExif again;
    ASSERT_EQ(again.PutExifMain(block).Take(), 0);
    ASSERT_EQ(again.GetOrientation(orientation).Take(), 0);
    EXPECT_EQ(orientation, 6);
    // again already holds 6 from the loaded block, so this write has to replace the existing tag;
    // third then reads 1 from the saved result.
    ASSERT_EQ(again.PutOrientation(1).Take(), 0);
    CExif third;
    ASSERT_EQ(third.PutExifMain(Saved(again)).Take(), 0);
    ASSERT_EQ(third.GetOrientation(orientation).Take(), 0);
    EXPECT_EQ(orientation, 1) << "rewritten, not added twice";
}

TEST(Exif, DepthMapRoundTripsAndMalformedCarriersAreNone) {
    CRowIteratorBands grey;
    const CColorRef fill(40, 40, 40);
    ASSERT_EQ(grey.CreateGreyscale(5, 3, &fill).Take(), 0);
    BYTE* row = nullptr;
    ASSERT_EQ(grey.GetRow(row, 2).Take(), 0);
    // One pixel in the last column of the last row differs from the fill of 40, so a lost row, a
    // wrong row width or a cut-off end would show after the round trip.
    row[4] = 200;
    grey.ReleaseRow(2);
    CExif exif;
    ASSERT_EQ(exif.PutDepthInfo(grey).Take(), 0);
    CExif read;
    ASSERT_EQ(read.PutExifMain(Saved(exif)).Take(), 0);
    bool present = false;
    CRowIteratorBands depth;
    ASSERT_EQ(read.HasDepthInfo(present, depth).Take(), 0);
    ASSERT_TRUE(present);
    EXPECT_EQ(depth.GetWidth(), 5);
    EXPECT_EQ(depth.GetHeight(), 3);
    const BYTE* last = nullptr;
    ASSERT_EQ(depth.GetRow(last, 2).Take(), 0);
    EXPECT_EQ(last[0], 40);
    EXPECT_EQ(last[4], 200);
    depth.ReleaseRow(2);

    CRowIteratorBands colour;
    ASSERT_EQ(colour.Create(2, 2, eQPF_24BitRGB).Take(), 0);
    // The depth map must be greyscale; a colour raster is refused with 101.
    EXPECT_EQ(exif.PutDepthInfo(colour).Take(), 101);

    CExif none;
    CRowIteratorBands nothing;
    // Finding no depth map is a success, not an error. present is still true from the check above,
    // so the call has to set it to false itself, and the raster stays unattached.
    ASSERT_EQ(none.HasDepthInfo(present, nothing).Take(), 0);
    EXPECT_FALSE(present);
    EXPECT_FALSE(nothing.IsAttached());
}

TEST(Exif, BlocksThatAreNoExifAreRefused) {
    CExif exif;
    EXPECT_EQ(exif.PutExifMain(nullptr).Take(), 101);
    const char junk[] = "not an exif block at all";
    EXPECT_EQ(exif.PutExifMain(BlockOf(junk, sizeof junk)).Take(), 103);
    // A header that claims more entries than the bytes hold.
    const unsigned char truncated[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF, 1, 1};
    // The entry count reads 0xFFFF, 65535 entries, with two bytes behind it. Whether loading fails
    // is left open, so the code is only taken to keep it from throwing; what counts is that the
    // call returns and no orientation turns up.
    exif.PutExifMain(BlockOf(truncated, sizeof truncated)).Take();
    int orientation = 0;
    EXPECT_EQ(exif.GetOrientation(orientation).Take(), 110);
}

}  // namespace
