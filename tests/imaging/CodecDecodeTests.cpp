// Decoding through the built-in codec: round trips of every encoder and
// depth, the depths a full decode refuses, the header, thumbnails, memory
// files and the sample corpus.
#include <png.h>
#include <tiffio.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>

#include "CodecTestSupport.h"
#include "support/RasterArgb.h"
#include "gdiplus.h"
#include "platform/GdiplusStandInTestSupport.h"
#include "platform/MetafileFixtures.h"

namespace {

using namespace codectest;

// Peak signal-to-noise ratio in decibels over the bytes of a; b must be at least as long and a not
// empty. Equal input would divide by zero, so it answers 99. A mean squared error of 1 gives about
// 48.1, and the 40 used below corresponds to about 6.5.
double Psnr(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mse = se / double(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Each source is written to disk, read back through the same codec and compared byte by byte, so
// an encoder that changes a depth, a palette or a row's order fails here.
TEST(GdiplusCodecDecode, EveryEncoderRoundTripsTheDepthsItKeeps) {
    TempDir tmp;
    CGdiplusCodec codec;
    struct Source {
        const char* name;
        EQPixelFormat format;
        std::vector<RGBQUAD> palette;
    } sources[] = {{"palette", eQPF_8BitIndexed, Colours()}, {"grey", eQPF_8BitGrey, {}}, {"rgb", eQPF_24BitRGB, {}},
                   {"rgba", eQPF_32BitRGBA, {}}};
    struct Target {
        EQiroFileFormats format;
        const char* ext;
        bool keepsColour;  // GIF keeps palettes only
    } targets[] = {{QFF_BMP, "bmp", true}, {QFF_PNG, "png", true}, {QFF_TIF, "tif", true}, {QFF_GIF, "gif", false}};
    for (const Source& s : sources)
        for (const Target& t : targets) {
            // Relies on the order of the pixel format enum: both colour formats compare at or
            // above eQPF_24BitRGB, palette and grey below it.
            if (!t.keepsColour && s.format >= eQPF_24BitRGB) continue;
            const std::string what = std::string(s.name) + "." + t.ext;
            // Thirteen pixels take 13, 39 or 52 bytes a row. The first two are not multiples of
            // four, as DIB rows have to be, so padding must be added on saving and dropped on
            // loading.
            CRowIteratorBands image = Pattern(13, 7, s.format, s.palette);
            ASSERT_EQ(EncodeTo(codec, image, t.format, tmp.File(what)), 0) << what;
            RecordingConduit back;
            ASSERT_EQ(DecodeFile(codec, back, tmp.File(what)), 0) << what;
            ASSERT_TRUE(back.image.IsAttached());
            std::vector<BYTE> want = RowsOf(image), got = RowsOf(back.image);
            if (s.format == eQPF_32BitRGBA) {
                // A DIB has no alpha: colour comes back, alpha is full where kept.
                ASSERT_TRUE(back.image.GetPixelFormat() == eQPF_32BitRGBA || back.image.GetPixelFormat() == eQPF_24BitRGB) << what;
                // The container decides whether the fourth byte survives, so the stride through
                // the decoded bytes follows the format that came back while the source keeps its
                // four bytes a pixel.
                const int step = back.image.GetPixelFormat() == eQPF_32BitRGBA ? 4 : 3;
                for (size_t p = 0; p < want.size() / 4; ++p) {
                    for (int c = 0; c < 3; ++c) ASSERT_EQ(got[p * step + c], want[p * 4 + c]) << what;
                    if (step == 4) { ASSERT_EQ(got[p * 4 + 3], 255) << what; }
                }
                continue;
            }
            EXPECT_EQ(back.image.GetPixelFormat(), s.format) << what;
            EXPECT_EQ(got, want) << what;
            // Palette entries are compared as raw bytes, 256 entries of four, so a change in the
            // unused fourth byte would count as well.
            if (s.format == eQPF_8BitIndexed) {
                EXPECT_EQ(std::memcmp(back.image.GetPalette(), s.palette.data(), 256 * 4), 0) << what;
            }
            EXPECT_EQ(back.attributes.greyscale, s.format == eQPF_8BitGrey ? 1 : 0) << what;
        }
}

TEST(GdiplusCodecDecode, JpegRoundTripsWithinItsLoss) {
    TempDir tmp;
    CGdiplusCodec codec;
    CRowIteratorBands colour = Gradient(64, 48);
    CRowIteratorBands grey = Pattern(64, 48, eQPF_8BitGrey);
    for (LONG y = 0; y < 48; ++y) {  // smooth grey
        BYTE* row = nullptr;
        ASSERT_EQ(QiroErrorCode(grey.GetRow(row, y)), 0);
        // The ramp peaks at 63 * 2 + 47 = 173, so it does not wrap within a byte. A wrap would be
        // a sharp edge, which JPEG reproduces badly, and would lower the ratio tested below.
        for (LONG x = 0; x < 64; ++x) row[x] = BYTE(x * 2 + y);
        grey.ReleaseRow(y);
    }
    for (auto* image : {&colour, &grey}) {
        ASSERT_EQ(EncodeTo(codec, *image, QFF_JPG, tmp.File("a.jpg"), 0), 0);  // factor 0: quality 100
        RecordingConduit back;
        ASSERT_EQ(DecodeFile(codec, back, tmp.File("a.jpg")), 0);
        // Grey must come back as grey: a three-channel result would also make the two byte vectors
        // below differ in length.
        EXPECT_EQ(back.image.GetPixelFormat(), image->GetPixelFormat());
        EXPECT_GT(Psnr(RowsOf(*image), RowsOf(back.image)), 40.0);
    }
}

// Files in depths the codec reads only the header of, made by the platform.
void WriteLowDepth(const std::u16string& path, int bits, const char16_t* mime) {
    const int w = 9, h = 5;
    // Header, palette and pixels share one block, as a packed DIB does. The last term reserves 16
    // bytes a row; nine pixels need 4 bytes at 1 bit and 8 at 4 bits once padded, so both depths
    // fit.
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 4 * (1u << bits) + 4 * h * 4, 0);
    auto* info = reinterpret_cast<BITMAPINFO*>(dib.data());
    info->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, WORD(bits), BI_RGB, 0, 0, 0, 0, 0};
    for (unsigned i = 0; i < (1u << bits); ++i) info->bmiColors[i] = RGBQUAD{BYTE(i * 17), BYTE(i * 3), 0, 0};
    BYTE* bits0 = dib.data() + sizeof(BITMAPINFOHEADER) + 4 * (1u << bits);
    // Fills 20 bytes: the five full rows at 1 bit, but just the first half of the 40 bytes used at
    // 4 bits. The rest stays at palette entry 0.
    for (int i = 0; i < h * 4; ++i) bits0[i] = BYTE(0x5A + i);
    Gdiplus::Bitmap bitmap(info, bits0);
    UINT n = 0, size = 0;
    // GDI+ wants two calls. The first gives the count and the byte size of the list, which exceeds
    // n records because the strings they point to are stored behind them.
    Gdiplus::DllExports::GdipGetImageEncodersSize(&n, &size);
    std::vector<BYTE> list(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(list.data());
    Gdiplus::DllExports::GdipGetImageEncoders(n, size, codecs);
    // The encoder is looked up by MIME type, since Save takes a class id. The strings live in
    // list, which therefore has to outlast this loop.
    for (UINT i = 0; i < n; ++i)
        if (std::u16string(codecs[i].MimeType) == mime) { ASSERT_EQ(bitmap.Save(path.c_str(), &codecs[i].Clsid), Gdiplus::Ok); }
}

void WriteSixteenBit(const std::string& png, const std::string& tif) {
    // One buffer of 6 x 4 pixels with three samples each feeds both writers. Three samples of 16
    // bits make the 48 bits a pixel expected by the test below.
    std::vector<uint16_t> px(6 * 4 * 3, 0x1234);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 6;
    image.height = 4;
    // The linear formats of libpng hold 16-bit samples. The 0 after the file name in the write
    // call declines the conversion to 8 bits, and the 0 after the buffer means rows follow each
    // other without gaps.
    image.format = PNG_FORMAT_LINEAR_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, png.c_str(), 0, px.data(), 0, nullptr));
    TIFF* t = TIFFOpen(tif.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 6);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The same first row is written four times, which loses nothing as the samples are all equal.
    // Contiguous planes let one scanline carry the 18 samples of a row.
    for (uint32_t y = 0; y < 4; ++y) TIFFWriteScanline(t, px.data(), y, 0);
    TIFFClose(t);
}

