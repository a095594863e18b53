// Raster conversion for the host: depth by depth, the palette rule, and the
// interleaving of colour and alpha.
#include "conduits/graphicread/RasterConversion.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include "QConversions.h"
#include "requests/support/OperationGuard.h"
#include "requests/support/QiroTrace.h"

namespace {

// Each raster takes a road chosen by its bits per pixel and ends as a new heap raster for the
// host. ConvertRasterForHost sends an image and its optional separate alpha through FillConverted
// inside a guard, and hands the result over only on success; ConvertSingleRasterForHost makes a
// similar choice without a separate alpha. Both share the palette helpers and ToLibraryGrey.
// CombineColourAndAlpha does the actual interleaving and checks all formats and sizes before it
// writes, so that CombineOrKeepColour can fall back to the colour alone.
constexpr int kMaxPaletteColours = 256;

struct SFormatPair {
    EQPixelFormat colour, combined;
};
// Each combined format holds one more sample per pixel than its colour partner, at the same sample
// width; the row loop of CombineColourAndAlpha counts on this when it steps by samples + 1.
constexpr SFormatPair kCombinedFormats[] = {{eQPF_8BitIndexed, eQPF_8BitIndexedAlpha},
                                           {eQPF_8BitGrey, eQPF_8BitGreyAlpha},
                                           {eQPF_24BitRGB, eQPF_32BitRGBA},
                                           {eQPF_16BitGrey, eQPF_16BitGreyAlpha},
                                           {eQPF_48BitRGB, eQPF_64BitRGBA}};

bool IsCombinedPair(EQPixelFormat colour, EQPixelFormat combined) {
    return std::any_of(std::begin(kCombinedFormats), std::end(kCombinedFormats),
                       [&](const SFormatPair& p) { return p.colour == colour && p.combined == combined; });
}

// Callers ask this before ApplyConduitPalette, which reads the palette and its block without
// testing either pointer.
bool HoldsPalette(const SHostRasterContext& context) {
    return context.palette && context.palette->count != 0 && context.palette->block;
}

// The conduit's colours onto raster (at most 256), the block locked while they are copied.
void ApplyConduitPalette(const SHostRasterContext& context, CRowIteratorBands& raster) {
    IBinAccessor* block = context.palette->block;
    const auto* colours = static_cast<const RGBQUAD*>(_QMM_GlobalLock(block, __FILE__, __LINE__));
    // If the block cannot be locked, the raster keeps the palette it has and there is nothing to
    // unlock.
    if (!colours) return;
    const size_t bytes = _QMM_GlobalSize(block);
    // The smallest limit wins: the announced count, 256, or the whole 4-byte entries the block has
    // room for. A count of 300 with a block of 512 bytes gives 128 colours, so nothing is read
    // past the block.
    const int count = int(std::min<size_t>({context.palette->count, kMaxPaletteColours, bytes / sizeof(RGBQUAD)}));
    raster.SetPalette(colours, count).Take();
    _QMM_GlobalUnlock(block, __FILE__, __LINE__);
}

// 1- and 4-bit images: widened to 8-bit indexed; the conduit's palette, else the image's own.
void WidenIndexed(const SHostRasterContext& context, const CRowIteratorBands& image, CRowIteratorBands& out) {
    // Widening comes first because the palette belongs on the new raster. With no palette on
    // either side the count is set to 0 explicitly.
    IncreaseMaxColors(nullptr, image, out, eQPF_8BitIndexed).Take();
    if (HoldsPalette(context)) ApplyConduitPalette(context, out);
    else if (image.GetPaletteCount() >= 1) out.SetPalette(image.GetPalette(), image.GetPaletteCount()).Take();
    else out.SetPaletteCount(0).Take();
}

// Converts the samples of the raster it is given, then sets the format name the caller chose;
// callers that must leave their source alone pass a raster of their own.
void ToLibraryGrey(CRowIteratorBands& raster, EQPixelFormat named) {
    GreyScaleToQiroGreyScale(raster).Take();
    raster.OverridePixelFormat(named).Take();
}

// Combines colour and alpha into out; when they do not combine, out shows
// the colour alone, so the layer keeps its pixels.
void CombineOrKeepColour(const CRowIteratorBands& colour, const CRowIteratorBands& alpha, CRowIteratorBands& out) {
    if (CombineColourAndAlpha(colour, alpha, out).Take() == QERR::Success) return;
    RTRACE_ERROR(u"ConvertRasterForHost")(u"alpha of format %d does not fit colour of format %d: dropped\n",
                                          int(alpha.GetPixelFormat()), int(colour.GetPixelFormat()));
    // The caller has already created out in a combined format; this assignment replaces that
    // raster, whose pixels were never filled.
    out = colour;
}

CErrorAutoThrow FillConverted(const SHostRasterContext& context, const CRowIteratorBands& image,
                              const CRowIteratorBands& alpha, WORD bits, CRowIteratorBands& out) {
    const LONG w = image.GetWidth(), h = image.GetHeight();
    const bool greyDocument = context.document->GetPixelFormat().IsGreyscale();
    if (bits == 1 || bits == 4) {
        WidenIndexed(context, image, out);
    } else if (bits == 8 && !greyDocument) {
        // A separate alpha is not read on this road: outside a greyscale document, 8-bit pixels
        // are handled as palette indexes.
        out = image;
        if (HoldsPalette(context)) ApplyConduitPalette(context, out);
    } else if (bits == 8 || bits == 16) {
        // 8-bit images get here only for a greyscale document, 16-bit images for either sort. Grey
        // conversion is needed only when the document is grey and the image's format is not.
        const bool toGrey = greyDocument && !CQPixelFormat(image.GetPixelFormat()).IsGreyscale();
        if (!alpha.IsAttached()) {
            out = image;
            if (toGrey) ToLibraryGrey(out, eQPF_8BitGrey);
        } else {
            // The destination must exist in its combined format beforehand, because
            // CombineColourAndAlpha checks the format pair against it and does not create it.
            out.Create(w, h, bits == 8 ? eQPF_8BitGreyAlpha : eQPF_16BitGreyAlpha).Take();
            CRowIteratorBands colour(image);
            if (toGrey) ToLibraryGrey(colour, eQPF_8BitGrey);
            CombineOrKeepColour(colour, alpha, out);
        }
    } else if (bits == 24 || bits == 32 || bits == 48 || bits == 64) {
        // Alpha already in the pixels wins over a separate one.
        if (!alpha.IsAttached() || CQPixelFormat(image.GetPixelFormat()).IsAlphaChannelPresent()) {
            out = image;
        } else {
            // Of the colour formats, only eQPF_24BitRGB pairs with eQPF_32BitRGBA. A 32-bit image
            // in another format without alpha is therefore refused by the pair check and goes out
            // as it came.
            out.Create(w, h, bits <= 32 ? eQPF_32BitRGBA : eQPF_64BitRGBA).Take();
            CombineOrKeepColour(image, alpha, out);
        }
    } else {
        return QERR::InvalidArgument;
    }
    return QERR::Success;
}

}  // namespace

