// Raster views over shared pixel stores: creation, sharing, rectangle views,
// band selection, shown formats, palettes and packed DIBs.
#include "QRowIterator.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include "QImageStore.h"
#include "QPixelAccess.h"

namespace {
// Band selection codes kept in m_bandSelect.
constexpr int kBandsAll = 0;
// Selects the bytes before alpha or filler.
constexpr int kBandsColor = 1;
constexpr int kBandsAlpha = 2;
// The channel number is added to this code, so red is stored as 5. Any new code must stay clear of
// 3 to 5.
constexpr int kBandsFirstChannel = 3;  // + blue 0, green 1, red 2

// Upper limit of 16 GiB for stride times height, applied to allocated stores and attached tiles
// alike.
constexpr size_t kMaxImageBytes = size_t(1) << 34;

// The part of each pixel that a band selection covers, in whole bytes.
struct BandSpan {
    int offset = 0;  // bytes into the pixel
    int count = 0;   // bytes taken
};

// Turns a selection code into a byte range and returns false if the format lacks those bands. For
// 32-bit RGBA, colour is {0, 3} and alpha {3, 1}; red of a 48-bit pixel is {4, 2}. Selecting
// everything also succeeds below 8 bits, where the count is 0, so callers handle kBandsAll without
// the span.
bool SpanOf(EQPixelFormat format, int select, BandSpan& span) {
    CQPixelFormat pf(format);
    int pixelBytes = pf.GetBitsPerPixel() / 8;
    int colorBytes = pf.GetColorBitsPerPixel() / 8;
    switch (select) {
    case kBandsAll: span = {0, pixelBytes}; return pixelBytes > 0 || pf.GetBitsPerPixel() > 0;
    case kBandsColor: span = {0, colorBytes}; return colorBytes > 0;
    case kBandsAlpha: span = {colorBytes, pixelBytes - colorBytes}; return pf.HasAlpha() && colorBytes > 0;
    default: {
        int channel = select - kBandsFirstChannel;
        if (!pf.IsRGBColor() || channel < 0 || channel > 2) return false;
        int channelBytes = pf.GetBitsPerChannel() / 8;
        span = {channel * channelBytes, channelBytes};
        return true;
    }
    }
}

// Spreads a grey ramp over the format's full palette: 16 entries step by 17, and two entries give
// black and white. Formats without a palette get a count of 0 and hasPalette false.
void FillDefaultPalette(CQImageStore& s) {
    int n = CQPixelFormat(s.format).GetMaxPaletteCount();
    s.hasPalette = n > 0;
    s.paletteCount = n;
    for (int i = 0; i < n; ++i) {
        BYTE v = static_cast<BYTE>(n == 1 ? 0 : (i * 255) / (n - 1));
        s.palette[i] = {v, v, v, 0};
    }
}

// Compares squared RGB distances, and the lowest index wins a tie. An empty palette yields index
// 0.
int NearestInPalette(const CQImageStore& s, BYTE r, BYTE g, BYTE b) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < s.paletteCount; ++i) {
        long dr = long(s.palette[i].rgbRed) - r, dg = long(s.palette[i].rgbGreen) - g, db = long(s.palette[i].rgbBlue) - b;
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) { bestDistance = d; best = i; }
    }
    return best;
}

