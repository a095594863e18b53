// The bitmap reader's layouts, each a tiny hand-made file checked pixel by
// pixel: core and info headers, bottom-up and top-down rows, 16- and 32-bit
// plain and bit-field pixels, and both run-length codings.
#include <fstream>

#include "GdiplusStandInTestSupport.h"

namespace {

using namespace gdiptest;

void Put16(std::vector<BYTE>& o, uint32_t v) {
    o.push_back(BYTE(v));
    o.push_back(BYTE(v >> 8));
}
void Put32(std::vector<BYTE>& o, uint32_t v) {
    Put16(o, v & 0xFFFF);
    Put16(o, v >> 16);
}

struct BmpSpec {
    uint32_t headerSize;  // 12 (core), 40, 56
    int32_t width, height;
    uint16_t bits;
    uint32_t compression;
    std::vector<uint32_t> masks;  // after a 40-byte header, or inside a longer one
    std::vector<BYTE> palette;    // raw entries (3 bytes each for a core header)
    uint32_t coloursUsed;
    std::vector<BYTE> pixels;     // as stored
};

std::vector<BYTE> MakeBmp(const BmpSpec& s) {
    std::vector<BYTE> header;
    Put32(header, s.headerSize);
    if (s.headerSize == 12) {
        Put16(header, uint32_t(s.width));
        Put16(header, uint32_t(s.height));
        Put16(header, 1);
        Put16(header, s.bits);
    } else {
        Put32(header, uint32_t(s.width));
        Put32(header, uint32_t(s.height));
        Put16(header, 1);
        Put16(header, s.bits);
        Put32(header, s.compression);
        Put32(header, uint32_t(s.pixels.size()));
        Put32(header, 0);
        Put32(header, 0);
        Put32(header, s.coloursUsed);
        Put32(header, 0);
        for (uint32_t m : s.masks) Put32(header, m);
        header.resize(std::max<size_t>(header.size(), s.headerSize), 0);
    }
    std::vector<BYTE> f{'B', 'M'};
    const uint32_t offset = uint32_t(14 + header.size() + s.palette.size());
    Put32(f, uint32_t(offset + s.pixels.size()));
    Put32(f, 0);
    Put32(f, offset);
    f.insert(f.end(), header.begin(), header.end());
    f.insert(f.end(), s.palette.begin(), s.palette.end());
    f.insert(f.end(), s.pixels.begin(), s.pixels.end());
    return f;
}

constexpr uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, W = 0xFFFFFFFFu, K = 0xFF000000u;
// Palette entries blue, green, red, unused: 0 black, 1 red, 2 green, 3 blue.
const std::vector<BYTE> kFour = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};

TEST(GdiplusBmp, EveryStoredLayoutReadsToItsPixels) {
    TempDir tmp;
    // Two rows of 24-bit pixels as stored: blue, green | red, white (padded).
    const std::vector<BYTE> rows24 = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    struct Case {
        const char* name;
        BmpSpec spec;
        PixelFormat format;
        std::vector<uint32_t> argb;  // top row first
    } cases[] = {
        {"24-bit bottom-up", {40, 2, 2, 24, BI_RGB, {}, {}, 0, rows24}, PixelFormat24bppRGB, {R, W, B, G}},
        {"24-bit top-down", {40, 2, -2, 24, BI_RGB, {}, {}, 0, rows24}, PixelFormat24bppRGB, {B, G, R, W}},
        {"core 24-bit", {12, 2, 2, 24, BI_RGB, {}, {}, 0, rows24}, PixelFormat24bppRGB, {R, W, B, G}},
        {"core 1-bit, three-byte entries", {12, 3, 1, 1, BI_RGB, {}, {0, 0, 255, 0, 255, 0}, 0, {0xA0, 0, 0, 0}},
         PixelFormat1bppIndexed, {G, R, G}},
        {"4-bit, colours used", {40, 3, 1, 4, BI_RGB, {}, kFour, 4, {0x12, 0x30, 0, 0}}, PixelFormat4bppIndexed, {R, G, B}},
        {"16-bit plain is 5-5-5", {40, 2, 1, 16, BI_RGB, {}, {}, 0, {0x00, 0x7C, 0xE0, 0x03}}, PixelFormat16bppRGB555, {R, G}},
        {"16-bit 5-6-5 fields", {40, 2, 1, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {}, 0, {0x00, 0xF8, 0x1F, 0x00}},
         PixelFormat16bppRGB565, {R, B}},
        {"32-bit plain ignores the fourth byte", {40, 1, 1, 32, BI_RGB, {}, {}, 0, {0x33, 0x22, 0x11, 0x00}}, PixelFormat32bppRGB,
         {0xFF112233u}},
        {"32-bit fields in another order", {40, 1, 1, 32, BI_BITFIELDS, {0x000000FF, 0x0000FF00, 0x00FF0000}, {}, 0, {0x11, 0x22, 0x33, 0x44}},
         PixelFormat32bppRGB, {0xFF112233u}},
        {"32-bit fields with alpha", {56, 1, 1, 32, BI_BITFIELDS, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {}, 0, {0, 0, 255, 0x80}},
         PixelFormat32bppARGB, {0x80FF0000u}},
        // Bottom row: three red, end of line; top row: an absolute run of
        // green, blue, red (padded to a word), end of bitmap.
        {"RLE8 runs", {40, 4, 2, 8, BI_RLE8, {}, kFour, 4, {3, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1}}, PixelFormat8bppIndexed,
         {G, B, R, K, R, R, R, K}},
        {"RLE8 delta", {40, 4, 2, 8, BI_RLE8, {}, kFour, 4, {0, 2, 1, 1, 1, 2, 0, 1}}, PixelFormat8bppIndexed, {K, G, K, K, K, K, K, K}},
        // Red, green, red from one run; blue, green, red from an absolute run.
        {"RLE4 runs", {40, 6, 1, 4, BI_RLE4, {}, kFour, 4, {3, 0x12, 0, 3, 0x32, 0x10, 0, 1}}, PixelFormat4bppIndexed, {R, G, R, B, G, R}},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> bytes = MakeBmp(c.spec);
        std::ofstream((tmp.path / "t.bmp").string(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        GpBitmap* bitmap = nullptr;
        ASSERT_EQ(DllExports::GdipCreateBitmapFromFile(tmp.File("t.bmp").c_str(), &bitmap), Ok) << c.name;
        PixelFormat format = 0;
        DllExports::GdipGetImagePixelFormat(reinterpret_cast<GpImage*>(bitmap), &format);
        EXPECT_EQ(format, c.format) << c.name;
        UINT w = 0, h = 0;
        const std::vector<uint32_t> px = ReadArgb(bitmap, &w, &h);
        EXPECT_EQ(size_t(w) * h, c.argb.size()) << c.name;
        EXPECT_EQ(px, c.argb) << c.name;
        DllExports::GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
    }
}

}  // namespace
