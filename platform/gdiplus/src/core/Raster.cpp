// Pixel storage of a bitmap, its palettes and row conversion to 32-bit ARGB.
#include "Raster.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace gdip {

using namespace Gdiplus;

// Holds a bitmap's pixels in memory that is either owned or lent, and turns rows of the supported
// formats into 32-bit ARGB. Allocate takes zeroed storage from Store, while Borrow points the
// raster at a caller's rows; readers then go through the same scan0 and stride in both cases.
// Conversion works a row at a time, with the palette passed in separately because the raster does
// not hold one.
Palette GreyPalette(unsigned levels) {
    Palette p;
    p.flags = PaletteFlagsGrayScale;
    for (unsigned i = 0; i < levels; ++i) {
        // Spreads the levels evenly from black to white: 4 levels give 0, 85, 170 and 255. A
        // single level is black, which also avoids dividing by zero.
        unsigned v = levels > 1 ? i * 255 / (levels - 1) : 0;
        p.entries.push_back(0xFF000000u | (v << 16) | (v << 8) | v);
    }
    return p;
}

// True when entry i is the grey of value i, so an index can serve directly as a grey level. Alpha
// is ignored. GreyPalette(256) passes, but GreyPalette(16) fails at entry 1, which is 17 and not
// 1. An empty palette is not a ramp.
bool IsGreyRamp(const Palette& p) {
    for (size_t i = 0; i < p.entries.size(); ++i)
        if ((p.entries[i] & 0xFFFFFF) != ((i << 16) | (i << 8) | i)) return false;
    return !p.entries.empty();
}

namespace {
constexpr size_t kMapThreshold = size_t(4) << 20;
constexpr size_t kHugePage = size_t(2) << 20;
}  // namespace

bool Raster::Store::Reset(size_t n) {
    Free();
    if (n >= kMapThreshold) {
        // Rounds up to whole 2 MiB blocks, so 5 MiB becomes 6 MiB. The rounded length is what size
        // keeps, since Free must unmap the full range.
        const size_t rounded = (n + kHugePage - 1) / kHugePage * kHugePage;
        void* p = ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
        ::madvise(p, rounded, MADV_HUGEPAGE);  // a hint; plain pages work too
        bytes = static_cast<BYTE*>(p);
        size = rounded;
        mapped = true;
        return true;
    }
    // Zero-filled like the anonymous mapping above, so both paths give the same starting pixels.
    // Asking for at least one byte keeps a null result meaning failure, even when n is 0.
    bytes = static_cast<BYTE*>(std::calloc(n ? n : 1, 1));
    size = n;
    return bytes != nullptr;
}

void Raster::Store::Free() noexcept {
    if (!bytes) return;
    if (mapped)
        ::munmap(bytes, size);
    else
        std::free(bytes);
    bytes = nullptr;
    size = 0;
    mapped = false;
}

// The size and format are checked before the storage is touched, so a refused request leaves the
// raster as it was.
bool Raster::Allocate(UINT w, UINT h, PixelFormat f) {
    if (!FitsPixelCap(w, h) || GetPixelFormatSize(f) == 0) return false;
    size_t rowBytes = MinStride(w, f);
    if (!storage_.Reset(rowBytes * h)) return false;
    width = w;
    height = h;
    format = f;
    stride = INT(rowBytes);
    scan0 = storage_.bytes;
    return true;
}

// Frees the raster's own storage but takes no ownership of the lent rows: the caller must keep
// them alive while the raster uses them.
void Raster::Borrow(UINT w, UINT h, PixelFormat f, BYTE* top, INT rowStride) {
    storage_.Free();
    width = w;
    height = h;
    format = f;
    stride = rowStride;
    scan0 = top;
}

static inline uint32_t Pack(unsigned b, unsigned g, unsigned r, unsigned a) { return b | (g << 8) | (r << 16) | (a << 24); }

