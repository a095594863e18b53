// Reads uncompressed (1 to 32 bits), RLE4, RLE8 and bit-field bitmaps with
// core or info headers, bottom-up or top-down.
#include <bit>
#include <cstring>

#include "BmpPrivate.h"

namespace gdip {

using namespace Gdiplus;

// Recognises a bitmap file by its two letters, parses its headers, and turns its rows into a
// raster with the top row first. The 18 bytes asked for reach through the header size field that
// selects the header layout. ReadHeader must run before ReadPixels on the same object, since it
// fills the parsed header that pixel reading depends on. Plain rows are copied or converted
// through the colour masks, while run-length data is played back pixel by pixel.
bool IsBmp(Bytes head) { return head.size() >= 18 && head[0] == 'B' && head[1] == 'M'; }

namespace bmp {

// Expects a freshly made Header: fields that a layout lacks keep their defaults, and a
// paletteOffset of 0 means not yet set. False means a malformed or unsupported file.
bool ParseHeader(Bytes f, Header& h) {
    if (f.size() < kFileHeaderSize + kCoreHeaderSize) return false;
    h.dataOffset = Le32(f, 10);
    h.headerSize = Le32(f, 14);
    const size_t ih = kFileHeaderSize;
    // The old core header has unsigned 16-bit sizes, three-byte palette entries and no compression
    // field, so compression stays 0, plain rows.
    if (h.headerSize == kCoreHeaderSize) {
        h.width = Le16(f, ih + 4);
        h.height = Le16(f, ih + 6);
        h.bitCount = Le16(f, ih + 10);
        h.paletteEntrySize = 3;
    } else if (h.headerSize >= kInfoHeaderSize && ih + h.headerSize <= f.size()) {
        h.width = int32_t(Le32(f, ih + 4));
        h.height = int32_t(Le32(f, ih + 8));
        h.bitCount = Le16(f, ih + 14);
        h.compression = Le32(f, ih + 16);
        h.xPelsPerMeter = int32_t(Le32(f, ih + 24));
        h.yPelsPerMeter = int32_t(Le32(f, ih + 28));
        h.colorsUsed = Le32(f, ih + 32);
        const bool fields = h.compression == BI_BITFIELDS || h.compression == kAlphaBitfields;
        // File offset 54 serves both cases: the masks follow a 40-byte header, and larger headers
        // hold them as fields at the same place.
        size_t maskAt = ih + kInfoHeaderSize;
        if (fields) {
            for (int i = 0; i < 3; ++i) h.masks[i] = Le32(f, maskAt + 4 * i);
            // The alpha mask ends at header byte 56, so a smaller header has one only when the
            // compression value says so.
            if (h.compression == kAlphaBitfields || h.headerSize >= 56) h.masks[3] = Le32(f, maskAt + 12);
        }
        // With a 40-byte header the masks push the palette back, to 54 + 12 = 66, or to 70 with an
        // alpha mask. In larger headers they are already counted in headerSize.
        if (h.headerSize == kInfoHeaderSize && fields) h.paletteOffset = uint32_t(maskAt + (h.compression == kAlphaBitfields ? 16 : 12));
    } else {
        return false;
    }
    if (!h.paletteOffset) h.paletteOffset = kFileHeaderSize + h.headerSize;
    // A negative height marks rows stored top first. The field is 64 bits wide, so negating the
    // smallest 32-bit value does not overflow.
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    if (h.width <= 0 || h.height <= 0) return false;
    switch (h.compression) {
    case BI_RGB: return h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 16 || h.bitCount == 24 || h.bitCount == 32;
    // Run-length data must be bottom-up, because Put flips rows without looking at topDown.
    case BI_RLE8: return h.bitCount == 8 && !h.topDown;
    case BI_RLE4: return h.bitCount == 4 && !h.topDown;
    case BI_BITFIELDS:
    case kAlphaBitfields: return (h.bitCount == 16 || h.bitCount == 32) && h.masks[0] && h.masks[1] && h.masks[2];
    default: return false;
    }
}

}  // namespace bmp

namespace {

using bmp::Header;

// Chooses the raster format. Masks that match 565 or 555 keep their 16-bit layout; other mask sets
// are widened to 32 bits, with alpha if there is an alpha mask.
PixelFormat FormatFor(const Header& h) {
    switch (h.bitCount) {
    case 1: return PixelFormat1bppIndexed;
    case 4: return PixelFormat4bppIndexed;
    case 8: return PixelFormat8bppIndexed;
    case 24: return PixelFormat24bppRGB;
    }
    if (h.compression == BI_RGB) return h.bitCount == 16 ? PixelFormat16bppRGB555 : PixelFormat32bppRGB;
    if (h.bitCount == 16 && h.masks[0] == 0xF800 && h.masks[1] == 0x07E0 && h.masks[2] == 0x001F && !h.masks[3])
        return PixelFormat16bppRGB565;
    if (h.bitCount == 16 && h.masks[0] == 0x7C00 && h.masks[1] == 0x03E0 && h.masks[2] == 0x001F && !h.masks[3])
        return PixelFormat16bppRGB555;
    return h.masks[3] ? PixelFormat32bppARGB : PixelFormat32bppRGB;
}

// One field of a pixel scaled to 8 bits.
inline unsigned Field(uint32_t v, uint32_t mask) {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // A shift by 32 is undefined in C++, so a full-width mask is handled apart.
    const uint32_t max = (bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1);
    // Adding half of max rounds to nearest. For mask 0x07E0, max is 63 and a field of 32 gives
    // (8160 + 31) / 63 = 130. The 64-bit product keeps wide fields from overflowing.
    return unsigned((uint64_t((v & mask) >> shift) * 255 + max / 2) / max);
}

class BmpInput final : public ImageInput {
public:
    bool ReadHeader(Bytes file, ImageSpec& spec) override {
        if (!bmp::ParseHeader(file, h_) || !FitsPixelCap(uint64_t(h_.width), uint64_t(h_.height))) return false;
        spec.width = UINT(h_.width);
        spec.height = UINT(h_.height);
        spec.format = FormatFor(h_);
        spec.flags = ImageFlagsColorSpaceRGB | (IsAlphaPixelFormat(spec.format) ? UINT(ImageFlagsHasAlpha) : 0u);
        if (h_.xPelsPerMeter > 0 && h_.yPelsPerMeter > 0) {
            // Pixels per metre become pixels per inch: 3780 * 0.0254 is about 96.
            spec.dpiX = REAL(h_.xPelsPerMeter * 0.0254);
            spec.dpiY = REAL(h_.yPelsPerMeter * 0.0254);
            spec.flags |= ImageFlagsHasRealDPI;
        }
        if (h_.bitCount <= 8) {
            const uint32_t max = 1u << h_.bitCount;
            // Zero means a full table, and larger counts are cut: at 8 bits, 16 stays 16, while 0
            // and 300 both give 256.
            uint32_t count = h_.colorsUsed && h_.colorsUsed < max ? h_.colorsUsed : max;
            for (uint32_t i = 0; i < count; ++i) {
                const size_t at = h_.paletteOffset + size_t(i) * h_.paletteEntrySize;
                // A table cut off by the end of the file keeps the entries read so far. Three
                // bytes are enough, since a fourth one is not used.
                if (at + 3 > file.size()) break;
                spec.palette.entries.push_back(0xFF000000u | (ARGB(file[at + 2]) << 16) | (ARGB(file[at + 1]) << 8) | file[at]);
            }
            if (spec.palette.entries.empty()) return false;
            if (IsGreyRamp(spec.palette)) spec.palette.flags = PaletteFlagsGrayScale;
        }
        return true;
    }

