// Metafiles drawn into rasters through the imaging stand-in's metafile
// images, the same renderers that read metafile files.
#include "MetafileToDib.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>

#include "gdiplus.h"

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

constexpr LONG kLargestSide = 32767;

// Both entry points call this first, so the division by width and the scaling work on positive
// values.
bool SizeFits(LONG width, LONG height, int xPercent, int yPercent) {
    return width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide && xPercent >= 1 &&
           xPercent <= 1000 && yPercent >= 1 && yPercent <= 1000;
}

// Releases a flat object on every exit.
template <class T, GpStatus (*Dispose)(T*)>
struct CFlat {
    // Filled in through its address by a create call or at initialization; it stays null when
    // creation fails, and then nothing is disposed.
    T* object = nullptr;
    ~CFlat() {
        if (object) Dispose(object);
    }
};
GpStatus DisposeImage(GpImage* image) { return GdipDisposeImage(image); }
// The template needs a function taking exactly T*, hence this wrapper with its cast.
GpStatus DisposeBitmap(GpBitmap* bitmap) { return GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap)); }

// Draws the whole metafile image at w x h on white and copies it into a 24-bit raster.
CErrorAutoThrow Draw(GpImage* picture, LONG w, LONG h, CRowIteratorBands& raster) {
    // The picture's own size becomes the source rectangle, so the drawing stretches all of it to w
    // x h.
    UINT pictureWidth = 0, pictureHeight = 0;
    GdipGetImageWidth(picture, &pictureWidth);
    GdipGetImageHeight(picture, &pictureHeight);
    CFlat<GpBitmap, DisposeBitmap> canvas;
    if (GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppRGB, nullptr, &canvas.object) != Ok) return QERR::OutOfMemory;
    GpGraphics* graphics = nullptr;
    if (GdipGetImageGraphicsContext(reinterpret_cast<GpImage*>(canvas.object), &graphics) != Ok) return QERR::OutOfMemory;
    const GpStatus drawn = GdipDrawImageRectRectI(graphics, picture, 0, 0, w, h, 0, 0, INT(pictureWidth),
                                                  INT(pictureHeight), UnitPixel, nullptr, nullptr, nullptr);
    // Deleted before the status is tested, so a failed drawing releases it too.
    GdipDeleteGraphics(graphics);
    if (drawn != Ok) return drawn == OutOfMemory ? QERR::OutOfMemory : QERR::MetafileDecode;

    BitmapData locked{};
    const Rect all{0, 0, w, h};
    if (GdipBitmapLockBits(canvas.object, &all, ImageLockModeRead, PixelFormat32bppRGB, &locked) != Ok)
        return QERR::OutOfMemory;
    // Rows go into a local raster, and the caller's is assigned only after the last one, so a
    // failure leaves it as it was.
    CRowIteratorBands made;
    CErrorAutoThrow result = made.Create(w, h, eQPF_24BitRGB);
    for (LONG y = 0; y < h && !result.IsError(); ++y) {
        BYTE* row = nullptr;
        result = made.GetRow(row, y);
        if (result.IsError()) break;
        // Stride is widened before multiplying, since the byte offset in a tall, wide image can
        // exceed 32 bits.
        const BYTE* source = static_cast<const BYTE*>(locked.Scan0) + ptrdiff_t(locked.Stride) * y;
        // Keeps three of each pixel's four bytes: pixel 2 moves from bytes 8-10 to bytes 6-8.
        for (LONG x = 0; x < w; ++x) std::memcpy(row + 3 * x, source + 4 * x, 3);
        made.ReleaseRow(y);
    }
    // Reached after a row failure as well, because the loop breaks instead of returning.
    GdipBitmapUnlockBits(canvas.object, &locked);
    if (result.IsError()) return result;
    raster = made;
    return QERR::Success;
}

// Rounds down but not below one pixel: 150 at 33 percent gives 49, and 5 at 10 percent gives 1
// instead of 0.
LONG Scaled(LONG side, int percent) { return LONG(std::max<int64_t>(1, int64_t(side) * percent / 100)); }

}  // namespace

CErrorAutoThrow MetaToDIB(HWND, HMETAFILE metafile, CRowIteratorBands& raster, const RECT& bounds, LONG width,
                          LONG height, bool, int xPercent, int yPercent) {
    if (!SizeFits(width, height, xPercent, yPercent) || GetMetaFileBitsEx(metafile, 0, nullptr) == 0)
        return QERR::InvalidArgument;
    // The frame travels in a placeable header, whose fields are 16-bit.
    const int64_t left = std::min(bounds.left, bounds.right), right = std::max(bounds.left, bounds.right);
    // Sorting the edges accepts bounds given in either direction; a mirrored frame is drawn as its
    // upright equal.
    const int64_t top = std::min(bounds.top, bounds.bottom), bottom = std::max(bounds.top, bounds.bottom);
    if (left < INT16_MIN || right > INT16_MAX || top < INT16_MIN || bottom > INT16_MAX || left == right || top == bottom)
        return QERR::InvalidArgument;
    WmfPlaceableFileHeader header{};
    header.BoundingBox = {SHORT(left), SHORT(top), SHORT(right), SHORT(bottom)};
    // Units per inch that make the frame come out at the wanted width at 96 pixels per inch. A
    // frame 1000 units wide for 200 pixels gives 480. The clamp keeps a tiny frame from giving 0
    // and a huge one from overflowing the 16-bit field.
    header.Inch = SHORT(std::clamp<int64_t>((right - left) * 96 / width, 1, INT16_MAX));
    GpMetafile* picture = nullptr;
    // FALSE leaves the metafile handle with the caller; only the picture made from it is disposed
    // here.
    if (GdipCreateMetafileFromWmf(metafile, FALSE, &header, &picture) != Ok) return QERR::MetafileDecode;
    CFlat<GpImage, DisposeImage> owned{reinterpret_cast<GpImage*>(picture)};
    return Draw(owned.object, Scaled(width, xPercent), Scaled(height, yPercent), raster);
}

// An enhanced metafile carries its own frame, so the bounds are not used and no placeable header
// is built.
CErrorAutoThrow EnhancedMetaToDIB(HWND, HENHMETAFILE metafile, CRowIteratorBands& raster, const RECT&, LONG width,
                                  LONG height, bool, int xPercent, int yPercent) {
    if (!SizeFits(width, height, xPercent, yPercent) || GetEnhMetaFileBits(metafile, 0, nullptr) == 0)
        return QERR::InvalidArgument;
    GpMetafile* picture = nullptr;
    if (GdipCreateMetafileFromEmf(metafile, FALSE, &picture) != Ok) return QERR::MetafileDecode;
    CFlat<GpImage, DisposeImage> owned{reinterpret_cast<GpImage*>(picture)};
    return Draw(owned.object, Scaled(width, xPercent), Scaled(height, yPercent), raster);
}