// Builds one pixel in the store's byte order and repeats it. The palette must be final before the
// call, because indexed formats look up the nearest entry in it.
void FillStore(CQImageStore& s, const CColorRef& fill) {
    CQPixelFormat pf(s.format);
    std::vector<BYTE> pixel(8, 0);
    WORD r16, g16, b16;
    fill.GetRGB16(r16, g16, b16);
    BYTE r = fill.GetRed(), g = fill.GetGreen(), b = fill.GetBlue(), a = fill.GetAlpha();
    auto put16 = [&](int at, WORD v) { pixel[at] = BYTE(v & 0xFF); pixel[at + 1] = BYTE(v >> 8); };
    // Weighted grey in integers: pure red gives 30 * 255 / 100 = 76.
    BYTE grey = static_cast<BYTE>((30 * r + 59 * g + 11 * b) / 100);
    WORD grey16 = static_cast<WORD>((30u * r16 + 59u * g16 + 11u * b16) / 100u);
    switch (s.format) {
    case eQPF_8BitGrey: pixel[0] = grey; break;
    case eQPF_8BitGreyAlpha: pixel[0] = grey; pixel[1] = a; break;
    case eQPF_24BitRGB: pixel[0] = b; pixel[1] = g; pixel[2] = r; break;
    case eQPF_32BitRGBA: case eQPF_32BitOther: pixel[0] = b; pixel[1] = g; pixel[2] = r; pixel[3] = a; break;
    case eQPF_16BitGrey: put16(0, grey16); break;
    case eQPF_16BitGreyAlpha: put16(0, grey16); put16(2, fill.GetAlpha16()); break;
    case eQPF_48BitRGB: put16(0, b16); put16(2, g16); put16(4, r16); break;
    case eQPF_64BitRGBA: put16(0, b16); put16(2, g16); put16(4, r16); put16(6, fill.GetAlpha16()); break;
    case eQPF_8BitIndexedAlpha: pixel[0] = BYTE(NearestInPalette(s, r, g, b)); pixel[1] = a; break;
    default: break;
    }
    // Packed indices share bytes and are written one by one. Indexed colour with alpha has 16 bits
    // per pixel and takes the byte copy below instead.
    if (pf.IsIndexedColor() && pf.GetBitsPerPixel() <= 8) {
        int index = NearestInPalette(s, r, g, b);
        for (LONG y = 0; y < s.height; ++y)
            for (LONG x = 0; x < s.width; ++x) QPutIndex(s.Row(y), x, pf.GetBitsPerPixel(), index);
        return;
    }
    int bytes = pf.GetBitsPerPixel() / 8;
    for (LONG y = 0; y < s.height; ++y) {
        BYTE* row = s.Row(y);
        for (LONG x = 0; x < s.width; ++x) std::memcpy(row + size_t(x) * bytes, pixel.data(), bytes);
    }
}
}  // namespace

// Allocates a zeroed top-down store. Null stands for bad arguments, a size over the limit and lack
// of memory alike, so callers that need to tell them apart check the arguments first.
CQImageStore* CQImageStore::Make(LONG width, LONG height, EQPixelFormat format) {
    CQPixelFormat pf(format);
    if (!pf.IsValid() || width <= 0 || height <= 0) return nullptr;
    size_t stride = pf.GetBytesPerRow(width);
    // Dividing the limit by the height keeps stride * height from overflowing before it is
    // computed.
    if (stride == 0 || stride > kMaxImageBytes / size_t(height)) return nullptr;
    auto* s = new (std::nothrow) CQImageStore;
    if (!s) return nullptr;
    s->pixels.reset(static_cast<BYTE*>(std::calloc(stride * size_t(height), 1)));
    if (!s->pixels) { delete s; return nullptr; }
    s->width = width;
    s->height = height;
    s->format = format;
    s->bitsPerPixel = pf.GetBitsPerPixel();
    s->stride = stride;
    s->firstRow = s->pixels.get();
    s->rowStep = int64_t(stride);
    return s;
}

// All-zero bytes form the empty view: no store, all bands, and the store's own format shown. The
// class is cleared and copied bytewise, so a new member must be plain data for which zero is a
// good start.
CRowIterator::CRowIterator() noexcept { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

// Copying shares the pixels: both views refer to one store, and writing through either changes the
// image of both.
CRowIterator::CRowIterator(const CRowIterator& other) noexcept {
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(*this));
    if (m_pStore) m_pStore->AddRef();
}

