// Damaged files of every format: truncated and overwritten copies of valid
// files must be refused or read, never crash or read out of bounds (the
// sanitizer build watches).
#include <fstream>

#include "GdiplusStandInTestSupport.h"
#include "MetafileFixtures.h"

namespace {

using namespace gdiptest;

// Makes valid image files, damages copies of them and hands the copies to the GDI+ loader. Encoded
// draws a patterned DIB, saves it through the encoder for a MIME type and returns the file's
// bytes, while WildRleBmp builds by hand a bitmap that is already wrong. The test takes these and
// two metafiles as sources, writes one damaged copy at a time to a single path and loads it.
// Refusal is a valid outcome; a picture that does load must also give up its pixels.
std::vector<BYTE> Encoded(const char16_t* mime, int bits, const TempDir& tmp) {
    Dib d = MakeDib(23, 11, bits, bits <= 8 ? std::vector<RGBQUAD>(size_t(1) << bits, RGBQUAD{9, 99, 199, 0}) : std::vector<RGBQUAD>{});
    for (int y = 0; y < 11; ++y)
        for (size_t i = 0; i < d.Stride(); ++i) d.Row(y)[i] = BYTE(y * 13 + i * 7);
    GpBitmap* b = nullptr;
    EXPECT_EQ(DllExports::GdipCreateBitmapFromGdiDib(d.Info(), d.Bits(), &b), Ok);
    const CLSID clsid = EncoderFor(mime);
    const std::u16string path = tmp.File("valid");
    EXPECT_EQ(DllExports::GdipSaveImageToFile(reinterpret_cast<GpImage*>(b), path.c_str(), &clsid, nullptr), Ok);
    DllExports::GdipDisposeImage(reinterpret_cast<GpImage*>(b));
    std::ifstream in((tmp.path / "valid").string(), std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), {});
}

// A run-length bitmap whose runs and deltas reach past the picture.
std::vector<BYTE> WildRleBmp() {
    // 54 bytes of headers and 256 palette entries of 4 bytes put the pixel data at offset 1078,
    // stored low byte first as 0x36, 0x04.
    std::vector<BYTE> f(54 + 1024, 0);
    f[0] = 'B', f[1] = 'M', f[10] = BYTE((54 + 1024) & 0xFF), f[11] = BYTE((54 + 1024) >> 8);
    f[14] = 40, f[18] = 8, f[22] = 4, f[26] = 1, f[28] = 8, f[30] = 1;  // 8 x 4, RLE8
    // In a row of 8 pixels, the first pair asks for 255 of them. Then 0, 2 moves 200 right and 200
    // down, and 0, 40 announces 40 literal bytes where 14 are left.
    const BYTE runs[] = {255, 7, 0, 2, 200, 200, 0, 40, 1, 2, 3, 0, 0, 0, 3, 9, 9, 9, 0, 0, 0, 1};
    f.insert(f.end(), runs, runs + sizeof(runs));
    return f;
}

TEST(GdiplusRobustness, DamagedFilesAreRefusedOrReadSafely) {
    TempDir tmp;
    struct Source {
        const char* name;
        std::vector<BYTE> bytes;
    } sources[] = {
        {"bmp8", Encoded(u"image/bmp", 8, tmp)},  {"bmp24", Encoded(u"image/bmp", 24, tmp)}, {"png", Encoded(u"image/png", 8, tmp)},
        {"png24", Encoded(u"image/png", 24, tmp)}, {"jpeg", Encoded(u"image/jpeg", 24, tmp)}, {"gif", Encoded(u"image/gif", 8, tmp)},
        {"tiff", Encoded(u"image/tiff", 24, tmp)}, {"tiff1", Encoded(u"image/tiff", 1, tmp)}, {"rle", WildRleBmp()},
        {"wmf", metafixtures::RedRectangleWmf()},  {"emf", metafixtures::RedRectangleEmf()},
    };
    // A fixed seed repeats the same sequence of damage on every run, so a failure can be
    // reproduced.
    uint32_t seed = 2024;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    const std::string path = (tmp.path / "damaged").string();
    const std::u16string wide = tmp.File("damaged");
    for (const Source& s : sources) {
        // The size is a divisor below, so an empty source has to stop the test here.
        ASSERT_FALSE(s.bytes.empty()) << s.name;
        for (int round = 0; round < 60; ++round) {
            std::vector<BYTE> bytes = s.bytes;
            if (round % 3 == 0) {
                // The remainder is below the old size, so the copy always loses at least one byte
                // and may end up empty.
                bytes.resize(size_t(next() % bytes.size()));
            } else {
                // One to five bytes change, depending on the round. The value comes from the
                // higher bits, as the low bits of such a generator repeat after few steps.
                for (int k = 0; k < 1 + round % 5; ++k) bytes[next() % bytes.size()] = BYTE(next() >> 16);
            }
            // The temporary stream closes at the end of this statement, so the whole file is on
            // disk before the loader opens it.
            std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            GpBitmap* bitmap = nullptr;
            if (DllExports::GdipCreateBitmapFromFile(wide.c_str(), &bitmap) == Ok) {
                UINT w = 0, h = 0;
                std::vector<uint32_t> px = ReadArgb(bitmap, &w, &h);
                // When the pixels can't be locked, ReadArgb returns nothing and leaves w and h at
                // 0, so this still holds.
                EXPECT_EQ(px.size(), size_t(w) * h) << s.name;
                DllExports::GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
            }
        }
    }
}

}  // namespace
