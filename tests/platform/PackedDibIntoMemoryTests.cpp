// Packed DIBs written into caller memory: the same bytes as the vector form,
// whatever the memory held before.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "NexaGDI.h"

namespace {

// Writes packed DIBs into a caller's buffer and compares them byte for byte with the vector form.
// The rows are first filled with a pattern that also covers unused bits in a row's last byte, as
// with 13 one-bit pixels in 2 bytes. The second test covers the refusals.
void FillRows(CRowIterator& img) {
    const size_t bytes = (size_t(img.GetWidth()) * img.GetBPP() + 7) / 8;
    for (LONG y = 0; y < img.GetHeight(); ++y) {
        BYTE* row = nullptr;
        ASSERT_EQ(img.GetRow(row, y).Take(), 0);
        for (size_t i = 0; i < bytes; ++i) row[i] = BYTE(i * 11 + y * 5 + 3);
        img.ReleaseRow(y);
    }
}

TEST(PackedDibIntoMemory, MatchesTheVectorFormOverDirtyMemory) {
    struct Case {
        EQPixelFormat format;
        LONG width;
    };
    // Widths that leave row padding; grey-alpha and 16-bit grey go pixel by pixel.
    const Case cases[] = {{eQPF_1Bit, 13}, {eQPF_4Bit, 5}, {eQPF_8BitIndexed, 6}, {eQPF_8BitGreyAlpha, 5},
                          {eQPF_16BitGrey, 3}, {eQPF_24BitRGB, 5}, {eQPF_32BitRGBA, 3}, {eQPF_48BitRGB, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        CRowIteratorBands img;
        ASSERT_EQ(img.Create(c.width, 4, c.format).Take(), 0);
        FillRows(img);
        std::vector<BYTE> want;
        ASSERT_EQ(img.CopyToPackedDIB(want).Take(), 0);
        ASSERT_EQ(img.GetPackedDIBSize(), want.size());
        // Filling with 0xA5 shows up any padding byte the writer fails to set, since it would
        // differ from the vector form. The 8 extra bytes reveal writing past the end.
        std::vector<BYTE> got(want.size() + 8, 0xA5);
        ASSERT_EQ(img.CopyToPackedDIB(got.data(), got.size()).Take(), 0);
        EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size()), 0);
        EXPECT_EQ(got[want.size()], 0xA5);  // nothing past the DIB
    }
}

TEST(PackedDibIntoMemory, RefusesShortMemoryAndEmptyImages) {
    CRowIteratorBands img;
    ASSERT_EQ(img.Create(4, 4, eQPF_24BitRGB).Take(), 0);
    // One byte short of the needed size, the closest case that must be refused.
    std::vector<BYTE> dib(img.GetPackedDIBSize() - 1);
    EXPECT_EQ(img.CopyToPackedDIB(dib.data(), dib.size()).Take(), QERR::InvalidArgument);
    EXPECT_EQ(img.CopyToPackedDIB(nullptr, 1 << 20).Take(), QERR::InvalidArgument);
    CRowIteratorBands empty;
    // An image without pixels reports size 0, yet copying it is an error and not an empty success.
    EXPECT_EQ(empty.GetPackedDIBSize(), 0u);
    EXPECT_EQ(empty.CopyToPackedDIB(dib.data(), dib.size()).Take(), QERR::InvalidArgument);
}

}  // namespace
