// SEncodeParms: the encode and decode parameters of one format, 1,888 bytes,
// size first. A plain record: it is byte-copied across modules, so it has no
// destructor. The shared byte array it may carry (bytes 1280 and 1288) is
// counted by the explicit helpers EncodeParmsCopy and EncodeParmsRelease,
// and by CEncodeParmsHolder, the one holder for a record crossing a conduit.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "EQiroFileFormats.h"

// The host's brush settings, carried whole and never looked into.
struct SBrushData {
    uint8_t bytes[8];
};
static_assert(sizeof(SBrushData) == 8);

struct SEncodeParms {
    static constexpr uint32_t kSize = 1888;

    uint32_t size;
    EQiroFileFormats formatId;
    uint32_t subType;
    uint32_t compression;
    uint32_t compressionMath;
    int16_t quality;
    uint8_t exif;
    uint8_t reserved23;
    uint32_t chromaSubsampling;
    uint8_t reserved28[4];
    int32_t imageSizeChoice;
    uint32_t planes;
    uint8_t header;
    uint8_t interlace;
    uint8_t optimizeSize;
    uint8_t depth;
    uint16_t version;
    uint8_t reserved46[6];
    uint8_t showImportOptions;
    uint8_t smoothing;
    uint8_t vector;
    uint8_t reserved55;
    uint32_t rawHeight;
    uint32_t rawWidth;
    uint8_t interleave;
    uint8_t invert;
    uint8_t colorOrder;
    uint8_t reserved67;
    uint32_t rawHeaderSize;
    uint8_t antialias;
    uint8_t monochrome;
    uint8_t preview;
    uint8_t renderTransparency;
    uint8_t alphaChannel;
    uint8_t thumbnailRead;
    uint8_t reserved78[2];
    float pageSize[4];
    uint32_t resolution;
    uint8_t codeStream;
    uint8_t reserved101[3];
    uint32_t compressionSize;
    uint32_t qualityMethod;
    uint32_t fitsFilter;
    float fitsCValue;
    uint8_t reserved120[2];
    uint8_t rawPrompt;
    uint8_t reserved123[13];
    uint8_t rawUseEmbeddedThumbnail;
    uint8_t reserved137[3];
    SBrushData brush;
    // Cell settings of the native format's resource files.
    uint8_t vornelSettings[1028];
    uint32_t vornelValue1176;
    uint32_t vornelCellsAcross;
    uint32_t vornelCellsDown;
    uint32_t vornelValue1188;
    uint32_t vornelValue1192;
    uint8_t reserved1196[12];
    uint8_t embedProfile;
    uint8_t reserved1209[71];
    uint8_t* sharedArray;
    uint32_t* sharedArrayRefs;
    uint8_t reserved1296[4];
    uint8_t documentInfoFlag;
    uint8_t reserved1301[5];
    uint8_t layeredOpenFlag;
    uint8_t autoRotate;
    uint8_t reserved1308[4];
    uint8_t carried[576];
};

static_assert(sizeof(SEncodeParms) == 1888);
static_assert(offsetof(SEncodeParms, formatId) == 4 && offsetof(SEncodeParms, subType) == 8);
static_assert(offsetof(SEncodeParms, quality) == 20 && offsetof(SEncodeParms, exif) == 22);
static_assert(offsetof(SEncodeParms, chromaSubsampling) == 24 && offsetof(SEncodeParms, imageSizeChoice) == 32);
static_assert(offsetof(SEncodeParms, planes) == 36 && offsetof(SEncodeParms, header) == 40);
static_assert(offsetof(SEncodeParms, depth) == 43 && offsetof(SEncodeParms, version) == 44);
static_assert(offsetof(SEncodeParms, showImportOptions) == 52 && offsetof(SEncodeParms, vector) == 54);
static_assert(offsetof(SEncodeParms, rawHeight) == 56 && offsetof(SEncodeParms, rawWidth) == 60);
static_assert(offsetof(SEncodeParms, interleave) == 64 && offsetof(SEncodeParms, rawHeaderSize) == 68);
static_assert(offsetof(SEncodeParms, antialias) == 72 && offsetof(SEncodeParms, thumbnailRead) == 77);
static_assert(offsetof(SEncodeParms, pageSize) == 80 && offsetof(SEncodeParms, resolution) == 96);
static_assert(offsetof(SEncodeParms, codeStream) == 100 && offsetof(SEncodeParms, compressionSize) == 104);
static_assert(offsetof(SEncodeParms, qualityMethod) == 108 && offsetof(SEncodeParms, fitsFilter) == 112);
static_assert(offsetof(SEncodeParms, fitsCValue) == 116 && offsetof(SEncodeParms, rawPrompt) == 122);
static_assert(offsetof(SEncodeParms, rawUseEmbeddedThumbnail) == 136 && offsetof(SEncodeParms, brush) == 140);
static_assert(offsetof(SEncodeParms, vornelSettings) == 148 && offsetof(SEncodeParms, vornelValue1176) == 1176);
static_assert(offsetof(SEncodeParms, vornelCellsAcross) == 1180 && offsetof(SEncodeParms, vornelCellsDown) == 1184);
static_assert(offsetof(SEncodeParms, vornelValue1192) == 1192 && offsetof(SEncodeParms, embedProfile) == 1208);
static_assert(offsetof(SEncodeParms, sharedArray) == 1280 && offsetof(SEncodeParms, sharedArrayRefs) == 1288);
static_assert(offsetof(SEncodeParms, documentInfoFlag) == 1300 && offsetof(SEncodeParms, layeredOpenFlag) == 1306);
static_assert(offsetof(SEncodeParms, autoRotate) == 1307 && offsetof(SEncodeParms, carried) == 1312);