    bool ReadPixels(Bytes file, const ImageSpec& spec, Raster& out) override {
        if (!out.Allocate(spec.width, spec.height, spec.format)) return false;
        if (h_.dataOffset >= file.size()) return false;
        Bytes data = file.subspan(h_.dataOffset);
        if (h_.compression == BI_RLE8 || h_.compression == BI_RLE4) return ReadRle(data, out);
        // File rows are padded to four bytes: 33 pixels at 1 bit are (33 + 31) / 32 * 4 = 8 bytes.
        const size_t fileStride = ((size_t(h_.bitCount) * spec.width + 31) / 32) * 4;
        // Dividing avoids the product of stride and height, which could overflow.
        if (data.size() / fileStride < spec.height) return false;  // truncated pixel data
        const size_t rowBytes = Raster::MinStride(spec.width, spec.format);
        for (UINT y = 0; y < spec.height; ++y) {
            // In a bottom-up file of 3 rows, output row 0 comes from stored row 2.
            const BYTE* src = data.data() + fileStride * (h_.topDown ? y : spec.height - 1 - y);
            BYTE* dst = out.Row(y);
            if (h_.compression == BI_RGB || spec.format == PixelFormat16bppRGB555 || spec.format == PixelFormat16bppRGB565) {
                std::memcpy(dst, src, std::min(rowBytes, fileStride));
                // The fourth byte of a plain 32-bit pixel is not alpha, so it is made opaque.
                if (spec.format == PixelFormat32bppRGB)
                    for (UINT x = 0; x < spec.width; ++x) dst[4 * x + 3] = 0xFF;
                continue;
            }
            for (UINT x = 0; x < spec.width; ++x) {
                const uint32_t v = h_.bitCount == 16 ? uint32_t(src[2 * x] | (src[2 * x + 1] << 8))
                                                     : uint32_t(src[4 * x]) | (uint32_t(src[4 * x + 1]) << 8) |
                                                           (uint32_t(src[4 * x + 2]) << 16) | (uint32_t(src[4 * x + 3]) << 24);
                // The masks are ordered red, green, blue, but the raster stores blue first.
                dst[4 * x] = BYTE(Field(v, h_.masks[2]));
                dst[4 * x + 1] = BYTE(Field(v, h_.masks[1]));
                dst[4 * x + 2] = BYTE(Field(v, h_.masks[0]));
                dst[4 * x + 3] = h_.masks[3] ? BYTE(Field(v, h_.masks[3])) : 0xFF;
            }
        }
        return true;
    }

private:
    static void Put(Raster& out, bool four, UINT x, UINT y, unsigned index) {
        // Runs may pass the edge of the image; those pixels are dropped while the caller's
        // position still moves on.
        if (x >= out.width || y >= out.height) return;
        BYTE* row = out.Row(out.height - 1 - y);  // run-length data is bottom-up
        if (!four) {
            row[x] = BYTE(index);
            return;
        }
        // Two pixels share a byte, the even x in the high half. The other half must be kept.
        BYTE& b = row[x >> 1];
        b = (x & 1) ? BYTE((b & 0xF0) | (index & 0xF)) : BYTE((b & 0x0F) | ((index & 0xF) << 4));
    }