TEST(GdiplusCodecDecode, LowAndDeepDepthsAnswerTheFormatsCodeButShowTheirHeader) {
    TempDir tmp;
    CGdiplusCodec codec;
    for (int bits : {1, 4}) {
        WriteLowDepth(tmp.File("low" + std::to_string(bits) + ".bmp"), bits, u"image/bmp");
        WriteLowDepth(tmp.File("low" + std::to_string(bits) + ".png"), bits, u"image/png");
        WriteLowDepth(tmp.File("low" + std::to_string(bits) + ".tif"), bits, u"image/tiff");
    }
    WriteSixteenBit(tmp.Native("deep.png"), tmp.Native("deep.tif"));
    // The refusal code depends on the file format and not on the depth: 300 for BMP, 551 for PNG,
    // 537 for TIFF.
    struct Case {
        const char* name;
        QiroErrorCode code;
        uint16_t bits;
    } cases[] = {{"low1.bmp", 300, 1}, {"low4.bmp", 300, 4}, {"low1.png", 551, 1}, {"low4.png", 551, 4},
                 {"low1.tif", 537, 1}, {"low4.tif", 537, 4}, {"deep.png", 551, 48}, {"deep.tif", 537, 48}};
    for (const Case& c : cases) {
        RecordingConduit full;
        EXPECT_EQ(DecodeFile(codec, full, tmp.File(c.name)), c.code) << c.name;
        // The refusal has to come before the conduit is handed an image, so that no half-filled
        // picture reaches the caller.
        EXPECT_FALSE(full.Called(CONDUIT_CB_SetCompositeImage)) << c.name;
        // A fresh conduit and request on the same file, this time without turning wantsImage on.
        // The depth that stopped the full decode must not stop the header.
        RecordingConduit header;
        Request request(header, tmp.File(c.name));
        EXPECT_EQ(QiroErrorCode(codec.Decode(&request.record)), 0) << c.name;
        EXPECT_EQ(header.attributes.bitsPerPixel, c.bits) << c.name;
        // The two helpers write different sizes, so the depth tells which width belongs to the
        // file: 6 for the deep ones, 9 for the low ones.
        EXPECT_EQ(header.attributes.width, c.bits == 48 ? 6 : 9) << c.name;
    }
}