CErrorAutoThrow ConvertRasterForHost(const SHostRasterContext& context, const CRowIteratorBands& image,
                                     const CRowIteratorBands& alpha, CRowIteratorBands** out) {
    if (!image.IsAttached() || !out || !context.document) return QERR::InvalidArgument;
    *out = nullptr;
    SQDibStats stats{};
    GetDIBStats(image, stats).Take();
    // stats starts zeroed, so a GetDIBStats call that fills in nothing also ends here.
    if (stats.width == 0 || stats.height == 0 || stats.bitsPerPixel == 0) return QERR::InvalidArgument;
    std::unique_ptr<CRowIteratorBands> made(new (std::nothrow) CRowIteratorBands);
    if (!made) return QERR::OutOfMemory;
    // made still owns the raster while it is being filled, so an error frees a half-filled raster
    // and *out stays null.
    CErrorAutoThrow filled = nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        return FillConverted(context, image, alpha, stats.bitsPerPixel, *made);
    });
    if (filled.IsError()) return filled;
    *out = made.release();
    return QERR::Success;
}

CErrorAutoThrow ConvertSingleRasterForHost(const SHostRasterContext& context, const CRowIteratorBands& image,
                                           CRowIteratorBands** out) {
    if (!out) return QERR::InvalidArgument;
    *out = nullptr;
    SQDibStats stats{};
    // An unattached image leaves the depth at 0, which matches no branch below, and the caller
    // gets an empty raster with Success.
    if (image.IsAttached()) GetDIBStats(image, stats).Take();
    std::unique_ptr<CRowIteratorBands> made(new (std::nothrow) CRowIteratorBands);
    if (!made) return QERR::OutOfMemory;
    CRowIteratorBands& raster = *made;
    const WORD bits = stats.bitsPerPixel;
    if (bits == 1 || bits == 4) {
        WidenIndexed(context, image, raster);
    } else if (bits == 8 || bits == 16) {
        raster = image;
        if (!stats.greyscale) {
            if (HoldsPalette(context)) ApplyConduitPalette(context, raster);
        } else if (bits == 16 && image.GetPixelFormat() != eQPF_16BitGrey) {
            // Sixteen grey bits that are not one 16-bit sample are taken as 8 bits of grey
            // followed by 8 of alpha.
            ToLibraryGrey(raster, eQPF_8BitGreyAlpha);
        } else if (!CQPixelFormat(raster.GetPixelFormat()).IsGreyscale()) {
            ToLibraryGrey(raster, eQPF_8BitGrey);
        }
    } else if (bits == 24 || bits == 32 || bits == 48 || bits == 64) {
        raster = image;
    }
    *out = made.release();
    return QERR::Success;
}

