// The thumbnail object: its name, making it through the file utility, its
// object record in the cache file, and its pixels in and out of the
// loaded cache file.
#include "CacheableThumbnail.h"
#include <cstring>
#include "CacheableFile.h"
#include "ImageInfo.h"
#include "QPixelFormat.h"
#include "cache/file/CacheRecords.h"
#include "requests/support/OperationGuard.h"

using namespace cachefile;

namespace {

// Keeps one raster together with m_tile, the descriptor of where its rows lie; records, blob sizes
// and blob addresses are all worked out from m_tile, so the two must change together. Cache fills
// both from the owner's source file. Loading takes two steps in fixed order: SerializeInObj
// restores the geometry without pixels, then AttachBlob lays that geometry over memory from the
// caller. Saving pairs SerializeOut with GetBlobSize and GetBlob, and DetachBlob ends the use of
// the caller's memory.
constexpr POINT kOrigin = {0, 0};
constexpr uint32_t kMaxSide = 32767;
// The largest int, so that a tile accepted by TileIsValid has a byte count that GetBlobSize can
// return in an int.
constexpr uint64_t kMaxPixelBytes = 0x7FFFFFFF;
constexpr DWORD kLastPixelFormat = 13;

// The negation is done in unsigned arithmetic, so even the lowest int64_t has a defined result; a
// stride of -96 gives 96.
uint64_t Magnitude(int64_t stride) { return stride < 0 ? uint64_t(0) - uint64_t(stride) : uint64_t(stride); }

}  // namespace

CCacheableThumbnail::CCacheableThumbnail() noexcept : m_tile{} {}

CCacheableThumbnail::CCacheableThumbnail(CCacheableThumbnailFile* owner) : m_owner(owner), m_tile{} {}

CCacheableThumbnail::CCacheableThumbnail(const CCacheableThumbnail& other)
    : TUnknownImpl(other), m_owner(other.m_owner), m_thumbnail(other.m_thumbnail), m_tile(other.m_tile) {}

CCacheableThumbnail& CCacheableThumbnail::operator=(const CCacheableThumbnail& other) {
    m_owner = other.m_owner;
    m_thumbnail = other.m_thumbnail;
    m_tile = other.m_tile;
    return *this;
}

CCacheableThumbnail::~CCacheableThumbnail() { ReleaseRaster(); }

// A non-null firstRow is the sign that the tile is still held, and it is given back before the
// raster goes. m_tile itself is not cleared, so a caller that lives on must reset it, as Cache and
// SerializeInObj do.
void CCacheableThumbnail::ReleaseRaster() noexcept {
    if (m_thumbnail.IsAttached() && m_tile.firstRow) m_thumbnail.ReleaseTile(kOrigin);
    m_thumbnail.Destroy();
}

void CCacheableThumbnail::GetName(CString& out) const {
    if (m_owner) out = m_owner->GetFileNamePart();
}

// The old raster is dropped before the parameters are checked, so an answer of 110 also leaves the
// object empty.
CErrorAutoThrow CCacheableThumbnail::Cache(CStatusControl* status) {
    ReleaseRaster();
    m_tile = {};
    const SCacheableThumbParams* params = m_owner ? m_owner->GetThumbParams() : nullptr;
    if (!params || !params->fileUtility || params->height == 0 || params->width == 0) return 110;
    CErrorAutoThrow made = nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        SDibSpecs specs{SDibSpecs::kSize, params->width, params->height, 24, 0};
        CString path;
        m_owner->GetSourceName(path);
        {
            SImageInfo info{};
            // A file no thumbnail can be made of is no error: the raster stays unattached.
            params->fileUtility->OpenImageThumbnail(path, specs, m_thumbnail, info, QFF_NONE, status).Take();
            SaveImageInformation(&info).Take();
        }
        // With nothing attached, m_tile stays all zero, which SerializeOut writes as an empty
        // thumbnail.
        if (m_thumbnail.IsAttached()) {
            m_thumbnail.ImageToTile(kOrigin).Take();
            m_thumbnail.GetTile(m_tile).Take();
        }
        return 0;
    });
    // A failure can come after the raster was attached, so both halves are cleared and m_tile
    // cannot describe pixels that are gone.
    if (made.Peek() != 0) {
        m_thumbnail.Destroy();
        m_tile = {};
    }
    return made;
}

