// The flat functions: codec lists, images and bitmaps, locked bits, drawing
// and saving. Every function checks its handles and answers a status.
#include <atomic>
#include <cmath>
#include <cstring>

#include "Objects.h"
#include "gdiplus.h"

namespace Gdiplus {

using gdip::FormatEntry;

namespace {
// Implements the flat entry points over image objects that hold a description in spec and, once
// decoded is set, a raster in pixels. File images start from their bytes, and EnsurePixels
// supplies the raster where a path needs it; images made from memory start decoded. Locking hands
// out rows directly, as an ARGB copy, or in the caller's buffer, and a flag allows one lock at a
// time until unlock. Saving encodes into a byte buffer before committing it to the target file,
// and JPEG turning works on the file bytes instead of the raster.
std::atomic<ULONG_PTR> g_startCount{0};

// Each listed format counts as a decoder; those with a makeOutput function count as encoders too.
template <bool Encoders>
UINT CodecCount() {
    UINT n = 0;
    for (const FormatEntry& f : gdip::AllFormats())
        if (!Encoders || f.makeOutput) ++n;
    return n;
}

// The size returned here is what Codecs expects, so callers ask for it first and then allocate.
template <bool Encoders>
GpStatus CodecsSize(UINT* num, UINT* size) {
    if (!num || !size) return InvalidParameter;
    *num = CodecCount<Encoders>();
    *size = *num * UINT(sizeof(ImageCodecInfo));
    return Ok;
}

template <bool Encoders>
GpStatus Codecs(UINT num, UINT size, ImageCodecInfo* out) {
    // The count must match exactly, while a larger buffer is accepted. This check is what bounds
    // the writes through out below.
    if (!out || num != CodecCount<Encoders>() || size < num * sizeof(ImageCodecInfo)) return InvalidParameter;
    for (const FormatEntry& f : gdip::AllFormats()) {
        if (Encoders && !f.makeOutput) continue;
        ImageCodecInfo info{};
        info.Clsid = f.clsid;
        info.FormatID = f.rawFormat;
        info.CodecName = f.name;
        info.FormatDescription = f.name;
        info.FilenameExtension = f.extensions;
        info.MimeType = f.mime;
        // A format without an encoder is reported as a vector format, one with an encoder as a
        // bitmap format.
        info.Flags = (Encoders ? ImageCodecFlagsEncoder : ImageCodecFlagsDecoder) | ImageCodecFlagsBuiltin |
                     (f.makeOutput ? ImageCodecFlagsSupportBitmap : ImageCodecFlagsSupportVector);
        info.Version = 1;
        *out++ = info;
    }
    return Ok;
}

// Decoding may give another format than the header announced, so the raster's own format counts
// once it exists.
PixelFormat FormatOf(const GpImage* image) { return image->decoded ? image->pixels.format : image->spec.format; }

// Makes a decoded 32-bit image owned by the caller. Null means the pixels could not be allocated.
GpBitmap* NewBitmapArgb(UINT w, UINT h) {
    auto* b = new GpBitmap;
    if (!b->pixels.Allocate(w, h, PixelFormat32bppARGB)) {
        delete b;
        return nullptr;
    }
    b->spec.width = w;
    b->spec.height = h;
    b->spec.format = PixelFormat32bppARGB;
    b->spec.flags = ImageFlagsHasAlpha | ImageFlagsColorSpaceRGB;
    b->decoded = true;
    return b;
}

const EncoderParameter* FindParam(const EncoderParameters* params, const GUID& id) {
    if (!params) return nullptr;
    for (UINT i = 0; i < params->Count; ++i) {
        const EncoderParameter& p = params->Parameter[i];
        // An entry with the right id but another type or no value is passed over, so the search
        // goes on and the caller sees it as not given.
        if (p.Guid == id && p.NumberOfValues >= 1 && p.Type == EncoderParameterValueTypeLong && p.Value) return &p;
    }
    return nullptr;
}
}  // namespace

// Hands out nonzero tokens counting up from 1. The counter is atomic, so calls from several
// threads get different tokens.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
    if (!token || !input) return InvalidParameter;
    *token = ++g_startCount;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR) {}

