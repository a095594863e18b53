// Reads PNG files: palette and grey files up to 8 bits stay indexed (2 bits
// become 8), colour without alpha is 24-bit, any alpha (tRNS included) is
// 32-bit straight ARGB, 16-bit samples are the 48- and 64-bit formats.
#include <csetjmp>
#include <cstring>

#include "PngPrivate.h"

namespace gdip {

using namespace Gdiplus;

// Recognises PNG data and decodes it with libpng in two separate passes over the bytes in memory.
// ReadHeader copies what it needs into h_, then picks a pixel format and the Layout that goes with
// it. ReadPixels starts a new reader, and ReadRowsC sets the libpng transforms that produce that
// layout. Since layout_ carries the choice from one pass to the other, ReadHeader must succeed
// before ReadPixels is called on the same object.
bool IsPng(Bytes head) {
    static const BYTE sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return head.size() >= 8 && std::memcmp(head.data(), sig, 8) == 0;
}

namespace png {

// libpng requires that an error handler never return; the jump makes the caller's setjmp yield 1,
// and the message is dropped.
void SilentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void SilentWarning(png_structp, png_const_charp) {}

namespace {

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<MemSource*>(png_get_io_ptr(png));
    // pos never passes size, so the subtraction cannot wrap. With size 100 and pos 90, a request
    // for 20 bytes exceeds the 10 left, and png_error jumps away before the copy.
    if (n > src->size - src->pos) png_error(png, "truncated");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

// Holds copies, not libpng pointers, so it stays valid after the read struct is destroyed. The
// phys fields mean something only when hasPhys is set.
struct HeaderInfo {
    png_uint_32 width, height;
    int bitDepth, colorType, interlace;
    int hasTrns;
    int paletteCount;
    png_color palette[256];
    int hasPhys;
    png_uint_32 physX, physY;
    int physUnit;
};

// Names the row shape ReadRowsC must deliver. It has to agree with the pixel format chosen beside
// it in ReadHeader, because the raster's rows are sized from that format.
enum class Layout { Packed, ExpandToByte, Bgr24, Bgra32, Bgr48, Bgra64 };

// Plain-data functions: the only frames a libpng error jump crosses.
bool CreateReader(png_structp* png, png_infop* pi) {
    *png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    if (!*png) return false;
    *pi = png_create_info_struct(*png);
    if (*pi) return true;
    // Frees the half-built reader, so a caller that gets false has nothing to clean up.
    png_destroy_read_struct(png, nullptr, nullptr);
    return false;
}

// Called under the caller's setjmp: a bad header jumps back to it.
void StartReading(png_structp png, png_infop pi, MemSource* src) {
    // Zero makes libpng treat recoverable faults as errors, which then end the read through
    // SilentError.
    png_set_benign_errors(png, 0);
    png_set_read_fn(png, src, ReadFromMemory);
    png_read_info(png, pi);
}

bool ReadHeaderC(MemSource* src, HeaderInfo* info) {
    png_structp png = nullptr;
    png_infop pi = nullptr;
    if (!CreateReader(&png, &pi)) return false;
    // png and pi are set before setjmp and not changed after it, so they still hold their values
    // when an error jumps back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &pi, nullptr);
        return false;
    }
    StartReading(png, pi, src);
    info->width = png_get_image_width(png, pi);
    info->height = png_get_image_height(png, pi);
    info->bitDepth = png_get_bit_depth(png, pi);
    info->colorType = png_get_color_type(png, pi);
    info->interlace = png_get_interlace_type(png, pi);
    info->hasTrns = png_get_valid(png, pi, PNG_INFO_tRNS) ? 1 : 0;
    info->paletteCount = 0;
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, pi, &colours, &count) && count > 0) {
        info->paletteCount = count > 256 ? 256 : count;
        // colours points into libpng's own memory, so the entries are copied before the reader is
        // destroyed.
        std::memcpy(info->palette, colours, sizeof(png_color) * size_t(info->paletteCount));
    }
    info->hasPhys = png_get_pHYs(png, pi, &info->physX, &info->physY, &info->physUnit) ? 1 : 0;
    png_destroy_read_struct(&png, &pi, nullptr);
    return true;
}

