// Reads the first directory of a TIFF file. Bilevel, grey and palette images
// up to 8 bits stay indexed (2 bits become 8), 8-bit RGB is 24-bit, RGB with
// an extra sample is 32-bit straight ARGB, 16-bit samples are the 48- and
// 64-bit formats; any other layout is read through libtiff's RGBA reader.
#include <algorithm>
#include <cstring>

#include "TiffPrivate.h"

namespace gdip {

using namespace Gdiplus;

// Recognises TIFF data and decodes its first image with libtiff. ReadHeader turns the photometric,
// depth and sample tags into a pixel format and a Layout. ReadPixels opens the data again and
// either converts one scanline at a time or hands the whole image to ReadGeneric. layout_ and
// associated_ carry the decision across, so ReadHeader must succeed first on the same object.
bool IsTiff(Bytes head) {
    // 42 marks classic TIFF and 43 BigTIFF. The number follows the file's byte order, so 42 is 2A
    // 00 after II and 00 2A after MM.
    return head.size() >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                                (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43)));
}

namespace {

// All but Generic are decoded from raw scanlines.
enum class Layout { Indexed, IndexedExpand, Rgb, Rgba, Generic };

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

class TiffInput final : public ImageInput {
public:
    bool ReadHeader(Bytes file, ImageSpec& spec) override {
        // stream is declared before t, so it is still alive when TiffPtr closes the handle on any
        // return.
        tiff::MemStream stream{file.data(), nullptr, file.size(), 0};
        TiffPtr t(tiff::Open(stream, "rm"));
        if (!t) return false;
        uint32_t w = 0, h = 0;
        uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
        if (!TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &h)) return false;
        if (!FitsPixelCap(w, h)) return false;
        TIFFGetFieldDefaulted(t.get(), TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetFieldDefaulted(t.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(t.get(), TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(t.get(), TIFFTAG_COMPRESSION, &compression);
        // A file without the photometric tag is taken as RGB from three samples up and as
        // white-is-zero below that.
        if (!TIFFGetField(t.get(), TIFFTAG_PHOTOMETRIC, &photometric)) photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
        uint16_t extraCount = 0;
        uint16_t* extraTypes = nullptr;
        TIFFGetFieldDefaulted(t.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
        // Only the first extra sample is examined. Associated alpha means the colours are already
        // multiplied by it and must be divided back.
        associated_ = extraCount > 0 && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
        if (!TIFFIsCODECConfigured(compression)) return false;
        spec.width = w;
        spec.height = h;
        // Scanlines hold complete pixels only when the image is in strips with its samples
        // interleaved.
        const bool strips = !TIFFIsTiled(t.get()) && planar == PLANARCONFIG_CONTIG;
        const bool greyish = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
        // Any extra sample counts as alpha, as does a second grey sample or a fourth RGB sample
        // that the file doesn't declare as extra.
        const bool alpha = extraCount > 0 || (greyish && spp > 1) || (photometric == PHOTOMETRIC_RGB && spp > 3);
        spec.flags = ImageFlagsHasRealPixelSize | (alpha ? UINT(ImageFlagsHasAlpha) : 0u) |
                     (greyish ? ImageFlagsColorSpaceGRAY : ImageFlagsColorSpaceRGB);
        bps_ = bps;
        if ((greyish || photometric == PHOTOMETRIC_PALETTE) && spp == 1 && (bps == 1 || bps == 2 || bps == 4 || bps == 8)) {
            if (photometric == PHOTOMETRIC_PALETTE) {
                uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
                if (!TIFFGetField(t.get(), TIFFTAG_COLORMAP, &r, &g, &b)) return false;
                const size_t n = size_t(1) << bps;
                // Old writers stored 8-bit values in the 16-bit map.
                bool eight = true;
                for (size_t i = 0; i < n; ++i)
                    if (r[i] > 255 || g[i] > 255 || b[i] > 255) eight = false;
                // One entry above 255 marks the whole map as 16-bit, and 0xFFFF then becomes 255.
                // A map that peaks at 200 is used unshifted.
                const int shift = eight ? 0 : 8;
                for (size_t i = 0; i < n; ++i)
                    spec.palette.entries.push_back(0xFF000000u | (ARGB(r[i] >> shift) << 16) | (ARGB(g[i] >> shift) << 8) | ARGB(b[i] >> shift));
            } else {
                spec.palette = GreyPalette(1u << bps);
                if (photometric == PHOTOMETRIC_MINISWHITE) {
                    // White-is-zero files are handled by turning the palette round, so the pixel
                    // data can be copied unchanged.
                    std::reverse(spec.palette.entries.begin(), spec.palette.entries.end());
                    spec.palette.flags = 0;
                }
            }
            spec.format = bps == 1 ? PixelFormat1bppIndexed : bps == 4 ? PixelFormat4bppIndexed : PixelFormat8bppIndexed;
            layout_ = bps == 2 ? Layout::IndexedExpand : Layout::Indexed;
            if (!strips) return false;  // tiled or planar indexed data is not read here
        } else if (bps == 16) {
            spec.format = alpha ? PixelFormat64bppARGB : PixelFormat48bppRGB;
            // The RGBA reader delivers 8 bits per sample, which ReadGeneric widens to fill the
            // 16-bit format.
            layout_ = Layout::Generic;
        } else if (photometric == PHOTOMETRIC_RGB && bps == 8 && strips && (spp == 3 || spp == 4)) {
            spec.format = spp == 4 ? PixelFormat32bppARGB : PixelFormat24bppRGB;
            layout_ = spp == 4 ? Layout::Rgba : Layout::Rgb;
        } else {
            spec.format = alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
            layout_ = Layout::Generic;
        }
        float xres = 0, yres = 0;
        uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(t.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
        // Without a unit the numbers give only a ratio, so the spec keeps its dpi and the flag
        // stays clear.
        if (TIFFGetField(t.get(), TIFFTAG_XRESOLUTION, &xres) && xres > 0 && unit != RESUNIT_NONE) {
            // A missing or useless vertical resolution falls back to the horizontal one.
            if (!TIFFGetField(t.get(), TIFFTAG_YRESOLUTION, &yres) || yres <= 0) yres = xres;
            // Dots per centimetre become dots per inch: 40 turns into 101.6.
            const float scale = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
            spec.dpiX = xres * scale;
            spec.dpiY = yres * scale;
            spec.flags |= ImageFlagsHasRealDPI;
        }
        return true;
    }

    bool ReadPixels(Bytes file, const ImageSpec& spec, Raster& out) override {
        tiff::MemStream stream{file.data(), nullptr, file.size(), 0};
        TiffPtr t(tiff::Open(stream, "rm"));
        if (!t || !out.Allocate(spec.width, spec.height, spec.format)) return false;
        if (layout_ == Layout::Generic) return ReadGeneric(t.get(), out);
        const tmsize_t lineSize = TIFFScanlineSize(t.get());
        // libtiff reports a size it cannot work out as zero, and that would leave no line buffer
        // to read into.
        if (lineSize <= 0) return false;
        std::vector<BYTE> line(static_cast<size_t>(lineSize));
        for (UINT y = 0; y < spec.height; ++y) {
            // Rows are asked for in rising order, as compressed strips can only be decoded
            // forwards.
            if (TIFFReadScanline(t.get(), line.data(), y, 0) < 0) return false;
            BYTE* d = out.Row(y);
            switch (layout_) {
            case Layout::Indexed:
                // The smaller length keeps the copy inside both the line buffer and the raster
                // row.
                std::memcpy(d, line.data(), std::min(size_t(lineSize), Raster::MinStride(spec.width, spec.format)));
                break;
            case Layout::IndexedExpand:
                // Four samples share a byte, the first in the top bits. Pixel 5 is in byte 1 with
                // a shift of 4; a byte of 0x1B yields 0, 1, 2, 3.
                for (UINT x = 0; x < spec.width; ++x) d[x] = BYTE((line[x >> 2] >> (6 - 2 * (x & 3))) & 3);
                break;
            case Layout::Rgb:
                for (UINT x = 0; x < spec.width; ++x) {
                    d[3 * x] = line[3 * x + 2];
                    d[3 * x + 1] = line[3 * x + 1];
                    d[3 * x + 2] = line[3 * x];
                }
                break;
            case Layout::Rgba:
                for (UINT x = 0; x < spec.width; ++x) {
                    const BYTE* s = &line[4 * x];
                    const unsigned a = s[3];
                    // Undoes the multiplication by alpha, with a / 2 for rounding: c = 64 and a =
                    // 128 give 128. Colour above its alpha is held at 255, and alpha 0 gives 0,
                    // which avoids dividing by zero.
                    auto un = [&](unsigned c) { return associated_ ? (a ? BYTE(std::min(255u, (c * 255 + a / 2) / a)) : BYTE(0)) : BYTE(c); };
                    d[4 * x] = un(s[2]);
                    d[4 * x + 1] = un(s[1]);
                    d[4 * x + 2] = un(s[0]);
                    d[4 * x + 3] = BYTE(a);
                }
                break;
            // Not reached, since ReadPixels has already returned through ReadGeneric for this
            // layout.
            case Layout::Generic: break;
            }
        }
        return true;
    }

private:
    // libtiff's RGBA reader: packed A B G R words, premultiplied when the
    // file's alpha is associated.
    bool ReadGeneric(TIFF* t, Raster& out) {
        // The cast comes before the product, so the multiplication is done in size_t and not in
        // UINT.
        std::vector<uint32_t> rgba(size_t(out.width) * out.height);
        // The orientation makes row 0 the top one, as the raster expects. The final 0 tells
        // libtiff not to stop at a decoding error.
        if (!TIFFReadRGBAImageOriented(t, out.width, out.height, rgba.data(), ORIENTATION_TOPLEFT, 0)) return false;
        const UINT bpp = GetPixelFormatSize(out.format);
        for (UINT y = 0; y < out.height; ++y) {
            BYTE* d = out.Row(y);
            for (UINT x = 0; x < out.width; ++x) {
                const uint32_t p = rgba[size_t(y) * out.width + x];
                unsigned r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p), a = TIFFGetA(p);
                // Alpha 255 needs no division and alpha 0 allows none, so those colours stay as
                // delivered.
                if (associated_ && a && a < 255) {
                    r = std::min(255u, (r * 255 + a / 2) / a);
                    g = std::min(255u, (g * 255 + a / 2) / a);
                    b = std::min(255u, (b * 255 + a / 2) / a);
                }
                const unsigned c[4] = {b, g, r, a};
                if (bpp >= 48) {
                    auto* q = reinterpret_cast<uint16_t*>(d) + size_t(x) * (bpp / 16);
                    // bpp / 16 is 3 or 4, so a 48-bit raster simply leaves out alpha, the last
                    // entry of c. Multiplying by 257 spreads 8 bits over the full range: 255
                    // becomes 65535 and 128 becomes 32896.
                    for (UINT k = 0; k < bpp / 16; ++k) q[k] = uint16_t(c[k] * 257);
                } else {
                    BYTE* q = d + size_t(x) * (bpp / 8);
                    for (UINT k = 0; k < bpp / 8; ++k) q[k] = BYTE(c[k]);
                }
            }
        }
        return true;
    }

    Layout layout_ = Layout::Generic;
    uint16_t bps_ = 8;
    // Set by ReadHeader and used by both the Rgba rows and ReadGeneric.
    bool associated_ = false;
};

}  // namespace

std::unique_ptr<ImageInput> MakeTiffInput() { return std::make_unique<TiffInput>(); }

}  // namespace gdip
