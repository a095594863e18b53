// Compositing a 4096 x 4096 24-bit layer onto a canvas of the same size, by
// Normal, Multiply, Screen and Overlay, against pixman's operators on the
// same pixels.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <cstring>
#include "BenchImages.h"
#include "imaging/Compositor/Compositor.h"

namespace {
// Times one layer being blended over a canvas, with both libraries working on the same shared
// pictures. Each pass restores the canvas from the base with the clock paused, then blends once,
// so Ours and Pixman start from equal pixels however many passes have run.
constexpr LONG kSize = 4096;

struct Pictures {
    CRowIteratorBands base = MakePhoto(kSize, kSize, 11);
    CRowIteratorBands layer = MakePhoto(kSize, kSize, 23);
    CRowIteratorBands canvas;
    Pictures() { canvas.CreateCompatible(base).Take(); }
    // Blending overwrites the canvas; without this, repeated Multiply passes would keep darkening
    // it and later passes would time different input.
    void Reset() { RowIterator_CopyRect(base, canvas).Take(); }
    static Pictures& Get() {
        static Pictures p;
        return p;
    }
};

// Shares the image's pixels instead of copying them, so the image must outlive the wrapper. On a
// little-endian machine this pixman format stores blue first, as MakePhoto does.
pixman_image_t* Wrap(CRowIterator& img) {
    STile tile;
    img.GetTile(tile).Take();
    return pixman_image_create_bits(PIXMAN_r8g8b8, int(tile.width), int(tile.height),
                                    reinterpret_cast<uint32_t*>(tile.firstRow), int(tile.stride));
}

void Ours(benchmark::State& state, EBlendMode mode) {
    Pictures& p = Pictures::Get();
    RECT r{0, 0, kSize, kSize};
    for (auto _ : state) {
        state.PauseTiming();
        p.Reset();
        state.ResumeTiming();
        CompositeLayer(p.canvas, nullptr, p.layer, nullptr, 255, mode, &r, 0, nullptr, nullptr, 0, nullptr).Take();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void Pixman(benchmark::State& state, pixman_op_t op) {
    Pictures& p = Pictures::Get();
    pixman_image_t* src = Wrap(p.layer);
    // Wrapped once for all passes, so Reset has to go on writing into the same pixel memory.
    pixman_image_t* dst = Wrap(p.canvas);
    for (auto _ : state) {
        state.PauseTiming();
        p.Reset();
        state.ResumeTiming();
        pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSize, kSize);
        benchmark::ClobberMemory();
    }
    // Drops only the wrappers; the pixels still belong to Pictures.
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
}  // namespace

BENCHMARK_CAPTURE(Ours, Normal, eBlendNormal)->Name("Composite4096/Normal/ours")->Unit(benchmark::kMillisecond);
// The source format has no alpha and counts as opaque, so OVER amounts to replacing the canvas,
// the same result as Normal at full opacity.
BENCHMARK_CAPTURE(Pixman, Over, PIXMAN_OP_OVER)->Name("Composite4096/Normal/pixman_over")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Multiply, eBlendMultiply)->Name("Composite4096/Multiply/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, Multiply, PIXMAN_OP_MULTIPLY)->Name("Composite4096/Multiply/pixman")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Screen, eBlendScreen)->Name("Composite4096/Screen/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, Screen, PIXMAN_OP_SCREEN)->Name("Composite4096/Screen/pixman")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, Overlay, eBlendOverlay)->Name("Composite4096/Overlay/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pixman, Overlay, PIXMAN_OP_OVERLAY)->Name("Composite4096/Overlay/pixman")->Unit(benchmark::kMillisecond);
