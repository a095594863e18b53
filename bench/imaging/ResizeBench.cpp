// Nearest-neighbour resize against pixman's nearest filter, 24-bit and
// 32-bit, both making their destination image.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include "BenchImages.h"
#include "imaging/QDib/QDib.h"

namespace {
// Times four resizes, 4096 to 2500 and 1024 to 3000 at each depth, once through ResizeDIBNearest
// and once through pixman. Source builds each picture on first use and keeps it for the process,
// so both sides read the same pixels and the making stays outside the timed loops. Ours and Pixman
// then create, fill and drop one destination per iteration. The registered names share a stem so
// that the ratio report can pair them.
struct Case { LONG srcW, srcH; UINT dstW, dstH; };

// The width alone picks the slot: 4096 takes slot 0 and any other width slot 1. A further source
// size therefore needs a slot of its own, or it would be handed the picture already built there.
CRowIteratorBands& Source(LONG w, LONG h, bool wide) {
    static CRowIteratorBands narrow[2], four[2];
    int slot = w == 4096 ? 0 : 1;
    CRowIteratorBands& img = wide ? four[slot] : narrow[slot];
    if (!img.IsAttached()) {
        CRowIteratorBands photo = MakePhoto(w, h, 5);
        if (!wide) {
            img = photo;
        } else {
            img.Create(w, h, eQPF_32BitOther).Take();
            for (LONG y = 0; y < h; ++y) {
                const BYTE* s = nullptr;
                BYTE* d = nullptr;
                photo.GetRow(s, y).Take();
                img.GetRow(d, y).Take();
                // Widens three bytes to four: pixel 2 goes from s[6..8] to d[8..10], and d[11]
                // becomes 255.
                for (LONG x = 0; x < w; ++x) { d[4 * x] = s[3 * x]; d[4 * x + 1] = s[3 * x + 1]; d[4 * x + 2] = s[3 * x + 2]; d[4 * x + 3] = 255; }
            }
        }
    }
    return img;
}

void Ours(benchmark::State& state, Case c, bool wide) {
    CRowIteratorBands& src = Source(c.srcW, c.srcH, wide);
    for (auto _ : state) {
        // Declared inside the loop so that each iteration starts without a destination and pays
        // for making and freeing it, as the pixman side does.
        CRowIteratorBands dst;
        ResizeDIBNearest(nullptr, src, dst, c.dstW, c.dstH).Take();
        benchmark::DoNotOptimize(dst);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(c.dstW) * c.dstH);
}

void Pixman(benchmark::State& state, Case c, bool wide) {
    CRowIteratorBands& src = Source(c.srcW, c.srcH, wide);
    STile tile;
    src.GetTile(tile).Take();
    const pixman_format_code_t format = wide ? PIXMAN_x8r8g8b8 : PIXMAN_r8g8b8;
    // pixman wraps these pixels without copying them, so the source must outlive s; it does, being
    // static.
    pixman_image_t* s = pixman_image_create_bits(format, c.srcW, c.srcH, reinterpret_cast<uint32_t*>(tile.firstRow),
                                                 int(tile.stride));
    pixman_transform_t t;
    // The transform maps destination to source, hence source over destination: 4096 / 2500 =
    // 1.6384, held in 16.16 fixed point as 107374.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(c.srcW) / c.dstW),
                                pixman_double_to_fixed(double(c.srcH) / c.dstH));
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        // With null bits pixman allocates the pixels itself and frees them at the unref below.
        pixman_image_t* d = pixman_image_create_bits(format, int(c.dstW), int(c.dstH), nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, int(c.dstW), int(c.dstH));
        benchmark::DoNotOptimize(pixman_image_get_data(d));
        pixman_image_unref(d);
    }
    pixman_image_unref(s);
    state.SetItemsProcessed(state.iterations() * int64_t(c.dstW) * c.dstH);
}

constexpr Case kDown{4096, 4096, 2500, 2500};
constexpr Case kUp{1024, 1024, 3000, 3000};
}  // namespace

BENCHMARK_CAPTURE(Ours, down24, kDown, false)->Name("Resize24/4096to2500/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, down24, kDown, false)->Name("Resize24/4096to2500/pixman_nearest")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, up24, kUp, false)->Name("Resize24/1024to3000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, up24, kUp, false)->Name("Resize24/1024to3000/pixman_nearest")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, down32, kDown, true)->Name("Resize32/4096to2500/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, down32, kDown, true)->Name("Resize32/4096to2500/pixman_nearest")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, up32, kUp, true)->Name("Resize32/1024to3000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, up32, kUp, true)->Name("Resize32/1024to3000/pixman_nearest")->Unit(benchmark::kMillisecond);