namespace DllExports {

GpStatus GdipGetImageDecodersSize(UINT* num, UINT* size) { return CodecsSize<false>(num, size); }
GpStatus GdipGetImageDecoders(UINT num, UINT size, ImageCodecInfo* out) { return Codecs<false>(num, size, out); }
GpStatus GdipGetImageEncodersSize(UINT* num, UINT* size) { return CodecsSize<true>(num, size); }
GpStatus GdipGetImageEncoders(UINT num, UINT size, ImageCodecInfo* out) { return Codecs<true>(num, size, out); }

GpStatus GdipLoadImageFromFile(const WCHAR* filename, GpImage** image) {
    if (!filename || !image) return InvalidParameter;
    *image = nullptr;
    std::vector<BYTE> bytes;
    if (Status s = gdip::ReadFileBytes(filename, bytes); s != Ok) return s;
    // A bitmap object, so its pixels can be locked without a second load.
    auto loaded = std::make_unique<GpBitmap>();
    // The unique_ptr deletes the object when opening fails, and the caller's pointer is still null
    // by then.
    if (Status s = gdip::OpenImage(std::move(bytes), *loaded); s != Ok) return s;
    *image = loaded.release();
    return Ok;
}

GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) {
    if (!filename || !bitmap) return InvalidParameter;
    *bitmap = nullptr;
    std::vector<BYTE> bytes;
    if (Status s = gdip::ReadFileBytes(filename, bytes); s != Ok) return s;
    auto loaded = std::make_unique<GpBitmap>();
    if (Status s = gdip::OpenImage(std::move(bytes), *loaded); s != Ok) return s;
    // Decoding here makes bad pixel data fail the creation itself, not a later lock or draw.
    if (Status s = loaded->EnsurePixels(); s != Ok) return s;
    *bitmap = loaded.release();
    return Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
    if (!image) return InvalidParameter;
    delete image;
    return Ok;
}

GpStatus GdipGetImageType(GpImage* image, ImageType* type) {
    if (!image || !type) return InvalidParameter;
    *type = image->spec.vector ? ImageTypeMetafile : ImageTypeBitmap;
    return Ok;
}

GpStatus GdipGetImageRawFormat(GpImage* image, GUID* format) {
    if (!image || !format) return InvalidParameter;
    *format = image->RawFormat();
    return Ok;
}

GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
    if (!image || !format) return InvalidParameter;
    *format = FormatOf(image);
    return Ok;
}

GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
    if (!image || !width) return InvalidParameter;
    *width = image->spec.width;
    return Ok;
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
    if (!image || !height) return InvalidParameter;
    *height = image->spec.height;
    return Ok;
}

GpStatus GdipGetImageFlags(GpImage* image, UINT* flags) {
    if (!image || !flags) return InvalidParameter;
    *flags = image->spec.flags;
    return Ok;
}

GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution) {
    if (!image || !resolution) return InvalidParameter;
    *resolution = image->spec.dpiX;
    return Ok;
}

GpStatus GdipGetImageVerticalResolution(GpImage* image, REAL* resolution) {
    if (!image || !resolution) return InvalidParameter;
    *resolution = image->spec.dpiY;
    return Ok;
}

GpStatus GdipGetImagePaletteSize(GpImage* image, INT* size) {
    // Two UINT fields and four bytes per colour: 256 entries need 8 + 1024 = 1032 bytes, and an
    // image without a palette still reports 8.
    if (!image || !size) return InvalidParameter;
    *size = INT(2 * sizeof(UINT) + image->spec.palette.entries.size() * sizeof(ARGB));
    return Ok;
}

GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size) {
    if (!image || !palette) return InvalidParameter;
    const gdip::Palette& p = image->spec.palette;
    // The sign is tested first, because a negative size would turn into a huge size_t and pass the
    // comparison.
    if (size < 0 || size_t(size) < 2 * sizeof(UINT) + p.entries.size() * sizeof(ARGB)) return InsufficientBuffer;
    palette->Flags = p.flags;
    palette->Count = UINT(p.entries.size());
    if (!p.entries.empty()) std::memcpy(palette->Entries, p.entries.data(), p.entries.size() * sizeof(ARGB));
    return Ok;
}

GpStatus GdipGetImageThumbnail(GpImage* image, UINT thumbWidth, UINT thumbHeight, GpImage** thumbImage,
                               GetThumbnailImageAbort, void*) {
    if (!image || !thumbImage) return InvalidParameter;
    *thumbImage = nullptr;
    // Both sides must be given; 0 is not taken as a request for a default size.
    if (thumbWidth == 0 || thumbHeight == 0 || !gdip::FitsPixelCap(thumbWidth, thumbHeight)) return InvalidParameter;
    std::vector<uint32_t> argb;
    // A failure here may also be a source that cannot be decoded; the caller sees OutOfMemory in
    // either case.
    if (!gdip::ScaledArgb(*image, thumbWidth, thumbHeight, argb)) return OutOfMemory;
    GpBitmap* thumb = NewBitmapArgb(thumbWidth, thumbHeight);
    if (!thumb) return OutOfMemory;
    for (UINT y = 0; y < thumbHeight; ++y)
        std::memcpy(thumb->pixels.Row(y), argb.data() + size_t(y) * thumbWidth, size_t(thumbWidth) * 4);
    *thumbImage = thumb;
    return Ok;
}

namespace {
// Takes only non-empty rectangles that lie fully inside, without clipping them. In an image 100
// wide, X 90 with Width 10 fits and Width 11 does not. The sign tests come first because the casts
// would turn negative values into large ones.
bool InsideImage(const Rect& r, UINT width, UINT height) {
    return r.X >= 0 && r.Y >= 0 && r.Width > 0 && r.Height > 0 && UINT(r.X + r.Width) <= width && UINT(r.Y + r.Height) <= height;
}

// A read lock into the caller's rows. A raster image not decoded yet whose
// own format is asked for whole is decoded straight into them; otherwise the
// decoded rows are copied, in their own format or as straight ARGB.
GpStatus LockIntoCallerRows(GpBitmap& bitmap, const Rect& r, UINT flags, PixelFormat format, BitmapData& data) {
    if (!data.Scan0 || data.Stride == 0) return InvalidParameter;
    // Unlocking copies nothing back, so changes made in the caller's buffer would not reach the
    // image.
    if (flags & ImageLockModeWrite) return NotImplemented;
    // Only the pixels' bytes are written; the caller's row padding is left alone.
    const size_t rowBytes = (size_t(GetPixelFormatSize(format)) * UINT(r.Width) + 7) / 8;
    // The stride may be negative for bottom-up memory, so its size is compared without the sign.
    if (GetPixelFormatSize(format) == 0 || size_t(std::abs(data.Stride)) < rowBytes) return InvalidParameter;
    auto* rows = static_cast<BYTE*>(data.Scan0);
    const gdip::ImageSpec& spec = bitmap.spec;
    // These conditions allow decoding without an extra raster: the file is still undecoded, and
    // the request matches it in format and full size. The image stays undecoded afterwards, so a
    // later use decodes it again.
    if (!bitmap.decoded && bitmap.input && !spec.vector && format == spec.format && r.X == 0 && r.Y == 0 &&
        UINT(r.Width) == spec.width && UINT(r.Height) == spec.height) {
        gdip::Raster lent;
        // The raster uses the caller's rows as its storage, so the decoder can write straight into
        // them.
        lent.Borrow(spec.width, spec.height, format, rows, data.Stride);
        if (!bitmap.input->ReadPixels(bitmap.file, spec, lent) || lent.Empty()) return OutOfMemory;
        if (lent.scan0 != rows)  // the decoder kept its own rows
            for (UINT y = 0; y < lent.height; ++y) std::memcpy(rows + ptrdiff_t(y) * data.Stride, lent.Row(y), rowBytes);
        return Ok;
    }
    if (Status s = bitmap.EnsurePixels(); s != Ok) return s;
    const gdip::Raster& px = bitmap.pixels;
    const UINT bpp = GetPixelFormatSize(px.format);
    for (INT y = 0; y < r.Height; ++y) {
        // The signed offset lets a negative stride step backwards: with -400, row 2 starts 800
        // bytes before Scan0.
        BYTE* to = rows + ptrdiff_t(y) * data.Stride;
        if (format == px.format) {
            // Below 8 bits the first pixel must start on a byte. At 4 bits X 2 is byte 1, but X 3
            // is bit 12, in the middle of a byte, and is refused.
            if (bpp < 8 && (r.X * bpp) % 8 != 0) return InvalidParameter;
            std::memcpy(to, px.Row(UINT(r.Y + y)) + size_t(r.X) * bpp / 8, rowBytes);
        } else if (format == PixelFormat32bppARGB) {
            // RowToArgb converts a whole row, so the scratch row has the image's width and the
            // wanted part is copied from it.
            std::vector<uint32_t> argb(px.width);
            gdip::RowToArgb(px, spec.palette, UINT(r.Y + y), argb.data());
            std::memcpy(to, argb.data() + r.X, size_t(r.Width) * 4);
        } else {
            return NotImplemented;
        }
    }
    return Ok;
}
}  // namespace

