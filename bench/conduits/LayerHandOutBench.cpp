// Twenty 4096 x 4096 layers handed to a module through the graphic write
// conduit's callbacks (reset, then per layer GetLayer, every band row copied
// to one reused buffer, FreeLayer), against memcpy of the same pixels row by
// row. 24-bit layers go out sharing the host's pixels; 32-bit layers with
// alpha go through the one split into colour and transparency.
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <vector>
#include "BenchImages.h"
#include "HostDocument.h"
#include "support/LayerReadyConduit.h"

namespace {

// Times the handing out of layers against a baseline of plain row copies. SDocument builds the
// host side once per format and keeps pointers to the rasters it gave away; HandOut reaches those
// pixels through the conduit's callbacks, while Memcpy walks the pointers directly. Both read rows
// through CopyRows, so the gap between their times comes from the callbacks and whatever they do
// to prepare a layer. The conduit has to be made ready with the document before its callbacks are
// used.
constexpr LONG kSide = 4096;
constexpr int kLayers = 20;

// One document of twenty layers of a format, made once per format.
struct SDocument {
    // Declared first so that it is destroyed last, after the graphic pointer has let go of its
    // reference.
    CHostDocumentFactories factories;
    CComPtr<IQGLGraphic> graphic;
    // Not owned: each raster is released into its layer in the constructor, so these pointers are
    // good only while the layers keep them.
    std::vector<const CRowIteratorBands*> rasters;

    explicit SDocument(EQPixelFormat format) {
        factories.CreateDocument(graphic.Slot()).Take();
        graphic->SetSize(kSide, kSide).Take();
        CComQIPtr<IQGLGraphicDoc> top(graphic.p);
        CRowIteratorBands source = MakePhoto(kSide, kSide, 7);
        if (format == eQPF_32BitRGBA) source = WithAlpha(source);
        for (int i = 0; i < kLayers; ++i) {
            CComPtr<IQGLGraphicDoc> object;
            factories.CreateObject(eQOT_RasterLayer, object.Slot()).Take();
            auto raster = std::make_unique<CRowIteratorBands>(source);
            raster->OwnCopy().Take();  // pixels of its own, as a document's layers have
            // Noted before release() below, which empties the unique_ptr.
            rasters.push_back(raster.get());
            CComQIPtr<IQGLLayer>(object.p)->SetRaster(raster.release()).Take();
            top->InsertChild(object, true).Take();
        }
    }
    static CRowIteratorBands WithAlpha(const CRowIteratorBands& colour) {
        CRowIteratorBands both;
        both.Create(kSide, kSide, eQPF_32BitRGBA).Take();
        for (LONG y = 0; y < kSide; ++y) {
            const BYTE* from = nullptr;
            BYTE* to = nullptr;
            colour.GetRow(from, y).Take();
            both.GetRow(to, y).Take();
            for (LONG x = 0; x < kSide; ++x) {
                std::memcpy(to + 4 * x, from + 3 * x, 3);
                // The sum wraps at 256, so x = 200, y = 100 gives 300 - 256 = 44; alpha thus
                // varies along each row instead of being uniformly opaque.
                to[4 * x + 3] = BYTE(x + y);
            }
            both.ReleaseRow(y);
            colour.ReleaseRow(y);
        }
        return both;
    }
    // Holds a single document, so asking for another format destroys the previous one and leaves
    // earlier references to it dangling.
    static SDocument& Of(EQPixelFormat format) {
        static std::unique_ptr<SDocument> made;
        static EQPixelFormat madeFormat = eQPF_Unknown;
        if (!made || madeFormat != format) {
            made.reset();  // one document of about a gigabyte at a time
            made = std::make_unique<SDocument>(format);
            madeFormat = format;
        }
        return *made;
    }
};

template <uint32_t I, class... Args>
QiroErrorCode Call(SConduit* conduit, Args... args) {
    return conduit->Callback<I>()(conduit->Handle(), args...).Take();
}

// Returns the bytes copied, and 0 for an image with nothing attached, so HandOut can pass colour
// and alpha alike without checking. The buffer must hold one full row: 4096 pixels of 24 bits need
// 12288 bytes.
size_t CopyRows(const CRowIteratorBands& band, std::vector<BYTE>& buffer) {
    if (!band.IsAttached()) return 0;
    const size_t bytes = size_t(band.GetWidth()) * size_t((band.GetBPP() + 7) / 8);
    for (LONG y = 0; y < band.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        band.GetRow(row, y).Take();
        std::memcpy(buffer.data(), row, bytes);
        band.ReleaseRow(y);
    }
    benchmark::DoNotOptimize(buffer.data());
    return bytes * size_t(band.GetHeight());
}

void HandOut(benchmark::State& state, EQPixelFormat format) {
    SDocument& document = SDocument::Of(format);
    CEncodeParmsHolder parms;
    CLayerReadyConduit conduit;
    conduit.Ready(document.graphic, document.factories.Objects(), parms.Get(), CLayerReadyConduit::SState{}).Take();
    SConduit* c = conduit.GetConduit();
    std::vector<BYTE> buffer(size_t(kSide) * 4);
    auto layer = std::make_unique<SLayerData>();
    size_t copied = 0;
    for (auto _ : state) {
        // Restarts the enumeration, so every pass begins again at the first layer.
        Call<CONDUIT_CB_ResetLayerEnumeration>(c);
        for (int i = 0; i < kLayers; ++i) {
            // Set again before each GetLayer, because the one structure is reused for all layers.
            layer->size = SLayerData::kSize;
            if (Call<CONDUIT_CB_GetLayer>(c, layer.get()) != 0) state.SkipWithError("a layer was refused");
            // The rows must be read before FreeLayer, which ends the use of this layer's images.
            copied += CopyRows(layer->image, buffer) + CopyRows(layer->alpha, buffer);
            Call<CONDUIT_CB_FreeLayer>(c, layer.get());
        }
    }
    benchmark::DoNotOptimize(copied);
}

void Memcpy(benchmark::State& state, EQPixelFormat format) {
    SDocument& document = SDocument::Of(format);
    std::vector<BYTE> buffer(size_t(kSide) * 4);
    size_t copied = 0;
    for (auto _ : state)
        for (const CRowIteratorBands* raster : document.rasters) copied += CopyRows(*raster, buffer);
    benchmark::DoNotOptimize(copied);
}

void BM_Layers24(benchmark::State& state) { HandOut(state, eQPF_24BitRGB); }
void BM_Memcpy24(benchmark::State& state) { Memcpy(state, eQPF_24BitRGB); }
void BM_Layers32(benchmark::State& state) { HandOut(state, eQPF_32BitRGBA); }
void BM_Memcpy32(benchmark::State& state) { Memcpy(state, eQPF_32BitRGBA); }

// Benchmarks run in registration order by default; keeping the two of a format together means its
// document is built once, not rebuilt for each.
BENCHMARK(BM_Layers24)->Name("Layers24Bit/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Memcpy24)->Name("Layers24Bit/memcpy")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Layers32)->Name("Layers32BitAlpha/ours")->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Memcpy32)->Name("Layers32BitAlpha/memcpy")->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace
