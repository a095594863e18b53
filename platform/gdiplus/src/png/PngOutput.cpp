// Writes PNG files: indexed images with their palette, 24-bit and 32-bit
// without alpha as RGB, 32-bit ARGB as RGBA; other formats through ARGB.
#include <csetjmp>
#include <cstring>

#include "PngPrivate.h"

namespace gdip {

using namespace Gdiplus;

namespace png {
namespace {

// Encodes a raster as PNG into a byte vector with libpng. PngOutput::Write describes the image in
// a WriteJob, a plain struct with palette and row pointers, and WriteC carries it out. The encoded
// bytes come back through WriteToMemory, where Append catches any exception so that none unwinds
// through libpng; the failure goes on as a libpng error and makes WriteC return false.
bool Append(std::vector<BYTE>& out, const BYTE* data, size_t n) noexcept {
    try {
        out.insert(out.end(), data, data + n);
        return true;
    } catch (...) {
        return false;
    }
}

// Encoded bytes go straight into the caller's buffer.
void WriteToMemory(png_structp png, png_bytep data, png_size_t n) {
    if (!Append(*static_cast<std::vector<BYTE>*>(png_get_io_ptr(png)), data, n)) png_error(png, "out of memory");
}

// Memory needs no flushing, but a null callback would make libpng use its stdio flush on the
// vector.
void Flush(png_structp) {}

// The job only borrows its rows, so the memory they point to must outlive WriteC.
struct WriteJob {
    png_uint_32 width, height;
    int bitDepth, colorType;
    int stripFiller;  // 32-bit rows whose fourth byte is dropped
    int paletteCount;
    png_color palette[256];
    int physX, physY;  // pixels per metre, 0 for none
    png_bytepp rows;
};

// Plain-data function: the only frame a libpng error jump crosses.
bool WriteC(const WriteJob* job, std::vector<BYTE>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    if (!png) return false;
    png_infop pi = png_create_info_struct(png);
    if (!pi) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // An error after some output lands here with part of a file already in out.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pi);
        return false;
    }
    png_set_write_fn(png, out, WriteToMemory, Flush);
    png_set_IHDR(png, pi, job->width, job->height, job->bitDepth, job->colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job->colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, pi, job->palette, job->paletteCount);
    if (job->physX > 0 && job->physY > 0) png_set_pHYs(png, pi, png_uint_32(job->physX), png_uint_32(job->physY), PNG_RESOLUTION_METER);
    png_write_info(png, pi);
    if (job->colorType & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
    // When writing, the filler call removes a byte: the header promises three channels, while
    // these rows hold four bytes per pixel. It therefore comes after png_write_info.
    if (job->stripFiller) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, job->rows);
    png_write_end(png, pi);
    png_destroy_write_struct(&png, &pi);
    return true;
}

}  // namespace
}  // namespace png

namespace {

class PngOutput final : public ImageOutput {
public:
    Status Write(const Raster& image, const ImageSpec& spec, const EncodeOptions&, std::vector<BYTE>& out) override {
        png::WriteJob job{};
        job.width = image.width;
        job.height = image.height;
        std::vector<png_bytep> rows(image.height);
        std::vector<uint32_t> argb;
        const PixelFormat f = image.format;
        if (IsIndexedPixelFormat(f)) {
            job.colorType = PNG_COLOR_TYPE_PALETTE;
            job.bitDepth = int(GetPixelFormatSize(f));
            // Limits the palette to what the depth can index: at 4 bits, a list of 256 colours is
            // cut to 16.
            job.paletteCount = int(std::min<size_t>(spec.palette.entries.size(), size_t(1) << job.bitDepth));
            if (job.paletteCount == 0) return InvalidParameter;
            for (int i = 0; i < job.paletteCount; ++i) {
                const ARGB c = spec.palette.entries[size_t(i)];
                // The alpha of a palette entry is not written.
                job.palette[i] = png_color{BYTE(c >> 16), BYTE(c >> 8), BYTE(c)};
            }
        } else {
            job.bitDepth = 8;
            job.colorType = f == PixelFormat24bppRGB || f == PixelFormat32bppRGB ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
            job.stripFiller = f == PixelFormat32bppRGB;
        }
        const bool direct = IsIndexedPixelFormat(f) || f == PixelFormat24bppRGB || f == PixelFormat32bppRGB || f == PixelFormat32bppARGB;
        // argb is declared outside this branch because the row pointers lead into it until WriteC
        // returns.
        if (!direct) argb = ToArgb(image, spec.palette);
        for (UINT y = 0; y < image.height; ++y)
            rows[y] = direct ? image.Row(y) : reinterpret_cast<png_bytep>(argb.data() + size_t(y) * image.width);
        if (spec.flags & ImageFlagsHasRealDPI) {
            // 96 dots per inch gives 3779.53, which rounds to 3780 pixels per metre. Without the
            // flag both values stay 0 and WriteC leaves out the pHYs chunk.
            job.physX = int(spec.dpiX / 0.0254 + 0.5);
            job.physY = int(spec.dpiY / 0.0254 + 0.5);
        }
        job.rows = rows.data();
        out.clear();
        return png::WriteC(&job, &out) ? Ok : Win32Error;
    }
};

}  // namespace

std::unique_ptr<ImageOutput> MakePngOutput() { return std::make_unique<PngOutput>(); }

}  // namespace gdip
