// Decoding: checks the request, asks the conduit what it wants, reads the
// file with the imaging platform and hands over the header, the encode
// parameters and the pixels (or a thumbnail) as graphics-library rasters.
// Memory files are decoded through a "Sav" temporary file.
#include <sys/mman.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "ConduitRasterRecords.h"
#include "FileRequest.h"
#include "imaging/codec/GdiplusCodec.h"
#include "imaging/codec/GdiplusCodecConduit.h"
#include "imaging/codec/GdiplusCodecRequest.h"
#include "imaging/codec/GdiplusCodecTempFile.h"
#include "QFile.h"
#include "requests/support/QiroTrace.h"
#include "requests/support/OperationGuard.h"

using namespace Gdiplus;
using namespace gdiplus_codec;

namespace {
// Used only when DecodeThumbnail is called without a box.
constexpr SIZE kDefaultThumbnailBox{160, 160};

// A large raster that was just made is not touched yet: backing it with huge
// pages spares the row copy one page fault per 4 KiB. Only a hint.
void AdviseHugePages(const CRowIterator& image) {
    STile tile{};
    // Rasters without a directly addressable first row, or whose rows do not run upwards in
    // memory, are left alone, since the range below is computed from the first row and a positive
    // stride.
    if (image.GetTile(tile) != 0 || !tile.firstRow || tile.stride <= 0) return;
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    const uintptr_t first = reinterpret_cast<uintptr_t>(tile.firstRow);
    // The start is rounded up and the end down, so only 2 MiB pages lying wholly inside the raster
    // are named. A 5 MiB raster at address 1 MiB spans 1 to 6 and gets the advice for 2 to 6. A
    // small raster may hold no whole page, and then the end does not pass the start.
    const uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (first + uintptr_t(tile.stride) * tile.height) & ~(kHugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
// Thumbnails up to this size come from the platform's own thumbnail call; larger ones are drawn by
// DecodeThumbnail.
constexpr LONG kLibraryThumbnailWidth = 160, kLibraryThumbnailHeight = 120;
}  // namespace

CErrorAutoThrow CGdiplusCodec::Decode(tSFILEREQUEST* request) {
    return nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        // The record and the raster live only as long as this call, while the conduit is handed
        // their addresses. Whatever it wants to keep must be taken during the callback.
        auto info = std::make_unique<CFileImageInfo>();
        CRowIteratorBands image;
        CQFileMemory* memoryFile = nullptr;
        if (CErrorAutoThrow checked = CheckRequest(request, memoryFile); checked.IsError()) return checked;
        SConduit* conduit = request->pConduit;
        CStatusControl& status = request->statusControl;
        const bool showStatus = StartProgress(*request);
        // This comes before any decoding because the format ID the conduit fills in steers what
        // follows: whether the content is identified and which error code a failure gives.
        Tell<CONDUIT_CB_GetEncodeParms>(conduit, &info->GetEncodeParms());

        // The file is opened only to learn its size and closed again before the platform opens it
        // by path. The record keeps the low 32 bits of the size.
        request->pFile->Open(vcQFile::modeRead);
        ULONGLONG fileSize = 0;
        request->pFile->GetSize(fileSize);
        request->pFile->Close();
        info->GetAttributes().fileSize = fileSize & 0xFFFFFFFFu;

        const bool wantsImage = Ask<CONDUIT_CB_WantsImage>(conduit);
        const bool wantsThumbnail = Ask<CONDUIT_CB_HasThumbnailTarget>(conduit);
        const WCHAR* path = request->szPath;
        // Shared by three routes below: memory files, a wanted image, and a thumbnail that could
        // not be made. The attributes are sent before the raster, and nothing is sent when
        // decoding fails.
        auto decodeWhole = [&]() -> QiroErrorCode {
            const bool ok = memoryFile ? DecodeImageMem(memoryFile, image, info.get()) : DecodeImage(path, image, info.get());
            if (!ok) return GetDecodeError(info->GetEncodeParms().formatId);
            Tell<CONDUIT_CB_SetGraphicAttributes>(conduit, &info->GetAttributes());
            Tell<CONDUIT_CB_SetCompositeImage>(conduit, &image);
            return 0;
        };

        QiroErrorCode result = 0;
        // The order of the tests sets the priority: a memory file comes first, then the whole
        // image, then the thumbnail. A disk file for which the conduit wants neither gets its
        // header only.
        if (memoryFile) {
            // A thumbnail target alone still gets the whole image here.
            if (!wantsImage && !wantsThumbnail) return QERR::InvalidArgument;
            result = decodeWhole();
        } else if (wantsImage) {
            result = decodeWhole();
        } else if (wantsThumbnail) {
            SDibSpecs specs{};
            specs.size = SDibSpecs::kSize;
            Tell<CONDUIT_CB_GetThumbnailSpecs>(conduit, &specs);
            SThumbnailData thumbnail{};
            thumbnail.size = SThumbnailData::kSize;
            const SIZE box{specs.width, specs.height};
            // No thumbnail is not an error. The whole image is decoded instead and sent as the
            // composite image.
            if (DecodeThumbnail(path, thumbnail.image, &box)) {
                Tell<CONDUIT_CB_SetEmbeddedThumbnail>(conduit, &thumbnail);
                Tell<CONDUIT_CB_SetEncodeParms>(conduit, &info->GetEncodeParms());
                Tell<CONDUIT_CB_SetGraphicAttributes>(conduit, &info->GetAttributes());
            } else {
                result = decodeWhole();
            }
        } else {
            if (!DecodeInfo(path, info->GetEncodeParms().formatId, *info)) return GetDecodeError(info->GetEncodeParms().formatId);
            Tell<CONDUIT_CB_SetEncodeParms>(conduit, &info->GetEncodeParms());
            Tell<CONDUIT_CB_SetGraphicAttributes>(conduit, &info->GetAttributes());
        }
        // Progress reaches 100 only on success.
        if (result) return result;
        if (showStatus) status.SetProgress(100);
        return CErrorAutoThrow();
    });
}

