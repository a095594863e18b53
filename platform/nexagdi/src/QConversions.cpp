// Depth raising, grey forms, statistics, Mac padding, thumbnails, and the
// dithers that go through the module's provider.
#include "QConversions.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>
#include "QImageServices.h"
#include "QPixelAccess.h"
#include "QRowMap.h"

namespace {
// Raises index depth, makes grey forms, reads statistics, pads 1-bit pictures, shrinks images and
// sends dithering and layer mixing to a table of function pointers. That table is the one piece of
// shared state here: QSetImagingProvider installs it, and the calls that depend on it answer
// NotSupported while it or the entry they need is null. Functions that produce an image build it
// in a local CRowIteratorBands and assign it to the caller's iterator only once the rows are done.
// Dither2 chains the others, bringing its input to 24 bits before handing it to DitherDIB.
std::atomic<const SQImagingProvider*> g_provider{nullptr};
constexpr LONG kMacWidth = 576, kMacHeight = 720;
}  // namespace

// Only the pointer is stored, so the table must stay alive as long as calls may use it. Passing
// null switches the forwarded services off again.
void QSetImagingProvider(const SQImagingProvider* provider) noexcept { g_provider.store(provider); }
const SQImagingProvider* QGetImagingProvider() noexcept { return g_provider.load(); }

// For 4 or 8 bits the palette goes along and each index keeps its value, so index 1 of a 1-bit
// image is still 1 at 8 bits. For 24 bits the palette is resolved into colours. A target equal to
// the present depth is accepted and gives a copy; a lower one is refused.
CErrorAutoThrow IncreaseMaxColors(CStatusControl* status, const CRowIterator& input, CRowIterator& output, int bits) {
    if (!input.IsAttached() || &input == &output) return QERR::InvalidArgument;
    const int from = input.GetBPP();
    const EQPixelFormat f = input.GetPixelFormat();
    const bool readable = f == eQPF_1Bit || f == eQPF_4Bit || f == eQPF_8BitIndexed || f == eQPF_8BitGrey;
    if (!readable || (bits != 4 && bits != 8 && bits != 24) || bits < from) return QERR::InvalidArgument;
    // Grey input stays grey at 8 bits, because its bytes are levels and not palette positions.
    const EQPixelFormat target = bits == 4 ? eQPF_4Bit : bits == 8 ? (f == eQPF_8BitGrey ? eQPF_8BitGrey : eQPF_8BitIndexed)
                                                        : eQPF_24BitRGB;
    CRowIteratorBands made;
    const RGBQUAD* palette = input.GetPalette();
    CErrorAutoThrow rc = made.Create(input.GetWidth(), input.GetHeight(), target, nullptr,
                                     bits <= 8 ? reinterpret_cast<const BYTE*>(palette) : nullptr,
                                     bits <= 8 && palette ? input.GetPaletteCount() : -1);
    if (rc.IsError()) return rc;
    CErrorAutoThrow rows = QMapRows(status, input, made, [&](const BYTE* src, BYTE* dst) {
        for (LONG x = 0; x < input.GetWidth(); ++x) {
            if (bits == 24) {
                QReadBGR(input, src, x, dst[3 * x], dst[3 * x + 1], dst[3 * x + 2]);
            } else {
                QPutIndex(dst, x, bits, QGetIndex(src, x, from));
            }
        }
    });
    if (rows.IsError()) return rows;
    // Reached only when every row was mapped, so an error leaves the caller's output as it was.
    output = made;
    return QERR::Success;
}

CErrorAutoThrow IncreaseMaxColors(CStatusControl* status, const CRowIterator& input, CRowIterator& output,
                                  EQPixelFormat format) {
    // Formats outside these three become 0 and are refused on the next line. Grey input with an
    // indexed target is refused too, since the overload above would return it as grey and not in
    // the requested format.
    const int bits = format == eQPF_4Bit ? 4 : format == eQPF_8BitIndexed ? 8 : format == eQPF_24BitRGB ? 24 : 0;
    if (!bits || (format == eQPF_8BitIndexed && input.GetPixelFormat() == eQPF_8BitGrey)) return QERR::InvalidArgument;
    return IncreaseMaxColors(status, input, output, bits);
}