    // Reads pairs of count and value. A nonzero count repeats the value; a zero count makes the
    // value an escape code or the length of a literal run.
    bool ReadRle(Bytes d, Raster& out) {
        const bool four = h_.compression == BI_RLE4;
        UINT x = 0, y = 0;
        size_t i = 0;
        while (i + 1 < d.size()) {
            const unsigned count = d[i], value = d[i + 1];
            i += 2;
            if (count) {
                // In RLE4 the two halves of the value alternate: count 5 with 0x12 gives 1, 2, 1,
                // 2, 1.
                for (unsigned k = 0; k < count; ++k) Put(out, four, x++, y, four ? ((k & 1) ? value & 0xF : value >> 4) : value);
                continue;
            }
            if (value == 0) { x = 0; ++y; continue; }  // end of line
            if (value == 1) return true;              // end of bitmap
            if (value == 2) {                         // delta
                if (i + 1 >= d.size()) return false;
                x += d[i];
                y += d[i + 1];
                i += 2;
                continue;
            }
            // An absolute run of `value` pixels, padded to a word.
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (i + bytes > d.size()) return false;
            for (unsigned k = 0; k < value; ++k) {
                const unsigned px = four ? ((k & 1) ? d[i + k / 2] & 0xF : d[i + k / 2] >> 4) : d[i + k];
                Put(out, four, x++, y, px);
            }
            // Skips the padding too: 5 pixels in RLE4 take 3 bytes, and the next pair starts after
            // 4.
            i += (bytes + 1) & ~size_t(1);
            if (y > out.height) return true;
        }
        return true;  // a missing end marker leaves the rest at index 0
    }

    // Filled by ReadHeader and read by ReadPixels and ReadRle, so one object serves one file.
    Header h_;
};

}  // namespace

std::unique_ptr<ImageInput> MakeBmpInput() { return std::make_unique<BmpInput>(); }

}  // namespace gdip