bool CGdiplusCodec::DecodeImage(const WCHAR* path, CRowIterator& image, CFileImageInfo* info) const {
    if (!path || !*path) return false;
    return nexa::GuardedOr(false, [&]() -> bool {
        // Identify runs only when the conduit gave no format. Its failure is ignored, since the
        // platform can still recognise the content; the ID matters later for the error code. The
        // cast is needed because Identify is not const.
        if (info && info->GetEncodeParms().formatId == QFF_NONE) {
            // An unknown extension leaves the ID at 0; the content decides below.
            QiroErrorCode ignored = const_cast<CGdiplusCodec*>(this)->Identify(path, info->GetEncodeParms().formatId);
            (void)ignored;
        }
        // A raster file is read by header here and its pixels decoded
        // straight into the raster's rows by the lock; a metafile is drawn
        // by the bitmap load.
        Image loaded(path);
        if (loaded.GetLastStatus() != Ok) return false;
        ImageType type = ImageTypeUnknown;
        DllExports::GdipGetImageType(loaded.Native(), &type);
        std::unique_ptr<Bitmap> drawn;
        Image* bitmap = &loaded;
        // Pixels can be locked only on a bitmap, so a metafile is loaded a second time as one. The
        // pointer then refers to the object held by the unique_ptr, which must outlive every use
        // of it.
        if (type != ImageTypeBitmap) {
            drawn = std::make_unique<Bitmap>(path);
            bitmap = drawn.get();
        }
        bool ok = false;
        if (bitmap->GetLastStatus() == Ok && CreateIteratorFromBitmap(*bitmap, image)) {
            ok = true;
            if (info) {
                GetImageInfo(*bitmap, *info);
                // Grey is taken from the raster that was made, not from the file's own flag, so it
                // agrees with the palette test in GetImagePalette.
                info->GetAttributes().greyscale = CQPixelFormat(image.GetPixelFormat()).IsGreyscale() ? 1 : 0;
            }
        }
        return ok && image.IsAttached();
    }, [&] { RTRACE_ERROR(u"CGdiplusCodec::DecodeImage")(u"CGdiplusCodec::DecodeImage() failed on %s\n", path); });
}