CRowIterator& CRowIterator::operator=(const CRowIterator& other) noexcept {
    if (this == &other) return *this;
    // The new store's reference is taken before the old one is given up, so the order also holds
    // when both views share a store.
    if (other.m_pStore) other.m_pStore->AddRef();
    CQImageStore* old = m_pStore;
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(*this));
    if (old) old->Release();
    return *this;
}

CRowIterator::~CRowIterator() { Detach(); }

// Clears the whole view, including band selection, shown format and modify mode, then drops its
// reference. Code that wants to keep those settings must save them first, as OwnCopy does.
void CRowIterator::Detach() noexcept {
    CQImageStore* old = m_pStore;
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    if (old) old->Release();
}

void CRowIterator::Destroy() noexcept { Detach(); }

CErrorAutoThrow CRowIterator::Create(LONG width, LONG height, EQPixelFormat format, const CColorRef* fill,
                                     const BYTE* palette, int paletteCount) {
    // Checking here lets a null from Make be reported as OutOfMemory, which then also covers
    // images over the size limit.
    if (!CQPixelFormat(format).IsValid() || width <= 0 || height <= 0) return QERR::InvalidArgument;
    CQImageStore* s = CQImageStore::Make(width, height, format);
    if (!s) return QERR::OutOfMemory;
    FillDefaultPalette(*s);
    // A negative count means that the caller's table holds the format's maximum, and 0 keeps the
    // default ramp. Larger counts are cut to the maximum and unfilled entries become black.
    if (s->hasPalette && palette && paletteCount != 0) {
        int max = CQPixelFormat(format).GetMaxPaletteCount();
        int n = paletteCount < 0 ? max : std::min(paletteCount, max);
        std::memset(s->palette, 0, sizeof(s->palette));
        std::memcpy(s->palette, palette, size_t(n) * sizeof(RGBQUAD));
        s->paletteCount = n;
    }
    if (fill) FillStore(*s, *fill);
    // The old store goes last: a failure above leaves the view intact, and the palette argument
    // may point into that store. No AddRef follows, so the new store has to start with one
    // reference counted.
    Detach();
    m_pStore = s;
    m_width = width;
    m_height = height;
    return QERR::Success;
}

// Takes over size, format and palette, but not the pixels, which are zero or the fill colour. The
// format is the one the other view shows, so an 8-bit store shown as 4-bit gives a 4-bit image
// with the first 16 palette entries.
CErrorAutoThrow CRowIterator::CreateCompatible(const CRowIterator& like, int modifyMode, const CColorRef* fill) {
    if (!like.IsAttached()) return QERR::InvalidArgument;
    CRowIterator made;
    const RGBQUAD* pal = like.GetPalette();
    CErrorAutoThrow rc = made.Create(like.GetWidth(), like.GetHeight(), like.GetPixelFormat(), fill,
                                     reinterpret_cast<const BYTE*>(pal), pal ? like.GetPaletteCount() : -1);
    if (rc.IsError()) return rc;
    made.m_modifyMode = modifyMode;
    *this = made;
    return QERR::Success;
}

CErrorAutoThrow CRowIterator::CreateIndexed(LONG width, LONG height, EQPixelFormat format, const RGBQUAD* palette,
                                            int count) {
    // Refuses formats without a palette, where Create would silently ignore the table.
    if (!CQPixelFormat(format).IsIndexedColor()) return QERR::InvalidArgument;
    return Create(width, height, format, nullptr, reinterpret_cast<const BYTE*>(palette), palette ? count : -1);
}

CErrorAutoThrow CRowIterator::CreateGreyscale(LONG width, LONG height, const CColorRef* fill) {
    return Create(width, height, eQPF_8BitGrey, fill);
}

CErrorAutoThrow CRowIterator::Attach(const CRowIterator& other) {
    if (!other.IsAttached()) return QERR::InvalidArgument;
    *this = other;
    return QERR::Success;
}

