// Raster images of the graphics library. A CRowIterator is a view of a
// shared, reference-counted pixel store: a copy or assignment shows the same
// pixels, a rectangle view shows part of them. Row 0 is the top row. The
// object is 184 bytes with no virtual table, and all-zero bytes are a valid
// empty (unattached) image, so it can sit inside byte-laid records.
#pragma once
#include <cstddef>
#include <vector>
#include "NexaErrorCodes.h"
#include "NexaMemory.h"
#include "wingdi.h"
#include "QColorRef.h"
#include "QPixelFormat.h"

struct CQImageStore;

// Channel selections for SetChannelAccess. Single channels are numbered
// blue 0, green 1, red 2, alpha 3, and 4 for the one grey or index band.
constexpr int kQChannelAll = -2;
constexpr int kQChannelColor = -3;
constexpr int kQChannelBlue = 0;
constexpr int kQChannelGreen = 1;
constexpr int kQChannelRed = 2;
constexpr int kQChannelAlpha = 3;
constexpr int kQChannelGrey = 4;

enum EQChannelSet : int32_t {
    eQCS_Alpha = 3,  // the alpha band
    eQCS_All = 6,    // the whole image
    eQCS_Color = 7,  // the colour or index bands, without alpha
};

// Access modes of SetChannelAccess and SetPixelFormat.
constexpr int kQAccessRead = 0;
constexpr int kQAccessWrite = 1;

// A direct description of an image's pixels.
struct STile {
    DWORD pixelFormat;
    DWORD width;
    DWORD height;
    DWORD reserved;
    BYTE* firstRow;
    int64_t stride;  // bytes from one row to the next; negative for bottom-up rows
    DWORD bitsPerPixel;
    DWORD reserved2;
};
static_assert(sizeof(STile) == 40);
static_assert(offsetof(STile, firstRow) == 16);
static_assert(offsetof(STile, stride) == 24);

class CRowIterator {
public:
    CRowIterator() noexcept;
    CRowIterator(const CRowIterator& other) noexcept;
    CRowIterator& operator=(const CRowIterator& other) noexcept;
    ~CRowIterator();

    // Making and letting go. Each Create leaves the image attached on success
    // and releases what it showed before.
    CErrorAutoThrow Create(LONG width, LONG height, EQPixelFormat format, const CColorRef* fill = nullptr,
                           const BYTE* palette = nullptr, int paletteCount = -1);
    CErrorAutoThrow CreateCompatible(const CRowIterator& like, int modifyMode = 2, const CColorRef* fill = nullptr);
    CErrorAutoThrow CreateIndexed(LONG width, LONG height, EQPixelFormat format, const RGBQUAD* palette, int count);
    // An 8-bit grey image (format 5).
    CErrorAutoThrow CreateGreyscale(LONG width, LONG height, const CColorRef* fill = nullptr);
    // A packed DIB: BITMAPINFOHEADER, colour table, bottom-up rows.
    CErrorAutoThrow CreateFromPackedDIB(const BYTE* dib, size_t size);
    CErrorAutoThrow Attach(const CRowIterator& other);
    // A view of the rectangle (right and bottom exclusive) of another image.
    CErrorAutoThrow Attach(const CRowIterator& other, const RECT& rect);
    // Gives this view pixels of its own, no longer shared with any other view.
    CErrorAutoThrow OwnCopy();
    void Detach() noexcept;
    void Destroy() noexcept;

    bool IsAttached() const noexcept { return m_pStore != nullptr; }
    // The one view of pixels of its own: writing them changes no other image.
    bool IsSoleView() const noexcept;
    LONG GetWidth() const noexcept { return m_width; }
    LONG GetHeight() const noexcept { return m_height; }
    // Bits per pixel of what GetRow shows (the selected bands only).
    int GetBPP() const noexcept;
    size_t GetBytesPerRow() const noexcept;
    EQPixelFormat GetPixelFormat() const noexcept;
    // Shows the pixels as another indexed depth (1, 4, 8 bits) or another
    // format of the same size; 0 restores the image's own format.
    CErrorAutoThrow SetPixelFormat(EQPixelFormat format, int modifyMode);
    // Names the pixels' format anew without touching them, for every view of
    // the store: only between formats of the same bits per pixel (101 otherwise).
    CErrorAutoThrow OverridePixelFormat(EQPixelFormat format);
    bool IsSameSizeAs(const CRowIterator& other) const noexcept {
        return m_width == other.m_width && m_height == other.m_height;
    }
    int GetImageModifyMode() const noexcept { return m_modifyMode; }
    CErrorAutoThrow SetChannelAccess(int channel, int mode);
    CErrorAutoThrow SetChannelAccess(EQChannelSet set, int mode);