bool CGdiplusCodec::DecodeImageMem(CQFileMemory* file, CRowIterator& image, CFileImageInfo* info) const {
    return nexa::GuardedOr(false, [&]() -> bool {
        // The temporary file must last until DecodeImage returns, while the inner block ends the
        // disk object before the platform opens the same path.
        CSavTempFile temp;
        if (!temp.Created()) return false;
        {
            CQFileDisk disk(temp.Path());
            disk.Copy(file, nullptr);
        }
        return DecodeImage(temp.Path(), image, info);
    }, [&] { RTRACE_ERROR(u"CGdiplusCodec::DecodeImageMem")(u"CGdiplusCodec::DecodeImageMem() failed \n"); });
}

bool CGdiplusCodec::DecodeInfo(const WCHAR* path, EQiroFileFormats format, CFileImageInfo& info) const {
    if (!path || !*path) return false;
    return nexa::GuardedOr(false, [&]() -> bool {
        if (format == QFF_NONE) {
            // Unlike DecodeImage, a failed identification ends the request here. A format that is
            // already known is taken as given, without looking at the content.
            if (const_cast<CGdiplusCodec*>(this)->Identify(path, info.GetEncodeParms().formatId) != 0) return false;
        } else {
            info.GetEncodeParms().formatId = format;
        }
        Image image(path);
        // A file the platform cannot read is a failed request, not an empty header.
        if (image.GetLastStatus() != Ok) return false;
        return GetImageInfo(image, info);
    }, [&] { RTRACE_ERROR(u"CGdiplusCodec::DecodeInfo")(u"CGdiplusCodec::DecodeInfo() failed on %s\n", path); });
}

bool CGdiplusCodec::DecodeThumbnail(const WCHAR* path, CRowIterator& image, const SIZE* box) const {
    if (!path || !*path) return false;
    return nexa::GuardedOr(false, [&]() -> bool {
        const SIZE fitBox = box ? *box : kDefaultThumbnailBox;
        Image source(path);
        if (source.GetLastStatus() != Ok) return false;
        const UINT width = source.GetWidth(), height = source.GetHeight();
        const SIZE fit = GetThumbnailSize(SIZE{LONG(width), LONG(height)}, fitBox);
        // The fitted size picks the route. A 400 x 300 picture in a 160 x 160 box becomes 160 x
        // 120 and uses the platform's thumbnail; a 300 x 400 one becomes 120 x 160, which is too
        // tall, and is drawn.
        if (fit.cx <= kLibraryThumbnailWidth && fit.cy <= kLibraryThumbnailHeight) {
            std::unique_ptr<Image> thumbnail(source.GetThumbnailImage(UINT(fit.cx), UINT(fit.cy)));
            if (thumbnail && thumbnail->GetLastStatus() == Ok) CreateIteratorFromBitmap(*thumbnail, image);
        } else {
            // The 32-bit canvas is a format CreateIteratorFromBitmap accepts whatever the source's
            // depth, so sources it would refuse directly can still give a thumbnail here.
            Bitmap canvas(fit.cx, fit.cy, PixelFormat32bppARGB);
            if (canvas.GetLastStatus() == Ok) {
                Graphics graphics(&canvas);
                if (graphics.GetLastStatus() == Ok &&
                    graphics.DrawImage(&source, Rect{0, 0, fit.cx, fit.cy}, 0, 0, INT(width), INT(height), UnitPixel) == Ok)
                    CreateIteratorFromBitmap(canvas, image);
            }
        }
        // Failed steps above simply fall through; an attached raster is the only sign of success.
        return image.IsAttached();
    }, [&] { RTRACE_ERROR(u"CGdiplusCodec::DecodeThumbnail")(u"CGdiplusCodec::DecodeThumbnail() failed on %s\n", path); });
}