// Makes this view a window into the other's store without copying pixels. Right and bottom are
// exclusive, and the rectangle is relative to the other view, so offsets of nested views add up.
CErrorAutoThrow CRowIterator::Attach(const CRowIterator& other, const RECT& rect) {
    if (!other.IsAttached() || other.IsConverted()) return QERR::InvalidArgument;
    if (rect.left < 0 || rect.top < 0 || rect.right > other.m_width || rect.bottom > other.m_height ||
        rect.left >= rect.right || rect.top >= rect.bottom)
        return QERR::InvalidArgument;
    int bpp = other.m_pStore->bitsPerPixel;
    // Rows are handed out as byte pointers, so a view must begin on a byte boundary. At 1 bit a
    // left edge of 8 is accepted and 3 is not; at 4 bits any even position works.
    if ((int64_t(other.m_left + rect.left) * bpp) % 8 != 0) return QERR::InvalidArgument;
    CRowIterator view(other);
    view.m_left += rect.left;
    view.m_top += rect.top;
    view.m_width = rect.right - rect.left;
    view.m_height = rect.bottom - rect.top;
    *this = view;
    return QERR::Success;
}

// True when no other view holds the store and this one shows all of it unconverted, so changes to
// its pixels affect no other view.
bool CRowIterator::IsSoleView() const noexcept {
    return m_pStore && m_pStore->OwnsPixels() && m_pStore->refs.load() == 1 && m_left == 0 && m_top == 0 &&
           m_width == m_pStore->width && m_height == m_pStore->height && !IsConverted();
}

// Gives the view a store of its own, cut to its rectangle, unless it already has one. The stored
// pixels are copied as they are, and the shown format and band selection are carried over rather
// than applied.
CErrorAutoThrow CRowIterator::OwnCopy() {
    if (!IsAttached()) return QERR::InvalidArgument;
    CQImageStore* s = m_pStore;
    if (s->OwnsPixels() && s->refs.load() == 1 && m_left == 0 && m_top == 0 && m_width == s->width &&
        m_height == s->height)
        return QERR::Success;
    CQImageStore* copy = CQImageStore::Make(m_width, m_height, s->format);
    if (!copy) return QERR::OutOfMemory;
    // The copy keeps the rows' order in memory: bottom-up pixels stay bottom-up.
    if (s->rowStep < 0 && m_height > 0) {
        // For 3 rows with a stride of 8, row 0 starts at byte 16 and each further row lies 8 bytes
        // earlier.
        copy->firstRow = copy->pixels.get() + int64_t(m_height - 1) * int64_t(copy->stride);
        copy->rowStep = -int64_t(copy->stride);
    }
    std::memcpy(copy->palette, s->palette, sizeof(s->palette));
    copy->paletteCount = s->paletteCount;
    copy->hasPalette = s->hasPalette;
    size_t firstByte = size_t(m_left) * s->bitsPerPixel / 8;
    // The copy's padded stride can reach beyond the end of the source row when the view starts
    // further right, so the length is limited to what is left of that row.
    size_t bytes = std::min(copy->stride, s->stride - firstByte);
    for (LONG y = 0; y < m_height; ++y) std::memcpy(copy->Row(y), s->Row(m_top + y) + firstByte, bytes);
    if (s->bitsPerPixel < 8) {  // clear the bits past the view's last pixel
        for (LONG y = 0; y < m_height; ++y)
            for (LONG x = m_width; x < LONG(copy->stride * 8 / s->bitsPerPixel); ++x)
                QPutIndex(copy->Row(y), x, s->bitsPerPixel, 0);
    }
    // Detach zeroes these settings, so they are saved before it and put back afterwards.
    int32_t shown = m_shownFormat, bands = m_bandSelect, mode = m_modifyMode;
    Detach();
    m_pStore = copy;
    m_width = copy->width;
    m_height = copy->height;
    m_shownFormat = shown;
    m_bandSelect = bands;
    m_modifyMode = mode;
    return QERR::Success;
}