// Keeps nothing and succeeds. The info passed by Cache lives only in an inner block, so its
// pointer must not outlast the call.
CErrorAutoThrow CCacheableThumbnail::SaveImageInformation(SImageInfo*) { return 0; }

CErrorAutoThrow CCacheableThumbnail::SerializeOut(CFile* file) const {
    // An empty tile is stored as pixel format 0 and the end record; the reader starts from a
    // zeroed tile, so the omitted fields come back as 0.
    if (m_tile.width == 0 || m_tile.height == 0) {
        if (CErrorAutoThrow written = WriteValue<uint32_t>(file, eTagPixelFormat, 0); written.IsError()) return written;
        return WriteRecord(file, eTagObjectRecordEnd);
    }
    for (auto [tag, value] : {std::pair{eTagWidth, m_tile.width}, std::pair{eTagHeight, m_tile.height},
                              std::pair{eTagPixelFormat, m_tile.pixelFormat}})
        if (CErrorAutoThrow written = WriteValue<uint32_t>(file, tag, value); written.IsError()) return written;
    // The stride keeps its sign in the record, because a negative one means the rows run towards
    // lower addresses. firstRow is not written, and AttachBlob sets it again.
    if (CErrorAutoThrow written = WriteValue<int64_t>(file, eTagStride, m_tile.stride); written.IsError()) return written;
    return WriteRecord(file, eTagObjectRecordEnd);
}

bool CCacheableThumbnail::TileIsValid() const noexcept {
    // A stored width above 0x7FFFFFFF turns negative here and is refused by the next line, which
    // accepts only the all-zero tile.
    const int32_t width = int32_t(m_tile.width);
    if (width <= 0) return m_tile.width == 0 && m_tile.height == 0 && m_tile.stride == 0 && m_tile.pixelFormat == 0;
    if (uint32_t(width) > kMaxSide || m_tile.height < 1 || m_tile.height > kMaxSide) return false;
    if (m_tile.pixelFormat < 1 || m_tile.pixelFormat > kLastPixelFormat || m_tile.stride == 0) return false;
    // A row must hold all its bits rounded up to bytes: 10 pixels of 24 bits need (240 + 7) / 8 =
    // 30. Dividing the limit by the height tests the total size without a product that could
    // overflow.
    const uint64_t bits = uint64_t(CQPixelFormat(EQPixelFormat(m_tile.pixelFormat)).GetBitsPerPixel());
    const uint64_t step = Magnitude(m_tile.stride);
    return bits > 0 && step >= (bits * uint64_t(width) + 7) / 8 && step <= kMaxPixelBytes / m_tile.height;
}

// Fields may come in any order, and a repeated one overwrites the earlier value. Geometry is
// judged only after the end record, when all fields are known.
CErrorAutoThrow CCacheableThumbnail::SerializeInObj(CFile* file) {
    ReleaseRaster();
    m_tile = {};
    for (;;) {
        BYTE tag = 0;
        DWORD length = 0;
        if (CErrorAutoThrow read = ReadRecordHeader(file, tag, length); read.IsError()) return read;
        CErrorAutoThrow step;
        switch (tag) {
        case eTagWidth:
        case eTagHeight:
        case eTagPixelFormat: {
            // The target field has four bytes, so a longer value is refused before anything is
            // read into it.
            if (length > 4) return 216;
            DWORD* field = tag == eTagWidth ? &m_tile.width : tag == eTagHeight ? &m_tile.height : &m_tile.pixelFormat;
            step = ReadValue(file, length, field, sizeof *field);
            break;
        }
        case eTagStride:
            if (length > 8) return 216;
            step = ReadValue(file, length, &m_tile.stride, sizeof m_tile.stride);
            break;
        case eTagObjectRecordEnd:
            step = CacheSkipBytes(file, length);
            break;
        default:
            ProcessUnknownTag(file, tag, length).Take();
            break;
        }
        if (step.IsError()) return step;
        // The break inside the switch leaves only the switch; this one ends the loop, after the
        // end record's own payload has been skipped.
        if (tag == eTagObjectRecordEnd) break;
    }
    if (TileIsValid()) return 0;
    m_tile = {};
    return 216;
}