SIZE CGdiplusCodec::GetThumbnailSize(const SIZE& image, const SIZE& box) {
    // An empty side would make the divisions below meaningless, so the answer is an empty size.
    if (image.cx == 0 || image.cy == 0 || box.cx == 0 || box.cy == 0) return SIZE{0, 0};
    const double aspect = double(image.cx) / double(image.cy);
    const double boxAspect = double(box.cx) / double(box.cy);
    // Kept in double until chosen: the side that is not used can be far
    // beyond a LONG for a very long image in a very large box.
    const double h1 = std::trunc(box.cx / aspect + 0.5);
    const double w1 = std::trunc(box.cy * aspect + 0.5);
    // The picture relatively wider than the box takes the full box width, the other the full
    // height, and the free side is rounded to the nearest pixel. Small pictures grow: 100 x 50 in
    // 160 x 160 gives 160 x 80.
    if (aspect >= boxAspect) return h1 > box.cy ? SIZE{LONG(w1), box.cy} : SIZE{box.cx, LONG(h1)};
    return w1 > box.cx ? SIZE{box.cx, LONG(h1)} : SIZE{LONG(w1), box.cy};
}

bool CGdiplusCodec::CreateIteratorFromBitmap(Image& bitmap, CRowIterator& image) const {
    // An old raster is dropped first, so after a failure the caller cannot mistake it for the new
    // picture.
    if (image.IsAttached()) image.Destroy();
    if (bitmap.GetLastStatus() != Ok) return false;
    const UINT width = bitmap.GetWidth(), height = bitmap.GetHeight();
    if (width == 0 || height == 0) return false;
    const PixelFormat format = bitmap.GetPixelFormat();
    EQPixelFormat target = eQPF_Unknown;
    std::vector<RGBQUAD> palette;
    UINT count = 0;
    // Without a palette only 24 and 32 bits are taken; 16, 48 and 64 bits are refused. The lock
    // below uses the bitmap's own format, so nothing would convert them.
    if (!IsIndexedPixelFormat(format)) {
        const UINT bits = GetPixelFormatSize(format);
        if (bits == 24) target = eQPF_24BitRGB;
        else if (bits == 32) target = eQPF_32BitRGBA;
        else return false;
    } else {
        // With 1 and 4 bits refused, every pixel takes whole bytes, which the row size below
        // depends on.
        if (format == PixelFormat1bppIndexed || format == PixelFormat4bppIndexed) return false;
        bool grey = false;
        if (!GetImagePalette(bitmap, palette, count, grey)) return false;
        target = grey ? eQPF_8BitGrey : eQPF_8BitIndexed;
    }
    const bool indexed = CQPixelFormat(target).IsIndexedColor();
    image.Create(LONG(width), LONG(height), target, nullptr, indexed ? reinterpret_cast<const BYTE*>(palette.data()) : nullptr,
                 indexed ? int(count) : -1);
    if (!image.IsAttached()) return false;
    AdviseHugePages(image);

    BitmapData data{};
    Rect all{0, 0, INT(width), INT(height)};
    auto* native = reinterpret_cast<GpBitmap*>(bitmap.Native());
    const size_t rowBytes = size_t(width) * (CQPixelFormat(target).GetBitsPerPixel() / 8);
    // Rows laid out top-down in one block: the platform fills them itself,
    // with no copy of its own in between.
    STile tile{};
    // The direct route needs a stride that covers a full row and fits the platform's signed 32-bit
    // field. Other rasters take the row copy further down.
    if (image.GetTile(tile) == 0 && tile.firstRow && tile.stride >= int64_t(rowBytes) && tile.stride <= INT32_MAX) {
        data.Scan0 = tile.firstRow;
        data.Stride = INT(tile.stride);
        // With the user buffer flag the platform writes into Scan0 as set above instead of
        // allocating. On failure the raster is destroyed, so no half-filled picture stays
        // attached.
        if (DllExports::GdipBitmapLockBits(native, &all, ImageLockModeRead | ImageLockModeUserInputBuf, format, &data) != Ok) {
            image.Destroy();
            return false;
        }
        DllExports::GdipBitmapUnlockBits(native, &data);
        return image.IsAttached();
    }
    if (DllExports::GdipBitmapLockBits(native, &all, ImageLockModeRead, format, &data) != Ok) {
        image.Destroy();
        return false;
    }
    const LONG rows = image.GetHeight();
    for (LONG y = 0; y < rows; ++y) {
        BYTE* row = nullptr;
        image.GetRow(row, y);
        // Only the pixel bytes are copied, because the two strides may differ: 3 pixels at 24 bits
        // are 9 bytes in a 12-byte row. The signed offset also serves a negative stride.
        std::memcpy(row, static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride, rowBytes);
        image.ReleaseRow(y);
    }
    DllExports::GdipBitmapUnlockBits(native, &data);
    return image.IsAttached();
}

