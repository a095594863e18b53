// Packed DIBs (BITMAPINFOHEADER, colour table, bottom-up rows) in and out.
// Formats a DIB cannot hold go out as their nearest DIB form: an alpha band
// of an indexed or grey image is dropped, 16-bit grey keeps its high byte.
#include <algorithm>
#include <cstring>
#include "QImageStore.h"
#include "QPixelAccess.h"
#include "QRowIterator.h"

namespace {
// Describes how a pixel format is written into a DIB. The bits value becomes biBitCount and can be
// smaller than the format's own pixel size; 0 marks a format without a DIB form.
struct DibForm {
    WORD bits;
    bool greyTable;  // write a 256-entry grey ramp as the colour table
};

// Both grey families end up as 8 bits with a ramp table, so a 4-byte pixel of 16-bit grey with
// alpha shrinks to one byte. A result of 0 bits makes GetPackedDIBSize return 0, which in turn
// makes the copy methods refuse.
DibForm FormOf(EQPixelFormat f) {
    switch (f) {
    case eQPF_1Bit: return {1, false};
    case eQPF_4Bit: return {4, false};
    case eQPF_8BitIndexed: case eQPF_8BitIndexedAlpha: return {8, false};
    case eQPF_8BitGrey: case eQPF_8BitGreyAlpha: case eQPF_16BitGrey: case eQPF_16BitGreyAlpha: return {8, true};
    case eQPF_24BitRGB: return {24, false};
    case eQPF_32BitRGBA: case eQPF_32BitOther: return {32, false};
    case eQPF_48BitRGB: return {48, false};
    case eQPF_64BitRGBA: return {64, false};
    default: return {0, false};
    }
}

// Writes one view pixel x of a source row into DIB row form.
void PutDibPixel(EQPixelFormat f, const BYTE* src, LONG x, BYTE* dst) {
    // Samples are stored low byte first, so the high byte of 16-bit grey pixel x sits at 2 * x +
    // 1, or at 4 * x + 1 when two alpha bytes follow each grey value. Formats whose bit count
    // already matches the DIB are copied as whole rows by the caller and need no case here.
    switch (f) {
    case eQPF_8BitIndexedAlpha: case eQPF_8BitGreyAlpha: dst[x] = src[2 * x]; break;
    case eQPF_16BitGrey: dst[x] = src[2 * x + 1]; break;
    case eQPF_16BitGreyAlpha: dst[x] = src[4 * x + 1]; break;
    default: break;
    }
}

// A shorter table, or one with a single entry off the ramp, keeps the image indexed. The reserved
// byte of an entry is not compared.
bool IsGreyRamp(const RGBQUAD* p, int n) {
    if (n != 256) return false;
    for (int i = 0; i < 256; ++i)
        if (p[i].rgbRed != i || p[i].rgbGreen != i || p[i].rgbBlue != i) return false;
    return true;
}
}  // namespace

BITMAPINFOHEADER CRowIterator::GetCompatibleBitmapInfoHeader() const noexcept {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    // An unattached view gives a header with biSize set and every other field zero.
    if (!IsAttached()) return h;
    DibForm form = FormOf(GetPixelFormat());
    h.biWidth = m_width;
    h.biHeight = m_height;
    h.biPlanes = 1;
    h.biBitCount = form.bits;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(QBytesPerRow(m_width, form.bits) * size_t(m_height));
    h.biXPelsPerMeter = h.biYPelsPerMeter = 3780;  // 96 dots per inch
    // The copy and size methods derive the table's length from this count, so header and data
    // agree. Above 8 bits it stays 0 and no table is written.
    if (form.bits <= 8) h.biClrUsed = form.greyTable ? 256 : DWORD(std::max(GetPaletteCount(), 0));
    return h;
}

// Adds header, colour table and padded rows; a 1-bit image with two palette entries needs 40 + 8
// bytes before its first row. Size 0 stands for a view that cannot be packed: unattached,
// converted or of unknown format.
size_t CRowIterator::GetPackedDIBSize() const noexcept {
    if (!IsAttached() || IsConverted()) return 0;
    DibForm form = FormOf(GetPixelFormat());
    if (form.bits == 0) return 0;
    BITMAPINFOHEADER h = GetCompatibleBitmapInfoHeader();
    return sizeof(h) + size_t(h.biClrUsed) * sizeof(RGBQUAD) + QBytesPerRow(m_width, form.bits) * size_t(m_height);
}

CErrorAutoThrow CRowIterator::CopyToPackedDIB(std::vector<BYTE>& dib) const {
    // Clearing first leaves the vector empty when the view is refused or memory runs out.
    dib.clear();
    const size_t size = GetPackedDIBSize();
    if (size == 0) return QERR::InvalidArgument;
    try {
        dib.resize(size);
    } catch (const std::bad_alloc&) {
        return QERR::OutOfMemory;
    }
    return CopyToPackedDIB(dib.data(), dib.size());
}