    // Row y (0 = top) from pixel x on. With a band selection or another
    // shown format the row is a converted copy: ReleaseRow writes it back
    // when the access mode is write, and frees it.
    CErrorAutoThrow GetRow(BYTE*& row, LONG y, LONG x = 0);
    CErrorAutoThrow GetRow(const BYTE*& row, LONG y, LONG x = 0) const;
    void ReleaseRow(LONG y) const noexcept;
    CErrorAutoThrow GetTile(STile& tile) const;
    // Shows pixels that live in caller memory, as the tile describes them
    // (format, size, first row, signed stride). With QMM_NULL as owner the
    // image never frees them, so the memory must outlive every view of it;
    // a block given as owner is kept referenced while a view shows it.
    CErrorAutoThrow Attach(const STile& tile, IBinAccessor* owner);
    // Makes the tile at `origin` directly addressable (GetTile then
    // describes it); ReleaseTile ends that. A whole image is one tile.
    CErrorAutoThrow ImageToTile(const POINT& origin) const;
    void ReleaseTile(const POINT& origin) const noexcept {}

    // Palette: 4-byte entries blue, green, red, 0.
    int GetPaletteCount() const noexcept;
    const RGBQUAD* GetPalette() const noexcept;
    int GetPalette(RGBQUAD* out, int maxCount) const noexcept;
    bool HasWritablePalette() const noexcept;
    RGBQUAD* GetWritablePalette() noexcept;
    CErrorAutoThrow SetPalette(const RGBQUAD* entries, int count);
    CErrorAutoThrow SetPaletteCount(int count);

    // A packed DIB of the image: header, colour table, bottom-up rows.
    CErrorAutoThrow CopyToPackedDIB(std::vector<BYTE>& dib) const;
    // Bytes that packed DIB takes; 0 when the image has no DIB form.
    size_t GetPackedDIBSize() const noexcept;
    // The same packed DIB into caller memory of at least that size, every
    // byte written, so the memory need not be cleared first.
    CErrorAutoThrow CopyToPackedDIB(BYTE* dib, size_t size) const;
    // The same packed DIB in a new movable memory block (flags QMM_GHND);
    // block receives it. The flag is kept for callers and changes nothing.
    CErrorAutoThrow CopyToDIB(QMMBlock& block, bool flag = false) const;
    // Makes the image from a packed DIB held in a memory block.
    // Pixel format 0 takes the DIB's own form; another format must be that form.
    CErrorAutoThrow CreateFromDIB(IBinAccessor* block, EQPixelFormat format = eQPF_Unknown);
    BITMAPINFOHEADER GetCompatibleBitmapInfoHeader() const noexcept;

protected:
    bool IsConverted() const noexcept;

    CQImageStore* m_pStore;  // 0: null when unattached
    LONG m_left;             // 8: view origin in the store
    LONG m_top;              // 12
    LONG m_width;            // 16
    LONG m_height;           // 20
    int32_t m_shownFormat;   // 24: 0 = the store's own format
    int32_t m_bandSelect;    // 28: 0 = every band, see QRowIterator.cpp
    int32_t m_modifyMode;    // 32
    BYTE m_reserved[184 - 36];
};

class CRowIteratorBands : public CRowIterator {
public:
    CRowIteratorBands() noexcept = default;
    // A view of the same pixels as another image.
    CRowIteratorBands(const CRowIterator& other) noexcept : CRowIterator(other) {}
    CRowIteratorBands& operator=(const CRowIterator& other) noexcept {
        CRowIterator::operator=(other);
        return *this;
    }
};

static_assert(sizeof(CRowIterator) == 184);
static_assert(sizeof(CRowIteratorBands) == 184);

// Copies the overlapping rows of one image (or its selected bands) into
// another of the same bits per pixel. With a rectangle, that part of the
// source goes to (targetX, targetY) of the target.
CErrorAutoThrow RowIterator_CopyRect(const CRowIterator& source, CRowIterator& target,
                                     const RECT* sourceRect = nullptr, LONG targetX = 0, LONG targetY = 0);
CErrorAutoThrow PixelIterator_CopyRect(const CRowIterator& source, CRowIterator& target,
                                       const RECT* sourceRect = nullptr, LONG targetX = 0, LONG targetY = 0);