bool CGdiplusCodec::GetImageInfo(Image& image, CFileImageInfo& info) const {
    SGraphicAttributes& a = info.GetAttributes();
    const PixelFormat format = image.GetPixelFormat();
    const UINT height = image.GetHeight(), width = image.GetWidth(), flags = image.GetFlags();
    a.height = int32_t(height);
    a.width = int32_t(width);
    // Resolution and unit are set only when the file states a real one; otherwise both fields stay
    // as they were. The vertical value stands in when the horizontal one is 0.
    if (flags & ImageFlagsHasRealDPI) {
        REAL resolution = image.GetHorizontalResolution();
        if (resolution == 0.0f) resolution = image.GetVerticalResolution();
        a.resolution = resolution;
        a.unit = 1;
    }
    const uint16_t bits = uint16_t(GetPixelFormatSize(format));
    a.bitsPerPixel = bits;
    a.bitsPerPixel2 = bits;
    a.planes = 1;
    a.planes2 = 1;
    // 1 << 32 does not fit the field; deep images count no colours.
    a.colorCount = bits >= 32 ? 0 : uint32_t(1) << bits;
    // Rows are padded to 4 bytes: 101 pixels at 24 bits are 2424 bits, or 76 words, so 304 bytes a
    // row. The 64-bit type keeps large pictures from overflowing.
    a.imageSize = (uint64_t(bits) * width + 31) / 32 * 4 * uint64_t(height);
    a.layerCount = 1;
    image.GetLastStatus();  // errors stay with the platform object
    return true;
}

bool CGdiplusCodec::GetImagePalette(Image& bitmap, std::vector<RGBQUAD>& palette, UINT& count, bool& greyscale) const {
    count = 0;
    greyscale = false;
    const INT size = bitmap.GetPaletteSize();
    if (size <= 0) return false;
    // The entries follow the header in one block of the size the platform names. The extra room
    // means the structure fits even when that size is small.
    std::vector<BYTE> buffer(static_cast<size_t>(size) + sizeof(ColorPalette));
    auto* colours = reinterpret_cast<ColorPalette*>(buffer.data());
    if (bitmap.GetPalette(colours, size) != Ok) return false;
    palette.assign(colours->Count, RGBQUAD{});
    bool identity = colours->Count > 0;
    for (UINT i = 0; i < colours->Count; ++i) {
        const ARGB c = colours->Entries[i];
        // ARGB holds blue in its lowest byte, so 0xFF102030 becomes blue 0x30, green 0x20, red
        // 0x10. The alpha is dropped.
        palette[i] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
        if (palette[i].rgbBlue != i || palette[i].rgbGreen != i || palette[i].rgbRed != i) identity = false;
    }
    // Grey only when entry i is (i, i, i): a grey flag on another ramp would
    // lose the file's levels.
    greyscale = identity;
    count = colours->Count;
    return !palette.empty() && count != 0;
}