CErrorAutoThrow QCompositeLayer(CRowIterator& canvas, CRowIterator* canvasMask, CRowIterator& layer,
                                CRowIterator* layerMask, int opacity, int mode, const RECT* layerRect,
                                int keepCanvasMask, const SBlendRangeTables* tables) {
    // The pointer is loaded once into a local, so the null checks and the call see the same table
    // even if another thread installs a new one in between.
    const SQImagingProvider* p = QGetImagingProvider();
    if (!p || !p->compositeLayer) return QERR::NotSupported;
    return p->compositeLayer(canvas, canvasMask, layer, layerMask, opacity, mode, layerRect, keepCanvasMask, tables);
}

CErrorAutoThrow DitherDIB(CStatusControl* status, const CRowIterator& input, CRowIterator& output, int bits,
                          int preQuantise, const BYTE* palette, BYTE kind, BYTE reduceStrength, WORD colorCount,
                          DWORD strengthPercent) {
    const SQImagingProvider* p = QGetImagingProvider();
    if (!p || !p->ditherToPalette) return QERR::NotSupported;
    return p->ditherToPalette(status, input, output, bits, preQuantise, palette, kind, reduceStrength, colorCount,
                              strengthPercent);
}

// Dithers to black and white only; any other depth is refused.
CErrorAutoThrow Dither2(CStatusControl* status, const CRowIterator& input, CRowIterator& output, int bits,
                        int preQuantise, BYTE kind) {
    if (!input.IsAttached() || bits != 1) return QERR::InvalidArgument;
    CRowIteratorBands colour(input);
    // Black and white has no alpha: a colour image with alpha is read through its colour bands.
    if (CQPixelFormat(input.GetPixelFormat()).HasAlpha() && CQPixelFormat(input.GetPixelFormat()).IsRGBColor())
        colour.SetChannelAccess(eQCS_Color, kQAccessRead).ThrowIfError();
    // Input that does not show 24 bits is expanded by IncreaseMaxColors. What that refuses takes a
    // detour: a 16-bit grey image becomes 8-bit grey first and is then expanded to 24 bits with
    // three equal channels.
    if (colour.GetBPP() != 24) {
        colour.Detach();
        CErrorAutoThrow rc = IncreaseMaxColors(nullptr, input, colour, 24);
        if (rc.IsError()) {
            CErrorAutoThrow grey = GreyScaleDIB(nullptr, input, colour, nullptr);
            if (grey.IsError()) return grey;
            CRowIteratorBands rgb;
            CErrorAutoThrow up = IncreaseMaxColors(nullptr, colour, rgb, 24);
            if (up.IsError()) return up;
            colour = rgb;
        }
    }
    // Index 0 is black and index 1 white; the 2 in the call below is the number of these entries.
    const RGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    return DitherDIB(status, colour, output, 1, preQuantise, reinterpret_cast<const BYTE*>(blackWhite), kind, 0, 2, 100);
}

// Lets the provider choose up to 256 colours from the image and then dithers to them, so both
// entries must be present. The unnamed parameters have no effect.
CErrorAutoThrow Odither(CStatusControl* status, const CRowIterator& input, CRowIterator& output, int colorCount,
                        BYTE kind, int bits, const RECT*, int, int, int, const WCHAR*, const WCHAR*, const WCHAR*,
                        const WCHAR*, DWORD strengthPercent) {
    const SQImagingProvider* p = QGetImagingProvider();
    if (!p || !p->octreePalette || !p->ditherToPalette) return QERR::NotSupported;
    if (!input.IsAttached() || colorCount < 1 || colorCount > 256 || bits < 1 || bits > 8) return QERR::InvalidArgument;
    // Zeroed so that entries past those the provider fills are black and not stray stack data.
    RGBQUAD palette[256] = {};
    if (p->octreePalette(input, WORD(colorCount), palette) < 0) return QERR::InvalidArgument;
    return p->ditherToPalette(status, input, output, bits, 0, reinterpret_cast<const BYTE*>(palette), kind, 0,
                              WORD(colorCount), strengthPercent);
}

