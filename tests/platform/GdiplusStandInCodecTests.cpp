// The imaging stand-in's codecs: lists, the DIB road, round trips of each
// encoder, TIFF compressions, lossless JPEG turns, thumbnails and the size cap.
#include <cmath>
#include <fstream>

#include "GdiplusStandInTestSupport.h"

namespace {

using namespace gdiptest;

// Drives the imaging entry points from end to end: a picture is built in memory as a DIB, wrapped
// as a bitmap, saved under an encoder's CLSID, loaded again and compared as ARGB pixels. The
// helpers create pictures and hand their handles to the calling test, which must dispose of them.
// Files go into a temporary directory local to the test, so tests share nothing but the constant
// quadrant colours. Lossy results are judged by signal-to-noise ratio or nearest colour, lossless
// ones by exact equality.
GpBitmap* FromDib(Dib& d) {
    GpBitmap* b = nullptr;
    EXPECT_EQ(DllExports::GdipCreateBitmapFromGdiDib(d.Info(), d.Bits(), &b), Ok);
    return b;
}

// The cast leaves the address as it is, so the result is the same handle and not a second one to
// dispose of.
GpImage* AsImage(GpBitmap* b) { return reinterpret_cast<GpImage*>(b); }

// A failed load is recorded without stopping the test, so a caller that goes on to use the result
// has to check it for null first.
GpBitmap* Load(const std::u16string& path) {
    GpBitmap* b = nullptr;
    EXPECT_EQ(DllExports::GdipCreateBitmapFromFile(path.c_str(), &b), Ok);
    return b;
}

// A 24-bit test picture with smooth colour, different in every corner.
Dib Gradient24(int w, int h) {
    Dib d = MakeDib(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = d.Row(y) + 3 * x;
            // Dividing by w - 1 and h - 1 makes the last column and row reach exactly 255, and
            // needs both sizes to be at least 2. With w = 64, column 32 gets blue 8160 / 63 = 129
            // and red 255 - 129 = 126.
            p[0] = BYTE(x * 255 / (w - 1));
            p[1] = BYTE(y * 255 / (h - 1));
            p[2] = BYTE(255 - x * 255 / (w - 1));
        }
    return d;
}

// Peak signal-to-noise ratio in decibels over the three low bytes of each pixel; alpha is left
// out. The first vector must not be empty, and the second must be at least as long.
double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            const double d = double((a[i] >> (8 * c)) & 0xFF) - double((b[i] >> (8 * c)) & 0xFF);
            se += d * d;
        }
    const double mse = se / (a.size() * 3.0);
    // Equal pictures would give an infinite ratio, so they are reported as 99. A mean squared
    // error of about 6.5 comes out as 40 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(GdiplusCodecs, ListsHoldSevenDecodersAndFiveEncoders) {
    UINT n = 0, size = 0;
    ASSERT_EQ(DllExports::GdipGetImageDecodersSize(&n, &size), Ok);
    EXPECT_EQ(n, 7u);
    // The size call reports bytes as well as a count, and the buffer follows the bytes, not n
    // times the structure size.
    std::vector<BYTE> buf(size);
    auto* list = reinterpret_cast<ImageCodecInfo*>(buf.data());
    ASSERT_EQ(DllExports::GdipGetImageDecoders(n, size, list), Ok);
    std::vector<std::u16string> mimes;
    // Copying into strings makes the search below compare text; bare pointers would compare
    // addresses.
    for (UINT i = 0; i < n; ++i) mimes.push_back(list[i].MimeType);
    for (const char16_t* m : {u"image/bmp", u"image/jpeg", u"image/gif", u"image/x-emf", u"image/x-wmf", u"image/tiff", u"image/png"})
        EXPECT_NE(std::find(mimes.begin(), mimes.end(), m), mimes.end());
    ASSERT_EQ(DllExports::GdipGetImageEncodersSize(&n, &size), Ok);
    EXPECT_EQ(n, 5u);
    // The size now belongs to the encoder list, and one byte less must be refused. The decoder
    // buffer serves as the target, since a refused call has no list to deliver.
    EXPECT_EQ(DllExports::GdipGetImageEncoders(n, size - 1, list), InvalidParameter);
}

