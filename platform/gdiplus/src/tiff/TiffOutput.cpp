// Writes single-directory TIFF files with the asked compression: none, LZW,
// CCITT group 3 and 4 (1-bit images only), run-length (CCITT RLE for 1-bit,
// PackBits otherwise).
#include <cstring>

#include "TiffPrivate.h"

namespace gdip {

using namespace Gdiplus;

namespace {

// Encodes one raster as a TIFF in the caller's byte vector. Write first settles the sample layout,
// photometric and compression, and refuses an impossible pairing before it touches the output. It
// then opens libtiff on a MemStream over the vector, sets the tags, feeds rows one at a time and
// closes the handle through TiffCloser, which also runs on each early error return. Indexed rows
// go out as raw indices, the others as 8-bit RGB or RGBA.
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

// Sets refused instead of failing itself: the CCITT fax codes are refused unless the image is
// bilevel, and so is a value not listed here. Run-length is accepted either way, so a 1-bit image
// with a red and blue palette gets PackBits.
uint16_t CompressionFor(ULONG value, bool bilevel, bool& refused) {
    refused = false;
    switch (value) {
    case EncoderValueCompressionLZW: return COMPRESSION_LZW;
    case EncoderValueCompressionCCITT3: refused = !bilevel; return COMPRESSION_CCITTFAX3;
    case EncoderValueCompressionCCITT4: refused = !bilevel; return COMPRESSION_CCITTFAX4;
    case EncoderValueCompressionRle: return bilevel ? COMPRESSION_CCITTRLE : COMPRESSION_PACKBITS;
    case EncoderValueCompressionNone: return uint16_t(COMPRESSION_NONE);
    default: refused = true; return COMPRESSION_NONE;
    }
}

class TiffOutput final : public ImageOutput {
public:
    Status Write(const Raster& image, const ImageSpec& spec, const EncodeOptions& options, std::vector<BYTE>& out) override {
        const PixelFormat f = image.format;
        const bool indexed = IsIndexedPixelFormat(f);
        const uint16_t bps = indexed ? uint16_t(GetPixelFormatSize(f)) : 8;
        const auto& pal = spec.palette.entries;
        // Black-and-white 1-bit images are bilevel; any other palette stays a palette.
        uint16_t photometric = PHOTOMETRIC_RGB;
        if (indexed) {
            photometric = PHOTOMETRIC_PALETTE;
            if (bps == 1 && pal.size() == 2) {
                // The mask drops alpha, so only the colours decide. Index 0 black gives MINISBLACK
                // and index 0 white gives MINISWHITE, which lets the bits be written unchanged in
                // both cases.
                if ((pal[0] & 0xFFFFFF) == 0 && (pal[1] & 0xFFFFFF) == 0xFFFFFF) photometric = PHOTOMETRIC_MINISBLACK;
                if ((pal[0] & 0xFFFFFF) == 0xFFFFFF && (pal[1] & 0xFFFFFF) == 0) photometric = PHOTOMETRIC_MINISWHITE;
            }
        }
        const bool bilevel = bps == 1 && photometric != PHOTOMETRIC_PALETTE;
        bool refused = false;
        const uint16_t compression = CompressionFor(options.compression, bilevel, refused);
        if (refused) return Win32Error;
        const uint16_t spp = indexed ? 1 : (f == PixelFormat32bppARGB || f == PixelFormat64bppARGB || f == PixelFormat32bppPARGB) ? 4 : 3;

        out.clear();
        // Declared before the TIFF handle so that it is destroyed after it: closing can still
        // write through this stream.
        tiff::MemStream stream{nullptr, &out, 0, 0};
        std::unique_ptr<TIFF, TiffCloser> t(tiff::Open(stream, "w"));
        if (!t) return Win32Error;
        TIFF* tf = t.get();
        TIFFSetField(tf, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
        TIFFSetField(tf, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
        TIFFSetField(tf, TIFFTAG_BITSPERSAMPLE, bps);
        TIFFSetField(tf, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(tf, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tf, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tf, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tf, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        if (spp == 4) {
            const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tf, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        if (photometric == PHOTOMETRIC_PALETTE) {
            // The colour map needs 2^bps entries per channel, 256 at 8 bits, whatever the
            // palette's length. Missing entries stay black and surplus ones are ignored.
            const size_t n = size_t(1) << bps;
            std::vector<uint16_t> r(n, 0), g(n, 0), b(n, 0);
            for (size_t i = 0; i < n && i < pal.size(); ++i) {
                // TIFF colour maps are 16-bit; multiplying by 257 repeats the byte, so 0xFF
                // becomes 0xFFFF and 0x80 becomes 0x8080.
                r[i] = uint16_t(((pal[i] >> 16) & 0xFF) * 257);
                g[i] = uint16_t(((pal[i] >> 8) & 0xFF) * 257);
                b[i] = uint16_t((pal[i] & 0xFF) * 257);
            }
            TIFFSetField(tf, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
        }
        if (spec.flags & ImageFlagsHasRealDPI) {
            TIFFSetField(tf, TIFFTAG_XRESOLUTION, spec.dpiX);
            TIFFSetField(tf, TIFFTAG_YRESOLUTION, spec.dpiY);
            TIFFSetField(tf, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        }
        // Comes after the size, sample and compression tags because libtiff works out its default
        // strip from them.
        TIFFSetField(tf, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tf, 0));
        const size_t lineBytes = indexed ? Raster::MinStride(image.width, f) : size_t(image.width) * spp;
        std::vector<BYTE> line(lineBytes);
        std::vector<uint32_t> argb(indexed ? 0 : image.width);
        for (UINT y = 0; y < image.height; ++y) {
            if (indexed) {
                // Copied because the image is const while TIFFWriteScanline takes a mutable
                // buffer.
                std::memcpy(line.data(), image.Row(y), lineBytes);  // bilevel samples equal the palette's indices
            } else {
                RowToArgb(image, spec.palette, y, argb.data());
                for (UINT x = 0; x < image.width; ++x) {
                    // Each pixel is 0xAARRGGBB; the shifts put the bytes in TIFF's R, G, B, A
                    // order whatever the machine's byte order.
                    const uint32_t p = argb[x];
                    BYTE* d = &line[size_t(x) * spp];
                    d[0] = BYTE(p >> 16);
                    d[1] = BYTE(p >> 8);
                    d[2] = BYTE(p);
                    if (spp == 4) d[3] = BYTE(p >> 24);
                }
            }
            if (TIFFWriteScanline(tf, line.data(), y, 0) < 0) return Win32Error;
        }
        if (!TIFFWriteDirectory(tf)) return Win32Error;
        // Closes the file while the stream and vector are still alive, so the size check below
        // sees the finished output.
        t.reset();
        return out.empty() ? Win32Error : Ok;
    }
};

}  // namespace

std::unique_ptr<ImageOutput> MakeTiffOutput() { return std::make_unique<TiffOutput>(); }

}  // namespace gdip
