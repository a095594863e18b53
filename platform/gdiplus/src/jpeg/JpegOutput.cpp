// Writes baseline JPEG files at the given quality: grey-ramp indexed images
// as grey, everything else as colour.
#include <vector>

#include "JpegPrivate.h"

#include <jerror.h>  // after jpeglib.h, which it needs

namespace gdip {

using namespace Gdiplus;

namespace jpeg {
namespace {

// Compresses a raster to JPEG with libjpeg, straight into a growing byte vector. Write picks a
// pixel layout the library can read in place, or converts to ARGB when there is none, and passes
// row pointers and settings to WriteC in a WriteJob. The job only borrows the rows, so the pixels
// must stay alive until WriteC returns. While compressing, the library calls the destination
// callbacks to start, enlarge and finally trim the vector, and an error jumps back into WriteC,
// which returns false.
struct WriteJob {
    JDIMENSION width, height;
    int components;
    J_COLOR_SPACE inSpace;
    int quality;
    int dpiX, dpiY;  // 0: no density written
    JSAMPARRAY rows;
};

// Encoded bytes go straight into the caller's buffer, doubled as it fills.
struct VectorDestination {
    // Must stay the first member: the callbacks cast cinfo->dest back to the whole struct.
    jpeg_destination_mgr pub;
    std::vector<BYTE>* out;
};
constexpr size_t kFirstOutput = size_t(64) << 10;

// Turns an allocation failure into a result, so no C++ exception passes through libjpeg; the
// caller raises a library error instead.
bool Resize(std::vector<BYTE>& out, size_t size) noexcept {
    try {
        out.resize(size);
        return true;
    } catch (...) {
        return false;
    }
}

// Grows the buffer to size and hands libjpeg the part past used.
void OfferFrom(j_compress_ptr cinfo, size_t used, size_t size) {
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    // ERREXIT does not return; it jumps to the setjmp in WriteC. The pointer below is taken after
    // resizing because the vector may have moved.
    if (!Resize(*dest->out, size)) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    dest->pub.next_output_byte = dest->out->data() + used;
    dest->pub.free_in_buffer = size - used;
}

void InitDestination(j_compress_ptr cinfo) { OfferFrom(cinfo, 0, kFirstOutput); }

// Called when the buffer is full, so its whole size counts as used. The first call grows 64 KiB to
// 128 KiB and offers the second half.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    const size_t used = reinterpret_cast<VectorDestination*>(cinfo->dest)->out->size();
    OfferFrom(cinfo, used, used * 2);
    return TRUE;
}

// Cuts off the unused tail: a buffer of 131072 bytes with 31072 free ends at 100000.
void TermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

// Plain-data function: the only frame a libjpeg error jump crosses.
bool WriteC(const WriteJob* job, std::vector<BYTE>* out) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    VectorDestination dest{{nullptr, 0, InitDestination, EmptyOutputBuffer, TermDestination}, out};
    cinfo.dest = &dest.pub;
    cinfo.image_width = job->width;
    cinfo.image_height = job->height;
    cinfo.input_components = job->components;
    cinfo.in_color_space = job->inSpace;
    // The defaults depend on the input colour space, so that is set before; they also reset
    // quality and density, so those are set after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job->quality, TRUE);
    // The density fields hold 16 bits. Values outside 1 to 65535 are left out and the defaults
    // stand; unit 1 means dots per inch.
    if (job->dpiX > 0 && job->dpiY > 0 && job->dpiX < 65536 && job->dpiY < 65536) {
        cinfo.density_unit = 1;
        cinfo.X_density = UINT16(job->dpiX);
        cinfo.Y_density = UINT16(job->dpiY);
    }
    jpeg_start_compress(&cinfo, TRUE);
    // One call may take fewer rows than offered, so the loop resumes from next_scanline.
    while (cinfo.next_scanline < cinfo.image_height)
        jpeg_write_scanlines(&cinfo, job->rows + cinfo.next_scanline, cinfo.image_height - cinfo.next_scanline);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace
}  // namespace jpeg

namespace {

class JpegOutput final : public ImageOutput {
public:
    Status Write(const Raster& image, const ImageSpec& spec, const EncodeOptions& options, std::vector<BYTE>& out) override {
        jpeg::WriteJob job{};
        job.width = image.width;
        job.height = image.height;
        job.quality = int(options.quality > 100 ? 100 : options.quality);
        const PixelFormat f = image.format;
        std::vector<JSAMPROW> rows(image.height);
        std::vector<uint32_t> argb;
        if (f == PixelFormat24bppRGB) {
            job.components = 3;
            job.inSpace = JCS_EXT_BGR;
        } else if (f == PixelFormat32bppRGB || f == PixelFormat32bppARGB) {
            // The fourth byte is skipped, so alpha is dropped without blending.
            job.components = 4;
            job.inSpace = JCS_EXT_BGRX;
        } else if (f == PixelFormat8bppIndexed && IsGreyRamp(spec.palette) && spec.palette.entries.size() == 256) {
            // The indices themselves are sent as grey levels, which works only with a full ramp of
            // 256 entries.
            job.components = 1;
            job.inSpace = JCS_GRAYSCALE;
        } else {
            argb = ToArgb(image, spec.palette);
            job.components = 4;
            job.inSpace = JCS_EXT_BGRX;
        }
        // A pointer per row lets libjpeg read rasters of any stride, including bottom-up ones. A
        // filled argb means that the converted copy is the source.
        for (UINT y = 0; y < image.height; ++y)
            rows[y] = argb.empty() ? image.Row(y) : reinterpret_cast<JSAMPROW>(argb.data() + size_t(y) * image.width);
        if (spec.flags & ImageFlagsHasRealDPI) {
            // Rounds to whole dots per inch, so 95.99 becomes 96.
            job.dpiX = int(spec.dpiX + 0.5f);
            job.dpiY = int(spec.dpiY + 0.5f);
        }
        job.rows = rows.data();
        out.clear();
        return jpeg::WriteC(&job, &out) ? Ok : Win32Error;
    }
};

}  // namespace

std::unique_ptr<ImageOutput> MakeJpegOutput() { return std::make_unique<JpegOutput>(); }

}  // namespace gdip