// Gives access to a rectangle, or to the whole image when rect is null, and marks the bitmap
// locked on success. Failures return before the flag is set, so they need no unlock.
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const Rect* rect, UINT flags, PixelFormat format, BitmapData* data) {
    if (!bitmap || !data) return InvalidParameter;
    if (bitmap->locked) return WrongState;
    if (flags & ImageLockModeUserInputBuf) {
        // The size comes from spec because the pixels may not be decoded yet, and this path tries
        // to avoid a separate decode.
        const Rect r = rect ? *rect : Rect{0, 0, INT(bitmap->spec.width), INT(bitmap->spec.height)};
        if (!InsideImage(r, bitmap->spec.width, bitmap->spec.height)) return InvalidParameter;
        if (Status s = LockIntoCallerRows(*bitmap, r, flags, format, *data); s != Ok) return s;
        data->Width = UINT(r.Width);
        data->Height = UINT(r.Height);
        data->PixelFormat = format;
        data->Reserved = 0;
        bitmap->locked = true;
        return Ok;
    }
    if (Status s = bitmap->EnsurePixels(); s != Ok) return s;
    const gdip::Raster& px = bitmap->pixels;
    Rect r = rect ? *rect : Rect{0, 0, INT(px.width), INT(px.height)};
    if (!InsideImage(r, px.width, px.height)) return InvalidParameter;
    const UINT bpp = GetPixelFormatSize(px.format);
    if (format == px.format) {
        if (bpp < 8 && (r.X * bpp) % 8 != 0) return InvalidParameter;
        // The caller gets the image's own memory, so writes change the image at once. The stride
        // is passed on as it is and can be negative for a bottom-up bitmap.
        data->Scan0 = px.Row(UINT(r.Y)) + size_t(r.X) * bpp / 8;
        data->Stride = px.stride;
    } else if (format == PixelFormat32bppARGB && !(flags & ImageLockModeWrite)) {
        // The copy holds full rows even for a narrow rectangle. For an image 100 wide and a
        // rectangle with X 10 and Height 5 it is 2000 bytes, Scan0 starts 40 bytes in, and the
        // stride is 400. Writing is refused for this path, since the copy does not go back.
        bitmap->lockCopy.resize(size_t(px.width) * 4 * UINT(r.Height));
        for (INT y = 0; y < r.Height; ++y)
            gdip::RowToArgb(px, bitmap->spec.palette, UINT(r.Y + y),
                            reinterpret_cast<uint32_t*>(bitmap->lockCopy.data() + size_t(y) * px.width * 4));
        data->Scan0 = bitmap->lockCopy.data() + size_t(r.X) * 4;
        data->Stride = INT(px.width * 4);
    } else {
        return NotImplemented;
    }
    data->Width = UINT(r.Width);
    data->Height = UINT(r.Height);
    data->PixelFormat = format;
    data->Reserved = 0;
    bitmap->locked = true;
    return Ok;
}

GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data) {
    if (!bitmap || !data) return InvalidParameter;
    if (!bitmap->locked) return WrongState;
    // Direct writes are already in the image, so there is nothing to store. Pointers from a
    // converted lock must not be used after this, as the copy is cleared.
    bitmap->locked = false;
    bitmap->lockCopy.clear();
    return Ok;
}

GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0, GpBitmap** bitmap) {
    if (!bitmap) return InvalidParameter;
    *bitmap = nullptr;
    // A depth of 0 rejects the undefined format before any size is computed from it.
    if (width <= 0 || height <= 0 || GetPixelFormatSize(format) == 0 || !gdip::FitsPixelCap(UINT(width), UINT(height)))
        return InvalidParameter;
    auto b = std::make_unique<GpBitmap>();
    if (scan0) {
        // The caller's memory is borrowed, not copied, so it must outlive the bitmap. A negative
        // stride is allowed, with scan0 at the top row.
        if (stride == 0 || size_t(std::abs(stride)) < gdip::Raster::MinStride(UINT(width), format)) return InvalidParameter;
        b->pixels.Borrow(UINT(width), UINT(height), format, scan0, stride);
    } else if (!b->pixels.Allocate(UINT(width), UINT(height), format)) {
        return OutOfMemory;
    }
    b->spec.width = UINT(width);
    b->spec.height = UINT(height);
    b->spec.format = format;
    b->spec.flags = ImageFlagsColorSpaceRGB | (IsAlphaPixelFormat(format) ? UINT(ImageFlagsHasAlpha) : 0u);
    // An indexed format needs a palette to mean anything, so it starts with greys: 256 entries at
    // 8 bits, 2 at 1 bit.
    if (IsIndexedPixelFormat(format)) b->spec.palette = gdip::GreyPalette(1u << GetPixelFormatSize(format));
    b->decoded = true;
    *bitmap = b.release();
    return Ok;
}