bool ReadRowsC(MemSource* src, Layout layout, png_bytepp rows, png_uint_32 height) {
    png_structp png = nullptr;
    png_infop pi = nullptr;
    if (!CreateReader(&png, &pi)) return false;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &pi, nullptr);
        return false;
    }
    StartReading(png, pi, src);
    const int colorType = png_get_color_type(png, pi);
    switch (layout) {
    case Layout::Packed: break;
    // Unpacks to one byte per sample without scaling: a 2-bit sample of 3 stays 3 and still works
    // as a palette index.
    case Layout::ExpandToByte: png_set_packing(png); break;
    case Layout::Bgr24:
    case Layout::Bgr48:
        // PNG stores 16-bit samples high byte first; the swap gives the little-endian order of the
        // raster.
        if (layout == Layout::Bgr48) png_set_swap(png);
        if (colorType == PNG_COLOR_TYPE_GRAY) png_set_gray_to_rgb(png);
        png_set_bgr(png);
        break;
    case Layout::Bgra32:
    case Layout::Bgra64:
        // Turns palette entries into RGB, widens small grey samples to 8 bits and makes an alpha
        // channel from tRNS.
        png_set_expand(png);
        if (layout == Layout::Bgra64) png_set_swap(png);
        // The palette colour type carries the colour bit too, so only true grey files are
        // converted here.
        if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
        png_set_bgr(png);
        if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, pi, PNG_INFO_tRNS))
            png_set_add_alpha(png, layout == Layout::Bgra64 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
        break;
    }
    png_set_interlace_handling(png);
    // Puts the transforms into effect, so every png_set call has to come before it.
    png_read_update_info(png, pi);
    // rows has exactly height entries, and a taller image would make png_read_image run past their
    // end.
    if (png_get_image_height(png, pi) != height) png_error(png, "size changed");
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file cut off after its last row fails as well.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &pi, nullptr);
    return true;
}

}  // namespace
}  // namespace png

namespace {

using png::HeaderInfo;
using png::Layout;

class PngInput final : public ImageInput {
public:
    bool ReadHeader(Bytes file, ImageSpec& spec) override {
        png::MemSource src{file.data(), file.size(), 0};
        if (!png::ReadHeaderC(&src, &h_) || !FitsPixelCap(h_.width, h_.height)) return false;
        spec.width = h_.width;
        spec.height = h_.height;
        const bool grey = !(h_.colorType & PNG_COLOR_MASK_COLOR);
        const bool alpha = (h_.colorType & PNG_COLOR_MASK_ALPHA) || h_.hasTrns;
        if (h_.bitDepth == 16) {
            layout_ = alpha ? Layout::Bgra64 : Layout::Bgr48;
            spec.format = alpha ? PixelFormat64bppARGB : PixelFormat48bppRGB;
        } else if (alpha) {
            layout_ = Layout::Bgra32;
            spec.format = PixelFormat32bppARGB;
        } else if (h_.colorType == PNG_COLOR_TYPE_PALETTE || grey) {
            // There is no 2-bit pixel format, so those files get a byte per pixel while their
            // palette keeps at most 4 useful entries, one for each sample value.
            layout_ = h_.bitDepth == 2 ? Layout::ExpandToByte : Layout::Packed;
            spec.format = h_.bitDepth == 1 ? PixelFormat1bppIndexed : h_.bitDepth == 4 ? PixelFormat4bppIndexed : PixelFormat8bppIndexed;
            if (grey) {
                spec.palette = GreyPalette(1u << h_.bitDepth);
            } else {
                // A palette image without colours cannot be shown, so it is refused.
                if (h_.paletteCount == 0) return false;
                for (int i = 0; i < h_.paletteCount; ++i)
                    spec.palette.entries.push_back(0xFF000000u | (ARGB(h_.palette[i].red) << 16) |
                                                   (ARGB(h_.palette[i].green) << 8) | h_.palette[i].blue);
            }
        } else {
            layout_ = Layout::Bgr24;
            spec.format = PixelFormat24bppRGB;
        }
        spec.flags = (grey ? ImageFlagsColorSpaceGRAY : ImageFlagsColorSpaceRGB) | (alpha ? UINT(ImageFlagsHasAlpha) : 0u) |
                     ImageFlagsHasRealPixelSize;
        // Only a density in metres is a real resolution; with an unknown unit pHYs gives just the
        // pixel shape. 3780 pixels per metre times 0.0254 is about 96 dots per inch.
        if (h_.hasPhys && h_.physUnit == PNG_RESOLUTION_METER && h_.physX && h_.physY) {
            spec.dpiX = REAL(h_.physX * 0.0254);
            spec.dpiY = REAL(h_.physY * 0.0254);
            spec.flags |= ImageFlagsHasRealDPI;
        }
        return true;
    }

    bool ReadPixels(Bytes file, const ImageSpec& spec, Raster& out) override {
        // libpng writes every byte of every row or fails the read, so lent
        // rows need no clearing; but it keeps the bits past a row's last
        // pixel in a shared last byte, so such rows are read into our own.
        const bool wholeBytes = uint64_t(GetPixelFormatSize(spec.format)) * spec.width % 8 == 0;
        // A 1-bit image 10 pixels wide leaves 2 bits over and takes Allocate; 24-bit rows always
        // end on a whole byte and take Prepare.
        if (!(wholeBytes ? out.Prepare(spec.width, spec.height, spec.format) : out.Allocate(spec.width, spec.height, spec.format)))
            return false;
        // The vector lives in this frame and not in ReadRowsC, where an error jump would skip its
        // destructor.
        std::vector<png_bytep> rows(spec.height);
        for (UINT y = 0; y < spec.height; ++y) rows[y] = out.Row(y);
        png::MemSource src{file.data(), file.size(), 0};
        return png::ReadRowsC(&src, layout_, rows.data(), spec.height);
    }

private:
    HeaderInfo h_{};
    Layout layout_ = Layout::Packed;
};

}  // namespace

std::unique_ptr<ImageInput> MakePngInput() { return std::make_unique<PngInput>(); }

}  // namespace gdip
