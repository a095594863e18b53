// Writes single-frame GIF files. 8-bit indexed images keep their palette,
// 1- and 4-bit ones are widened to 8-bit indices, other formats are mapped
// to the 6 x 6 x 6 colour cube.
#include <cstring>

#include "GifPrivate.h"

namespace gdip {

using namespace Gdiplus;

namespace {

// Encodes one raster as a GIF with giflib, whose write callback appends to the caller's vector.
// Write settles the palette, sends the screen and image descriptors, then turns each row into one
// index byte per pixel. Once the encoder is open, a failing giflib call is recorded in ok instead
// of returning at once, so the encoder is still closed and the colour map freed.
int WriteToMemory(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<BYTE>*>(gif->UserData);
    // An exception must not unwind through giflib's C frames; a count of 0 tells it that the write
    // failed.
    try {
        out->insert(out->end(), data, data + n);
    } catch (...) {
        return 0;
    }
    return n;
}

class GifOutput final : public ImageOutput {
public:
    Status Write(const Raster& image, const ImageSpec& spec, const EncodeOptions&, std::vector<BYTE>& out) override {
        // GIF stores width and height in 16 bits.
        if (image.width > 0xFFFF || image.height > 0xFFFF) return ValueOverflow;
        const bool indexed = IsIndexedPixelFormat(image.format);
        std::vector<ARGB> colours = indexed ? spec.palette.entries : CubePalette();
        if (colours.empty() || colours.size() > 256) return InvalidParameter;
        // giflib accepts only powers of two as map sizes, so 5 colours get a map of 8.
        int mapSize = 2;
        while (size_t(mapSize) < colours.size()) mapSize *= 2;
        ColorMapObject* map = GifMakeMapObject(mapSize, nullptr);
        if (!map) return OutOfMemory;
        for (size_t i = 0; i < colours.size(); ++i)
            map->Colors[i] = GifColorType{BYTE(colours[i] >> 16), BYTE(colours[i] >> 8), BYTE(colours[i])};

        out.clear();
        int err = 0;
        GifFileType* g = EGifOpen(&out, WriteToMemory, &err);
        if (!g) {
            GifFreeMapObject(map);
            return Win32Error;
        }
        // The null local map makes the image use the screen's global one. giflib copies the map it
        // is given, so this one is still ours to free.
        bool ok = EGifPutScreenDesc(g, int(image.width), int(image.height), map->BitsPerPixel, 0, map) == GIF_OK &&
                  EGifPutImageDesc(g, 0, 0, int(image.width), int(image.height), false, nullptr) == GIF_OK;
        std::vector<GifPixelType> line(image.width);
        std::vector<uint32_t> argb(indexed ? 0 : image.width);
        for (UINT y = 0; ok && y < image.height; ++y) {
            const BYTE* s = image.Row(y);
            const UINT bpp = GetPixelFormatSize(image.format);
            for (UINT x = 0; x < image.width; ++x) {
                // Packed pixels start at the high bits: at 4 bits per pixel the byte 0xA3 gives
                // indices 10 and 3.
                if (bpp == 8) line[x] = s[x];
                else if (bpp == 4) line[x] = (x & 1) ? s[x >> 1] & 0xF : s[x >> 1] >> 4;
                else if (bpp == 1) line[x] = (s[x >> 3] >> (7 - (x & 7))) & 1;
            }
            if (!indexed) {
                RowToArgb(image, spec.palette, y, argb.data());
                for (UINT x = 0; x < image.width; ++x) line[x] = CubeIndex(argb[x]);
            }
            ok = EGifPutLine(g, line.data(), int(image.width)) == GIF_OK;
        }
        // Closing comes first in the expression so that it runs even after a failed row; it also
        // writes the end of the file.
        ok = EGifCloseFile(g, &err) == GIF_OK && ok;
        GifFreeMapObject(map);
        return ok && !out.empty() ? Ok : Win32Error;
    }

private:
    // Blue varies fastest, so the colour at levels r, g, b sits at r * 36 + g * 6 + b. CubeIndex
    // relies on this order.
    static std::vector<ARGB> CubePalette() {
        std::vector<ARGB> p;
        for (unsigned r = 0; r < 6; ++r)
            for (unsigned g = 0; g < 6; ++g)
                for (unsigned b = 0; b < 6; ++b) p.push_back(0xFF000000u | ((r * 51) << 16) | ((g * 51) << 8) | (b * 51));
        return p;
    }
    // Rounds each channel to the nearest multiple of 51 and ignores alpha. Red 255, green 130,
    // blue 0 give levels 5, 3, 0 and so index 198.
    static GifPixelType CubeIndex(uint32_t argb) {
        auto level = [](unsigned c) { return (c + 25) / 51; };
        return GifPixelType(level((argb >> 16) & 0xFF) * 36 + level((argb >> 8) & 0xFF) * 6 + level(argb & 0xFF));
    }
};

}  // namespace

std::unique_ptr<ImageOutput> MakeGifOutput() { return std::make_unique<GifOutput>(); }

}  // namespace gdip
