// The 4096 x 4096 photo-like picture the request benchmarks open, save and
// convert, blue, green, red as our raster holds it, and the same picture as
// a JPEG (quality 85, 4:2:0) and a PNG file in a folder of the process's own.
#pragma once
#include <png.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 4096;

// Diagonal colour bands with a little hashed noise: neither coder has it easy.
std::vector<unsigned char> PictureBgr() {
    std::vector<unsigned char> bgr(size_t(kSide) * kSide * 3);
    size_t at = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const unsigned hash = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
            const int noise = int(hash >> 29);
            bgr[at++] = static_cast<unsigned char>(((x + y) >> 5) + noise);
            bgr[at++] = static_cast<unsigned char>((x >> 4) ^ (y >> 6));
            bgr[at++] = static_cast<unsigned char>((y >> 4) + noise);
        }
    return bgr;
}

namespace fs_bench = std::filesystem;

struct SFiles {
    fs_bench::path folder = fs_bench::temp_directory_path() / ("request-bench-" + std::to_string(getpid()));
    fs_bench::path jpeg = folder / "picture.jpg";
    fs_bench::path png = folder / "picture.png";
    SFiles() {
        fs_bench::create_directories(folder);
        const std::vector<unsigned char> bgr = PictureBgr();
        tjhandle compressor = tjInitCompress();
        unsigned char* encoded = nullptr;
        unsigned long size = 0;
        tjCompress2(compressor, bgr.data(), kSide, 0, kSide, TJPF_BGR, &encoded, &size, TJSAMP_420, 85, 0);
        std::ofstream(jpeg, std::ios::binary).write(reinterpret_cast<const char*>(encoded), std::streamsize(size));
        tjFree(encoded);
        tjDestroy(compressor);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_BGR;
        png_image_write_to_file(&image, png.c_str(), 0, bgr.data(), 0, nullptr);
    }
    ~SFiles() {
        std::error_code ignored;
        fs_bench::remove_all(folder, ignored);
    }
};
const SFiles& Files() {
    static const SFiles files;
    return files;
}

}  // namespace