// Converts in place to 8-bit grey. Alpha survives only for images that are already 8-bit grey with
// alpha or are indexed with alpha; all others go through GreyScaleDIB, whose result has none.
CErrorAutoThrow GreyScaleToQiroGreyScale(CRowIterator& image) {
    if (!image.IsAttached()) return QERR::InvalidArgument;
    const EQPixelFormat own = image.GetPixelFormat();
    if (own == eQPF_8BitGrey || own == eQPF_8BitGreyAlpha) return QERR::Success;
    if (own == eQPF_8BitIndexedAlpha) {
        CRowIteratorBands greyAlpha;
        CErrorAutoThrow made = greyAlpha.Create(image.GetWidth(), image.GetHeight(), eQPF_8BitGreyAlpha);
        if (made.IsError()) return made;
        CErrorAutoThrow rows = QMapRows(nullptr, image, greyAlpha, [&](const BYTE* src, BYTE* dst) {
            for (LONG x = 0; x < image.GetWidth(); ++x) {
                const RGBQUAD* pal = image.GetPalette();
                const int n = image.GetPaletteCount();
                const BYTE i = src[2 * x];
                // Pixels are byte pairs of index and alpha. An index beyond the palette, or a
                // missing palette, gives black, the same rule QReadBGR follows.
                dst[2 * x] = pal && i < n ? QGreyOf(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue) : 0;
                dst[2 * x + 1] = src[2 * x + 1];
            }
        });
        if (rows.IsError()) return rows;
        image = greyAlpha;
        return QERR::Success;
    }
    CRowIteratorBands grey;
    CErrorAutoThrow rc = GreyScaleDIB(nullptr, image, grey, nullptr);
    if (rc.IsError()) return rc;
    image = grey;
    return QERR::Success;
}

CErrorAutoThrow GetDIBStats(const CRowIterator& image, SQDibStats& stats) {
    // Cleared before the check, so a refused image leaves zeros and not old values.
    stats = {};
    if (!image.IsAttached()) return QERR::InvalidArgument;
    stats.width = image.GetWidth();
    stats.height = image.GetHeight();
    stats.bitsPerPixel = WORD(image.GetBPP());
    stats.greyscale = IsDIBGreyScaled(image) ? TRUE : FALSE;
    return QERR::Success;
}

// Each out pointer may be null, and none is written when the image is refused.
CErrorAutoThrow GetDIBStats(const CRowIterator& image, LONG* width, LONG* height, WORD* bitsPerPixel, BOOL* greyscale) {
    SQDibStats s;
    CErrorAutoThrow rc = GetDIBStats(image, s);
    if (rc.IsError()) return rc;
    if (width) *width = s.width;
    if (height) *height = s.height;
    if (bitsPerPixel) *bitsPerPixel = s.bitsPerPixel;
    if (greyscale) *greyscale = s.greyscale;
    return QERR::Success;
}

// Puts a 1-bit picture in the top left corner of a fixed 576 by 720 page. A 600 by 400 source
// loses its 24 rightmost columns, and rows 400 to 719 stay background.
CErrorAutoThrow PadDIBforMAC(IBinAccessor* input, QMMBlock& output) {
    CRowIteratorBands src;
    CErrorAutoThrow rc = src.CreateFromDIB(input);
    if (rc.IsError()) return rc;
    if (src.GetPixelFormat() != eQPF_1Bit) return QERR::InvalidArgument;
    // The palette decides which bit value is white. With white at entry 0 the page is filled with
    // 0x00; with white at entry 1, or with no palette (-1), it is filled with 0xFF.
    int white = LocateColorInPal(src, 255, 255, 255, false);
    CRowIteratorBands padded;
    rc = padded.Create(kMacWidth, kMacHeight, eQPF_1Bit, nullptr, reinterpret_cast<const BYTE*>(src.GetPalette()),
                       src.GetPaletteCount());
    if (rc.IsError()) return rc;
    for (LONG y = 0; y < kMacHeight; ++y) {
        BYTE* dst = nullptr;
        padded.GetRow(dst, y).Take();
        std::memset(dst, white ? 0xFF : 0x00, padded.GetBytesPerRow());
    }
    RECT part{0, 0, std::min(src.GetWidth(), kMacWidth), std::min(src.GetHeight(), kMacHeight)};
    rc = RowIterator_CopyRect(src, padded, &part, 0, 0);
    if (rc.IsError()) return rc;
    return padded.CopyToDIB(output, false);
}

