// OpenImageFlat with format 0 (identified by the facade) of a 4096 x 4096
// JPEG and PNG, against the libraries decoding the same file into memory at
// their best: the file read into a reused buffer and decoded into reused
// pixels (the TurboJPEG API for JPEG, libpng's row API for PNG), blue, green,
// red as our raster holds them.
#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchPicture.h"
#include "ConfiguredFacade.h"
#include "QRowIterator.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;



// Times opening a picture file into 24-bit pixels, through the facade here and through the bare
// libraries in TurboJpeg and LibPng. All three take their files from Files() and read them again
// in every iteration. The image, like the peers' pixel buffers, is declared outside the loop and
// reused. An iteration that fails, or here gives the wrong width, marks the run as an error, which
// keeps it out of the ratios.
void Ours(benchmark::State& state, const fs::path& file) {
    const std::u16string path = nexa::Utf8ToUtf16(file.string());
    CFileUtility& facade = ConfiguredFacade();  // the built-in codec serves
    CRowIterator image;
    for (auto _ : state) {
        const QiroErrorCode code =
            facade.OpenImageFlat(path.c_str(), image, QFF_NONE, nullptr, nullptr, true, nullptr, nullptr, false,
                                 false, false)
                .Take();
        if (code != 0 || image.GetWidth() != kSide) state.SkipWithError("the open failed");
        benchmark::DoNotOptimize(image.GetWidth());
    }
}

void ReadFile(const fs::path& file, std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    const size_t size = size_t(fs::file_size(file));
    // Grows the buffer only when needed, then trims it to the bytes actually read. Trimming keeps
    // the capacity, so repeated reads of one file allocate just once.
    if (bytes.size() < size) bytes.resize(size);
    bytes.resize(std::fread(bytes.data(), 1, size, f));
    std::fclose(f);
}

void TurboJpeg(benchmark::State& state) {
    tjhandle decompressor = tjInitDecompress();
    std::vector<unsigned char> bytes;
    std::vector<unsigned char> pixels(size_t(kSide) * kSide * 3);
    for (auto _ : state) {
        ReadFile(Files().jpeg, bytes);
        // A pitch of 0 means tightly packed rows, here 4096 * 3 = 12288 bytes, which is how pixels
        // is sized.
        if (tjDecompress2(decompressor, bytes.data(), (unsigned long)bytes.size(), pixels.data(), kSide, 0, kSide,
                          TJPF_BGR, 0) != 0)
            state.SkipWithError("the decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(decompressor);
}

void LibPng(benchmark::State& state) {
    std::vector<unsigned char> pixels(size_t(kSide) * kSide * 3);
    std::vector<png_bytep> rows(kSide);
    // libpng writes through row pointers; row 1 starts at byte 12288.
    for (int y = 0; y < kSide; ++y) rows[size_t(y)] = pixels.data() + size_t(y) * kSide * 3;
    for (auto _ : state) {
        std::FILE* f = std::fopen(Files().png.c_str(), "rb");
        // A read struct serves a single image, so it is made anew per iteration, whereas the
        // TurboJPEG handle is reused.
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // setjmp gives 0 at first; a libpng error jumps back here with another value and takes the
        // else branch. The file and both structs are set before this point and not changed after
        // it, so they are still valid for the clean-up below.
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, f);
            png_read_info(png, info);
            // Must precede png_read_update_info, which puts the requested transformations into
            // effect.
            png_set_bgr(png);
            png_read_update_info(png, info);
            png_read_image(png, rows.data());
            png_read_end(png, nullptr);
        } else {
            state.SkipWithError("the decode failed");
        }
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// Registers before main, but the lambdas call Files() only when they run, so registering writes no
// pictures.
[[maybe_unused]] const bool kRegistered = [] {
    constexpr int kRepetitions = 5;
    auto add = [](const char* name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(kRepetitions);
    };
    add("OpenFlat/jpeg/ours", [](benchmark::State& s) { Ours(s, Files().jpeg); });
    add("OpenFlat/jpeg/turbojpeg", TurboJpeg);
    add("OpenFlat/png/ours", [](benchmark::State& s) { Ours(s, Files().png); });
    add("OpenFlat/png/libpng", LibPng);
    return true;
}();

}  // namespace