// Tells whether rows need a separate buffer. A shown format of the same bit count only relabels
// the bytes and still counts as unconverted, so its rows point straight into the store.
bool CRowIterator::IsConverted() const noexcept {
    if (!m_pStore) return false;
    if (m_bandSelect != kBandsAll) return true;
    return m_shownFormat != 0 && CQPixelFormat(EQPixelFormat(m_shownFormat)).GetBitsPerPixel() != m_pStore->bitsPerPixel;
}

EQPixelFormat CRowIterator::GetPixelFormat() const noexcept {
    if (!m_pStore) return eQPF_Unknown;
    return m_shownFormat ? EQPixelFormat(m_shownFormat) : m_pStore->format;
}

int CRowIterator::GetBPP() const noexcept {
    if (!m_pStore) return 0;
    // With a selection the width is that of the chosen bytes: 24 for the colour of 32-bit RGBA, 8
    // for its alpha.
    if (m_bandSelect != kBandsAll) {
        BandSpan span;
        SpanOf(m_pStore->format, m_bandSelect, span);
        return span.count * 8;
    }
    return CQPixelFormat(GetPixelFormat()).GetBitsPerPixel();
}

size_t CRowIterator::GetBytesPerRow() const noexcept { return QBytesPerRow(m_width, GetBPP()); }

// Changes how this view presents the pixels and leaves the store alone, so other views keep their
// format. Asking for the store's own format, or for the unknown one, removes the override.
CErrorAutoThrow CRowIterator::SetPixelFormat(EQPixelFormat format, int modifyMode) {
    if (!m_pStore) return QERR::InvalidArgument;
    m_modifyMode = modifyMode;
    if (format == eQPF_Unknown || format == m_pStore->format) {
        m_shownFormat = 0;
        return QERR::Success;
    }
    CQPixelFormat shown(format), own(m_pStore->format);
    if (!shown.IsValid() || m_bandSelect != kBandsAll) return QERR::InvalidArgument;
    // Two cases are allowed: equal pixel size, where the bytes are read under another name, and
    // two palette formats of up to 8 bits, where ReadConverted repacks the indices. An override
    // and a band selection cannot be combined, which SetChannelAccess enforces from its side.
    bool sameSize = shown.GetBitsPerPixel() == own.GetBitsPerPixel();
    bool indexedPair = shown.IsIndexedColor() && own.IsIndexedColor() && shown.GetBitsPerPixel() <= 8 &&
                       own.GetBitsPerPixel() <= 8;
    if (!sameSize && !indexedPair) return QERR::InvalidArgument;
    m_shownFormat = format;
    return QERR::Success;
}

CErrorAutoThrow CRowIterator::OverridePixelFormat(EQPixelFormat format) {
    if (!m_pStore) return QERR::InvalidArgument;
    const CQPixelFormat to(format), own(m_pStore->format);
    if (!to.IsValid() || to.GetBitsPerPixel() != own.GetBitsPerPixel()) return QERR::InvalidArgument;
    // This relabels the shared store, so every view of it without an override of its own changes
    // format too. No pixel is altered.
    m_pStore->format = format;
    m_shownFormat = 0;
    return QERR::Success;
}

CErrorAutoThrow CRowIterator::SetChannelAccess(int channel, int mode) {
    if (!m_pStore) return QERR::InvalidArgument;
    int select;
    CQPixelFormat own(m_pStore->format);
    // Colour access to a format with nothing but colour, such as 24-bit RGB, becomes kBandsAll.
    // Its rows then stay direct pointers instead of going through a buffer.
    if (channel == kQChannelAll) select = kBandsAll;
    else if (channel == kQChannelColor || channel == kQChannelGrey)
        select = own.GetColorBitsPerPixel() < own.GetBitsPerPixel() ? kBandsColor : kBandsAll;
    else if (channel == kQChannelAlpha) select = kBandsAlpha;
    else if (channel >= kQChannelBlue && channel <= kQChannelRed) select = kBandsFirstChannel + channel;
    else return QERR::InvalidArgument;
    BandSpan span;
    // The selection is tested before it is stored, so GetBPP and the row converters can use SpanOf
    // without looking at its result.
    if (select != kBandsAll && (m_shownFormat != 0 || !SpanOf(m_pStore->format, select, span)))
        return QERR::InvalidArgument;
    m_bandSelect = select;
    m_modifyMode = mode;
    return QERR::Success;
}

