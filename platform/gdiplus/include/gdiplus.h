// The imaging stand-in's umbrella header: types, flat functions and the
// small object wrappers that remember the status of their last call.
#pragma once
#include "gdiplusflat.h"
#include "gdiplustypes.h"

namespace Gdiplus {

// Wraps the flat image and graphics functions in objects that own one native handle and store a
// status. A constructor makes the handle and sets lastResult; later calls pass the handle on and
// go through Track, or the same steps in Graphics, which records failures. Callers check
// GetLastStatus after construction, because a failed one leaves the handle null and throws
// nothing. Bitmap adds pixel locking to Image, and Graphics draws one Image onto another that must
// stay alive while it is drawn on.
class Image {
public:
    explicit Image(const WCHAR* filename) { lastResult = DllExports::GdipLoadImageFromFile(filename, &native); }
    virtual ~Image() { if (native) DllExports::GdipDisposeImage(native); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Reading the status clears it, so a later call starts fresh.
    Status GetLastStatus() const { Status s = lastResult; lastResult = Ok; return s; }
    GpImage* Native() const { return native; }

    // The local starts as undefined, so a failing call returns that value while Track keeps the
    // reason. The numeric getters below do the same with 0, which makes 0 ambiguous until the
    // status is read.
    PixelFormat GetPixelFormat() const { PixelFormat f = PixelFormatUndefined; Track(DllExports::GdipGetImagePixelFormat(native, &f)); return f; }
    UINT GetWidth() const { UINT v = 0; Track(DllExports::GdipGetImageWidth(native, &v)); return v; }
    UINT GetHeight() const { UINT v = 0; Track(DllExports::GdipGetImageHeight(native, &v)); return v; }
    UINT GetFlags() const { UINT v = 0; Track(DllExports::GdipGetImageFlags(native, &v)); return v; }
    REAL GetHorizontalResolution() const { REAL v = 0; Track(DllExports::GdipGetImageHorizontalResolution(native, &v)); return v; }
    REAL GetVerticalResolution() const { REAL v = 0; Track(DllExports::GdipGetImageVerticalResolution(native, &v)); return v; }
    Status GetRawFormat(GUID* format) const { return Track(DllExports::GdipGetImageRawFormat(native, format)); }
    INT GetPaletteSize() const { INT v = 0; Track(DllExports::GdipGetImagePaletteSize(native, &v)); return v; }
    Status GetPalette(ColorPalette* palette, INT size) const { return Track(DllExports::GdipGetImagePalette(native, palette, size)); }
    Status Save(const WCHAR* filename, const CLSID* clsid, const EncoderParameters* params = nullptr) {
        return Track(DllExports::GdipSaveImageToFile(native, filename, clsid, params));
    }
    // A new image the caller deletes; null when it could not be made.
    Image* GetThumbnailImage(UINT width, UINT height, GetThumbnailImageAbort callback = nullptr, void* data = nullptr) {
        GpImage* thumb = nullptr;
        // A failure is recorded on this image, the source, since there is no new object to carry
        // it.
        if (Track(DllExports::GdipGetImageThumbnail(native, width, height, &thumb, callback, data)) != Ok) return nullptr;
        // The new object takes over the handle, and its destructor disposes it.
        return new Image(thumb, Ok);
    }

protected:
    // Adopts a handle that is already made. Bitmap passes null here and fills in the handle from
    // its own constructor body.
    Image(GpImage* image, Status status) : native(image), lastResult(status) {}
    // Stores failures only, so a success does not hide an earlier error: a failed GetWidth
    // followed by a good GetHeight still reports the first failure.
    Status Track(Status s) const { if (s != Ok) lastResult = s; return s; }
    GpImage* native = nullptr;
    // Mutable because const getters record errors and GetLastStatus resets the value.
    mutable Status lastResult = Ok;
};

class Bitmap final : public Image {
public:
    // Unlike the Image constructor, this one decodes the pixels at once, so damaged pixel data
    // shows up in the status here.
    explicit Bitmap(const WCHAR* filename) : Image(nullptr, Ok) {
        GpBitmap* b = nullptr;
        lastResult = DllExports::GdipCreateBitmapFromFile(filename, &b);
        // Both classes are opaque in this header, so the compiler cannot convert between them. The
        // cast relies on the GpImage part lying at the start of a GpBitmap.
        native = reinterpret_cast<GpImage*>(b);
    }
    Bitmap(INT width, INT height, PixelFormat format) : Image(nullptr, Ok) {
        GpBitmap* b = nullptr;
        // A null scan0 asks for memory owned by the bitmap, and the stride of 0 is then not looked
        // at.
        lastResult = DllExports::GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &b);
        native = reinterpret_cast<GpImage*>(b);
    }
    Bitmap(const BITMAPINFO* info, void* bits) : Image(nullptr, Ok) {
        GpBitmap* b = nullptr;
        lastResult = DllExports::GdipCreateBitmapFromGdiDib(info, bits, &b);
        native = reinterpret_cast<GpImage*>(b);
    }
    GpBitmap* NativeBitmap() const { return reinterpret_cast<GpBitmap*>(native); }
    Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data) {
        return Track(DllExports::GdipBitmapLockBits(NativeBitmap(), rect, flags, format, data));
    }
    Status UnlockBits(BitmapData* data) { return Track(DllExports::GdipBitmapUnlockBits(NativeBitmap(), data)); }
};

class Graphics final {
public:
    explicit Graphics(Image* image) { lastResult = DllExports::GdipGetImageGraphicsContext(image->Native(), &native); }
    ~Graphics() { if (native) DllExports::GdipDeleteGraphics(native); }
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    Status GetLastStatus() const { Status s = lastResult; lastResult = Ok; return s; }
    // The source rectangle must cover the whole source image and be given in UnitPixel; the
    // destination may have another size, and the image is scaled to it.
    Status DrawImage(Image* image, const Rect& dst, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit unit) {
        Status s = DllExports::GdipDrawImageRectRectI(native, image->Native(), dst.X, dst.Y, dst.Width, dst.Height, srcx, srcy,
                                                     srcwidth, srcheight, unit, nullptr, nullptr, nullptr);
        if (s != Ok) lastResult = s;
        return s;
    }

private:
    GpGraphics* native = nullptr;
    mutable Status lastResult = Ok;
};

}  // namespace Gdiplus