TEST(GdiplusCodecDecode, HeaderOfASmallBitmap) {
    TempDir tmp;
    CGdiplusCodec codec;
    CRowIteratorBands rgb = Pattern(3, 2, eQPF_24BitRGB), rgba = Pattern(3, 2, eQPF_32BitRGBA);
    ASSERT_EQ(EncodeTo(codec, rgb, QFF_BMP, tmp.File("small.bmp")), 0);
    ASSERT_EQ(EncodeTo(codec, rgba, QFF_BMP, tmp.File("deep.bmp")), 0);
    RecordingConduit stated;
    Request statedRequest(stated, tmp.File("small.bmp"));
    ASSERT_EQ(QiroErrorCode(codec.Decode(&statedRequest.record)), 0);
    // 3,780 x 0.0254 = 96.01 pixels an inch; the tolerance absorbs the rounding to whole pixels a
    // metre.
    EXPECT_NEAR(stated.attributes.resolution, 96.0, 0.05);  // 3,780 pixels a metre
    EXPECT_EQ(stated.attributes.unit, 1u);
    // The same file with its pixels-per-metre fields cleared states none.
    std::vector<char> bytes = ReadBytes(tmp.Native("small.bmp"));
    // Bytes 38 to 45 are the two 32-bit resolution fields: 14 bytes of file header, then 24 bytes
    // into the information header.
    std::fill(bytes.begin() + 38, bytes.begin() + 46, 0);
    WriteBytes(tmp.Native("small.bmp"), bytes.data(), bytes.size());
    RecordingConduit conduit;
    Request request(conduit, tmp.File("small.bmp"));
    ASSERT_EQ(QiroErrorCode(codec.Decode(&request.record)), 0);
    const SGraphicAttributes& a = conduit.attributes;
    EXPECT_EQ(a.size, 80u);
    EXPECT_EQ(a.height, 2);
    EXPECT_EQ(a.width, 3);
    EXPECT_EQ(a.resolution, 0.0);  // the file states no resolution
    EXPECT_EQ(a.unit, 0u);
    EXPECT_EQ(a.bitsPerPixel, 24);
    EXPECT_EQ(a.bitsPerPixel2, 24);
    EXPECT_EQ(a.planes, 1);
    EXPECT_EQ(a.planes2, 1);
    EXPECT_EQ(a.greyscale, 0);
    // Two to the power of the depth, although the picture has just six pixels.
    EXPECT_EQ(a.colorCount, 1u << 24);
    EXPECT_EQ(a.imageSize, 24u);  // two rows of 12 bytes
    EXPECT_EQ(a.fileSize, uint64_t(ReadBytes(tmp.Native("small.bmp")).size()));
    EXPECT_EQ(a.layerCount, 1u);
    EXPECT_EQ(conduit.parmsOut.formatId, QFF_BMP);
    const BYTE* raw = reinterpret_cast<const BYTE*>(&a);
    // Checks bytes by their offset in the record, so stray values that no field comparison above
    // would notice are caught. A change to the struct's layout moves what these offsets cover, and
    // the list has to move with it.
    for (size_t i : {12, 13, 14, 15, 28, 29, 30, 31, 41, 42, 43, 64, 65, 66, 67, 72, 76}) EXPECT_EQ(raw[i], 0) << i;

    RecordingConduit deep;
    Request deepRequest(deep, tmp.File("deep.bmp"));
    ASSERT_EQ(QiroErrorCode(codec.Decode(&deepRequest.record)), 0);
    EXPECT_EQ(deep.attributes.bitsPerPixel, 32);
    // At 32 bits the count is reported as 0 instead of a power of two.
    EXPECT_EQ(deep.attributes.colorCount, 0u);
    // Two rows of 3 x 4 bytes need no padding and come to the same 24 as the padded 24-bit rows.
    EXPECT_EQ(deep.attributes.imageSize, 24u);
}

