// SaveImageFlat of a 4096 x 4096 photo-like picture to PNG and to JPEG
// (quality 80, 4:2:0), against libpng (its defaults, as ours) and TurboJPEG
// writing the same pixels to a file of the same folder, each from pixels it
// already holds. Ours also prepares the picture and replaces the file
// through a temporary one.
#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchPicture.h"
#include "ConfiguredFacade.h"
#include "EncodeParms.h"
#include "QRowIterator.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;
// Times writing one picture to disk as PNG and as JPEG, by the facade and by the bare libraries.
// Picture() builds the pixels once, as a raster for Ours and as packed bytes for LibPng and
// TurboJpeg, and owns the output folder. Each benchmark overwrites its own file in every iteration
// and afterwards reports its size, so a speed gained by weaker compression shows. This quality is
// shared by both JPEG writers.
constexpr int kJpegQuality = 80;


// Holds the same pixels twice. The packed bytes are filled by their member initialiser, before the
// constructor body copies them into the raster.
struct SPicture {
    fs::path folder = fs::temp_directory_path() / ("save-flat-bench-" + std::to_string(getpid()));
    std::vector<unsigned char> bgr = PictureBgr();
    CRowIterator image;
    SPicture() {
        fs::create_directories(folder);
        image.Create(kSide, kSide, eQPF_24BitRGB).Take();
        for (int y = 0; y < kSide; ++y) {
            BYTE* row = nullptr;
            image.GetRow(row, y).Take();
            // Copies row by row, since the raster decides where each of its rows lies; only the
            // 12288 pixel bytes are written.
            std::memcpy(row, bgr.data() + size_t(y) * kSide * 3, size_t(kSide) * 3);
            image.ReleaseRow(y);
        }
    }
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    ~SPicture() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};
// Built at the first call, which each benchmark makes before its loop, and removed at exit.
SPicture& Picture() {
    static SPicture picture;
    return picture;
}

void Ours(benchmark::State& state, EQiroFileFormats format, const char* name) {
    SPicture& picture = Picture();
    const std::u16string path = nexa::Utf8ToUtf16((picture.folder / name).string());
    CFileUtility& facade = ConfiguredFacade();  // the built-in codec serves
    CEncodeParmsHolder parms(format);
    // A quality of 80 is stored as 20.
    parms->quality = int16_t(100 - kJpegQuality);  // the codec's quality is 100 less the factor
    for (auto _ : state) {
        if (facade.SaveImageFlat(path.c_str(), picture.image, parms.Get(), nullptr, nullptr, nullptr, nullptr, false)
                .Take() != 0)
            state.SkipWithError("the save failed");
    }
    // Read once after the loop, from the file the last iteration left.
    state.counters["bytes"] = double(fs::file_size(picture.folder / name));
}

void LibPng(benchmark::State& state) {
    SPicture& picture = Picture();
    const std::string path = (picture.folder / "libpng.png").string();
    std::vector<png_bytep> rows(kSide);
    for (int y = 0; y < kSide; ++y) rows[size_t(y)] = picture.bgr.data() + size_t(y) * kSide * 3;
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // Errors inside libpng return here with a non-zero value, and both paths then reach the
        // destroy and close calls below.
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, f);
            png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            // Tells libpng that the rows hold blue first, so it swaps them to the red, green, blue
            // order of the file. It must come before the rows are written.
            png_set_bgr(png);
            png_write_image(png, rows.data());
            png_write_end(png, nullptr);
        } else {
            state.SkipWithError("the encode failed");
        }
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }
    state.counters["bytes"] = double(fs::file_size(path));
}

void TurboJpeg(benchmark::State& state) {
    SPicture& picture = Picture();
    const std::string path = (picture.folder / "turbojpeg.jpg").string();
    tjhandle compressor = tjInitCompress();
    for (auto _ : state) {
        // Reset to null each time so that TurboJPEG allocates the output buffer itself; tjFree
        // below returns it once the bytes are on disk.
        unsigned char* encoded = nullptr;
        unsigned long size = 0;
        if (tjCompress2(compressor, picture.bgr.data(), kSide, 0, kSide, TJPF_BGR, &encoded, &size, TJSAMP_420,
                        kJpegQuality, 0) != 0)
            state.SkipWithError("the encode failed");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(encoded, 1, size, f);
        std::fclose(f);
        tjFree(encoded);
    }
    tjDestroy(compressor);
    state.counters["bytes"] = double(fs::file_size(path));
}

// Runs during static initialisation, so the names exist before main starts the benchmarks. Each
// "/ours" name shares its stem with its reference, which is what the ratio report matches on.
[[maybe_unused]] const bool kRegistered = [] {
    constexpr int kRepetitions = 5;
    auto add = [](const char* name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(kRepetitions);
    };
    add("SaveFlat/png/ours", [](benchmark::State& s) { Ours(s, QFF_PNG, "ours.png"); });
    add("SaveFlat/png/libpng", LibPng);
    add("SaveFlat/jpeg/ours", [](benchmark::State& s) { Ours(s, QFF_JPG, "ours.jpg"); });
    add("SaveFlat/jpeg/turbojpeg", TurboJpeg);
    return true;
}();

}  // namespace