CErrorAutoThrow CombineColourAndAlpha(const CRowIteratorBands& colour, const CRowIteratorBands& alpha,
                                      CRowIteratorBands& destination) {
    const EQPixelFormat from = colour.GetPixelFormat(), to = destination.GetPixelFormat();
    const bool hasAlpha = alpha.IsAttached();
    const EQPixelFormat alphaFormat = alpha.GetPixelFormat();
    if (!colour.IsAttached() || !destination.IsAttached() || !colour.IsSameSizeAs(destination) ||
        !IsCombinedPair(from, to))
        return QERR::InvalidArgument;
    if (hasAlpha && (!alpha.IsSameSizeAs(destination) || (alphaFormat != eQPF_8BitGrey && alphaFormat != eQPF_16BitGrey)))
        return QERR::InvalidArgument;
    const bool wide = CQPixelFormat(from).Is16bit();
    const bool alpha16 = alphaFormat == eQPF_16BitGrey;
    const int samples = CQPixelFormat(from).GetChannelCount();
    const LONG w = colour.GetWidth();
    for (LONG y = 0; y < colour.GetHeight(); ++y) {
        // The alpha pointer stays null when there is no alpha, and the pixel loop reads null as
        // fully opaque.
        const BYTE* c = nullptr;
        const BYTE* a = nullptr;
        BYTE* d = nullptr;
        CErrorAutoThrow got = colour.GetRow(c, y);
        if (got.IsError()) return got;
        if (hasAlpha) alpha.GetRow(a, y).Take();
        destination.GetRow(d, y).Take();
        for (LONG x = 0; x < w; ++x) {
            if (!wide) {
                // For RGB, samples is 3: pixel 2 is read from byte 6, written at byte 8, and its
                // alpha lands in byte 11.
                std::memcpy(d + size_t(x) * (samples + 1), c + size_t(x) * samples, size_t(samples));
                // A 16-bit alpha is cut to its high byte, so 0x80FF becomes 0x80.
                const BYTE a8 = !a ? 255 : alpha16 ? reinterpret_cast<const uint16_t*>(a)[x] >> 8 : a[x];
                d[size_t(x) * (samples + 1) + samples] = a8;
            } else {
                // Offsets here count 16-bit samples, not bytes; only the memcpy length is doubled
                // into bytes.
                auto* d16 = reinterpret_cast<uint16_t*>(d) + size_t(x) * (samples + 1);
                std::memcpy(d16, reinterpret_cast<const uint16_t*>(c) + size_t(x) * samples, size_t(samples) * 2);
                const uint16_t a16 = !a ? 65535 : alpha16 ? reinterpret_cast<const uint16_t*>(a)[x] : uint16_t(a[x] << 8);
                d16[samples] = a16;
            }
        }
        colour.ReleaseRow(y);
        if (hasAlpha) alpha.ReleaseRow(y);
        destination.ReleaseRow(y);
    }
    return QERR::Success;
}