TEST(GdiplusCodecDecode, ThumbnailsFitTheirBox) {
    // The side that binds sets the scale: 4000 x 3000 in 300 x 300 scales by 0.075 to 300 x 225,
    // while 3000 x 4000 in 300 x 200 is bound by its height and gives 150 x 200. Small pictures
    // are enlarged, and an empty box or picture gives 0 x 0. In the last two cases 2147483647 /
    // 268435456 is just under 8 and must round up, with products too large for 32 bits.
    struct Case {
        LONG w, h, boxW, boxH, fitW, fitH;
    } cases[] = {{4000, 3000, 300, 300, 300, 225}, {4000, 3000, 160, 160, 160, 120}, {4000, 3000, 0, 0, 0, 0},
                 {100, 50, 160, 160, 160, 80},     {50, 100, 160, 160, 80, 160},      {0, 10, 160, 160, 0, 0},
                 {3000, 4000, 300, 200, 150, 200}, {1, 268435456, 2147483647, 2147483647, 8, 2147483647},
                 {268435456, 1, 2147483647, 2147483647, 2147483647, 8}};
    for (const Case& c : cases) {
        const SIZE fit = CGdiplusCodec::GetThumbnailSize(SIZE{c.w, c.h}, SIZE{c.boxW, c.boxH});
        EXPECT_EQ(fit.cx, c.fitW) << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
        EXPECT_EQ(fit.cy, c.fitH) << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
    }
}

