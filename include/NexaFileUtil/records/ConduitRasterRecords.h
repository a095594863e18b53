// The conduit records that hold rasters: selection mask, thumbnail, alpha
// channel, named resources and one layer. Each raster slot is the graphics
// library's CRowIteratorBands by value (184 bytes, all-zero bytes empty).
// A slot that holds an image must be detached, never byte-cleared; the
// receiver of a read-side record detaches the rasters it does not keep, and
// a layer record goes back through FreeLayer.
#pragma once
#include <cstddef>
#include <cstdint>
#include "ConduitRecords.h"
#include "QRowIterator.h"
#include "wintypes.h"

struct SSelectionMaskData {
    static constexpr uint32_t kSize = 208;

    uint32_t size;
    uint8_t reserved4[4];
    CRowIteratorBands mask;  // 8-bit grey
    RECT placement;
};
static_assert(sizeof(SSelectionMaskData) == 208);
static_assert(offsetof(SSelectionMaskData, mask) == 8 && offsetof(SSelectionMaskData, placement) == 192);

struct SThumbnailData {
    static constexpr uint32_t kSize = 376;

    uint32_t size;
    uint8_t reserved4[4];
    CRowIteratorBands image;
    CRowIteratorBands alpha;
};
static_assert(sizeof(SThumbnailData) == 376);
static_assert(offsetof(SThumbnailData, image) == 8 && offsetof(SThumbnailData, alpha) == 192);

struct SAlphaChannelData {
    static constexpr uint32_t kSize = 472;

    uint32_t size;
    char name[256];  // UTF-8; empty: the reader names the channel
    uint8_t reserved260[4];
    CRowIteratorBands raster;  // 8-bit grey
    RECT placement;
    uint8_t flag;
    uint8_t reserved465[7];
};
static_assert(sizeof(SAlphaChannelData) == 472);
static_assert(offsetof(SAlphaChannelData, name) == 4 && offsetof(SAlphaChannelData, raster) == 264);
static_assert(offsetof(SAlphaChannelData, placement) == 448 && offsetof(SAlphaChannelData, flag) == 464);

struct SNamedResourceData {
    static constexpr uint32_t kSize = 712;

    uint32_t size;
    char name[513];  // UTF-8
    uint8_t reserved517[3];
    CRowIteratorBands raster;
    uint8_t hasRaster;
    uint8_t reserved705[7];
};
static_assert(sizeof(SNamedResourceData) == 712);
static_assert(offsetof(SNamedResourceData, name) == 4 && offsetof(SNamedResourceData, raster) == 520);
static_assert(offsetof(SNamedResourceData, hasRaster) == 704);

struct SNamedRasterResourceData {
    static constexpr uint32_t kSize = 896;

    uint32_t size;
    char name[513];  // UTF-8
    uint8_t reserved517[3];
    CRowIteratorBands colour;
    CRowIteratorBands alpha;
    uint8_t hasRaster;
    uint8_t reserved889[7];
};
static_assert(sizeof(SNamedRasterResourceData) == 896);
static_assert(offsetof(SNamedRasterResourceData, colour) == 520 && offsetof(SNamedRasterResourceData, alpha) == 704);
static_assert(offsetof(SNamedRasterResourceData, hasRaster) == 888);

enum ELayerKind : uint32_t {
    LAYER_RASTER0 = 0,
    LAYER_RASTER = 1,
    LAYER_KIND2 = 2,
    LAYER_KIND3 = 3,
    LAYER_ADJUSTMENT = 4,
    LAYER_GROUP = 5,
    LAYER_MASK = 6,
    LAYER_KIND7 = 7,
    LAYER_CONTAINER8 = 8,
};

// Bits of SLayerData::flags.
constexpr uint8_t kLayerVisible = 0x01;
constexpr uint8_t kLayerHasMask = 0x02;

