// Smaller pictures of a JPEG: a thumbnail or a smaller draw of an image not
// decoded yet is decoded at the library's strongest reduction that still
// covers the wanted size. Stripes one reduced block wide show which road
// ran: a reduced decode averages each block, a full decode sampled
// bilinearly sees single columns.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "GdiplusStandInTestSupport.h"

namespace {

using namespace gdiptest;

// A JPEG at quality 100, 4:4:4, with `components` 1 (grey) or 3 (RGB).
void WriteJpeg(const fs::path& path, UINT w, UINT h, int components,
               const std::function<void(UINT x, UINT y, BYTE* px)>& pixel) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    for (int c = 0; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<BYTE> row(size_t(w) * components);
    for (UINT y = 0; y < h; ++y) {
        for (UINT x = 0; x < w; ++x) pixel(x, y, &row[size_t(x) * components]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

// Columns 3 and 4 of every 8 white, the rest black: a block's mean is 64.
void Stripes(UINT x, UINT, BYTE* px) { px[0] = (x % 8 == 3 || x % 8 == 4) ? 255 : 0; }

GpImage* Load(const TempDir& tmp, const char* name) {
    GpImage* image = nullptr;
    EXPECT_EQ(DllExports::GdipLoadImageFromFile(tmp.File(name).c_str(), &image), Ok);
    return image;
}

std::vector<uint32_t> Thumbnail(GpImage* image, UINT w, UINT h) {
    GpImage* thumb = nullptr;
    if (DllExports::GdipGetImageThumbnail(image, w, h, &thumb, nullptr, nullptr) != Ok) return {};
    std::vector<uint32_t> argb = ReadArgb(reinterpret_cast<GpBitmap*>(thumb));
    DllExports::GdipDisposeImage(thumb);
    return argb;
}

std::vector<uint32_t> Drawn(GpImage* image, UINT w, UINT h) {
    GpBitmap* canvas = nullptr;
    if (DllExports::GdipCreateBitmapFromScan0(INT(w), INT(h), 0, PixelFormat32bppARGB, nullptr, &canvas) != Ok)
        return {};
    GpGraphics* graphics = nullptr;
    UINT width = 0, height = 0;
    DllExports::GdipGetImageWidth(image, &width);
    DllExports::GdipGetImageHeight(image, &height);
    std::vector<uint32_t> argb;
    if (DllExports::GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(canvas), &graphics) == Ok &&
        DllExports::GdipDrawImageRectRectI(graphics, image, 0, 0, INT(w), INT(h), 0, 0, INT(width), INT(height),
                                           UnitPixel, nullptr, nullptr, nullptr) == Ok)
        argb = ReadArgb(canvas);
    if (graphics) DllExports::GdipDeleteGraphics(graphics);
    DllExports::GdipDisposeImage(reinterpret_cast<GpImage*>(canvas));
    return argb;
}

double MeanGreen(const std::vector<uint32_t>& argb) {
    double sum = 0;
    for (uint32_t p : argb) sum += (p >> 8) & 0xFF;
    return argb.empty() ? -1 : sum / double(argb.size());
}

}  // namespace

// At 1/8 and 1/4 (and sizes between, which take the next weaker reduction)
// every pixel is a block's mean; once the image is decoded whole, the same
// request samples the full pixels instead.
TEST(GdiplusJpegReduction, SmallerPicturesDecodeAtTheStrongestCoveringReduction) {
    TempDir tmp;
    WriteJpeg(tmp.path / "stripes.jpg", 256, 64, 1, Stripes);
    struct Case {
        const char* name;
        bool draw;
        UINT w, h;
        double reducedMean, fullMean;
    } cases[] = {
        {"thumbnail 1/8", false, 32, 8, 64, 255},
        {"draw 1/8", true, 32, 8, 64, 255},
        {"draw 1/4", true, 64, 16, 64, 0},
        {"thumbnail between 1/8 and 1/4", false, 60, 15, 64, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpImage* image = Load(tmp, "stripes.jpg");
        ASSERT_NE(image, nullptr);
        const std::vector<uint32_t> reduced = c.draw ? Drawn(image, c.w, c.h) : Thumbnail(image, c.w, c.h);
        ASSERT_EQ(reduced.size(), size_t(c.w) * c.h);
        EXPECT_NEAR(MeanGreen(reduced), c.reducedMean, 6);
        if (c.fullMean >= 0) {
            ASSERT_FALSE(ReadArgb(reinterpret_cast<GpBitmap*>(image)).empty());  // decodes the whole image
            const std::vector<uint32_t> full = c.draw ? Drawn(image, c.w, c.h) : Thumbnail(image, c.w, c.h);
            EXPECT_NEAR(MeanGreen(full), c.fullMean, 6);
        }
        DllExports::GdipDisposeImage(image);
    }
}

// A colour picture reduced is the full picture's block means, within a
// few levels; a picture as large as the image is decoded whole.
TEST(GdiplusJpegReduction, ReducedColourPicturesMatchTheFullImagesBlockMeans) {
    TempDir tmp;
    constexpr UINT kW = 400, kH = 240;
    WriteJpeg(tmp.path / "smooth.jpg", kW, kH, 3, [](UINT x, UINT y, BYTE* px) {
        px[0] = BYTE(x * 255 / (kW - 1));
        px[1] = BYTE(y * 255 / (kH - 1));
        px[2] = BYTE(128 + (x + y) % 64);
    });
    GpImage* whole = Load(tmp, "smooth.jpg");
    ASSERT_NE(whole, nullptr);
    const std::vector<uint32_t> full = ReadArgb(reinterpret_cast<GpBitmap*>(whole));
    ASSERT_EQ(full.size(), size_t(kW) * kH);
    EXPECT_EQ(Thumbnail(whole, kW, kH), full);
    DllExports::GdipDisposeImage(whole);

    for (UINT scale : {8u, 4u, 2u}) {
        SCOPED_TRACE(scale);
        GpImage* image = Load(tmp, "smooth.jpg");
        ASSERT_NE(image, nullptr);
        const UINT w = kW / scale, h = kH / scale;
        const std::vector<uint32_t> reduced = Thumbnail(image, w, h);
        ASSERT_EQ(reduced.size(), size_t(w) * h);
        int worst = 0;
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x)
                for (int shift : {0, 8, 16}) {
                    int sum = 0;
                    for (UINT by = 0; by < scale; ++by)
                        for (UINT bx = 0; bx < scale; ++bx)
                            sum += int((full[size_t(y * scale + by) * kW + x * scale + bx] >> shift) & 0xFF);
                    const int mean = sum / int(scale * scale);
                    worst = std::max(worst, std::abs(int((reduced[size_t(y) * w + x] >> shift) & 0xFF) - mean));
                }
        EXPECT_LE(worst, 12);
        DllExports::GdipDisposeImage(image);
    }
}