TEST(GdiplusCodecDecode, ThumbnailRequestsDeliverArgbOrFallBackToTheImage) {
    TempDir tmp;
    CGdiplusCodec codec;
    CRowIteratorBands image = Gradient(400, 300);
    ASSERT_EQ(EncodeTo(codec, image, QFF_PNG, tmp.File("big.png")), 0);
    // An empty box leaves no thumbnail size to work with, so the last case expects the full
    // picture through the image callback.
    struct Case {
        LONG boxW, boxH, w, h;
        bool thumbnail;
    } cases[] = {{300, 300, 300, 225, true}, {160, 160, 160, 120, true}, {0, 0, 400, 300, false}};
    for (const Case& c : cases) {
        RecordingConduit conduit;
        conduit.wantsThumbnail = true;
        conduit.thumbnailSpecs.width = c.boxW;
        conduit.thumbnailSpecs.height = c.boxH;
        Request request(conduit, tmp.File("big.png"));
        ASSERT_EQ(QiroErrorCode(codec.Decode(&request.record)), 0);
        // A delivery through the wrong callback leaves the chosen bands unattached, which the next
        // line catches.
        const CRowIteratorBands& got = c.thumbnail ? conduit.thumbnail : conduit.image;
        ASSERT_TRUE(got.IsAttached()) << c.boxW;
        EXPECT_EQ(got.GetWidth(), c.w);
        EXPECT_EQ(got.GetHeight(), c.h);
        EXPECT_EQ(got.GetPixelFormat(), c.thumbnail ? eQPF_32BitRGBA : eQPF_24BitRGB);
        EXPECT_EQ(conduit.Called(CONDUIT_CB_SetEmbeddedThumbnail), c.thumbnail);
        if (c.thumbnail) {
            EXPECT_EQ(conduit.attributes.width, 0);  // only the size and the file size
            EXPECT_GT(conduit.attributes.fileSize, 0u);
            const std::vector<BYTE> px = RowsOf(got);
            EXPECT_EQ(px[3], 255);
            // Addresses the first byte, blue, of the last pixel in the first row. Scaling averages
            // neighbouring pixels, hence the tolerance of 3.
            EXPECT_NEAR(px[(size_t(c.w) - 1) * 4], 255, 3);  // blue grows to the right
        }
    }
}

TEST(GdiplusCodecDecode, MemoryRequestsGoThroughATemporaryFileThatIsRemoved) {
    TempDir tmp;
    CGdiplusCodec codec;
    CRowIteratorBands image = Pattern(20, 10, eQPF_24BitRGB);
    ASSERT_EQ(EncodeTo(codec, image, QFF_PNG, tmp.File("a.png")), 0);
    const std::vector<char> bytes = ReadBytes(tmp.Native("a.png"));
    // Both kinds of request are made because the memory path treats a thumbnail differently from
    // the file path tested above.
    for (bool thumbnailOnly : {false, true}) {
        RecordingConduit conduit;
        conduit.wantsImage = !thumbnailOnly;
        conduit.wantsThumbnail = thumbnailOnly;
        Request request(conduit, bytes);
        ASSERT_EQ(QiroErrorCode(codec.Decode(&request.record)), 0);
        EXPECT_EQ(RowsOf(conduit.image), RowsOf(image));  // the whole image, also for a thumbnail
        EXPECT_FALSE(conduit.Called(CONDUIT_CB_SetEmbeddedThumbnail));
        EXPECT_EQ(conduit.attributes.fileSize, bytes.size());
        // Counted inside the loop, so a leftover is blamed on the request that made it.
        EXPECT_EQ(tmp.SavFiles(), 0);
    }
    RecordingConduit broken;
    broken.wantsImage = true;
    broken.parmsIn.formatId = QFF_PNG;
    // Forty bytes hold the 8-byte PNG signature and the 25-byte header chunk plus 7 bytes of what
    // follows. The size is thus readable but the pixels are not, and the temporary file has to go
    // on this failing road too.
    Request request(broken, std::vector<char>(bytes.begin(), bytes.begin() + 40));
    EXPECT_EQ(QiroErrorCode(codec.Decode(&request.record)), 551);
    EXPECT_EQ(tmp.SavFiles(), 0);
}

