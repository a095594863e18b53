// Twenty 4096 x 4096 layers (ten Normal: five with a separate alpha, five
// opaque at 75 %; ten with alpha in Multiply, Screen, Overlay, Darken,
// Lighten, Difference, HardLight, SoftLight, Dodge and Burn) opened through
// the graphic read conduit into the host's model and flattened by
// RenderImage, against pixman compositing the same layers, premultiplied
// beforehand, with a solid mask for the opacity. Layers share source pixels.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <cstring>
#include <memory>
#include <vector>
#include "BenchImages.h"
#include "HostDocument.h"
#include "conduits/graphicread/GraphicReadConduit.h"

namespace {

// Flattens one stack of twenty layers in two ways and times both. Pictures, built once before the
// first timed loop, holds the same colours and coverage in the raster forms AddLayer hands to the
// conduit and in the packed 32-bit forms pixman wants. Ours builds a new document per iteration,
// sends header and layers through the conduit, finishes it and, if asked, renders. Pixman
// composites onto one canvas that it clears first. Layer order and the mode tables must stay in
// step on both sides.
constexpr LONG kSize = 4096;
// Paired by position with kPixmanModes: entry 0 is 7 here and PIXMAN_OP_MULTIPLY there. Reordering
// or extending one table requires the same change in the other.
constexpr BYTE kModes[] = {7, 8, 10, 1, 2, 13, 11, 12, 14, 15};
constexpr pixman_op_t kPixmanModes[] = {PIXMAN_OP_MULTIPLY,   PIXMAN_OP_SCREEN,     PIXMAN_OP_OVERLAY,
                                        PIXMAN_OP_DARKEN,     PIXMAN_OP_LIGHTEN,    PIXMAN_OP_DIFFERENCE,
                                        PIXMAN_OP_HARD_LIGHT, PIXMAN_OP_SOFT_LIGHT, PIXMAN_OP_COLOR_DODGE,
                                        PIXMAN_OP_COLOR_BURN};

struct Pictures {
    CRowIteratorBands photo = MakePhoto(kSize, kSize, 7);
    CRowIteratorBands alpha;
    CRowIteratorBands withAlpha;
    // pixman's forms: premultiplied colour with alpha, and opaque colour.
    std::vector<uint32_t> premultiplied, opaque, canvas;
    // Three buffers of 4096 * 4096 * 4 bytes, 64 MiB each. The photo is made by its member
    // initialiser, so it is ready when the body reads its rows.
    Pictures() : premultiplied(size_t(kSize) * kSize), opaque(size_t(kSize) * kSize), canvas(size_t(kSize) * kSize) {
        alpha.CreateGreyscale(kSize, kSize).Take();
        withAlpha.Create(kSize, kSize, eQPF_32BitRGBA).Take();
        for (LONG y = 0; y < kSize; ++y) {
            const BYTE* from = nullptr;
            BYTE *a = nullptr, *both = nullptr;
            photo.GetRow(from, y).Take();
            alpha.GetRow(a, y).Take();
            withAlpha.GetRow(both, y).Take();
            for (LONG x = 0; x < kSize; ++x) {
                // A diagonal ramp from 0 to 255 that repeats every 256 pixels, so every coverage
                // occurs: x = 200, y = 100 gives 300 & 255 = 44.
                const BYTE coverage = BYTE((x + y) & 0xFF);
                const BYTE b = from[3 * x], g = from[3 * x + 1], r = from[3 * x + 2];
                a[x] = coverage;
                both[4 * x] = b, both[4 * x + 1] = g, both[4 * x + 2] = r, both[4 * x + 3] = coverage;
                // Rounds to nearest: c = 200 at coverage 44 gives (8800 + 127) / 255 = 35. The
                // result cannot exceed the coverage, which premultiplied pixels require.
                auto pm = [coverage](BYTE c) { return uint32_t((c * coverage + 127) / 255); };
                premultiplied[size_t(y) * kSize + x] = uint32_t(coverage) << 24 | pm(r) << 16 | pm(g) << 8 | pm(b);
                opaque[size_t(y) * kSize + x] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
            }
            withAlpha.ReleaseRow(y);
            alpha.ReleaseRow(y);
            photo.ReleaseRow(y);
        }
    }
    static Pictures& Get() {
        static Pictures p;
        return p;
    }
};

// Accepts index 0 to 19, bottom layer first. The record is freed on return, so the receiver cannot
// go on pointing at it after the callback.
void AddLayer(SConduit* conduit, const Pictures& p, int index) {
    auto layer = std::make_unique<SLayerData>();
    layer->size = SLayerData::kSize;
    layer->kind = LAYER_RASTER;
    layer->rect = layer->rect2 = RECT{0, 0, kSize, kSize};
    layer->flags = kLayerVisible;
    layer->opacity = 255;
    if (index < 5) {
        layer->image = p.photo;
        layer->alpha = p.alpha;
    } else if (index < 10) {
        layer->image = p.photo;
        // 75 % of 255 is 191.25, cut to 191; the pixman mask must state the same share.
        layer->opacity = 191;
    } else {
        layer->imageWithAlpha = p.withAlpha;
        // Layers 10 to 19 use mode entries 0 to 9; the earlier layers leave the blend mode as the
        // record was constructed.
        layer->blendMode = kModes[index - 10];
    }
    conduit->Callback<CONDUIT_CB_AddLayer>()(conduit->Handle(), layer.get()).Take();
}

// render: false measures the read into the model alone.
void Ours(benchmark::State& state, bool render) {
    Pictures& p = Pictures::Get();
    for (auto _ : state) {
        // Factories, document and conduit are made afresh in each iteration, so no layers pile up
        // from one to the next and their set-up counts in the time.
        CHostDocumentFactories factories;
        CComPtr<IQGLGraphic> document;
        factories.CreateDocument(document.Slot()).Take();
        CEncodeParmsHolder parms(EQiroFileFormats(45));
        CGraphicReadConduit conduit;
        conduit.SetUpForGraphic(parms.Get(), document, factories.Objects(), factories.Properties(),
                                factories.Values(), false, true)
            .Take();
        SGraphicAttributes header{};
        header.size = SGraphicAttributes::kSize;
        header.width = header.height = kSize;
        header.bitsPerPixel = 24;
        header.planes = 1;
        conduit.SetGraphicAttributes(&header).Take();
        for (int i = 0; i < 20; ++i) AddLayer(conduit.GetConduit(), p, i);
        conduit.Finish().Take();
        // The read-only run ends its iteration here, with the document complete but never
        // flattened.
        if (!render) continue;
        CRowIteratorBands flat;
        bool made = false;
        document->RenderImage(&flat, true, false, &made, true, false).Take();
        // A call that succeeds may still report that it made no image; without this check an empty
        // render would pass as a very fast one.
        if (!made) state.SkipWithError("nothing rendered");
        benchmark::DoNotOptimize(flat.GetWidth());
    }
    // Counts layer pixels, not output pixels: 20 * 4096 * 4096 = 335,544,320 per iteration, as in
    // Pixman, so the two rates compare.
    state.SetItemsProcessed(state.iterations() * 20 * kSize * kSize);
}

void Pixman(benchmark::State& state) {
    Pictures& p = Pictures::Get();
    pixman_image_t* premultiplied = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, p.premultiplied.data(),
                                                             kSize * 4);
    pixman_image_t* opaque = pixman_image_create_bits(PIXMAN_x8r8g8b8, kSize, kSize, p.opaque.data(), kSize * 4);
    pixman_image_t* canvas = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, p.canvas.data(), kSize * 4);
    // Channels have 16 bits: 0xBFBF is 191 * 257, the same fraction as the layer opacity of 191 in
    // 255. Only the alpha matters in a mask used this way.
    const pixman_color_t share{0, 0, 0, 0xBFBF};
    pixman_image_t* mask = pixman_image_create_solid_fill(&share);
    for (auto _ : state) {
        // Cleared inside the timed loop, since each iteration must start from a transparent canvas
        // and not from the previous result.
        std::memset(p.canvas.data(), 0, p.canvas.size() * 4);
        for (int i = 0; i < 5; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, premultiplied, nullptr, canvas, 0, 0, 0, 0, 0, 0, kSize, kSize);
        for (int i = 0; i < 5; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, opaque, mask, canvas, 0, 0, 0, 0, 0, 0, kSize, kSize);
        for (pixman_op_t op : kPixmanModes)
            pixman_image_composite32(op, premultiplied, nullptr, canvas, 0, 0, 0, 0, 0, 0, kSize, kSize);
        // Makes the compiler treat the canvas as read, so the compositing is not dropped as
        // unused.
        benchmark::ClobberMemory();
    }
    // The images only wrap the vectors in Pictures, so releasing them leaves the pixels in place
    // for the next repetition.
    pixman_image_unref(mask);
    pixman_image_unref(canvas);
    pixman_image_unref(opaque);
    pixman_image_unref(premultiplied);
    state.SetItemsProcessed(state.iterations() * 20 * kSize * kSize);
}

}  // namespace

// One iteration per repetition, as each is long; the ratio takes the fastest of the three.
BENCHMARK_CAPTURE(Ours, Render, true)->Name("Layered20x4096/ours")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(Pixman)->Name("Layered20x4096/pixman")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
// The read alone, without the flattening (not a pair: no reference does it).
BENCHMARK_CAPTURE(Ours, ReadOnly, false)->Name("Layered20x4096Read")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
