// Writes uncompressed bitmaps: indexed depths with their palette, 16, 24 and
// 32 bits as they are; other formats as 32-bit.
#include <cstring>

#include "BmpPrivate.h"

namespace gdip {

using namespace Gdiplus;

namespace {

// Builds a complete bitmap file in memory: file header, 40-byte info header, palette, then rows
// from bottom to top. The two Put helpers append little-endian numbers, so the order of the calls
// is the file layout. Sizes are worked out before the first byte is written, because the headers
// store them. Formats that the plain layout can hold are copied row by row, and the others go
// through one row of 32-bit colour.
void Put16(std::vector<BYTE>& o, uint32_t v) { o.push_back(BYTE(v)); o.push_back(BYTE(v >> 8)); }
void Put32(std::vector<BYTE>& o, uint32_t v) { Put16(o, v & 0xFFFF); Put16(o, v >> 16); }

class BmpOutput final : public ImageOutput {
public:
    Status Write(const Raster& image, const ImageSpec& spec, const EncodeOptions&, std::vector<BYTE>& out) override {
        PixelFormat f = image.format;
        uint32_t bits = GetPixelFormatSize(f);
        // 16bppRGB565 is not in this list because an uncompressed 16-bit bitmap is read as 555; it
        // is widened instead.
        const bool direct = IsIndexedPixelFormat(f) || f == PixelFormat16bppRGB555 || f == PixelFormat24bppRGB ||
                            f == PixelFormat32bppRGB || f == PixelFormat32bppARGB;
        if (!direct) bits = 32;
        const uint32_t colours = IsIndexedPixelFormat(f) ? uint32_t(spec.palette.entries.size()) : 0;
        // Five pixels of 24 bits are 120 bits, which round up to four 32-bit words, or 16 bytes.
        const uint64_t stride = ((uint64_t(bits) * image.width + 31) / 32) * 4;
        const uint64_t imageSize = stride * image.height;
        const uint64_t offset = bmp::kFileHeaderSize + bmp::kInfoHeaderSize + 4ull * colours;
        // The file stores its total size in 32 bits. The 64-bit sums above make this test
        // reliable.
        if (offset + imageSize > 0xFFFFFFFFull) return ValueOverflow;
        out.clear();
        out.reserve(size_t(offset + imageSize));
        out.push_back('B');
        out.push_back('M');
        Put32(out, uint32_t(offset + imageSize));
        Put32(out, 0);
        Put32(out, uint32_t(offset));
        Put32(out, bmp::kInfoHeaderSize);
        Put32(out, image.width);
        Put32(out, image.height);
        Put16(out, 1);
        Put16(out, bits);
        Put32(out, BI_RGB);
        Put32(out, uint32_t(imageSize));
        const bool realDpi = spec.flags & ImageFlagsHasRealDPI;
        // Back to pixels per metre, rounded: 96 / 0.0254 + 0.5 gives 3780.
        Put32(out, realDpi ? uint32_t(spec.dpiX / 0.0254 + 0.5) : 0);
        Put32(out, realDpi ? uint32_t(spec.dpiY / 0.0254 + 0.5) : 0);
        Put32(out, colours);
        Put32(out, 0);
        // The mask clears alpha, leaving the bytes blue, green, red, 0.
        for (uint32_t i = 0; i < colours; ++i) Put32(out, spec.palette.entries[i] & 0xFFFFFF);
        std::vector<uint32_t> argb(direct ? 0 : image.width);
        // The test comes before the decrement, so the unsigned counter visits height - 1 down to 0
        // and stops there.
        for (UINT row = image.height; row-- > 0;) {  // bottom-up
            const size_t at = out.size();
            // Growing with zeros also fills the row padding.
            out.resize(at + size_t(stride), 0);
            if (direct) {
                std::memcpy(out.data() + at, image.Row(row), Raster::MinStride(image.width, f));
            } else {
                RowToArgb(image, spec.palette, row, argb.data());
                std::memcpy(out.data() + at, argb.data(), size_t(image.width) * 4);
            }
        }
        return Ok;
    }
};

}  // namespace

std::unique_ptr<ImageOutput> MakeBmpOutput() { return std::make_unique<BmpOutput>(); }

}  // namespace gdip
