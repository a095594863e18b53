// CExif: EXIF blocks read and rewritten with libexif, and copies of blocks.
#include "Exif.h"
#include <libexif/exif-data.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "QRowIterator.h"

namespace {

// Keeps one set of EXIF metadata as a libexif object in SState. PutExifMain parses a block into
// it, the orientation and depth calls read or replace entries of its first directory, and
// GetExifMain writes the whole set out as a new block. PutExifMain starts from a fresh object, so
// entries put before it are lost and changes belong after it. The depth map is one entry under
// kDepthTag with a small header of its own. CopyExifMain and DeepCopy duplicate a block byte for
// byte and leave the parsed state alone.
constexpr unsigned char kDepthMagic[4] = {'N', 'X', 'D', 'M'};
constexpr size_t kDepthHeader = 8;

struct ExifDataDeleter {
    // libexif objects are reference-counted; this drops the one reference exif_data_new gave.
    void operator()(ExifData* data) const noexcept { exif_data_unref(data); }
};
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataDeleter>;

// Unknown tags are kept (the depth map is one) and nothing is added or
// "corrected" behind the caller's back.
ExifDataPtr NewData() {
    ExifDataPtr data(exif_data_new());
    if (!data) return data;
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // This order serves sets built from nothing; loading a block replaces it with the block's own
    // order, so the code below asks the data for its order each time.
    exif_data_set_byte_order(data.get(), EXIF_BYTE_ORDER_INTEL);
    return data;
}

// A new entry of the first directory; the directory holds the reference.
ExifEntry* AddEntry(ExifData* data, ExifTag tag, ExifFormat format, size_t count) {
    ExifEntry* entry = exif_entry_new();
    if (!entry) return nullptr;
    const size_t bytes = exif_format_get_size(format) * count;
    entry->tag = tag;
    entry->format = format;
    entry->components = count;
    entry->size = unsigned(bytes);
    // A zero-sized entry still gets one byte, so a null pointer here means only that memory ran
    // out.
    entry->data = static_cast<unsigned char*>(std::calloc(1, bytes ? bytes : 1));
    if (!entry->data) {
        exif_entry_unref(entry);
        return nullptr;
    }
    exif_content_add_entry(data->ifd[EXIF_IFD_0], entry);
    // The directory took its own reference in the add, so dropping this one leaves it the sole
    // owner. The returned pointer is good until the entry is removed or the data is freed.
    exif_entry_unref(entry);
    return entry;
}

// Called before AddEntry because libexif keeps one entry per tag in a directory and turns down a
// second.
void RemoveEntry(ExifData* data, ExifTag tag) {
    if (ExifEntry* old = exif_content_get_entry(data->ifd[EXIF_IFD_0], tag))
        exif_content_remove_entry(data->ifd[EXIF_IFD_0], old);
}

}  // namespace

struct CExif::SState {
    ExifDataPtr data = NewData();
};

CExif::CExif() : m_state(std::make_unique<SState>()) {}
CExif::~CExif() = default;

// The main part is the whole block.
CErrorAutoThrow CExif::CopyExifMain(IBinAccessor* source, QMMBlock& copy) { return DeepCopy(source, copy); }

// The result goes into copy only once the bytes are across, so a failed call leaves the caller's
// block as it was.
CErrorAutoThrow CExif::DeepCopy(IBinAccessor* source, QMMBlock& copy) {
    const SIZE_T bytes = _QMM_GlobalSize(source);
    if (bytes == 0) return QERR::InvalidArgument;
    QMMBlock made = QMM_ALLOC(QMM_GHND, bytes);
    if (made == QMM_NULL) return QERR::OutOfMemory;
    const void* from = QMM_LOCK(source);
    if (!from) return QERR::InvalidArgument;
    void* to = QMM_LOCK(made);
    if (to) std::memcpy(to, from, bytes);
    QMM_UNLOCK(made);
    QMM_UNLOCK(source);
    // Checked only now so that source is already unlocked when the new block could not be locked.
    if (!to) return QERR::OutOfMemory;
    copy = made;
    return QERR::Success;
}

// The old set is dropped before the block is examined, so a refused block does not leave earlier
// entries behind.
CErrorAutoThrow CExif::PutExifMain(IBinAccessor* block) {
    m_state->data = NewData();
    if (!m_state->data) return QERR::OutOfMemory;
    const SIZE_T bytes = _QMM_GlobalSize(block);
    // libexif takes the length as an unsigned int; a larger block would be cut short by the cast
    // below.
    if (bytes == 0 || bytes > 0xFFFFFFFFu) return QERR::InvalidArgument;
    const auto* from = static_cast<const unsigned char*>(QMM_LOCK(block));
    if (!from) return QERR::InvalidArgument;
    // libexif finds the "Exif" header itself; it never reads past `bytes`.
    std::vector<unsigned char> copy(from, from + bytes);
    // The bytes are in the vector by now, so the block need not stay locked while libexif parses.
    QMM_UNLOCK(block);
    exif_data_load_data(m_state->data.get(), copy.data(), unsigned(copy.size()));
    // exif_data_load_data returns no result, so a parse counts as good when at least one directory
    // holds an entry.
    bool any = false;
    for (ExifContent* content : m_state->data->ifd) any = any || (content && content->count > 0);
    return any ? QERR::Success : QERR::WrongFileType;
}