// Shrinks by averaging the block of source pixels behind each target pixel. The size and depth
// pointers work both ways: they bring the limits in and carry the result out, and they are not
// changed on failure.
CErrorAutoThrow MakeThumbnail(const CRowIterator& source, CRowIterator& thumbnail, WORD* bits, LONG* width,
                              LONG* height, IBinAccessor*, void*) {
    if (!source.IsAttached() || !bits || !width || !height || *width < 1 || *height < 1 || &source == &thumbnail)
        return QERR::InvalidArgument;
    const WORD wanted = *bits;
    if (wanted != 8 && wanted != 24 && wanted != 32) return QERR::InvalidArgument;
    const LONG sw = source.GetWidth(), sh = source.GetHeight();
    // Fit inside the box, keep the aspect ratio, never enlarge.
    LONG tw = sw, th = sh;
    if (tw > *width || th > *height) {
        // Compares the two ratios by cross-multiplying in 64 bits, which avoids both division and
        // overflow. For 4000 by 3000 in a 160 by 160 box, 640000 > 480000, so the width is the
        // limit and the height is (480000 + 2000) / 4000 = 120. The floor of 1 keeps very thin
        // images from vanishing.
        if (int64_t(sw) * *height > int64_t(sh) * *width) {
            tw = *width;
            th = LONG(std::max<int64_t>(1, (int64_t(sh) * *width + sw / 2) / sw));
        } else {
            th = *height;
            tw = LONG(std::max<int64_t>(1, (int64_t(sw) * *height + sh / 2) / sh));
        }
    }
    const EQPixelFormat f = wanted == 8 ? eQPF_8BitGrey : wanted == 24 ? eQPF_24BitRGB : eQPF_32BitRGBA;
    CRowIteratorBands made;
    CErrorAutoThrow rc = made.Create(tw, th, f);
    if (rc.IsError()) return rc;
    // Four running values per target pixel: blue, green, red and the number of pixels added.
    std::vector<uint64_t> sums(size_t(tw) * 4);
    for (LONG ty = 0; ty < th; ++ty) {
        // Blocks meet without gaps or overlap: 10 source rows over 4 target rows give 0-2, 2-5,
        // 5-7 and 7-10, the end excluded. Each block has at least one row, and the columns work
        // alike, so the count divided by below is never zero.
        const LONG y0 = LONG(int64_t(ty) * sh / th), y1 = std::max(y0 + 1, LONG(int64_t(ty + 1) * sh / th));
        std::fill(sums.begin(), sums.end(), 0);
        for (LONG y = y0; y < y1; ++y) {
            const BYTE* row = nullptr;
            CErrorAutoThrow rs = source.GetRow(row, y);
            if (rs.IsError()) return rs;
            for (LONG tx = 0; tx < tw; ++tx) {
                const LONG x0 = LONG(int64_t(tx) * sw / tw), x1 = std::max(x0 + 1, LONG(int64_t(tx + 1) * sw / tw));
                for (LONG x = x0; x < x1; ++x) {
                    BYTE b, g, r;
                    QReadBGR(source, row, x, b, g, r);
                    uint64_t* s = &sums[size_t(tx) * 4];
                    s[0] += b; s[1] += g; s[2] += r; s[3] += 1;
                }
            }
            // The store keeps converted rows until they are released, so releasing here stops them
            // from piling up over a large source.
            source.ReleaseRow(y);
        }
        BYTE* dst = nullptr;
        made.GetRow(dst, ty).Take();
        for (LONG tx = 0; tx < tw; ++tx) {
            const uint64_t* s = &sums[size_t(tx) * 4];
            // Adding half the count rounds to nearest: a sum of 7 over 2 pixels gives 4.
            const BYTE b = BYTE((s[0] + s[3] / 2) / s[3]), g = BYTE((s[1] + s[3] / 2) / s[3]), r = BYTE((s[2] + s[3] / 2) / s[3]);
            // Grey is taken from the averaged colour. The 32-bit form is written fully opaque, as
            // source alpha plays no part in the average.
            if (wanted == 8) dst[tx] = QGreyOf(r, g, b);
            else if (wanted == 24) { dst[3 * tx] = b; dst[3 * tx + 1] = g; dst[3 * tx + 2] = r; }
            else { dst[4 * tx] = b; dst[4 * tx + 1] = g; dst[4 * tx + 2] = r; dst[4 * tx + 3] = 255; }
        }
    }
    thumbnail = made;
    *width = tw;
    *height = th;
    *bits = wanted;
    return QERR::Success;
}
