// OpenImageThumbnail at 256 x 256 of a 4096 x 4096 JPEG and PNG (made in the
// set-up), with the facade set up as the editor sets it up (the host
// application hands out the document factories), against libvips' thumbnail
// of the same file at the same size, its result made in memory. libvips runs
// on one thread and caches nothing, so every iteration reads the file anew.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <filesystem>

#include "BenchPicture.h"
#include "FileUtility.h"
#include "HostAppHook.h"
#include "HostDocument.h"
#include "HostExecutionContext.h"
#include "ImageInfo.h"
#include "QRowIterator.h"
#include "wstr.h"

namespace {

constexpr int kBox = 256;

CFileUtility& ThumbnailFacade() {
    static CHostAppHook hook;
    static CHostDocumentFactories model;
    static CComPtr<CHostExecutionContext> context(new CHostExecutionContext());
    static CFileUtility* facade = [] {
        context->Application().SetDocumentFactories(model.Objects(), model.Values(), model.Properties());
        CFileUtility::CreateSingleton(false).Take();
        CFileUtility& made = CFileUtility::Instance();
        made.Initialize(&hook, context.p, nullptr, nullptr, nullptr).Take();
        made.ConfigureFormats(nullptr, 0, nullptr).Take();
        return &made;
    }();
    return *facade;
}

void Ours(benchmark::State& state, const std::filesystem::path& file) {
    const std::u16string path = nexa::Utf8ToUtf16(file.string());
    CFileUtility& facade = ThumbnailFacade();
    const SDibSpecs box{SDibSpecs::kSize, kBox, kBox, 24, 0};
    for (auto _ : state) {
        CRowIterator thumbnail;
        SImageInfo info;
        const QiroErrorCode code =
            facade.OpenImageThumbnail(path.c_str(), box, thumbnail, info, QFF_NONE, nullptr).Take();
        if (code != 0 || thumbnail.GetWidth() != kBox) state.SkipWithError("the thumbnail read failed");
        benchmark::DoNotOptimize(thumbnail.GetWidth());
    }
}

void Vips(benchmark::State& state, const std::filesystem::path& file) {
    static const bool started = [] {
        if (VIPS_INIT("thumbnail_bench")) return false;
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        return true;
    }();
    if (!started) state.SkipWithError("libvips did not start");
    for (auto _ : state) {
        VipsImage* thumbnail = nullptr;
        if (vips_thumbnail(file.c_str(), &thumbnail, kBox, "height", kBox, nullptr) != 0) {
            state.SkipWithError("vips_thumbnail failed");
            break;
        }
        VipsImage* pixels = vips_image_copy_memory(thumbnail);
        if (!pixels || vips_image_get_width(pixels) != kBox) state.SkipWithError("no thumbnail pixels");
        benchmark::DoNotOptimize(pixels);
        if (pixels) g_object_unref(pixels);
        g_object_unref(thumbnail);
    }
}

[[maybe_unused]] const bool kRegistered = [] {
    constexpr int kRepetitions = 5;
    auto add = [](const char* name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Iterations(8)->Repetitions(kRepetitions);
    };
    add("Thumbnail/jpeg/ours", [](benchmark::State& s) { Ours(s, Files().jpeg); });
    add("Thumbnail/jpeg/vips", [](benchmark::State& s) { Vips(s, Files().jpeg); });
    add("Thumbnail/png/ours", [](benchmark::State& s) { Ours(s, Files().png); });
    add("Thumbnail/png/vips", [](benchmark::State& s) { Vips(s, Files().png); });
    return true;
}();

}  // namespace