TEST(GdiplusCodecs, DibRoadIsBottomUpAndIgnoresTheFourthByte) {
    Dib d = MakeDib(3, 2, 32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            BYTE* p = d.Row(y) + 4 * x;
            p[0] = BYTE(10 * x);
            // Green tells the rows apart: 100 in the top row, 101 in the one below.
            p[1] = BYTE(100 + y);
            p[2] = 7;
            p[3] = 0;  // not alpha in a DIB
        }
    GpBitmap* b = FromDib(d);
    PixelFormat f = 0;
    DllExports::GdipGetImagePixelFormat(AsImage(b), &f);
    EXPECT_EQ(f, PixelFormat32bppRGB);
    BitmapData data{};
    Rect r{0, 0, 3, 2};
    ASSERT_EQ(DllExports::GdipBitmapLockBits(b, &r, ImageLockModeRead, PixelFormat32bppRGB, &data), Ok);
    // A bottom-up picture keeps its top row last in memory, so Scan0 points at that row and the
    // negative stride steps down the picture.
    EXPECT_LT(data.Stride, 0);
    EXPECT_EQ(static_cast<BYTE*>(data.Scan0)[1], 100);  // top row first
    // A bitmap holds one lock at a time; a second request before the unlock must fail even though
    // it asks for the same thing.
    EXPECT_EQ(DllExports::GdipBitmapLockBits(b, &r, ImageLockModeRead, PixelFormat32bppRGB, &data), WrongState);
    DllExports::GdipBitmapUnlockBits(b, &data);
    // The source's fourth bytes are all 0, so an opaque first pixel shows that they were not taken
    // for alpha.
    EXPECT_EQ(ReadArgb(b)[0] >> 24, 0xFFu);
    DllExports::GdipDisposeImage(AsImage(b));
}

