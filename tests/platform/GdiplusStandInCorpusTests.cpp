// Every PNG of the sample corpus against libpng decoding it directly; the
// broken ones must be refused.
#include <cstring>

#include "GdiplusStandInTestSupport.h"

namespace {

using namespace gdiptest;

// Checks PNG decoding against a folder of sample files in three ways. Intact files must give the
// same size and pixels as a reference decode, and files with the crasher prefix must fail to load.
// Locks into caller-owned rows must fill each pixel byte and leave the gap between rows alone.
// Named samples must report a fixed pixel format and, when indexed, the right grey flag. Nothing
// is compared when the corpus folder is absent.
TEST(GdiplusCorpus, PngSuiteMatchesLibpngAndCrashersAreRefused) {
    const std::string corpus = CorpusDir();
    if (corpus.empty()) return MissingCorpus();
    const fs::path dir = fs::path(corpus) / "png";
    int valid = 0, broken = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".png") continue;
        // Searching backwards from position 0 can match at the start only, which makes this a
        // prefix test.
        const bool crasher = name.rfind("testpngs_crashers_", 0) == 0;
        GpBitmap* bitmap = nullptr;
        const Status s = DllExports::GdipCreateBitmapFromFile(Wide(entry.path()).c_str(), &bitmap);
        if (crasher) {
            EXPECT_NE(s, Ok) << name;
            // Should a broken file load after all, the failure is already recorded and the bitmap
            // is still released.
            if (bitmap) DllExports::GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
            ++broken;
            continue;
        }
        ASSERT_EQ(s, Ok) << name;
        UINT w = 0, h = 0, rw = 0, rh = 0;
        std::vector<uint32_t> got = ReadArgb(bitmap, &w, &h), want;
        ASSERT_TRUE(ReferenceDecode(entry.path().string(), want, rw, rh)) << name;
        EXPECT_EQ(w, rw) << name;
        EXPECT_EQ(h, rh) << name;
        EXPECT_TRUE(got == want) << name;
        DllExports::GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
        ++valid;
    }
    // Without these two counts, an empty folder or changed file names would let the test pass with
    // nothing compared.
    EXPECT_GT(valid, 0);
    EXPECT_GT(broken, 0);
}

// Rows of one read lock into caller memory that starts as fill; the three
// bytes past each row's pixels must keep the fill.
std::vector<BYTE> CallerRows(const fs::path& file, BYTE fill, size_t& rowBytes) {
    std::vector<BYTE> rows;
    GpImage* image = nullptr;
    // An empty result stands for a failed load or lock. After a failed load rowBytes keeps the
    // caller's value.
    if (DllExports::GdipLoadImageFromFile(Wide(file).c_str(), &image) != Ok) return rows;
    UINT w = 0, h = 0;
    PixelFormat f = 0;
    DllExports::GdipGetImageWidth(image, &w);
    DllExports::GdipGetImageHeight(image, &h);
    DllExports::GdipGetImagePixelFormat(image, &f);
    // Rounds the row's bits up to whole bytes: 33 pixels at 1 bit need (33 + 7) / 8 = 5 bytes.
    rowBytes = (size_t(GetPixelFormatSize(f)) * w + 7) / 8;
    // The three extra bytes give a gap to watch, and often a stride that is not a multiple of
    // four.
    const size_t stride = rowBytes + 3;
    rows.assign(stride * h, fill);
    BitmapData data{};
    // With the user-buffer flag, Scan0 and Stride are inputs, so both must be set before the lock.
    data.Scan0 = rows.data();
    data.Stride = INT(stride);
    Rect all{0, 0, INT(w), INT(h)};
    auto* bitmap = reinterpret_cast<GpBitmap*>(image);
    // Asks for the image's own format, so no conversion is requested. No pixels have been read up
    // to here, so a decode put off until needed would run into these rows.
    if (DllExports::GdipBitmapLockBits(bitmap, &all, ImageLockModeRead | ImageLockModeUserInputBuf, f, &data) != Ok)
        rows.clear();
    else
        DllExports::GdipBitmapUnlockBits(bitmap, &data);
    DllExports::GdipDisposeImage(image);
    for (size_t y = 0; y < h && !rows.empty(); ++y)
        for (size_t x = rowBytes; x < stride; ++x) EXPECT_EQ(rows[y * stride + x], fill) << file.filename();
    return rows;
}