GpStatus GdipCreateBitmapFromGdiDib(const BITMAPINFO* info, void* bits, GpBitmap** bitmap) {
    if (!bitmap) return InvalidParameter;
    *bitmap = nullptr;
    if (!info || !bits) return InvalidParameter;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // INT32_MIN is refused because the height is negated below, and that value has no positive
    // 32-bit counterpart.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1 ||
        h.biCompression != BI_RGB)
        return InvalidParameter;
    PixelFormat format;
    switch (h.biBitCount) {
    case 1: format = PixelFormat1bppIndexed; break;
    case 4: format = PixelFormat4bppIndexed; break;
    case 8: format = PixelFormat8bppIndexed; break;
    case 16: format = PixelFormat16bppRGB555; break;
    case 24: format = PixelFormat24bppRGB; break;
    case 32: format = PixelFormat32bppRGB; break;  // the fourth byte is not alpha in a DIB
    default: return InvalidParameter;
    }
    // The sign of the height gives only the row order, so the size drops it.
    const UINT width = UINT(h.biWidth), height = UINT(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    if (!gdip::FitsPixelCap(width, height)) return InvalidParameter;
    auto b = std::make_unique<GpBitmap>();
    const INT stride = INT(gdip::Raster::MinStride(width, format));
    BYTE* base = static_cast<BYTE*>(bits);
    // In a bottom-up bitmap the top row is last in memory. With 3 rows of 16 bytes the raster
    // starts at base + 32 and steps by -16, reaching base at the last row.
    if (h.biHeight > 0)
        b->pixels.Borrow(width, height, format, base + size_t(stride) * (height - 1), -stride);
    else
        b->pixels.Borrow(width, height, format, base, stride);
    if (IsIndexedPixelFormat(format)) {
        const UINT max = 1u << h.biBitCount;
        // Zero or too many means the full table for the depth, so at 4 bits a count of 0 or 20
        // gives 16.
        const UINT count = h.biClrUsed && h.biClrUsed < max ? h.biClrUsed : max;
        // The colour table follows the header. Its position uses biSize because the header may be
        // longer than BITMAPINFOHEADER. Entries are blue, green, red and one unused byte.
        const BYTE* c = reinterpret_cast<const BYTE*>(info) + h.biSize;
        for (UINT i = 0; i < count; ++i)
            b->spec.palette.entries.push_back(0xFF000000u | (ARGB(c[4 * i + 2]) << 16) | (ARGB(c[4 * i + 1]) << 8) | c[4 * i]);
        if (gdip::IsGreyRamp(b->spec.palette)) b->spec.palette.flags = PaletteFlagsGrayScale;
    }
    b->spec.width = width;
    b->spec.height = height;
    b->spec.format = format;
    // None of the formats accepted above has alpha, so no alpha flag is set.
    b->spec.flags = ImageFlagsColorSpaceRGB;
    if (h.biXPelsPerMeter > 0 && h.biYPelsPerMeter > 0) {
        b->spec.dpiX = REAL(h.biXPelsPerMeter * 0.0254);
        b->spec.dpiY = REAL(h.biYPelsPerMeter * 0.0254);
        b->spec.flags |= ImageFlagsHasRealDPI;
    }
    b->decoded = true;
    *bitmap = b.release();
    return Ok;
}

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
    if (!image || !graphics) return InvalidParameter;
    *graphics = nullptr;
    if (image->spec.vector || IsIndexedPixelFormat(FormatOf(image))) return OutOfMemory;  // only 32-bit targets draw
    if (FormatOf(image) != PixelFormat32bppARGB && FormatOf(image) != PixelFormat32bppRGB) return NotImplemented;
    // Drawing writes to the target's raster without checking that it exists, so it is decoded
    // here.
    if (Status s = image->EnsurePixels(); s != Ok) return s;
    auto* g = new GpGraphics;
    // A plain pointer without ownership: the image must not be disposed while it is still drawn
    // on.
    g->target = image;
    *graphics = g;
    return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
    if (!graphics) return InvalidParameter;
    delete graphics;
    return Ok;
}