CErrorAutoThrow CRowIterator::SetChannelAccess(EQChannelSet set, int mode) {
    switch (set) {
    case eQCS_All: return SetChannelAccess(kQChannelAll, mode);
    case eQCS_Color: return SetChannelAccess(kQChannelColor, mode);
    case eQCS_Alpha: return SetChannelAccess(kQChannelAlpha, mode);
    }
    // Reached when the value is none of the named sets.
    return QERR::InvalidArgument;
}

namespace {
// Fills a converted row from the store (gather bands, or unpack indices).
void ReadConverted(const CQImageStore& s, LONG storeY, LONG left, LONG width, int bands, EQPixelFormat shown,
                   BYTE* out) {
    const BYTE* row = s.Row(storeY);
    // Packs the chosen bytes tightly: the alpha of 32-bit pixels is read from every fourth byte
    // and written to consecutive ones.
    if (bands != kBandsAll) {
        BandSpan span;
        SpanOf(s.format, bands, span);
        int pixelBytes = s.bitsPerPixel / 8;
        for (LONG x = 0; x < width; ++x)
            std::memcpy(out + size_t(x) * span.count, row + size_t(left + x) * pixelBytes + span.offset, span.count);
        return;
    }
    int shownBits = CQPixelFormat(shown).GetBitsPerPixel();
    // Keeps the index within the shown depth: 0x37 from an 8-bit store appears as 7 in a 4-bit
    // view.
    int mask = (1 << std::min(shownBits, 8)) - 1;
    for (LONG x = 0; x < width; ++x) QPutIndex(out, x, shownBits, QGetIndex(row, left + x, s.bitsPerPixel) & mask);
}

void WriteConverted(CQImageStore& s, LONG storeY, LONG left, LONG width, int bands, EQPixelFormat shown,
                    const BYTE* in) {
    BYTE* row = s.Row(storeY);
    // The reverse of the gathering in ReadConverted. Only the selected bytes are written, so
    // saving colour leaves alpha untouched.
    if (bands != kBandsAll) {
        BandSpan span;
        SpanOf(s.format, bands, span);
        int pixelBytes = s.bitsPerPixel / 8;
        for (LONG x = 0; x < width; ++x)
            std::memcpy(row + size_t(left + x) * pixelBytes + span.offset, in + size_t(x) * span.count, span.count);
        return;
    }
    int shownBits = CQPixelFormat(shown).GetBitsPerPixel();
    // Here the store's depth sets the limit: an 8-bit value going into a 4-bit store keeps its low
    // four bits.
    int mask = (1 << std::min(s.bitsPerPixel, 8)) - 1;
    for (LONG x = 0; x < width; ++x) QPutIndex(row, left + x, s.bitsPerPixel, QGetIndex(in, x, shownBits) & mask);
}
}  // namespace