CErrorAutoThrow CRowIterator::CopyToPackedDIB(BYTE* dib, size_t size) const {
    const size_t needed = GetPackedDIBSize();
    // The buffer may be larger than needed; bytes past the needed size are not touched.
    if (!dib || needed == 0 || size < needed) return QERR::InvalidArgument;
    EQPixelFormat f = GetPixelFormat();
    DibForm form = FormOf(f);
    BITMAPINFOHEADER h = GetCompatibleBitmapInfoHeader();
    size_t tableBytes = size_t(h.biClrUsed) * sizeof(RGBQUAD);
    size_t rowBytes = QBytesPerRow(m_width, form.bits);
    std::memcpy(dib, &h, sizeof(h));
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(dib + sizeof(h));
    if (form.greyTable)
        for (int i = 0; i < 256; ++i) table[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    else if (tableBytes)
        std::memcpy(table, GetPalette(), tableBytes);
    BYTE* bits = dib + sizeof(h) + tableBytes;
    int ownBits = m_pStore->bitsPerPixel;
    bool sameLayout = ownBits == form.bits;
    // Rounds up to whole bytes: 10 pixels at 1 bit use (10 + 7) / 8 = 2 bytes.
    const size_t usedBytes = (size_t(m_width) * form.bits + 7) / 8;
    for (LONG y = 0; y < m_height; ++y) {
        const BYTE* src = m_pStore->Row(m_top + y);
        // View row 0 is the top row and goes last: with a height of 3 it lands in DIB row 2.
        BYTE* dst = bits + size_t(m_height - 1 - y) * rowBytes;
        // Whole bytes can be copied when the pixel sizes match and the view starts on a byte
        // boundary. The tail of each row is zeroed, so pixels to the right of a narrower view
        // don't leak into the padding.
        if (sameLayout && (int64_t(m_left) * ownBits) % 8 == 0) {
            std::memcpy(dst, src + int64_t(m_left) * ownBits / 8, usedBytes);
            std::memset(dst + usedBytes, 0, rowBytes - usedBytes);
            if (ownBits < 8)  // clear the bits past the last pixel
                for (LONG x = m_width; x < LONG(rowBytes * 8 / ownBits); ++x) QPutIndex(dst, x, ownBits, 0);
        } else {
            std::memset(dst, 0, rowBytes);
            for (LONG x = 0; x < m_width; ++x) PutDibPixel(f, src + int64_t(m_left) * ownBits / 8, x, dst);
        }
    }
    return QERR::Success;
}

CErrorAutoThrow CRowIterator::CreateFromPackedDIB(const BYTE* dib, size_t size) {
    if (!dib || size < sizeof(BITMAPINFOHEADER)) return QERR::InvalidArgument;
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof(h));
    // INT32_MIN is refused because its negation below would overflow. A longer header is accepted,
    // but only its first 40 bytes are read as header fields.
    if (h.biSize < sizeof(h) || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN || h.biPlanes != 1)
        return QERR::InvalidArgument;
    bool topDown = h.biHeight < 0;
    LONG width = h.biWidth, height = topDown ? -h.biHeight : h.biHeight;
    size_t offset = h.biSize;
    // These masks serve 16-bit pixels without BI_BITFIELDS: five bits for each channel, with the
    // top bit ignored.
    DWORD rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
    if (h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)) {
        // The masks follow a 40-byte header, or sit inside a longer one.
        const size_t at = h.biSize == sizeof(h) ? offset : sizeof(h);
        if (size < at + 12) return QERR::InvalidArgument;
        std::memcpy(&rMask, dib + at, 4);
        std::memcpy(&gMask, dib + at + 4, 4);
        std::memcpy(&bMask, dib + at + 8, 4);
        if (h.biSize == sizeof(h)) offset += 12;
        if (h.biBitCount == 32 && (rMask != 0xFF0000 || gMask != 0xFF00 || bMask != 0xFF))
            return QERR::InvalidArgument;  // only the usual 8-bit layout of 32-bit pixels is read
    } else if (h.biCompression != BI_RGB) {
        return QERR::InvalidArgument;
    }
    EQPixelFormat f;
    switch (h.biBitCount) {
    case 1: f = eQPF_1Bit; break;
    case 4: f = eQPF_4Bit; break;
    case 8: f = eQPF_8BitIndexed; break;
    case 16: case 24: f = eQPF_24BitRGB; break;
    case 32: f = eQPF_32BitRGBA; break;
    case 48: f = eQPF_48BitRGB; break;
    case 64: f = eQPF_64BitRGBA; break;
    default: return QERR::InvalidArgument;
    }
    size_t tableCount = 0;
    if (h.biBitCount <= 8) {
        size_t max = size_t(1) << h.biBitCount;
        // A zero biClrUsed stands for the full table, for example 16 entries at 4 bits.
        tableCount = h.biClrUsed ? h.biClrUsed : max;
        if (tableCount > max) return QERR::InvalidArgument;
    }
    // This is only an address so far; the entries are read after the size check below has covered
    // them.
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(dib + offset);
    offset += tableCount * sizeof(RGBQUAD);
    size_t rowBytes = QBytesPerRow(width, h.biBitCount);
    // Dividing the remaining bytes by the row size avoids the overflow that height * rowBytes
    // could cause with a forged or damaged header.
    if (offset > size || rowBytes == 0 || (size - offset) / rowBytes < size_t(height)) return QERR::InvalidArgument;
    std::vector<RGBQUAD> palette(table, table + tableCount);
    // An 8-bit image with a full ramp becomes plain grey, which undoes what CopyToPackedDIB does
    // for grey images. Create then ignores the table, as a grey format has no palette.
    if (f == eQPF_8BitIndexed && IsGreyRamp(palette.data(), int(palette.size()))) f = eQPF_8BitGrey;

    // The image is built in a local view and assigned at the end, so a failure leaves this view as
    // it was.
    CRowIterator made;
    CErrorAutoThrow rc = made.Create(width, height, f, nullptr,
                                     palette.empty() ? nullptr : reinterpret_cast<const BYTE*>(palette.data()),
                                     palette.empty() ? -1 : int(palette.size()));
    if (rc.IsError()) return rc;
    const BYTE* bits = dib + offset;
    auto expand = [](DWORD v, DWORD mask) -> BYTE {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        // Scales a channel to 0..255 with rounding. For mask 0x7C00 the shift is 10 and max is 31,
        // so a value of 16 gives (16 * 255 + 15) / 31 = 132.
        DWORD max = mask >> shift, x = (v & mask) >> shift;
        return BYTE((x * 255 + max / 2) / max);
    };
    for (LONG y = 0; y < height; ++y) {
        const BYTE* src = bits + size_t(topDown ? y : height - 1 - y) * rowBytes;
        BYTE* dst = made.m_pStore->Row(y);
        if (h.biBitCount == 16) {
            for (LONG x = 0; x < width; ++x) {
                DWORD v = DWORD(src[2 * x]) | (DWORD(src[2 * x + 1]) << 8);
                // The 24-bit store keeps blue first, then green, then red.
                dst[3 * x] = expand(v, bMask);
                dst[3 * x + 1] = expand(v, gMask);
                dst[3 * x + 2] = expand(v, rMask);
            }
        } else {
            std::memcpy(dst, src, std::min(rowBytes, made.m_pStore->stride));
        }
    }
    *this = made;
    return QERR::Success;
}