// A file decoded straight into caller rows writes every byte of every row:
// rows that start as 0x00 and as 0xFF come out alike.
TEST(GdiplusCorpus, DecodesIntoCallerRowsWriteEveryPixel) {
    if (CorpusDir().empty()) GTEST_SKIP() << "no sample corpus";
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(CorpusDir()) / "png")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".png" || name.rfind("testpngs_crashers_", 0) == 0) continue;
        size_t rowBytes = 0;
        const std::vector<BYTE> zeros = CallerRows(entry.path(), 0x00, rowBytes);
        const std::vector<BYTE> ones = CallerRows(entry.path(), 0xFF, rowBytes);
        // Stops on a failed load or lock before the rows are indexed.
        ASSERT_FALSE(zeros.empty()) << name;
        const size_t stride = rowBytes + 3;
        for (size_t y = 0; y < zeros.size() / stride; ++y)
            ASSERT_EQ(std::memcmp(&zeros[y * stride], &ones[y * stride], rowBytes), 0) << name << " row " << y;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

TEST(GdiplusCorpus, PixelFormatsFollowTheFileKind) {
    const std::string corpus = CorpusDir();
    if (corpus.empty()) return MissingCorpus();
    const fs::path dir = fs::path(corpus) / "png";
    // GDI+ has indexed formats of 1, 4 and 8 bits, so the 2-bit samples widen to 8. The palette
    // sample with transparency becomes 32-bit ARGB, and 16-bit grey becomes 48-bit RGB.
    struct Case {
        const char* file;
        PixelFormat format;
        // Read for indexed formats only; the other rows carry false as a filler.
        bool greyFlag;
    } cases[] = {
        {"pngsuite_basn0g01.png", PixelFormat1bppIndexed, true},  {"pngsuite_basn0g02.png", PixelFormat8bppIndexed, true},
        {"pngsuite_basn0g04.png", PixelFormat4bppIndexed, true},  {"pngsuite_basn0g08.png", PixelFormat8bppIndexed, true},
        {"pngsuite_basn0g16.png", PixelFormat48bppRGB, false},    {"pngsuite_basn2c08.png", PixelFormat24bppRGB, false},
        {"pngsuite_basn2c16.png", PixelFormat48bppRGB, false},    {"pngsuite_basn3p08.png", PixelFormat8bppIndexed, false},
        {"pngsuite_basn4a08.png", PixelFormat32bppARGB, false},   {"pngsuite_basn6a16.png", PixelFormat64bppARGB, false},
        {"pngsuite_ftbbn3p08.png", PixelFormat32bppARGB, false},  {"pngsuite_basn3p02.png", PixelFormat8bppIndexed, false},
    };
    for (const Case& c : cases) {
        GpImage* image = nullptr;
        ASSERT_EQ(DllExports::GdipLoadImageFromFile(Wide(dir / c.file).c_str(), &image), Ok) << c.file;
        PixelFormat f = 0;
        DllExports::GdipGetImagePixelFormat(image, &f);
        EXPECT_EQ(f, c.format) << c.file;
        if (IsIndexedPixelFormat(f)) {
            // The size is in bytes and covers the palette's header as well as its entries, so the
            // buffer is allocated raw and viewed as a palette.
            INT size = 0;
            DllExports::GdipGetImagePaletteSize(image, &size);
            std::vector<BYTE> buf(static_cast<size_t>(size));
            auto* pal = reinterpret_cast<ColorPalette*>(buf.data());
            ASSERT_EQ(DllExports::GdipGetImagePalette(image, pal, size), Ok);
            EXPECT_EQ((pal->Flags & PaletteFlagsGrayScale) != 0, c.greyFlag) << c.file;
        }
        DllExports::GdipDisposeImage(image);
    }
}

}  // namespace