CErrorAutoThrow CExif::GetOrientation(int& orientation) const {
    ExifEntry* entry = exif_content_get_entry(m_state->data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // The entry may come from a parsed block, so its format and size are checked before two bytes
    // are read. The value is handed on as stored, without the 1 to 8 check that PutOrientation
    // makes.
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->size < 2 || !entry->data) return QERR::MissingObject;
    orientation = exif_get_short(entry->data, exif_data_get_byte_order(m_state->data.get()));
    return QERR::Success;
}

CErrorAutoThrow CExif::PutOrientation(int orientation) {
    if (orientation < 1 || orientation > 8) return QERR::InvalidArgument;
    RemoveEntry(m_state->data.get(), EXIF_TAG_ORIENTATION);
    ExifEntry* entry = AddEntry(m_state->data.get(), EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, 1);
    if (!entry) return QERR::OutOfMemory;
    // Stored in the data's own byte order, the one GetOrientation reads with: 6 becomes 06 00 in
    // Intel order and 00 06 in Motorola order.
    exif_set_short(entry->data, exif_data_get_byte_order(m_state->data.get()), ExifShort(orientation));
    return QERR::Success;
}

CErrorAutoThrow CExif::GetExifMain(QMMBlock& block) const {
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    exif_data_save_data(m_state->data.get(), &bytes, &size);
    // libexif allocates the saved bytes and leaves them to the caller; the owner frees them on
    // each return below.
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(bytes, &std::free);
    if (!bytes || size == 0) return QERR::OutOfMemory;
    QMMBlock made = QMM_ALLOC(QMM_GHND, size);
    void* to = made ? QMM_LOCK(made) : nullptr;
    if (!to) return QERR::OutOfMemory;
    std::memcpy(to, bytes, size);
    QMM_UNLOCK(made);
    block = made;
    return QERR::Success;
}

// A missing entry, a wrong signature or too few pixel bytes is not an error: the call succeeds
// with present false. Errors come only from building the raster, and present turns true after the
// last row is copied.
CErrorAutoThrow CExif::HasDepthInfo(bool& present, CRowIteratorBands& depth) const {
    present = false;
    ExifEntry* entry = exif_content_get_entry(m_state->data->ifd[EXIF_IFD_0], ExifTag(kDepthTag));
    if (!entry || !entry->data || entry->size < kDepthHeader) return QERR::Success;
    const unsigned char* d = entry->data;
    if (std::memcmp(d, kDepthMagic, 4) != 0) return QERR::Success;
    const LONG width = d[4] | (d[5] << 8), height = d[6] | (d[7] << 8);
    // The subtraction cannot wrap, as the size was checked against the header above. A 640 by 480
    // map has 80 02 E0 01 as its size bytes and needs 8 + 307200 = 307208 bytes in the entry.
    if (width == 0 || height == 0 || entry->size - kDepthHeader < size_t(width) * size_t(height))
        return QERR::Success;
    CErrorAutoThrow made = depth.CreateGreyscale(width, height);
    if (made.IsError()) return made;
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = nullptr;
        if (depth.GetRow(row, y).Take() != 0) return QERR::OutOfMemory;
        std::memcpy(row, d + kDepthHeader + size_t(y) * width, size_t(width));
        depth.ReleaseRow(y);
    }
    present = true;
    return QERR::Success;
}

CErrorAutoThrow CExif::PutDepthInfo(const CRowIterator& depth) {
    // The header stores width and height in 16 bits each, so a larger side could not be written.
    if (depth.GetPixelFormat() != eQPF_8BitGrey || depth.GetWidth() > 0xFFFF || depth.GetHeight() > 0xFFFF)
        return QERR::InvalidArgument;
    const LONG width = depth.GetWidth(), height = depth.GetHeight();
    RemoveEntry(m_state->data.get(), ExifTag(kDepthTag));
    ExifEntry* entry = AddEntry(m_state->data.get(), ExifTag(kDepthTag), EXIF_FORMAT_UNDEFINED,
                                kDepthHeader + size_t(width) * size_t(height));
    if (!entry) return QERR::OutOfMemory;
    unsigned char* d = entry->data;
    std::memcpy(d, kDepthMagic, 4);
    d[4] = BYTE(width), d[5] = BYTE(width >> 8), d[6] = BYTE(height), d[7] = BYTE(height >> 8);
    for (LONG y = 0; y < height; ++y) {
        const BYTE* row = nullptr;
        if (depth.GetRow(row, y).Take() != 0) return QERR::InvalidArgument;
        // Rows lie one after another without padding, so row y starts at 8 + y * width, the place
        // HasDepthInfo reads it from.
        std::memcpy(d + kDepthHeader + size_t(y) * width, row, size_t(width));
        depth.ReleaseRow(y);
    }
    return QERR::Success;
}
