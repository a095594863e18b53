// Reads enhanced metafiles through libemf2svg; the size is the header's
// frame (hundredths of a millimetre) at 96 dots per inch.
#include <cstdlib>

#include <emf2svg.h>

#include "MetafilePrivate.h"

namespace gdip {

using namespace Gdiplus;

// Recognises an enhanced metafile by its header and draws it by converting it to SVG, which is
// then rasterised. The header pass only derives a pixel size from the frame rectangle; reading
// pixels is rendering at that size, and Render can be called with another size to redraw from the
// records.
bool IsEmf(Bytes head) { return head.size() >= 88 && Le32(head, 0) == 1 && Le32(head, 40) == 0x464D4520u; }

namespace {

class EmfInput final : public ImageInput {
public:
    bool ReadHeader(Bytes file, ImageSpec& spec) override {
        // The edges are signed and may be negative; 64 bits keep their difference from
        // overflowing.
        const int64_t left = int32_t(Le32(file, 24)), top = int32_t(Le32(file, 28));
        const int64_t right = int32_t(Le32(file, 32)), bottom = int32_t(Le32(file, 36));
        // An inch is 2540 units, and the division truncates: a frame 21000 wide gives 793 pixels.
        const int64_t w = (right - left) * 96 / 2540, h = (bottom - top) * 96 / 2540;
        if (w <= 0 || h <= 0 || !FitsPixelCap(uint64_t(w), uint64_t(h))) return false;
        metafile::FillSpec(spec, UINT(w), UINT(h));
        return true;
    }
    bool ReadPixels(Bytes file, const ImageSpec& spec, Raster& out) override { return Render(file, spec, spec.width, spec.height, out); }
    bool Render(Bytes file, const ImageSpec&, UINT w, UINT h, Raster& out) override {
        generatorOptions options{};
        options.nameSpace = nullptr;  // a prefix would be copied and never freed by the library
        options.svgDelimiter = true;
        options.emfplus = true;
        options.imgWidth = w;
        options.imgHeight = h;
        // emf2svg takes a mutable buffer, so it gets its own copy.
        std::vector<char> copy(file.begin(), file.end());
        char* svg = nullptr;
        size_t length = 0;
        const int ok = emf2svg(copy.data(), copy.size(), &svg, &length, &options);
        // The text is copied before the library's buffer is freed; a failed conversion leaves it
        // empty, which the return reports as false.
        std::string text = ok && svg ? std::string(svg, length) : std::string();
        std::free(svg);
        return !text.empty() && metafile::RasteriseSvg(text, w, h, out);
    }
};

}  // namespace

std::unique_ptr<ImageInput> MakeEmfInput() { return std::make_unique<EmfInput>(); }

}  // namespace gdip