TEST(GdiplusCodecs, LosslessEncodersRoundTripPalettesAndColour) {
    TempDir tmp;
    std::vector<RGBQUAD> palette(256), grey(256);
    for (int i = 0; i < 256; ++i) {
        // Blue equals the index, so no two entries are alike and a wrong index shows up as a wrong
        // colour. Red wraps at 256: entry 37 gets 259 - 256 = 3.
        palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
        grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    struct Source {
        const char* name;
        int bits;
        const std::vector<RGBQUAD>* pal;
    } sources[] = {{"p8", 8, &palette}, {"g8", 8, &grey}, {"c24", 24, nullptr}, {"c32", 32, nullptr}};
    const char16_t* mimes[] = {u"image/bmp", u"image/png", u"image/tiff", u"image/gif"};
    for (const Source& s : sources)
        for (const char16_t* mime : mimes) {
            const bool gif = std::u16string(mime) == u"image/gif";
            if (gif && s.bits > 8) continue;  // GIF keeps palettes only
            Dib d = MakeDib(13, 7, s.bits, s.pal ? *s.pal : std::vector<RGBQUAD>{});
            // Fills whole rows, any padding included; in the 8-bit pictures the bytes are palette
            // indexes, so all 256 entries must exist.
            for (int y = 0; y < 7; ++y)
                for (size_t i = 0; i < d.Stride(); ++i) d.Row(y)[i] = BYTE(y * 31 + i * 5);
            GpBitmap* b = FromDib(d);
            // Dropping the six characters of "image/" leaves the extension, as in p8.png or
            // c24.tiff. The encoder is chosen by its CLSID, not by this name.
            const std::u16string path = tmp.File(std::string(s.name) + "." + nexa::Utf16ToUtf8(mime).substr(6));
            const CLSID clsid = EncoderFor(mime);
            ASSERT_EQ(DllExports::GdipSaveImageToFile(AsImage(b), path.c_str(), &clsid, nullptr), Ok);
            GpBitmap* back = Load(path);
            ASSERT_NE(back, nullptr);
            EXPECT_TRUE(ReadArgb(b) == ReadArgb(back)) << s.name << " " << nexa::Utf16ToUtf8(mime);
            PixelFormat f = 0;
            DllExports::GdipGetImagePixelFormat(AsImage(back), &f);
            // Equal colours alone would also pass if the palette had been expanded to full colour,
            // so the format is checked separately.
            if (s.bits == 8) { EXPECT_EQ(f, PixelFormat8bppIndexed); }
            DllExports::GdipDisposeImage(AsImage(back));
            DllExports::GdipDisposeImage(AsImage(b));
        }
}

TEST(GdiplusCodecs, JpegQualityDecidesFidelity) {
    TempDir tmp;
    Dib d = Gradient24(64, 48);
    GpBitmap* b = FromDib(d);
    const CLSID clsid = EncoderFor(u"image/jpeg");
    double last = 0;
    for (ULONG quality : {10u, 50u, 100u}) {
        // The parameter block holds a pointer to the value, so the variable must stay alive until
        // the save returns.
        EncoderParameters params{1, {{EncoderQuality, 1, EncoderParameterValueTypeLong, &quality}}};
        const std::u16string path = tmp.File("q" + std::to_string(quality) + ".jpg");
        ASSERT_EQ(DllExports::GdipSaveImageToFile(AsImage(b), path.c_str(), &clsid, &params), Ok);
        GpBitmap* back = Load(path);
        const double psnr = Psnr(ReadArgb(b), ReadArgb(back));
        // Each quality must beat the one before it; the starting value of 0 merely asks the first
        // picture for a positive ratio.
        EXPECT_GT(psnr, last);
        last = psnr;
        DllExports::GdipDisposeImage(AsImage(back));
    }
    EXPECT_GT(last, 40.0);
    // Quality runs from 0 to 100, so this is the first value past the upper end.
    ULONG tooHigh = 101;
    EncoderParameters params{1, {{EncoderQuality, 1, EncoderParameterValueTypeLong, &tooHigh}}};
    EXPECT_EQ(DllExports::GdipSaveImageToFile(AsImage(b), tmp.File("bad.jpg").c_str(), &clsid, &params), InvalidParameter);
    DllExports::GdipDisposeImage(AsImage(b));
}

TEST(GdiplusCodecs, TiffCompressionsAndTheirLimits) {
    TempDir tmp;
    // A width of 37 takes four full bytes and five bits of a fifth, so the codecs also meet a row
    // that ends inside a byte.
    Dib bw = MakeDib(37, 9, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
    for (int y = 0; y < 9; ++y)
        for (size_t i = 0; i < bw.Stride(); ++i) bw.Row(y)[i] = BYTE(0x5A ^ (y * 17 + i));
    Dib colour = Gradient24(20, 10);
    GpBitmap* one = FromDib(bw);
    GpBitmap* rgb = FromDib(colour);
    const CLSID clsid = EncoderFor(u"image/tiff");
    struct Case {
        ULONG value;
        // Says whether the save must succeed for each picture. The two CCITT schemes code black
        // and white only, so they must turn the colour picture down.
        bool bilevelOk, colourOk;
    } cases[] = {
        {EncoderValueCompressionNone, true, true},   {EncoderValueCompressionLZW, true, true},
        {EncoderValueCompressionCCITT3, true, false}, {EncoderValueCompressionCCITT4, true, false},
        {EncoderValueCompressionRle, true, true},
    };
    for (const Case& c : cases) {
        ULONG v = c.value;
        EncoderParameters params{1, {{EncoderCompression, 1, EncoderParameterValueTypeLong, &v}}};
        for (auto [bitmap, ok] : {std::pair{one, c.bilevelOk}, std::pair{rgb, c.colourOk}}) {
            // Both pictures of a case use the same path, so the loaded copy has to be disposed of
            // before the next save replaces the file.
            const std::u16string path = tmp.File("t" + std::to_string(v) + ".tif");
            const Status s = DllExports::GdipSaveImageToFile(AsImage(bitmap), path.c_str(), &clsid, &params);
            // Compares success with expectation, so an expected refusal passes and an unexpected
            // success fails.
            EXPECT_EQ(s == Ok, ok) << v;
            if (s != Ok) continue;
            GpBitmap* back = Load(path);
            EXPECT_TRUE(ReadArgb(back) == ReadArgb(bitmap)) << v;
            DllExports::GdipDisposeImage(AsImage(back));
        }
    }
    DllExports::GdipDisposeImage(AsImage(one));
    DllExports::GdipDisposeImage(AsImage(rgb));
}

// Quadrant colours of a 32 x 16 picture, clockwise from the top left.
constexpr uint32_t kQuad[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};

Dib Quadrants(int w, int h) {
    Dib d = MakeDib(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Numbers the quarters clockwise to match the colour table. In a 32 x 16 picture the
            // halves meet at x = 16 and y = 8, so pixel (20, 10) is in quadrant 2.
            const int q = y < h / 2 ? (x < w / 2 ? 0 : 1) : (x < w / 2 ? 3 : 2);
            BYTE* p = d.Row(y) + 3 * x;
            p[0] = BYTE(kQuad[q]);
            p[1] = BYTE(kQuad[q] >> 8);
            p[2] = BYTE(kQuad[q] >> 16);
        }
    return d;
}

// Picks the colour with the smallest summed channel difference, which absorbs JPEG loss:
// 0xFFFE0503 is 1 + 5 + 3 = 9 away from red and 254 from yellow. A tie goes to the lower number.
int NearestQuad(uint32_t px) {
    int best = 0, bestD = 1 << 30;
    for (int q = 0; q < 4; ++q) {
        int dist = 0;
        for (int c = 0; c < 3; ++c) dist += std::abs(int((px >> (8 * c)) & 0xFF) - int((kQuad[q] >> (8 * c)) & 0xFF));
        if (dist < bestD) { bestD = dist; best = q; }
    }
    return best;
}

TEST(GdiplusCodecs, LosslessJpegTurnsMoveTheCornersAndKeepMarkers) {
    TempDir tmp;
    const CLSID jpeg = EncoderFor(u"image/jpeg");
    // Both sides are multiples of 16, so the picture consists of whole blocks and a turn has
    // nothing to trim.
    Dib d = Quadrants(32, 16);
    GpBitmap* b = FromDib(d);
    const std::u16string src = tmp.File("src.jpg");
    ASSERT_EQ(DllExports::GdipSaveImageToFile(AsImage(b), src.c_str(), &jpeg, nullptr), Ok);
    DllExports::GdipDisposeImage(AsImage(b));
    // A comment marker that a lossless turn must carry over.
    std::ifstream original(nexa::Utf16ToUtf8(src), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(original)), {});
    original.close();
    // FF FE opens a comment segment, and its length of 7 counts the two length bytes plus the five
    // letters. That makes nine bytes in all; the string's closing zero is not inserted.
    const char com[] = "\xFF\xFE\x00\x07keep!";
    // The segment goes right after the two-byte start-of-image marker, which has to remain first
    // in the file.
    bytes.insert(bytes.begin() + 2, com, com + 9);
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // first load.
    std::ofstream(nexa::Utf16ToUtf8(src), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

    // Corners are listed clockwise. A quarter turn to the right brings the old bottom left,
    // quadrant 3, to the top left, so Rotate90 reads 3, 0, 1, 2 and swaps width and height.
    struct Case {
        ULONG value;
        UINT w, h;
        int corners[4];  // quadrant now found at top-left, top-right, bottom-right, bottom-left
    } cases[] = {
        {EncoderValueTransformFlipHorizontal, 32, 16, {1, 0, 3, 2}},
        {EncoderValueTransformFlipVertical, 32, 16, {3, 2, 1, 0}},
        {EncoderValueTransformRotate90, 16, 32, {3, 0, 1, 2}},
        {EncoderValueTransformRotate180, 32, 16, {2, 3, 0, 1}},
        {EncoderValueTransformRotate270, 16, 32, {1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        GpImage* image = nullptr;
        // Each case loads the source file afresh, so no turn builds on the one before.
        ASSERT_EQ(DllExports::GdipLoadImageFromFile(src.c_str(), &image), Ok);
        ULONG v = c.value;
        EncoderParameters params{1, {{EncoderTransformation, 1, EncoderParameterValueTypeLong, &v}}};
        const std::u16string out = tmp.File("t" + std::to_string(v) + ".jpg");
        ASSERT_EQ(DllExports::GdipSaveImageToFile(image, out.c_str(), &jpeg, &params), Ok) << v;
        DllExports::GdipDisposeImage(image);
        std::ifstream in(nexa::Utf16ToUtf8(out), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(text.find("keep!"), std::string::npos) << v;
        GpBitmap* back = Load(out);
        UINT w = 0, h = 0;
        std::vector<uint32_t> px = ReadArgb(back, &w, &h);
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        // Samples lie two pixels in from the edges, well clear of the blurred colour borders. For
        // 32 x 16 the indexes are 66, 93, 445 and 418; the size checks above keep them in range.
        const size_t at[4] = {2 * w + 2, 2 * w + w - 3, (h - 3) * w + w - 3, (h - 3) * w + 2};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(NearestQuad(px[at[k]]), c.corners[k]) << v << " corner " << k;
        DllExports::GdipDisposeImage(AsImage(back));
    }
}

TEST(GdiplusCodecs, TurnsThatWouldTrimOrStartFromOtherFormatsFail) {
    TempDir tmp;
    const CLSID jpeg = EncoderFor(u"image/jpeg"), png = EncoderFor(u"image/png");
    Dib d = Gradient24(30, 20);  // partial 16 x 16 blocks on both edges
    GpBitmap* b = FromDib(d);
    const std::u16string src = tmp.File("odd.jpg"), pngPath = tmp.File("odd.png");
    ASSERT_EQ(DllExports::GdipSaveImageToFile(AsImage(b), src.c_str(), &jpeg, nullptr), Ok);
    ASSERT_EQ(DllExports::GdipSaveImageToFile(AsImage(b), pngPath.c_str(), &png, nullptr), Ok);
    DllExports::GdipDisposeImage(AsImage(b));
    ULONG v = EncoderValueTransformRotate90;
    EncoderParameters params{1, {{EncoderTransformation, 1, EncoderParameterValueTypeLong, &v}}};
    // The JPEG fails because 30 x 20 leaves partial blocks; the PNG fails because it has no JPEG
    // coefficients to rearrange.
    for (const std::u16string& path : {src, pngPath}) {
        GpImage* image = nullptr;
        ASSERT_EQ(DllExports::GdipLoadImageFromFile(path.c_str(), &image), Ok);
        EXPECT_NE(DllExports::GdipSaveImageToFile(image, tmp.File("out.jpg").c_str(), &jpeg, &params), Ok);
        DllExports::GdipDisposeImage(image);
    }
}

TEST(GdiplusCodecs, ThumbnailsAreStraightArgbAndNeedASize) {
    Dib d = Gradient24(40, 20);
    GpBitmap* b = FromDib(d);
    GpImage* thumb = nullptr;
    EXPECT_EQ(DllExports::GdipGetImageThumbnail(AsImage(b), 0, 0, &thumb, nullptr, nullptr), InvalidParameter);
    ASSERT_EQ(DllExports::GdipGetImageThumbnail(AsImage(b), 20, 10, &thumb, nullptr, nullptr), Ok);
    PixelFormat f = 0;
    DllExports::GdipGetImagePixelFormat(thumb, &f);
    EXPECT_EQ(f, PixelFormat32bppARGB);
    std::vector<uint32_t> px = ReadArgb(reinterpret_cast<GpBitmap*>(thumb));
    EXPECT_EQ(px[0] >> 24, 0xFFu);
    // Each thumbnail pixel spans two source columns. The first pair has blue 0 and 6, the last 248
    // and 255, so the bounds of 20 and 235 leave room for different resampling filters.
    EXPECT_LT(px[0] & 0xFF, 20u);  // blue grows to the right
    EXPECT_GT(px[19] & 0xFF, 235u);
    DllExports::GdipDisposeImage(thumb);
    DllExports::GdipDisposeImage(AsImage(b));
}

TEST(GdiplusCodecs, HugeDeclaredSizesAreRefusedBeforeDecoding) {
    TempDir tmp;
    // A bitmap header claiming 20000 x 20000 pixels with no data behind it.
    std::vector<BYTE> f(54, 0);
    f[0] = 'B';
    f[1] = 'M';
    // The multi-byte fields are little-endian and the vector starts as zeros, so setting the low
    // byte is enough for small values. The pixel offset of 54 is the 14-byte file header plus the
    // 40-byte info header.
    f[10] = 54;
    f[14] = 40;
    // At three bytes a pixel this claims 1.2 billion bytes, while the file ends with its header.
    const uint32_t side = 20000;
    std::memcpy(&f[18], &side, 4);
    std::memcpy(&f[22], &side, 4);
    f[26] = 1;
    f[28] = 24;
    const std::string path = (tmp.path / "huge.bmp").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(f.data()), std::streamsize(f.size()));
    GpImage* image = nullptr;
    EXPECT_NE(DllExports::GdipLoadImageFromFile(tmp.File("huge.bmp").c_str(), &image), Ok);
    EXPECT_EQ(image, nullptr);
}

}  // namespace
