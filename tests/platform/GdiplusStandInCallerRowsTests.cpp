// Read locks into the caller's rows: a loaded JPEG decoded straight into
// them, a decoded bitmap copied into them, and the locks that are refused.
#include "GdiplusStandInTestSupport.h"

namespace {

using namespace gdiptest;

// A 13 x 7 colour JPEG saved from a DIB; rows of 39 bytes leave padding.
std::u16string SavedJpeg(const TempDir& tmp) {
    Dib d = MakeDib(13, 7, 24);
    // The values form a gradient that wraps at 256: the last byte, x = 38 and y = 6, is 408 and is
    // stored as 152. Neighbouring rows differ by 30, so rows that are swapped or shifted would be
    // noticed.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 39; ++x) d.Row(y)[x] = BYTE(x * 6 + y * 30);
    GpBitmap* b = nullptr;
    EXPECT_EQ(DllExports::GdipCreateBitmapFromGdiDib(d.Info(), d.Bits(), &b), Ok);
    const CLSID jpeg = EncoderFor(u"image/jpeg");
    const std::u16string path = tmp.File("rows.jpg");
    EXPECT_EQ(DllExports::GdipSaveImageToFile(reinterpret_cast<GpImage*>(b), path.c_str(), &jpeg, nullptr), Ok);
    DllExports::GdipDisposeImage(reinterpret_cast<GpImage*>(b));
    return path;
}

// The rows of an ordinary read lock, 39 bytes each.
std::vector<BYTE> OwnRows(GpBitmap* b) {
    BitmapData data{};
    Rect all{0, 0, 13, 7};
    std::vector<BYTE> rows;
    // A failed lock gives an empty vector, which a caller can tell from real rows by the size.
    if (DllExports::GdipBitmapLockBits(b, &all, ImageLockModeRead, PixelFormat24bppRGB, &data) != Ok) return rows;
    for (int y = 0; y < 7; ++y) {
        // The stride may be negative for bottom-up rows, so the offset is computed as a signed
        // value.
        const BYTE* row = static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride;
        // Copies only the 13 * 3 = 39 pixel bytes and drops the padding, which makes the rows
        // comparable with buffers of another stride.
        rows.insert(rows.end(), row, row + 39);
    }
    DllExports::GdipBitmapUnlockBits(b, &data);
    return rows;
}

// Opens the same JPEG in two ways, through the image loader and as a bitmap, and locks both into a
// buffer owned by the test. The expected bytes come from an ordinary lock, so the two routes are
// held to the same pixels.
TEST(GdiplusCallerRows, LoadedAndDecodedImagesFillTheCallersRowsAlike) {
    TempDir tmp;
    const std::u16string path = SavedJpeg(tmp);
    GpBitmap* decoded = nullptr;
    ASSERT_EQ(DllExports::GdipCreateBitmapFromFile(path.c_str(), &decoded), Ok);
    const std::vector<BYTE> want = OwnRows(decoded);
    // The comparisons below read 39 * 7 bytes from want, so a short result must end the test
    // first.
    ASSERT_EQ(want.size(), size_t(39 * 7));
    GpImage* loaded = nullptr;
    ASSERT_EQ(DllExports::GdipLoadImageFromFile(path.c_str(), &loaded), Ok);
    for (GpBitmap* b : {reinterpret_cast<GpBitmap*>(loaded), decoded}) {
        std::vector<BYTE> rows(44 * 7, 0xA5);  // stride 44: the padding must stay as it was
        BitmapData data{};
        data.Scan0 = rows.data();
        data.Stride = 44;
        Rect all{0, 0, 13, 7};
        ASSERT_EQ(DllExports::GdipBitmapLockBits(b, &all, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat24bppRGB, &data), Ok);
        // The pointer must still be the caller's, which shows that no other buffer was put in its
        // place.
        EXPECT_EQ(data.Scan0, rows.data());
        EXPECT_EQ(data.Width, 13u);
        // The first lock is still held, so a second one on the same bitmap is refused with
        // WrongState.
        EXPECT_EQ(DllExports::GdipBitmapLockBits(b, &all, ImageLockModeRead, PixelFormat24bppRGB, &data), WrongState);
        ASSERT_EQ(DllExports::GdipBitmapUnlockBits(b, &data), Ok);
        for (int y = 0; y < 7; ++y) {
            // Row y starts at 44 * y in the caller's buffer but at 39 * y in want, which has no
            // padding.
            EXPECT_EQ(std::memcmp(rows.data() + 44 * y, want.data() + 39 * y, 39), 0) << y;
            for (int x = 39; x < 44; ++x) EXPECT_EQ(rows[size_t(44 * y + x)], 0xA5);
        }
    }
    DllExports::GdipDisposeImage(loaded);
    DllExports::GdipDisposeImage(reinterpret_cast<GpImage*>(decoded));
}

TEST(GdiplusCallerRows, RefusesMissingRowsShortStridesWritesAndOutsideRectangles) {
    TempDir tmp;
    GpImage* loaded = nullptr;
    ASSERT_EQ(DllExports::GdipLoadImageFromFile(SavedJpeg(tmp).c_str(), &loaded), Ok);
    // b is the same object as loaded under another type, so the single dispose at the end covers
    // both.
    auto* b = reinterpret_cast<GpBitmap*>(loaded);
    std::vector<BYTE> rows(44 * 7);
    struct Case {
        BYTE* scan0;
        INT stride;
        UINT flags;
        Rect rect;
        Status want;
    };
    const UINT read = ImageLockModeRead | ImageLockModeUserInputBuf;
    // Each case breaks one thing: no buffer, a stride of 38 where a row needs 39 bytes, a write
    // lock, and a width of 14 on an image 13 wide.
    const Case cases[] = {
        {nullptr, 44, read, {0, 0, 13, 7}, InvalidParameter},
        {rows.data(), 38, read, {0, 0, 13, 7}, InvalidParameter},
        {rows.data(), 44, read | ImageLockModeWrite, {0, 0, 13, 7}, NotImplemented},
        {rows.data(), 44, read, {0, 0, 14, 7}, InvalidParameter},
    };
    // A refused lock must not leave the bitmap locked; there is no unlock here, and the lock of a
    // part further down has to succeed.
    for (const Case& c : cases) {
        BitmapData data{};
        data.Scan0 = c.scan0;
        data.Stride = c.stride;
        EXPECT_EQ(DllExports::GdipBitmapLockBits(b, &c.rect, c.flags, PixelFormat24bppRGB, &data), c.want);
    }
    // A part of the image is copied from the decoded rows.
    BitmapData data{};
    data.Scan0 = rows.data();
    data.Stride = 44;
    Rect part{2, 1, 5, 3};
    ASSERT_EQ(DllExports::GdipBitmapLockBits(b, &part, read, PixelFormat24bppRGB, &data), Ok);
    DllExports::GdipBitmapUnlockBits(b, &data);
    const std::vector<BYTE> whole = OwnRows(b);
    // The part starts at column 2 of row 1, so its row y matches image row y + 1 from byte 2 * 3 =
    // 6 on, for 5 * 3 = 15 bytes. For y = 0 that is offset 45 in whole.
    for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(rows.data() + 44 * y, whole.data() + 39 * (y + 1) + 6, 15), 0) << y;
    DllExports::GdipDisposeImage(loaded);
}

}  // namespace