void RowToArgb(const Raster& r, const Palette& p, UINT y, uint32_t* out) {
    const BYTE* s = r.Row(y);
    const UINT w = r.width;
    switch (r.format) {
    case PixelFormat1bppIndexed:
        // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
        for (UINT x = 0; x < w; ++x) out[x] = p.At((s[x >> 3] >> (7 - (x & 7))) & 1);
        break;
    case PixelFormat4bppIndexed:
        // Two pixels share a byte, the even x in the high half.
        for (UINT x = 0; x < w; ++x) out[x] = p.At((x & 1) ? (s[x >> 1] & 0xF) : (s[x >> 1] >> 4));
        break;
    case PixelFormat8bppIndexed:
        for (UINT x = 0; x < w; ++x) out[x] = p.At(s[x]);
        break;
    case PixelFormat16bppRGB555:
    case PixelFormat16bppRGB565: {
        const bool six = r.format == PixelFormat16bppRGB565;
        for (UINT x = 0; x < w; ++x) {
            unsigned v = s[2 * x] | (s[2 * x + 1] << 8);
            unsigned b = v & 31, g = six ? (v >> 5) & 63 : (v >> 5) & 31, rr = six ? (v >> 11) & 31 : (v >> 10) & 31;
            // Scales each channel so that its maximum reaches 255: a 5-bit 16 becomes 131, and 31
            // becomes 255.
            out[x] = Pack(b * 255 / 31, six ? g * 255 / 63 : g * 255 / 31, rr * 255 / 31, 255);
        }
        break;
    }
    case PixelFormat24bppRGB:
        for (UINT x = 0; x < w; ++x) out[x] = Pack(s[3 * x], s[3 * x + 1], s[3 * x + 2], 255);
        break;
    case PixelFormat32bppRGB:
        for (UINT x = 0; x < w; ++x) out[x] = Pack(s[4 * x], s[4 * x + 1], s[4 * x + 2], 255);
        break;
    case PixelFormat32bppARGB:
        std::memcpy(out, s, size_t(w) * 4);
        break;
    case PixelFormat32bppPARGB:
        for (UINT x = 0; x < w; ++x) {
            unsigned a = s[4 * x + 3];
            // Undoes the alpha multiplication, rounding to nearest: colour 64 at alpha 128 gives
            // (16320 + 64) / 128 = 128. Zero alpha gives 0, as there is nothing to divide by.
            auto un = [a](unsigned c) { return a ? (c * 255 + a / 2) / a : 0u; };
            out[x] = Pack(un(s[4 * x]), un(s[4 * x + 1]), un(s[4 * x + 2]), a);
        }
        break;
    case PixelFormat48bppRGB: {
        auto* q = reinterpret_cast<const uint16_t*>(s);
        // Keeps the high byte of each 16-bit channel, so 0x80FF becomes 0x80.
        for (UINT x = 0; x < w; ++x) out[x] = Pack(q[3 * x] >> 8, q[3 * x + 1] >> 8, q[3 * x + 2] >> 8, 255);
        break;
    }
    case PixelFormat64bppARGB: {
        auto* q = reinterpret_cast<const uint16_t*>(s);
        for (UINT x = 0; x < w; ++x) out[x] = Pack(q[4 * x] >> 8, q[4 * x + 1] >> 8, q[4 * x + 2] >> 8, q[4 * x + 3] >> 8);
        break;
    }
    default:
        // A format without a case above comes out as transparent black, so out is filled whatever
        // the format.
        std::memset(out, 0, size_t(w) * 4);
    }
}

std::vector<uint32_t> ToArgb(const Raster& r, const Palette& p) {
    // The result is packed with no padding between rows, so pixel (x, y) is at y * width + x
    // whatever the raster's stride.
    std::vector<uint32_t> out(size_t(r.width) * r.height);
    for (UINT y = 0; y < r.height; ++y) RowToArgb(r, p, y, out.data() + size_t(y) * r.width);
    return out;
}

}  // namespace gdip