// The shared array and its count are allocated with new[] and new; whoever
// attaches one to a record gives it the record's first reference.

// Drops the record's reference to its shared array; the last one frees the
// array and its count. The record's two pointers are cleared either way.
inline void EncodeParmsRelease(SEncodeParms& parms) noexcept {
    uint32_t* refs = parms.sharedArrayRefs;
    uint8_t* array = parms.sharedArray;
    parms.sharedArray = nullptr;
    parms.sharedArrayRefs = nullptr;
    // An array without a count is not counted: nothing here owns it.
    if (!refs) return;
    if (std::atomic_ref<uint32_t>(*refs).fetch_sub(1) == 1) {
        delete[] array;
        delete refs;
    }
}

// Copies the whole record; the target's old array reference is dropped and
// the copy adds one to the source's. Copying a record onto itself does nothing.
inline void EncodeParmsCopy(SEncodeParms& target, const SEncodeParms& source) noexcept {
    if (&target == &source) return;
    if (source.sharedArrayRefs) std::atomic_ref<uint32_t>(*source.sharedArrayRefs).fetch_add(1);
    EncodeParmsRelease(target);
    std::memcpy(static_cast<void*>(&target), &source, sizeof(SEncodeParms));
}

// Settings laid over a record. The shared array and its count are the
// record's reference, so an overlay never touches them:
// EncodeParmsClearOptions empties a record for a settings read (every option
// zero, the size and the format ID set anew); EncodeParmsKeepThrough puts
// back, after settings were read over a copy of `before`, the bytes an
// overlay keeps: the format ID, the shared array and, with `thumbnailAndTail`,
// the thumbnail mark and the carried tail.
inline void EncodeParmsClearOptions(SEncodeParms& parms, EQiroFileFormats format) noexcept {
    uint8_t* const array = parms.sharedArray;
    uint32_t* const refs = parms.sharedArrayRefs;
    std::memset(static_cast<void*>(&parms), 0, sizeof(SEncodeParms));
    parms.size = SEncodeParms::kSize;
    parms.formatId = format;
    parms.sharedArray = array;
    parms.sharedArrayRefs = refs;
}

inline void EncodeParmsKeepThrough(SEncodeParms& overlaid, const SEncodeParms& before, bool thumbnailAndTail) noexcept {
    overlaid.formatId = before.formatId;
    overlaid.sharedArray = before.sharedArray;
    overlaid.sharedArrayRefs = before.sharedArrayRefs;
    if (!thumbnailAndTail) return;
    overlaid.thumbnailRead = before.thumbnailRead;
    std::memcpy(overlaid.carried, before.carried, sizeof overlaid.carried);
}

// A record the module makes: zero everywhere but its size and format ID.
inline void EncodeParmsInit(SEncodeParms& parms, EQiroFileFormats format = QFF_NONE) noexcept {
    std::memset(static_cast<void*>(&parms), 0, sizeof(SEncodeParms));
    parms.size = SEncodeParms::kSize;
    parms.formatId = format;
}

// Encode parameters that cross a conduit. A conduit's GetEncodeParms hands
// out a counted copy (EncodeParmsCopy onto the caller's record) and its
// SetEncodeParms keeps a counted copy of its own, so whoever asks a conduit
// for the parameters holds them here: the holder drops its reference on
// every exit, and no road leaks one.
class CEncodeParmsHolder final {
public:
    explicit CEncodeParmsHolder(EQiroFileFormats format = QFF_NONE) noexcept { EncodeParmsInit(m_parms, format); }
    ~CEncodeParmsHolder() { EncodeParmsRelease(m_parms); }
    CEncodeParmsHolder(const CEncodeParmsHolder&) = delete;
    CEncodeParmsHolder& operator=(const CEncodeParmsHolder&) = delete;

    SEncodeParms* Get() noexcept { return &m_parms; }
    const SEncodeParms* Get() const noexcept { return &m_parms; }
    SEncodeParms& operator*() noexcept { return m_parms; }
    const SEncodeParms& operator*() const noexcept { return m_parms; }
    SEncodeParms* operator->() noexcept { return &m_parms; }
    const SEncodeParms* operator->() const noexcept { return &m_parms; }

private:
    SEncodeParms m_parms;
};