TEST(GdiplusCodecDecode, BrokenAndUnknownFilesAnswerFailureCodes) {
    TempDir tmp;
    CGdiplusCodec codec;
    // The signature is complete, so the file is recognised as PNG and fails later, in its chunks.
    // The length is given because the data is not treated as a C string.
    WriteBytes(tmp.Native("junk.png"), "\x89PNG\r\n\x1A\nnot really", 18);
    WriteBytes(tmp.Native("junk.dat"), "nothing", 7);
    // Headers claiming more than 2^28 pixels, with nothing behind them.
    std::vector<uint8_t> bmp(54, 0);
    // The least a BMP header needs: pixel data at 54, an information header of 40 bytes, one
    // plane, 24 bits.
    bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[26] = 1, bmp[28] = 24;
    // Low byte first, 0x4E20 is 20,000. The product of 400,000,000 exceeds 2^28, which is
    // 268,435,456.
    for (size_t at : {18, 22}) bmp[at] = 0x20, bmp[at + 1] = 0x4E;  // 20,000 x 20,000
    WriteBytes(tmp.Native("huge.bmp"), bmp.data(), bmp.size());
    // The screen size reads 65,535 x 65,535, and the closing comma announces an image whose
    // description is absent.
    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, ','};
    WriteBytes(tmp.Native("huge.gif"), gif, sizeof(gif));
    // A format named in the request decides the code, so the broken PNG answers 304 when asked for
    // as GIF. Data that is not recognised answers 103 with or without a named format.
    struct Case {
        const char* name;
        EQiroFileFormats format;
        QiroErrorCode code;
    } cases[] = {{"junk.png", QFF_NONE, 551}, {"junk.png", QFF_GIF, 304}, {"junk.dat", QFF_NONE, 103}, {"junk.dat", QFF_LUM, 103},
                 {"huge.bmp", QFF_NONE, 300}, {"huge.gif", QFF_NONE, 304}};
    for (const Case& c : cases) {
        RecordingConduit full;
        EXPECT_EQ(DecodeFile(codec, full, tmp.File(c.name), c.format), c.code) << c.name;
        // Asking for the header alone must fail with the same code as the full decode.
        RecordingConduit header;
        header.parmsIn.formatId = c.format;
        Request request(header, tmp.File(c.name));
        EXPECT_EQ(QiroErrorCode(codec.Decode(&request.record)), c.code) << c.name;
    }
}

// libpng's own expansion of a corpus file to 8-bit blue, green, red, alpha.
bool LibpngArgb(const std::string& path, std::vector<uint32_t>& out) {
    // The size is dropped here; the caller checks width times height against the number of pixels.
    UINT width = 0, height = 0;
    return gdiptest::ReferenceDecode(path, out, width, height);
}

