// Adjustment layers on a 4096 x 4096 24-bit canvas against libvips doing the
// same work on the same pixels: curves (a table per channel, Normal, full
// opacity, no masks) against maplut with those tables, and the channel mix
// against recomb with the same weights followed by the cast to bytes.
// libvips runs on one worker thread with its operation cache off, and
// writes into an output buffer kept across iterations, as ours adjusts in
// place. Both sides are timed by the processor time of the whole process,
// so the worker's time counts and a loaded machine's waits do not.
#include <benchmark/benchmark.h>
#include <vips/vips.h>
#include <cstring>
#include <ctime>
#include <vector>
#include "AdjustLayerParams.h"
#include "BenchImages.h"
#include "imaging/Compositor/Compositor.h"

namespace {
constexpr LONG kSize = 4096;

double ProcessSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
constexpr size_t kBytes = size_t(kSize) * kSize * 3;

// Mix weights in percent: rows are the blue, green and red outputs, each
// holding the weights of the source red, green and blue.
constexpr int32_t kMix[3][3] = {{10, 20, 70}, {30, 60, 10}, {80, 30, -10}};

struct Pictures {
    CRowIteratorBands base = MakePhoto(kSize, kSize, 11);
    CRowIteratorBands canvas;
    std::vector<BYTE> packed, output;  // libvips: top-down rows, red, green, blue
    BYTE curves[3][256];
    SAdjustLayerParams curvesParams{}, mixParams{};

    Pictures() : packed(kBytes), output(kBytes) {
        canvas.CreateCompatible(base).Take();
        for (LONG y = 0; y < kSize; ++y) {
            const BYTE* row = nullptr;
            base.GetRow(row, y).Take();
            BYTE* out = packed.data() + size_t(y) * kSize * 3;
            for (LONG x = 0; x < kSize; ++x) {
                out[3 * x] = row[3 * x + 2];
                out[3 * x + 1] = row[3 * x + 1];
                out[3 * x + 2] = row[3 * x];
            }
        }
        for (int v = 0; v < 256; ++v) {
            curves[0][v] = BYTE(255 - v);                    // blue
            curves[1][v] = BYTE(v * v / 255);                // green
            curves[2][v] = BYTE(v < 128 ? 2 * v : 255);      // red
        }
        curvesParams.type = eAdjustCurves;
        for (int k = 0; k < 3; ++k) curvesParams.channelTables[k] = curves[k];
        mixParams.type = eAdjustChannelMixer;
        for (int k = 0; k < 3; ++k) mixParams.mixWeights[k] = {kMix[k][0], kMix[k][1], kMix[k][2], 0};
    }
    void Reset() { RowIterator_CopyRect(base, canvas).Take(); }
    static Pictures& Get() {
        static Pictures p;
        return p;
    }
};

void Ours(benchmark::State& state, bool mix) {
    Pictures& p = Pictures::Get();
    CRowIteratorBands none;
    RECT r{0, 0, kSize, kSize};
    const SAdjustLayerParams& d = mix ? p.mixParams : p.curvesParams;
    for (auto _ : state) {
        p.Reset();
        const double start = ProcessSeconds();
        CompositeLayer(p.canvas, nullptr, none, nullptr, 255, eBlendNormal, &r, 0, nullptr, nullptr, 0, &d).Take();
        benchmark::ClobberMemory();
        state.SetIterationTime(ProcessSeconds() - start);
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

bool StartVips() {
    static const bool started = [] {
        if (VIPS_INIT("imaging_bench")) return false;
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        return true;
    }();
    return started;
}

// Runs make(in) and writes its result into the kept output buffer.
template <class Make>
void Vips(benchmark::State& state, Make make) {
    Pictures& p = Pictures::Get();
    if (!StartVips()) return state.SkipWithError("libvips did not start");
    VipsImage* in = vips_image_new_from_memory(p.packed.data(), kBytes, kSize, kSize, 3, VIPS_FORMAT_UCHAR);
    for (auto _ : state) {
        const double start = ProcessSeconds();
        VipsImage* result = make(in);
        VipsImage* out = vips_image_new_from_memory(p.output.data(), kBytes, kSize, kSize, 3, VIPS_FORMAT_UCHAR);
        if (!result || !out || vips_image_write(result, out)) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        g_object_unref(out);
        g_object_unref(result);
        benchmark::ClobberMemory();
        state.SetIterationTime(ProcessSeconds() - start);
    }
    g_object_unref(in);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void VipsMaplut(benchmark::State& state) {
    Pictures& p = Pictures::Get();
    StartVips();
    BYTE lut[256 * 3];  // one band a channel, red, green, blue
    for (int v = 0; v < 256; ++v) {
        lut[3 * v] = p.curves[2][v];
        lut[3 * v + 1] = p.curves[1][v];
        lut[3 * v + 2] = p.curves[0][v];
    }
    VipsImage* table = vips_image_new_from_memory_copy(lut, sizeof lut, 256, 1, 3, VIPS_FORMAT_UCHAR);
    Vips(state, [&](VipsImage* in) {
        VipsImage* out = nullptr;
        return vips_maplut(in, &out, table, nullptr) ? nullptr : out;
    });
    g_object_unref(table);
}

void VipsRecomb(benchmark::State& state) {
    StartVips();
    // Rows are the red, green and blue outputs over the red, green and blue inputs.
    VipsImage* matrix = vips_image_new_matrix(3, 3);
    for (int out = 0; out < 3; ++out)
        for (int in = 0; in < 3; ++in) *VIPS_MATRIX(matrix, in, out) = kMix[2 - out][in] / 100.0;
    Vips(state, [&](VipsImage* in) -> VipsImage* {
        VipsImage *mixed = nullptr, *bytes = nullptr;
        if (vips_recomb(in, &mixed, matrix, nullptr)) return nullptr;
        const int failed = vips_cast_uchar(mixed, &bytes, nullptr);
        g_object_unref(mixed);
        return failed ? nullptr : bytes;
    });
    g_object_unref(matrix);
}
}  // namespace

BENCHMARK_CAPTURE(Ours, Curves, false)->Name("Adjust4096/Curves/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(VipsMaplut)->Name("Adjust4096/Curves/vips_maplut")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(Ours, Mix, true)->Name("Adjust4096/Mix/ours")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(VipsRecomb)->Name("Adjust4096/Mix/vips_recomb_cast")->Unit(benchmark::kMillisecond)->UseManualTime();