// Unconverted rows come back as pointers into the store. Others are built in a buffer kept with
// the store until ReleaseRow, so each converted row needs that call. Below 8 bits the pointer
// names the byte that holds pixel x, not the pixel itself.
CErrorAutoThrow CRowIterator::GetRow(const BYTE*& row, LONG y, LONG x) const {
    row = nullptr;
    if (!m_pStore || y < 0 || y >= m_height || x < 0 || x >= m_width) return QERR::InvalidArgument;
    CQImageStore& s = *m_pStore;
    if (!IsConverted()) {
        row = s.Row(m_top + y) + (int64_t(m_left + x) * s.bitsPerPixel) / 8;
        return QERR::Success;
    }
    EQPixelFormat shown = GetPixelFormat();
    // The key holds the position, width, bands and format, so views that differ in any of these
    // get separate buffers. Equal views share one, and asking twice returns the same buffer
    // without counting the requests.
    CQImageStore::RowKey key{m_top + y, m_left, m_width, m_bandSelect, int(shown)};
    // The lock spans lookup and insertion, so two threads asking for the same row cannot both
    // build it.
    std::lock_guard<std::mutex> lock(s.rowLock);
    auto it = s.convertedRows.find(key);
    if (it == s.convertedRows.end()) {
        std::vector<BYTE> buffer;
        try {
            buffer.assign(QBytesPerRow(m_width, GetBPP()), 0);
        } catch (const std::bad_alloc&) {
            return QERR::OutOfMemory;
        }
        ReadConverted(s, m_top + y, m_left, m_width, m_bandSelect, shown, buffer.data());
        it = s.convertedRows.emplace(key, std::move(buffer)).first;
    }
    row = it->second.data() + (int64_t(x) * GetBPP()) / 8;
    return QERR::Success;
}

// Changes made through this pointer reach the image at once for a direct row, but for a converted
// row only when ReleaseRow writes the buffer back.
CErrorAutoThrow CRowIterator::GetRow(BYTE*& row, LONG y, LONG x) {
    const BYTE* p = nullptr;
    CErrorAutoThrow rc = static_cast<const CRowIterator*>(this)->GetRow(p, y, x);
    row = const_cast<BYTE*>(p);
    return rc;
}

// Ends the use of a converted row: the buffer is written back unless the mode is read-only, then
// erased, and pointers from GetRow become invalid. Direct rows need no work. The view's rectangle,
// bands and format must be the same as at GetRow, or the key won't match and the buffer stays
// behind.
void CRowIterator::ReleaseRow(LONG y) const noexcept {
    if (!IsConverted() || y < 0 || y >= m_height) return;
    CQImageStore& s = *m_pStore;
    EQPixelFormat shown = GetPixelFormat();
    CQImageStore::RowKey key{m_top + y, m_left, m_width, m_bandSelect, int(shown)};
    std::lock_guard<std::mutex> lock(s.rowLock);
    auto it = s.convertedRows.find(key);
    if (it == s.convertedRows.end()) return;
    if (m_modifyMode != kQAccessRead) WriteConverted(s, m_top + y, m_left, m_width, m_bandSelect, shown, it->second.data());
    s.convertedRows.erase(it);
}

// Describes the view's pixels as raw memory. No reference is taken here, so the view or another
// one must keep the store alive while the tile is used. A converted view is refused, since its
// rows don't exist as one block.
CErrorAutoThrow CRowIterator::GetTile(STile& tile) const {
    tile = {};
    if (!m_pStore || IsConverted()) return QERR::InvalidArgument;
    tile.pixelFormat = DWORD(GetPixelFormat());
    tile.width = DWORD(m_width);
    tile.height = DWORD(m_height);
    tile.bitsPerPixel = DWORD(m_pStore->bitsPerPixel);
    tile.firstRow = m_pStore->Row(m_top) + (int64_t(m_left) * m_pStore->bitsPerPixel) / 8;
    // The step is signed, and negative when the rows run bottom-up.
    tile.stride = m_pStore->rowStep;
    return QERR::Success;
}