TEST(GdiplusCodecDecode, CorpusFilesDecodeAsTheLibraryReadsThemOrAnswerTheirCode) {
    const std::string corpus = gdiptest::CorpusDir();
    if (corpus.empty()) return gdiptest::MissingCorpus();
    const fs::path png = fs::path(corpus) / "png";
    CGdiplusCodec codec;
    for (const auto& entry : fs::directory_iterator(png)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".png") continue;
        const std::u16string path = nexa::Utf8ToUtf16(entry.path().string());
        RecordingConduit full;
        const QiroErrorCode code = DecodeFile(codec, full, path);
        RecordingConduit header;
        Request request(header, path);
        // Decoded ahead of the name check, so the header road also runs on the crasher files,
        // although its answer is not judged for them.
        const QiroErrorCode headerCode = codec.Decode(&request.record);
        // These files must fail, but with whatever code fits the damage, so no particular one is
        // demanded.
        if (name.rfind("testpngs_crashers_", 0) == 0) {
            EXPECT_NE(code, 0) << name;
            continue;
        }
        EXPECT_EQ(headerCode, 0) << name;
        // The same depths as in the test of low and deep files: 1, 4, and 48 or more bits. Their
        // headers are readable and the full decode answers the PNG code.
        const bool refused = header.attributes.bitsPerPixel == 1 || header.attributes.bitsPerPixel == 4 || header.attributes.bitsPerPixel >= 48;
        if (refused) {
            EXPECT_EQ(code, 551) << name;
            continue;
        }
        ASSERT_EQ(code, 0) << name;
        std::vector<uint32_t> want;
        ASSERT_TRUE(LibpngArgb(entry.path().string(), want)) << name;
        const CRowIteratorBands& got = full.image;
        ASSERT_EQ(size_t(got.GetWidth()) * got.GetHeight(), want.size()) << name;
        // Bringing the bands to 32-bit values lets palette, grey and colour results be compared
        // with one reference.
        const std::vector<uint32_t> have = RasterArgb(got);
        ASSERT_EQ(have.size(), want.size()) << name;
        size_t mismatches = 0;
        // Mismatches are counted so that a bad file gives one report instead of one for each
        // pixel.
        for (size_t i = 0; i < have.size(); ++i) mismatches += have[i] != want[i];
        EXPECT_EQ(mismatches, 0u) << name;
    }
}

TEST(GdiplusCodecDecode, MetafilesOpenAsThirtyTwoBitPictures) {
    TempDir tmp;
    CGdiplusCodec codec;
    const std::vector<BYTE> wmf = metafixtures::RedRectangleWmf(), emf = metafixtures::RedRectangleEmf();
    WriteBytes(tmp.Native("r.wmf"), wmf.data(), wmf.size());
    WriteBytes(tmp.Native("r.emf"), emf.data(), emf.size());
    for (const char* name : {"r.wmf", "r.emf"}) {
        RecordingConduit full;
        ASSERT_EQ(DecodeFile(codec, full, tmp.File(name)), 0) << name;
        EXPECT_EQ(full.image.GetPixelFormat(), eQPF_32BitRGBA) << name;
        // Converting metafile units to pixels may round either way, so one pixel of slack is
        // allowed.
        EXPECT_NEAR(full.image.GetWidth(), 100, 1) << name;
        const BYTE* row = nullptr;
        // Row 25 and column 50 lie well inside the rectangle, clear of edges that could be
        // blended. The row must be released once its bytes have been read.
        ASSERT_EQ(QiroErrorCode(full.image.GetRow(row, 25)), 0);
        EXPECT_EQ(row[50 * 4 + 2], 255) << name;  // red inside
        EXPECT_EQ(row[50 * 4 + 1], 0) << name;
        full.image.ReleaseRow(25);
        EXPECT_EQ(full.attributes.bitsPerPixel, 32) << name;
    }
    // Keeps just the first 30 bytes, so the metafile is cut off and has to answer 319.
    WriteBytes(tmp.Native("bad.wmf"), wmf.data(), 30);
    RecordingConduit broken;
    EXPECT_EQ(DecodeFile(codec, broken, tmp.File("bad.wmf")), 319);
}

}  // namespace
