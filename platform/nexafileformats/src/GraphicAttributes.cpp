// SetGraphicAttributesFromDIB: the header of a flat image read off its DIB.
#include "GraphicAttributes.h"
#include <cstdint>
#include <cstring>
#include "wingdi.h"

namespace {

// A locked block, unlocked on every road.
class CLockedDib {
public:
    explicit CLockedDib(IBinAccessor* block) : m_block(block), m_bytes(_QMM_GlobalLock(block, __FILE__, __LINE__)) {}
    ~CLockedDib() {
        if (m_bytes) _QMM_GlobalUnlock(m_block, __FILE__, __LINE__);
    }
    CLockedDib(const CLockedDib&) = delete;
    CLockedDib& operator=(const CLockedDib&) = delete;
    // Null when the block could not be locked.
    const BITMAPINFOHEADER* Header() const { return static_cast<const BITMAPINFOHEADER*>(m_bytes); }

private:
    IBinAccessor* m_block;
    void* m_bytes;
};

// True only for an 8-bit image whose 256 entries run from black to white with entry i equal to (i,
// i, i). A biClrUsed of 0 stands for the full 256.
bool IsGreyPalette(const BITMAPINFOHEADER& header, SIZE_T blockSize) {
    if (header.biBitCount != 8) return false;
    const uint32_t count = header.biClrUsed ? header.biClrUsed : 256;
    // With a 40-byte header the block needs at least 40 + 1024 = 1064 bytes; without this check
    // the loop could read past it.
    if (count != 256 || header.biSize + SIZE_T(count) * sizeof(RGBQUAD) > blockSize) return false;
    // The palette is found through biSize, so longer header versions work too.
    const auto* entries = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(&header) + header.biSize);
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i].rgbRed != i || entries[i].rgbGreen != i || entries[i].rgbBlue != i) return false;
    return true;
}

}  // namespace

CErrorAutoThrow SetGraphicAttributesFromDIB(SGraphicAttributes* attributes, IBinAccessor* dib) {
    if (!attributes || !dib) return QERR::InvalidArgument;
    const SIZE_T blockSize = _QMM_GlobalSize(dib);
    CLockedDib locked(dib);
    const BITMAPINFOHEADER* header = locked.Header();
    if (!header) return QERR::OutOfMemory;
    if (blockSize < sizeof(BITMAPINFOHEADER) || header->biSize < sizeof(BITMAPINFOHEADER) ||
        header->biSize > blockSize || header->biWidth <= 0 || header->biHeight == 0 ||
        header->biHeight == INT32_MIN || header->biBitCount == 0)
        return QERR::WrongFileType;
    // Cleared only after the header has passed, so a refused DIB leaves the attributes unchanged.
    // Fields not set below stay 0.
    std::memset(attributes, 0, sizeof *attributes);
    attributes->size = SGraphicAttributes::kSize;
    attributes->width = header->biWidth;
    // A negative height marks a top-down DIB, so -480 is reported as 480.
    attributes->height = header->biHeight < 0 ? -int64_t(header->biHeight) : header->biHeight;
    attributes->bitsPerPixel = attributes->bitsPerPixel2 = header->biBitCount;
    attributes->planes = attributes->planes2 = header->biPlanes ? header->biPlanes : 1;
    // A biClrUsed of 0 means the full palette, such as 16 colors at 4 bits. Deeper images keep 0.
    if (header->biBitCount <= 8) attributes->colorCount = header->biClrUsed ? header->biClrUsed : 1u << header->biBitCount;
    attributes->greyscale = IsGreyPalette(*header, blockSize);
    // Rows are padded to 4 bytes: 101 pixels at 24 bits are 2424 bits, or 303 bytes, and give 304.
    const uint64_t stride = (uint64_t(header->biBitCount) * uint64_t(attributes->width) + 31) / 32 * 4;
    attributes->imageSize = header->biSizeImage ? header->biSizeImage : stride * uint64_t(attributes->height);
    if (header->biXPelsPerMeter > 0 && header->biYPelsPerMeter > 0) {
        // The mean of both directions, turned from pixels per metre into pixels per centimetre:
        // 2835 in each gives 28.35.
        attributes->resolution = (double(header->biXPelsPerMeter) + double(header->biYPelsPerMeter)) / 200.0;
        attributes->unit = 2;
    }
    return QERR::Success;
}