// The fields of layer kind 7 (SLayerData bytes 2592 to 2919).
struct SLayerKind7Fields {
    uint8_t flag117;
    uint8_t reserved1[3];
    uint32_t color118;
    uint32_t value119;
    uint8_t reserved12[4];
    CRowIteratorBands* raster120;  // a heap raster, or null
    uint8_t value126[8];
    uint8_t value132[8];
    uint8_t value134[8];
    uint8_t value164[8];
    uint8_t value168[8];
    uint32_t value122;
    uint32_t value123;
    char text121[256];  // the system's ANSI code page
};
static_assert(sizeof(SLayerKind7Fields) == 328);
static_assert(offsetof(SLayerKind7Fields, raster120) == 16 && offsetof(SLayerKind7Fields, value126) == 24);
static_assert(offsetof(SLayerKind7Fields, value122) == 64 && offsetof(SLayerKind7Fields, text121) == 72);

struct SLayerData {
    static constexpr uint32_t kSize = 3224;

    uint32_t size;
    char name[256];   // UTF-8
    char text2[256];  // UTF-8
    uint32_t kind;    // ELayerKind
    CRowIteratorBands image;
    CRowIteratorBands alpha;           // 8-bit transparency of image
    CRowIteratorBands imageWithAlpha;  // colour and transparency in one raster
    RECT rect;
    RECT rect2;
    uint8_t flags;  // kLayerVisible, kLayerHasMask
    uint8_t flag155;
    uint8_t opacity;
    uint8_t blendMode;
    uint8_t value153;
    uint8_t reserved1109[3];
    CRowIteratorBands mask;  // 8-bit
    RECT maskRect;
    uint8_t maskOptions[3];
    uint8_t reserved1315;
    uint16_t blendRangeCount;
    uint8_t reserved1318[2];
    uint8_t blendRanges[40];  // 5 channels: this layer's 4 points, then the underlying image's
    uint8_t flag151;
    uint8_t reserved1361[3];
    int32_t color152;
    uint8_t flag143;  // kind 6: bytes 1368 to 1371 are a colour
    uint8_t reserved1369[3];
    uint32_t childCount;  // kinds 5 and 8; kind 6: byte 1372 is a percentage
    uint32_t adjustKind;
    uint8_t reserved1380[4];
    uint8_t adjustParams[1208];
    SLayerKind7Fields kind7;
    uint8_t styles[292];
    uint32_t value3212;
    uint32_t value3216;
    uint32_t value3220;
};
static_assert(sizeof(SLayerData) == 3224);
static_assert(offsetof(SLayerData, name) == 4 && offsetof(SLayerData, text2) == 260);
static_assert(offsetof(SLayerData, kind) == 516 && offsetof(SLayerData, image) == 520);
static_assert(offsetof(SLayerData, alpha) == 704 && offsetof(SLayerData, imageWithAlpha) == 888);
static_assert(offsetof(SLayerData, rect) == 1072 && offsetof(SLayerData, rect2) == 1088);
static_assert(offsetof(SLayerData, flags) == 1104 && offsetof(SLayerData, opacity) == 1106);
static_assert(offsetof(SLayerData, blendMode) == 1107 && offsetof(SLayerData, value153) == 1108);
static_assert(offsetof(SLayerData, mask) == 1112 && offsetof(SLayerData, maskRect) == 1296);
static_assert(offsetof(SLayerData, maskOptions) == 1312 && offsetof(SLayerData, blendRangeCount) == 1316);
static_assert(offsetof(SLayerData, blendRanges) == 1320 && offsetof(SLayerData, flag151) == 1360);
static_assert(offsetof(SLayerData, color152) == 1364 && offsetof(SLayerData, flag143) == 1368);
static_assert(offsetof(SLayerData, childCount) == 1372 && offsetof(SLayerData, adjustKind) == 1376);
static_assert(offsetof(SLayerData, adjustParams) == 1384 && offsetof(SLayerData, kind7) == 2592);
static_assert(offsetof(SLayerData, kind7) + offsetof(SLayerKind7Fields, raster120) == 2608);
static_assert(offsetof(SLayerData, styles) == 2920 && offsetof(SLayerData, value3212) == 3212);
static_assert(offsetof(SLayerData, value3216) == 3216 && offsetof(SLayerData, value3220) == 3220);