// Wraps pixels that already exist elsewhere in a new store instead of copying them, so that memory
// must outlive the views. A tile has no colour table, and indexed formats start with the default
// grey ramp.
CErrorAutoThrow CRowIterator::Attach(const STile& tile, IBinAccessor* owner) {
    CQPixelFormat pf{EQPixelFormat(tile.pixelFormat)};
    if (!pf.IsValid() || !tile.firstRow || tile.width == 0 || tile.height == 0 || tile.width > 0x7FFFFFFF ||
        tile.height > 0x7FFFFFFF)
        return QERR::InvalidArgument;
    const size_t rowBytes = pf.GetBytesPerRow(LONG(tile.width));
    // Taking the size of the step in unsigned arithmetic also works for the lowest 64-bit value,
    // which has no positive counterpart. A step of -64 gives 64.
    const uint64_t step = tile.stride < 0 ? uint64_t(0) - uint64_t(tile.stride) : uint64_t(tile.stride);
    // A step shorter than a row would make rows overlap.
    if (rowBytes == 0 || step < rowBytes || step > kMaxImageBytes / tile.height) return QERR::InvalidArgument;
    auto* s = new (std::nothrow) CQImageStore;
    if (!s) return QERR::OutOfMemory;
    s->width = LONG(tile.width);
    s->height = LONG(tile.height);
    s->format = EQPixelFormat(tile.pixelFormat);
    s->bitsPerPixel = pf.GetBitsPerPixel();
    s->stride = size_t(step);
    s->firstRow = tile.firstRow;
    s->rowStep = tile.stride;
    s->owner = owner;
    FillDefaultPalette(*s);
    Detach();
    m_pStore = s;
    m_width = s->width;
    m_height = s->height;
    return QERR::Success;
}

CErrorAutoThrow CRowIterator::ImageToTile(const POINT& origin) const {
    if (!m_pStore || IsConverted() || origin.x < 0 || origin.y < 0 || origin.x >= m_width || origin.y >= m_height)
        return QERR::InvalidArgument;
    return QERR::Success;
}

int CRowIterator::GetPaletteCount() const noexcept { return m_pStore && m_pStore->hasPalette ? m_pStore->paletteCount : 0; }

const RGBQUAD* CRowIterator::GetPalette() const noexcept {
    return m_pStore && m_pStore->hasPalette ? m_pStore->palette : nullptr;
}

// Returns the smaller of the palette size and maxCount, even when out is null and nothing is
// copied. A negative maxCount counts as 0.
int CRowIterator::GetPalette(RGBQUAD* out, int maxCount) const noexcept {
    int n = std::min(GetPaletteCount(), std::max(maxCount, 0));
    if (n > 0 && out) std::memcpy(out, m_pStore->palette, size_t(n) * sizeof(RGBQUAD));
    return n;
}

bool CRowIterator::HasWritablePalette() const noexcept { return m_pStore && m_pStore->hasPalette; }

// The palette belongs to the store, so edits show in every view that shares it. OwnCopy beforehand
// gives this view a private one.
RGBQUAD* CRowIterator::GetWritablePalette() noexcept { return HasWritablePalette() ? m_pStore->palette : nullptr; }

CErrorAutoThrow CRowIterator::SetPalette(const RGBQUAD* entries, int count) {
    if (!HasWritablePalette() || count < 0 || (count > 0 && !entries)) return QERR::InvalidArgument;
    int max = CQPixelFormat(m_pStore->format).GetMaxPaletteCount();
    if (count > max) return QERR::InvalidArgument;
    // The entries may come from this same palette through GetWritablePalette, and memmove allows
    // the overlap. Entries past count keep their old values.
    if (count) std::memmove(m_pStore->palette, entries, size_t(count) * sizeof(RGBQUAD));
    m_pStore->paletteCount = count;
    return QERR::Success;
}

// Changes only how many entries count as used. Raising the number brings back whatever the table
// already holds there.
CErrorAutoThrow CRowIterator::SetPaletteCount(int count) {
    if (!HasWritablePalette() || count < 0 || count > CQPixelFormat(m_pStore->format).GetMaxPaletteCount())
        return QERR::InvalidArgument;
    m_pStore->paletteCount = count;
    return QERR::Success;
}