CErrorAutoThrow CCacheableThumbnail::ProcessUnknownTag(CFile* file, int, DWORD length) {
    return CacheSkipBytes(file, length);
}

CErrorAutoThrow CCacheableThumbnail::GetBlobSize(int& out) const {
    out = int(Magnitude(m_tile.stride) * m_tile.height);
    return 0;
}

// Gives the lowest address of the pixels, whichever way the rows run. With stride -8 and height 3,
// firstRow is the highest row and the blob starts 16 bytes below it.
CErrorAutoThrow CCacheableThumbnail::GetBlob(void** out) const {
    BYTE* lowest = m_tile.firstRow;
    if (m_tile.stride < 0 && lowest && m_tile.height > 0) lowest += int64_t(m_tile.height - 1) * m_tile.stride;
    *out = lowest;
    return 0;
}

CErrorAutoThrow CCacheableThumbnail::AttachBlob(void* data, int size) {
    const uint64_t step = Magnitude(m_tile.stride);
    // The size is checked against the geometry from the record before any row address is formed
    // from it.
    if (size < 0 || uint64_t(size) < uint64_t(m_tile.height) * step) return 101;
    auto* bytes = static_cast<BYTE*>(data);
    // The reverse of GetBlob: for a negative stride the first row is the last one in memory.
    m_tile.firstRow = m_tile.stride < 0 && m_tile.height > 0 ? bytes + (m_tile.height - 1) * step : bytes;
    // An empty thumbnail has no pixels to attach and still counts as loaded.
    if (m_tile.stride == 0 && m_tile.pixelFormat == 0) return 0;
    CErrorAutoThrow attached = m_thumbnail.Attach(m_tile, QMM_NULL);
    if (attached.Peek() == 0) {
        // Fetches the tile from the raster itself, so the later ReleaseTile has a GetTile to
        // match.
        m_thumbnail.ImageToTile(kOrigin).Take();
        m_thumbnail.GetTile(m_tile).Take();
    }
    return attached;
}

CErrorAutoThrow CCacheableThumbnail::DetachBlob(bool copy) {
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        if (!m_thumbnail.IsAttached()) return 0;
        m_thumbnail.ImageToTile(kOrigin).Take();
        // The held tile is given back before the storage under it changes.
        m_thumbnail.ReleaseTile(kOrigin);
        if (copy) {
            m_thumbnail.OwnCopy().ThrowIfError();
            m_thumbnail.ImageToTile(kOrigin).Take();
            // firstRow still pointed into the old memory, so the tile is fetched again from the
            // copy.
            m_thumbnail.GetTile(m_tile).Take();
        } else {
            m_thumbnail.Detach();
            m_tile = {};
        }
        return 0;
    });
}

CErrorAutoThrow CCacheableThumbnail::GetCategoryStrings(ICacheableObjectSource* source, CString& a, CString& b,
                                                        CString& c) {
    CString path;
    if (source) source->GetSourceName(path);
    CategoryIDFromFilename(path, a, b);
    // Without a source, or with a path that ends in a backslash, the name part is empty and the
    // owner's file name stands in.
    if (b.IsEmpty()) GetName(b);
    c.Empty();
    return 0;
}

CErrorAutoThrow CCacheableThumbnail::GetThumbnail(const CRowIterator** out) {
    // The caller gets a pointer to the member itself, valid only while this object lives.
    if (out) *out = &m_thumbnail;
    return 0;
}

CErrorAutoThrow CCacheableThumbnail::GetThumbnail(CRowIterator& out) {
    out = m_thumbnail;
    return 0;
}
