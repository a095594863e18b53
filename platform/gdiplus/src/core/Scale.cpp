// Bilinear resampling to straight ARGB, used by thumbnails and drawing.
// Metafiles are rendered at the wanted size instead of being resampled; a
// format that can decode at a reduced scale (JPEG) does so for a smaller
// picture of an image not decoded yet, and that picture is resampled.
#include <algorithm>

#include "Objects.h"

namespace gdip {

using namespace Gdiplus;

namespace {
struct Tap {
    UINT i0, i1;
    uint32_t f;  // weight of i1 in 1/256
};

std::vector<Tap> Taps(UINT src, UINT dst) {
    std::vector<Tap> taps(dst);
    const double scale = double(src) / dst;
    for (UINT d = 0; d < dst; ++d) {
        double s = (d + 0.5) * scale - 0.5;
        s = std::clamp(s, 0.0, double(src - 1));
        const UINT i0 = UINT(s);
        taps[d] = {i0, std::min(i0 + 1, src - 1), uint32_t((s - i0) * 256 + 0.5)};
    }
    return taps;
}

// Premultiplied channels in 8.8 fixed point for interpolation.
inline void Premul(uint32_t p, uint32_t c[4]) {
    const uint32_t a = p >> 24;
    c[0] = (p & 0xFF) * a;
    c[1] = ((p >> 8) & 0xFF) * a;
    c[2] = ((p >> 16) & 0xFF) * a;
    c[3] = a * 255;
}
}  // namespace

bool ScaledArgb(GpImage& image, UINT w, UINT h, std::vector<uint32_t>& out) {
    if (!FitsPixelCap(w, h)) return false;
    if (image.spec.vector) {
        Raster r;
        if (!image.input || !image.input->Render(image.file, image.spec, w, h, r)) return false;
        out = ToArgb(r, image.spec.palette);
        return true;
    }
    Raster reduced;
    const bool fromReduced = !image.decoded && image.input && w < image.spec.width && h < image.spec.height &&
                             image.input->ReadReducedPixels(image.file, image.spec, w, h, reduced);
    if (!fromReduced && image.EnsurePixels() != Ok) return false;
    const Raster& src = fromReduced ? reduced : image.pixels;
    const std::vector<Tap> tx = Taps(src.width, w), ty = Taps(src.height, h);
    std::vector<uint32_t> row0(src.width), row1(src.width);
    out.assign(size_t(w) * h, 0);
    UINT loaded0 = UINT(-1), loaded1 = UINT(-1);
    for (UINT y = 0; y < h; ++y) {
        const Tap& vy = ty[y];
        if (loaded0 != vy.i0) { RowToArgb(src, image.spec.palette, vy.i0, row0.data()); loaded0 = vy.i0; }
        if (loaded1 != vy.i1) { RowToArgb(src, image.spec.palette, vy.i1, row1.data()); loaded1 = vy.i1; }
        uint32_t* o = out.data() + size_t(y) * w;
        for (UINT x = 0; x < w; ++x) {
            const Tap& vx = tx[x];
            uint32_t a[4], b[4], c[4], d[4];
            Premul(row0[vx.i0], a);
            Premul(row0[vx.i1], b);
            Premul(row1[vx.i0], c);
            Premul(row1[vx.i1], d);
            uint64_t v[4];
            for (int k = 0; k < 4; ++k) {
                const uint64_t top = uint64_t(a[k]) * (256 - vx.f) + uint64_t(b[k]) * vx.f;
                const uint64_t bottom = uint64_t(c[k]) * (256 - vx.f) + uint64_t(d[k]) * vx.f;
                v[k] = top * (256 - vy.f) + bottom * vy.f;  // scaled by 65536
            }
            const uint64_t alpha255 = v[3];  // alpha * 255 * 65536
            if (alpha255 == 0) { o[x] = 0; continue; }
            uint32_t px = 0;
            for (int k = 0; k < 3; ++k) {
                const uint64_t ch = std::min<uint64_t>(255, (v[k] * 255 + alpha255 / 2) / alpha255);
                px |= uint32_t(ch) << (8 * k);
            }
            const uint64_t alpha = std::min<uint64_t>(255, (alpha255 / 255 + 32768) >> 16);
            o[x] = px | uint32_t(alpha) << 24;
        }
    }
    return true;
}

}  // namespace gdip
