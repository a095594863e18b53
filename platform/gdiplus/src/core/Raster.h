// Pixel buffers of the imaging stand-in: one raster per image, rows counted
// from the top, a stride that may be negative (bottom-up memory of a DIB).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gdiplustypes.h"

namespace gdip {

using Gdiplus::ARGB;
using Gdiplus::PixelFormat;
using Gdiplus::REAL;
using Gdiplus::Status;

// No file may make us allocate more than this many pixels.
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;
inline bool FitsPixelCap(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF && width * height <= kMaxPixels;
}

struct Palette {
    UINT flags = 0;
    std::vector<ARGB> entries;
    // Out-of-range indices read the last entry (or black), never past the table.
    ARGB At(size_t i) const { return entries.empty() ? 0xFF000000u : entries[i < entries.size() ? i : entries.size() - 1]; }
};

Palette GreyPalette(unsigned levels);
bool IsGreyRamp(const Palette& p);

class Raster final {
public:
    UINT width = 0, height = 0;
    PixelFormat format = Gdiplus::PixelFormatUndefined;
    INT stride = 0;
    BYTE* scan0 = nullptr;  // top row

    // Own storage, DWORD-aligned rows; false when the size is refused.
    bool Allocate(UINT w, UINT h, PixelFormat f);
    // Rows living elsewhere (a caller's DIB); nothing is copied.
    void Borrow(UINT w, UINT h, PixelFormat f, BYTE* top, INT rowStride);
    // Keeps rows a caller lent of this size and format, else allocates.
    bool Prepare(UINT w, UINT h, PixelFormat f) { return (scan0 && width == w && height == h && format == f) || Allocate(w, h, f); }
    BYTE* Row(UINT y) const { return scan0 + ptrdiff_t(y) * stride; }
    bool Empty() const { return scan0 == nullptr; }
    static size_t MinStride(UINT w, PixelFormat f) { return ((size_t(Gdiplus::GetPixelFormatSize(f)) * w + 31) / 32) * 4; }

private:
    // Zeroed pixel memory; large stores are mapped with huge pages so a
    // decode does not pay one page fault per 4 KiB.
    struct Store {
        BYTE* bytes = nullptr;
        size_t size = 0;
        bool mapped = false;
        Store() = default;
        Store(const Store&) = delete;
        Store& operator=(const Store&) = delete;
        ~Store() { Free(); }
        bool Reset(size_t n);
        void Free() noexcept;
    };
    Store storage_;
};

// One row as straight ARGB (blue, green, red, alpha bytes in memory).
void RowToArgb(const Raster& r, const Palette& p, UINT y, uint32_t* out);
// The whole raster as straight ARGB, top row first.
std::vector<uint32_t> ToArgb(const Raster& r, const Palette& p);

}  // namespace gdip