// Scales the whole source to the destination size, then blends it pixel by pixel. Parts outside
// the target are skipped after scaling, so a partly hidden image keeps its proportions.
GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, INT dstx, INT dsty, INT dstwidth, INT dstheight,
                                INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit,
                                const GpImageAttributes*, DrawImageAbort, void*) {
    if (!graphics || !image || !graphics->target) return InvalidParameter;
    if (srcUnit != UnitPixel || dstwidth <= 0 || dstheight <= 0) return InvalidParameter;
    // Only the whole source is drawn here, as the codec asks.
    if (srcx != 0 || srcy != 0 || UINT(srcwidth) != image->spec.width || UINT(srcheight) != image->spec.height) return NotImplemented;
    if (!gdip::FitsPixelCap(UINT(dstwidth), UINT(dstheight))) return InvalidParameter;
    std::vector<uint32_t> src;
    if (!gdip::ScaledArgb(*image, UINT(dstwidth), UINT(dstheight), src)) return OutOfMemory;
    gdip::Raster& dst = graphics->target->pixels;
    const bool dstAlpha = dst.format == PixelFormat32bppARGB;
    for (INT y = 0; y < dstheight; ++y) {
        const INT ty = dsty + y;
        // The negative case is tested before the cast, which would otherwise make it a large row
        // number.
        if (ty < 0 || UINT(ty) >= dst.height) continue;
        BYTE* row = dst.Row(UINT(ty));
        for (INT x = 0; x < dstwidth; ++x) {
            const INT tx = dstx + x;
            if (tx < 0 || UINT(tx) >= dst.width) continue;
            const uint32_t s = src[size_t(y) * dstwidth + x];
            const unsigned sa = s >> 24;
            BYTE* d = row + size_t(tx) * 4;
            // An opaque source pixel, or an empty one below it, needs no mixing and is copied. The
            // empty case also keeps the division below away from colour that counts for nothing.
            if (sa == 255 || (dstAlpha && d[3] == 0)) {
                std::memcpy(d, &s, 4);
                if (!dstAlpha) d[3] = 255;
                continue;
            }
            if (sa == 0) continue;
            // Source over, straight alpha on both sides.
            const unsigned da = dstAlpha ? d[3] : 255;
            // The share of the old pixel that still shows. With source alpha 128 over an opaque
            // pixel it is 127 and the total is 255; colour 200 over 100 then gives (25600 + 12700
            // + 127) / 255 = 150.
            const unsigned dw = da * (255 - sa) / 255;
            const unsigned oa = sa + dw;
            for (int c = 0; c < 3; ++c) {
                const unsigned sc = (s >> (8 * c)) & 0xFF;
                // Dividing by the total alpha gives straight colour again, and half of it is added
                // to round. It cannot be 0, since a source alpha of 0 was skipped above.
                d[c] = BYTE((sc * sa + d[c] * dw + oa / 2) / oa);
            }
            d[3] = dstAlpha ? BYTE(oa) : 255;
        }
    }
    return Ok;
}

// Picks the encoder by its id and encodes into memory first. The commit is reached only after the
// encoding has succeeded.
GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* params) {
    if (!image || !filename || !*filename || !clsidEncoder) return InvalidParameter;
    const FormatEntry* format = gdip::FormatForEncoder(*clsidEncoder);
    if (!format) return FileNotFound;
    nexa::CFileReplacement target(filename, "Sav");
    // A target that cannot be opened for replacement ends the call here, before time is spent on
    // decoding or encoding.
    if (Status begun = gdip::BeginFileReplacement(target); begun != Ok) return begun;
    // Its destructor gives the buffer back on each return path below, so a later load or save can
    // reuse the memory.
    gdip::ScopedBytes encoded;
    std::vector<BYTE>& out = encoded.bytes;
    // A transformation takes over the whole save: the kept file bytes are turned without decoding
    // the raster, and the quality and compression parameters are not read.
    if (const EncoderParameter* t = FindParam(params, EncoderTransformation)) {
        // Turning is lossless only from JPEG data to the JPEG encoder.
        if (format->rawFormat != ImageFormatJPEG) return InvalidParameter;
        if (image->RawFormat() != ImageFormatJPEG) return WrongState;
        if (!gdip::TransformJpeg(image->file, *static_cast<const ULONG*>(t->Value), out)) return ValueOverflow;
        return gdip::CommitFileBytes(target, out);
    }
    gdip::EncodeOptions options;
    if (const EncoderParameter* q = FindParam(params, EncoderQuality)) {
        const ULONG v = *static_cast<const ULONG*>(q->Value);
        // The value is unsigned, so a caller's -1 arrives as a large number and is refused as
        // well.
        if (v > 100) return InvalidParameter;
        options.quality = v;
    }
    if (const EncoderParameter* c = FindParam(params, EncoderCompression)) options.compression = *static_cast<const ULONG*>(c->Value);
    if (Status s = image->EnsurePixels(); s != Ok) return s;
    gdip::ImageSpec spec = image->spec;
    // The encoder must be told the format of the raster it gets, which may differ from the one in
    // the file header. Changing a copy leaves the image's own description alone.
    spec.format = image->pixels.format;
    if (Status s = format->makeOutput()->Write(image->pixels, spec, options, out); s != Ok) return s;
    return gdip::CommitFileBytes(target, out);
}

}  // namespace DllExports
}  // namespace Gdiplus
