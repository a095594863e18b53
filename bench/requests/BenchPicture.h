// The 4096 x 4096 photo-like picture the request benchmarks open and save,
// blue, green, red as our raster holds it.
#pragma once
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

}  // namespace