// Packs into a vector first, then copies into a global block. The caller's block is replaced only
// after the bytes are in place.
CErrorAutoThrow CRowIterator::CopyToDIB(QMMBlock& block, bool) const {
    std::vector<BYTE> dib;
    CErrorAutoThrow rc = CopyToPackedDIB(dib);
    if (rc.IsError()) return rc;
    QMMBlock made = QMM_ALLOC(QMM_GHND, dib.size());
    if (!made) return QERR::OutOfMemory;
    void* bytes = QMM_LOCK(made);
    if (!bytes) return QERR::OutOfMemory;
    std::memcpy(bytes, dib.data(), dib.size());
    QMM_UNLOCK(made);
    block = made;
    return QERR::Success;
}

CErrorAutoThrow CRowIterator::CreateFromDIB(IBinAccessor* block, EQPixelFormat format) {
    if (!block) return QERR::InvalidArgument;
    size_t size = _QMM_GlobalSize(block);
    const BYTE* bytes = static_cast<const BYTE*>(QMM_LOCK(block));
    if (!bytes) return QERR::InvalidArgument;
    CRowIteratorBands made;
    CErrorAutoThrow rc = made.CreateFromPackedDIB(bytes, size);
    QMM_UNLOCK(block);
    if (rc.IsError()) return rc;
    // The format is a condition, not a conversion. A 16-bit DIB arrives as 24-bit RGB and an 8-bit
    // one with a grey ramp as 8-bit grey, so asking for another format fails even though the
    // pixels were read.
    if (format != eQPF_Unknown && format != made.GetPixelFormat()) return QERR::InvalidArgument;
    *this = made;
    return QERR::Success;
}
