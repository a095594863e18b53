// A 256-colour octree palette plus error diffusion (as the save preparation
// runs them) against libimagequant at its fastest speed (quantise and remap
// with dithering) and ImageMagick's "-colors 256" (its quantiser with its
// default dither), on the same 24-bit picture.
#include <benchmark/benchmark.h>
#include <libimagequant.h>
#include <wand/MagickWand.h>
#include <cstring>
#include <vector>
#include "BenchImages.h"
#include "imaging/QDib/QDib.h"

namespace {
// Times three ways of reducing one photo to 256 colours with dithering. Each benchmark fetches the
// shared picture, and the two outside libraries get it repacked into their own layout before the
// timed loop, so that conversion is not counted. Within the loop every pass builds its palette
// afresh and then maps the pixels to it.
constexpr LONG kSize = 1024;

CRowIteratorBands& Photo() {
    static CRowIteratorBands img = MakePhoto(kSize, kSize, 77);
    return img;
}

void Ours(benchmark::State& state) {
    CRowIteratorBands& src = Photo();
    for (auto _ : state) {
        RGBQUAD palette[256];
        // The builder's state is not passed between these calls, so their order matters: start it,
        // feed it the picture, then read the palette.
        PaletteBuilderInit(ePaletteOctree, 256, 8).Take();
        PaletteBuilderAddImage(src).Take();
        PaletteBuilderGetPalette(palette, false);
        // Made anew in each pass, so creating and freeing the result is part of the time.
        CRowIteratorBands dst;
        DitherDIBToPalette(nullptr, src, dst, 8, 0, reinterpret_cast<const BYTE*>(palette), eDitherErrorDiffusion, 1,
                           256, 100).Take();
        benchmark::DoNotOptimize(dst);
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void ImageQuant(benchmark::State& state) {
    CRowIteratorBands& src = Photo();
    std::vector<BYTE> rgba(size_t(kSize) * kSize * 4);
    for (LONG y = 0; y < kSize; ++y) {
        const BYTE* row = nullptr;
        src.GetRow(row, y).Take();
        for (LONG x = 0; x < kSize; ++x) {
            BYTE* p = &rgba[(size_t(y) * kSize + x) * 4];
            // Swaps blue and red and adds an opaque alpha: stored bytes 10, 20, 30 become 30, 20,
            // 10, 255.
            p[0] = row[3 * x + 2]; p[1] = row[3 * x + 1]; p[2] = row[3 * x]; p[3] = 255;
        }
    }
    std::vector<BYTE> out(size_t(kSize) * kSize);
    for (auto _ : state) {
        liq_attr* attr = liq_attr_create();
        liq_set_speed(attr, 10);
        liq_set_max_colors(attr, 256);
        // The image refers to the rgba buffer without copying it, so the buffer must live until
        // liq_image_destroy. A gamma of 0 selects the library's default.
        liq_image* image = liq_image_create_rgba(attr, rgba.data(), kSize, kSize, 0);
        liq_result* result = nullptr;
        if (liq_image_quantize(image, attr, &result) == LIQ_OK) {
            // Has to come before the remap, which is where dithering is applied.
            liq_set_dithering_level(result, 1.0f);
            liq_write_remapped_image(result, image, out.data(), out.size());
            liq_result_destroy(result);
        }
        liq_image_destroy(image);
        liq_attr_destroy(attr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void Magick(benchmark::State& state) {
    CRowIteratorBands& src = Photo();
    std::vector<BYTE> bgr(size_t(kSize) * kSize * 3);
    for (LONG y = 0; y < kSize; ++y) {
        const BYTE* row = nullptr;
        src.GetRow(row, y).Take();
        // Copies row by row to give ImageMagick tightly packed pixels; the "BGR" map below matches
        // the stored order, so no swap is needed.
        std::memcpy(&bgr[size_t(y) * kSize * 3], row, size_t(kSize) * 3);
    }
    MagickWandGenesis();
    for (auto _ : state) {
        MagickWand* wand = NewMagickWand();
        // Quantising changes the wand's image in place, so each pass imports the pixels again, and
        // that import is timed too.
        MagickConstituteImage(wand, kSize, kSize, "BGR", CharPixel, bgr.data());
        // What "-colors 256" runs: the tree quantiser with its default (Riemersma) dither.
        MagickQuantizeImage(wand, 256, sRGBColorspace, 0, MagickTrue, MagickFalse);
        benchmark::DoNotOptimize(wand);
        DestroyMagickWand(wand);
    }
    MagickWandTerminus();
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
}  // namespace

BENCHMARK(Ours)->Name("Quantise1024/octree_diffusion/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ImageQuant)->Name("Quantise1024/octree_diffusion/libimagequant_speed10")->Unit(benchmark::kMillisecond);
BENCHMARK(Magick)->Name("Quantise1024/octree_diffusion/imagemagick_colors256")->Unit(benchmark::kMillisecond);
