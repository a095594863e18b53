// Reads JPEG files: grey files as 8-bit indexed with a grey ramp, colour as
// 24-bit, CMYK converted to 24-bit; JFIF densities in inches or centimetres
// are the real resolution. A smaller picture is decoded at the library's
// strongest reduction (1/2, 1/4, 1/8) that still covers it.
#include <cstring>

#include "JpegPrivate.h"

namespace gdip {

using namespace Gdiplus;

bool IsJpeg(Bytes head) { return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF; }

namespace jpeg {

namespace {
void ErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void Silent(j_common_ptr, int) {}
void SilentOutput(j_common_ptr) {}
}  // namespace

void InstallErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = Silent;
    err.pub.output_message = SilentOutput;
}

namespace {

struct HeaderInfo {
    JDIMENSION width, height;
    int components;
    J_COLOR_SPACE space;
    int densityUnit;
    UINT16 xDensity, yDensity;
    int adobe;
};

// Plain-data functions: the only frames a libjpeg error jump crosses.

// Called under the caller's setjmp: a bad header jumps back to it.
void StartReading(jpeg_decompress_struct& cinfo, const BYTE* data, size_t size) {
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
}

bool ReadHeaderC(const BYTE* data, size_t size, HeaderInfo* info) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    StartReading(cinfo, data, size);
    info->width = cinfo.image_width;
    info->height = cinfo.image_height;
    info->components = cinfo.num_components;
    info->space = cinfo.jpeg_color_space;
    info->densityUnit = cinfo.saw_JFIF_marker ? cinfo.density_unit : 0;
    info->xDensity = cinfo.X_density;
    info->yDensity = cinfo.Y_density;
    info->adobe = cinfo.saw_Adobe_marker;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Rows are written through rows[]; for CMYK they point at 4 bytes a pixel.
// The output is the image reduced by 1 / denominator, width x height.
bool ReadRowsC(const BYTE* data, size_t size, J_COLOR_SPACE outSpace, unsigned denominator, JSAMPARRAY rows,
               JDIMENSION width, JDIMENSION height) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    StartReading(cinfo, data, size);
    cinfo.out_color_space = outSpace;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denominator;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != width || cinfo.output_height != height) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, rows + cinfo.output_scanline, cinfo.output_height - cinfo.output_scanline);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

// The library's reduced sizes round up.
UINT Reduced(UINT side, unsigned denominator) { return (side + denominator - 1) / denominator; }

// The strongest reduction whose picture still covers w x h; 1 for none.
unsigned StrongestReduction(UINT width, UINT height, UINT w, UINT h) {
    for (unsigned denominator : {8u, 4u, 2u})
        if (Reduced(width, denominator) >= w && Reduced(height, denominator) >= h) return denominator;
    return 1;
}

}  // namespace jpeg

namespace {

class JpegInput final : public ImageInput {
public:
    bool ReadHeader(Bytes file, ImageSpec& spec) override {
        if (!jpeg::ReadHeaderC(file.data(), file.size(), &h_) || !FitsPixelCap(h_.width, h_.height)) return false;
        spec.width = h_.width;
        spec.height = h_.height;
        grey_ = h_.components == 1;
        cmyk_ = h_.space == JCS_CMYK || h_.space == JCS_YCCK;
        if (grey_) {
            spec.format = PixelFormat8bppIndexed;
            spec.palette = GreyPalette(256);
            spec.flags = ImageFlagsColorSpaceGRAY;
        } else {
            spec.format = PixelFormat24bppRGB;
            spec.flags = cmyk_ ? ImageFlagsColorSpaceCMYK : ImageFlagsColorSpaceRGB;
        }
        spec.flags |= ImageFlagsHasRealPixelSize;
        if ((h_.densityUnit == 1 || h_.densityUnit == 2) && h_.xDensity && h_.yDensity) {
            const double scale = h_.densityUnit == 2 ? 2.54 : 1.0;
            spec.dpiX = REAL(h_.xDensity * scale);
            spec.dpiY = REAL(h_.yDensity * scale);
            spec.flags |= ImageFlagsHasRealDPI;
        }
        return true;
    }

    bool ReadPixels(Bytes file, const ImageSpec& spec, Raster& out) override {
        return Decode(file, spec, 1, out);
    }

    bool ReadReducedPixels(Bytes file, const ImageSpec& spec, UINT w, UINT h, Raster& out) override {
        const unsigned denominator = jpeg::StrongestReduction(spec.width, spec.height, w, h);
        return denominator > 1 && Decode(file, spec, denominator, out);
    }

private:
    bool Decode(Bytes file, const ImageSpec& spec, unsigned denominator, Raster& out) {
        const UINT width = jpeg::Reduced(spec.width, denominator), height = jpeg::Reduced(spec.height, denominator);
        // Every pixel of every row is written, so lent rows need no clearing.
        if (!out.Prepare(width, height, spec.format)) return false;
        std::vector<JSAMPROW> rows(height);
        if (!cmyk_) {
            for (UINT y = 0; y < height; ++y) rows[y] = out.Row(y);
            return jpeg::ReadRowsC(file.data(), file.size(), grey_ ? JCS_GRAYSCALE : JCS_EXT_BGR, denominator,
                                   rows.data(), width, height);
        }
        std::vector<BYTE> cmyk(size_t(width) * 4 * height);
        for (UINT y = 0; y < height; ++y) rows[y] = cmyk.data() + size_t(y) * width * 4;
        if (!jpeg::ReadRowsC(file.data(), file.size(), JCS_CMYK, denominator, rows.data(), width, height))
            return false;
        for (UINT y = 0; y < height; ++y) {
            const BYTE* s = rows[y];
            BYTE* d = out.Row(y);
            for (UINT x = 0; x < width; ++x, s += 4, d += 3) {
                // Adobe files store inverted CMYK, the usual case.
                unsigned c = s[0], m = s[1], yy = s[2], k = s[3];
                if (!h_.adobe) { c = 255 - c; m = 255 - m; yy = 255 - yy; k = 255 - k; }
                d[0] = BYTE((yy * k + 127) / 255);
                d[1] = BYTE((m * k + 127) / 255);
                d[2] = BYTE((c * k + 127) / 255);
            }
        }
        return true;
    }

    jpeg::HeaderInfo h_{};
    bool grey_ = false, cmyk_ = false;
};

}  // namespace

std::unique_ptr<ImageInput> MakeJpegInput() { return std::make_unique<JpegInput>(); }

}  // namespace gdip
