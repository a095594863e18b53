// The records that cross a conduit between a format module and the host and
// carry no raster: image header, raster size, palette, grid and guides,
// creator texts, gradient paints and materials, vector objects with their
// paints, and text. Fixed little-endian layouts shared with modules built
// apart; a record that starts with its size is refused (101) by a receiver
// when that field differs. Memory blocks inside records are IBinAccessor
// references, one per pointer, owned as the conduit protocol says.
// The records holding rasters are in ConduitRasterRecords.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include "NexaMemory.h"

// Bits of SGraphicAttributes::conduitFlags.
enum EConduitFlags : uint32_t {
    // Each flag has its own bit, so flags combine with OR and are tested with AND: a writer with a
    // layered target carries 0x10000001.
    CONDUIT_FLAG_LAYERED_TARGET = 0x00000001,
    CONDUIT_FLAG_SEPARATE_ALPHA = 0x00800000,
    CONDUIT_FLAG_THUMBNAIL = 0x01000000,
    CONDUIT_FLAG_COMPOSITE = 0x04000000,
    CONDUIT_FLAG_WRITER = 0x10000000,
};

// Height comes before width here, while SDibSpecs has width first, so sizes have to pass between
// the two field by field and not as a block of bytes.
struct SGraphicAttributes {
    static constexpr uint32_t kSize = 80;

    uint32_t size;
    int32_t height;
    int32_t width;
    // Fills bytes 12 to 15 so that the double after it starts at 16, a multiple of 8. The other
    // reserved gaps likewise spell out padding, which keeps the layout independent of what a
    // compiler would insert.
    uint8_t reserved12[4];
    double resolution;  // pixels per unit; 0 when not given
    uint32_t unit;      // 1 inch, 2 centimetre, 0 not given
    uint8_t reserved28[4];
    uint16_t bitsPerPixel;
    uint16_t bitsPerPixel2;
    uint16_t planes;
    uint16_t planes2;
    uint8_t greyscale;
    uint8_t reserved41[3];
    uint32_t colorCount;
    uint64_t imageSize;
    uint64_t fileSize;
    uint8_t reserved64;
    uint8_t layerCountKnown;
    uint8_t reserved66[2];
    uint32_t layerCount;
    uint32_t activeLayer;
    uint32_t conduitFlags;  // EConduitFlags
};
// These checks pin the layout for modules built apart: a field added, resized or moved stops the
// build instead of silently shifting what the other side reads.
static_assert(sizeof(SGraphicAttributes) == 80);
static_assert(offsetof(SGraphicAttributes, height) == 4 && offsetof(SGraphicAttributes, width) == 8);
static_assert(offsetof(SGraphicAttributes, resolution) == 16 && offsetof(SGraphicAttributes, unit) == 24);
static_assert(offsetof(SGraphicAttributes, bitsPerPixel) == 32 && offsetof(SGraphicAttributes, planes2) == 38);
static_assert(offsetof(SGraphicAttributes, greyscale) == 40 && offsetof(SGraphicAttributes, colorCount) == 44);
static_assert(offsetof(SGraphicAttributes, imageSize) == 48 && offsetof(SGraphicAttributes, fileSize) == 56);
static_assert(offsetof(SGraphicAttributes, layerCountKnown) == 65);
static_assert(offsetof(SGraphicAttributes, layerCount) == 68 && offsetof(SGraphicAttributes, activeLayer) == 72);
static_assert(offsetof(SGraphicAttributes, conduitFlags) == 76);

struct SDibSpecs {
    static constexpr uint32_t kSize = 16;

    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t bitsPerPixel;
    uint16_t flags;
};
static_assert(sizeof(SDibSpecs) == 16);
static_assert(offsetof(SDibSpecs, width) == 4 && offsetof(SDibSpecs, height) == 8);
static_assert(offsetof(SDibSpecs, bitsPerPixel) == 12 && offsetof(SDibSpecs, flags) == 14);

// The block pointer takes 8 bytes. With 4-byte pointers count would fall at byte 12 and the checks
// below would fail, so the records with pointers fit 64-bit builds alone.
struct SPaletteData {
    static constexpr uint32_t kSize = 24;

    uint32_t size;
    uint8_t reserved4[4];
    // The block's length follows from the count: 256 colours take 1024 bytes.
    IBinAccessor* block;  // `count` entries of 4 bytes: blue, green, red, unread
    uint32_t count;
    uint8_t reserved20[4];
};
static_assert(sizeof(SPaletteData) == 24);
static_assert(offsetof(SPaletteData, block) == 8 && offsetof(SPaletteData, count) == 16);

// Three 4-byte fields with no padding, so guide i starts at byte 12 * i of the guides block and
// three guides take 36 bytes.
struct SGuideEntry {
    uint32_t value;
    int32_t position;
    uint32_t orientation;  // 0 horizontal, 1 vertical
};
static_assert(sizeof(SGuideEntry) == 12);

struct SGridGuideInfo {
    static constexpr uint32_t kSize = 40;

    uint32_t size;
    int32_t transparentIndex;  // -1 none
    uint32_t gridValue;
    // With gridUnit 1 a spacing of 2500 is a quarter of an inch; with gridUnit 2 a spacing of 5000
    // is half a centimetre. The two directions are independent.
    uint32_t gridSpacingX;  // ten-thousandths of the unit for units 1 and 2
    uint32_t gridSpacingY;
    // These codes are not those of SGraphicAttributes::unit: 1 and 2 agree, but 0 means pixels
    // here and "not given" there.
    uint32_t gridUnit;  // 0 pixels, 1 inches, 2 centimetres
    uint32_t guideCount;
    uint8_t reserved28[4];
    IBinAccessor* guides;  // guideCount SGuideEntry
};
static_assert(sizeof(SGridGuideInfo) == 40);
static_assert(offsetof(SGridGuideInfo, transparentIndex) == 4 && offsetof(SGridGuideInfo, gridSpacingX) == 12);
static_assert(offsetof(SGridGuideInfo, gridUnit) == 20 && offsetof(SGridGuideInfo, guideCount) == 24);
static_assert(offsetof(SGridGuideInfo, guides) == 32);

// The texts lie in the record itself, so it holds no references and a byte copy is a complete
// copy.
struct SCreatorInfo {
    static constexpr uint32_t kSize = 3220;

    uint32_t size;
    char text1[256];
    // A pair of 32-bit words and not one 64-bit value: byte 260 is not a multiple of 8, so a
    // uint64_t would move to 264 and shift everything after it. The same holds for stamp2 at 2956.
    uint32_t stamp1[2];
    char text2[64];
    char text3[256];
    char text4[256];
    char text5[2048];
    char text6[64];
    uint32_t stamp2[2];
    char text7[256];
};
static_assert(sizeof(SCreatorInfo) == 3220);
static_assert(offsetof(SCreatorInfo, text1) == 4 && offsetof(SCreatorInfo, stamp1) == 260);
static_assert(offsetof(SCreatorInfo, text2) == 268 && offsetof(SCreatorInfo, text3) == 332);
static_assert(offsetof(SCreatorInfo, text4) == 588 && offsetof(SCreatorInfo, text5) == 844);
static_assert(offsetof(SCreatorInfo, text6) == 2892 && offsetof(SCreatorInfo, stamp2) == 2956);
static_assert(offsetof(SCreatorInfo, text7) == 2964);

// Gradient stops inside the stop blocks of a gradient paint.
struct SColorStop {
    // As unsigned values the two markers are 0xFFFFFFFF and 0xFFFFFFFE. They have to be tested
    // before the colour is split into channels, or both would pass for near-white; an ordinary
    // colour has a zero top byte, as in 0x000000FF for red.
    uint32_t color;  // 0x00BBGGRR; -1 foreground, -2 background
    uint16_t position;
    uint16_t midpoint;
};
static_assert(sizeof(SColorStop) == 8);

#pragma pack(push, 1)
// The fields would take 6 bytes without packing too; packing lowers the alignment to 1. The stride
// differs from the 8 bytes of SColorStop, so the two stop blocks cannot share one indexing
// routine.
struct STransparencyStop {
    uint8_t opacity;  // percent
    uint8_t reserved1;
    uint16_t position;
    uint16_t midpoint;
};
#pragma pack(pop)
static_assert(sizeof(STransparencyStop) == 6);

// It has no size field of its own, because it is embedded by value in SMaterialData and
// SShapePaint. A change to its 320 bytes moves the fields behind it in SShapePaint and in every
// record that contains one.
struct SGradientPaint {
    uint8_t flag137;
    char name[263];
    double value116;
    int32_t gradientType;
    int32_t points[4];
    uint16_t value138;
    uint8_t reserved294[2];
    // The two stop lists are separate and each has its own count: three colour stops and two
    // transparency stops take blocks of 24 and 12 bytes.
    IBinAccessor* colorStops;    // SColorStop entries
    IBinAccessor* opacityStops;  // STransparencyStop entries
    uint16_t colorStopCount;
    uint16_t opacityStopCount;
    uint8_t reserved316[4];
};
static_assert(sizeof(SGradientPaint) == 320);
static_assert(offsetof(SGradientPaint, name) == 1 && offsetof(SGradientPaint, value116) == 264);
static_assert(offsetof(SGradientPaint, gradientType) == 272 && offsetof(SGradientPaint, points) == 276);
static_assert(offsetof(SGradientPaint, value138) == 292 && offsetof(SGradientPaint, colorStops) == 296);
static_assert(offsetof(SGradientPaint, opacityStops) == 304 && offsetof(SGradientPaint, colorStopCount) == 312);
static_assert(offsetof(SGradientPaint, opacityStopCount) == 314);

struct SMaterialData {
    static constexpr uint32_t kSize = 328;

    // Covers the whole record, 4 bytes of size, 4 reserved and the 320 of the paint, and not the
    // stop blocks, which are reached through pointers.
    uint32_t size;
    uint8_t reserved4[4];
    SGradientPaint paint;
};
static_assert(sizeof(SMaterialData) == 328);
static_assert(offsetof(SMaterialData, paint) + offsetof(SGradientPaint, colorStops) == 304);
static_assert(offsetof(SMaterialData, paint) + offsetof(SGradientPaint, colorStopCount) == 320);

// Bits of SShapePaint::paintFlags.
enum EPaintFlags : uint16_t {
    // One bit per kind of paint, so one SShapePaint can carry several: a gradient with a texture
    // is 2 + 8 = 10.
    PAINT_SOLID = 1,
    PAINT_GRADIENT = 2,
    PAINT_PATTERN = 4,
    PAINT_TEXTURE = 8,
};

// Colour, gradient, pattern and texture have separate fields and not a union, so the kinds named
// in paintFlags can be filled side by side.
struct SShapePaint {
    uint16_t paintFlags;  // EPaintFlags, combinable
    uint8_t reserved2[2];
    uint32_t color;  // 0x00BBGGRR
    uint8_t reserved8[8];
    // 0 is not "none": a record cleared to zero needs a negative value written here when no
    // material is meant.
    int32_t gradientIndex;  // a delivered material, negative none
    uint8_t reserved20[4];
    double gradientValue;
    // Held by value with its two block pointers. Copying the paint byte by byte repeats those
    // pointers without adding references, although the conduit counts one reference per pointer.
    SGradientPaint gradient;
    char patternName[513];
    uint8_t reserved865[3];
    int32_t patternIndex;
    double patternValues[2];
    uint8_t patternFlags[2];
    uint8_t reserved890[6];
    char textureName[513];
    uint8_t reserved1409[3];
    int32_t textureIndex;
    double textureValues[2];
    uint8_t textureFlags[2];
    uint8_t reserved1434[78];
};
static_assert(sizeof(SShapePaint) == 1512);
static_assert(offsetof(SShapePaint, color) == 4 && offsetof(SShapePaint, gradientIndex) == 16);
static_assert(offsetof(SShapePaint, gradientValue) == 24 && offsetof(SShapePaint, gradient) == 32);
static_assert(offsetof(SShapePaint, patternName) == 352 && offsetof(SShapePaint, patternIndex) == 868);
static_assert(offsetof(SShapePaint, patternValues) == 872 && offsetof(SShapePaint, patternFlags) == 888);
static_assert(offsetof(SShapePaint, textureName) == 896 && offsetof(SShapePaint, textureIndex) == 1412);
static_assert(offsetof(SShapePaint, textureValues) == 1416 && offsetof(SShapePaint, textureFlags) == 1432);

struct SLineEnd {
    uint32_t style;  // ELineEnd code
    uint8_t custom;
    uint8_t reserved5[3];
    double width;
    double height;
};
static_assert(sizeof(SLineEnd) == 24);
static_assert(offsetof(SLineEnd, custom) == 4 && offsetof(SLineEnd, width) == 8 && offsetof(SLineEnd, height) == 16);

// The stroke-and-fill block of a path object (at SShapeData byte 280) and of
// a character style (at SCharStyle byte 328).
struct SStrokeFill {
    // The seven bytes after this flag bring the fill to byte 8, as its doubles and pointers need;
    // hasStroke is followed by seven for the same reason.
    uint8_t hasFill;
    uint8_t reserved1[7];
    // Fill and stroke are two full SShapePaint records with nothing shared. With their stop blocks
    // and the dashes, one SStrokeFill can hold five block references, and releasing it has to
    // cover all five.
    SShapePaint fill;
    SLineEnd lineEnd1;
    SLineEnd lineEnd2;
    int32_t value55;  // line join 0, 1 or 2
    uint8_t reserved1572[4];
    double value56;  // stroke width
    double value66;
    uint8_t hasStroke;
    uint8_t reserved1593[7];
    SShapePaint stroke;
    uint8_t lineEndMode;
    uint8_t reserved3113[7];
    SLineEnd lineEnd3;
    SLineEnd lineEnd4;
    uint8_t flag42;
    uint8_t reserved3169[3];
    uint32_t dashCount;
    // Four dash lengths take 16 bytes.
    IBinAccessor* dashes;  // dashCount 32-bit lengths
    double frameValues[2];
    // Height stands before width: a frame at 10, 20 that is 300 wide and 200 high is stored as 10,
    // 20, 200, 300. For kind 7 the count sits in frame[2] as a double.
    double frame[4];  // x, y, height, width; for kind 7 x, y and the count
};
static_assert(sizeof(SStrokeFill) == 3232);
static_assert(offsetof(SStrokeFill, fill) == 8 && offsetof(SStrokeFill, lineEnd1) == 1520);
static_assert(offsetof(SStrokeFill, lineEnd2) == 1544 && offsetof(SStrokeFill, value55) == 1568);
static_assert(offsetof(SStrokeFill, value56) == 1576 && offsetof(SStrokeFill, value66) == 1584);
static_assert(offsetof(SStrokeFill, hasStroke) == 1592 && offsetof(SStrokeFill, stroke) == 1600);
static_assert(offsetof(SStrokeFill, lineEndMode) == 3112 && offsetof(SStrokeFill, lineEnd3) == 3120);
static_assert(offsetof(SStrokeFill, lineEnd4) == 3144 && offsetof(SStrokeFill, flag42) == 3168);
static_assert(offsetof(SStrokeFill, dashCount) == 3172 && offsetof(SStrokeFill, dashes) == 3176);
static_assert(offsetof(SStrokeFill, frameValues) == 3184 && offsetof(SStrokeFill, frame) == 3200);

// Nodes lie 56 bytes apart in the points block, so three take 168. The byte `flag` and the 16-bit
// `flags` are separate fields at 48 and 50.
struct SPathNode {
    double x, y;
    double control1X, control1Y;
    double control2X, control2Y;
    uint8_t flag;
    uint8_t reserved49;
    uint16_t flags;
    uint8_t reserved52[4];
};
static_assert(sizeof(SPathNode) == 56);
static_assert(offsetof(SPathNode, flag) == 48 && offsetof(SPathNode, flags) == 50);

// Kind data of a path object (shape kinds 2, 3, 4, 6, 7).
struct SPathData {
    static constexpr uint32_t kSize = 3336;

    uint32_t size;
    uint8_t reserved4[4];
    SStrokeFill strokeFill;
    // Row r, column c is element 3 * r + c, so row 1, column 2 is transform[5]. Clearing the
    // record gives a zero matrix, not the identity, which needs 1 in elements 0, 4 and 8.
    double transform[9];  // 3 x 3, row by row
    uint32_t pointCount;
    uint8_t reserved3316[4];
    IBinAccessor* points;  // pointCount SPathNode
    uint8_t reserved3328[8];
};
static_assert(sizeof(SPathData) == 3336);
static_assert(offsetof(SPathData, strokeFill) == 8 && offsetof(SPathData, transform) == 3240);
static_assert(offsetof(SPathData, pointCount) == 3312 && offsetof(SPathData, points) == 3320);

// Kind data of a group (shape kind 5).
struct SGroupData {
    static constexpr uint32_t kSize = 8;

    uint32_t size;
    // The record gives just the number of children; it has no pointer through which to reach them.
    uint32_t childCount;
};
static_assert(sizeof(SGroupData) == 8);

// Kind data of a text object (shape kind 1).
struct STextData {
    static constexpr uint32_t kSize = 136;

    uint32_t size;
    uint8_t reserved4[4];
    // One byte here, whereas SCharStyle::alignment is a 32-bit integer.
    uint8_t alignment;
    uint8_t reserved9[3];
    int32_t x;
    int32_t y;
    uint8_t reserved20[4];
    double matrix[9];
    uint8_t mode;
    uint8_t reserved97[7];
    double pathOffset;
    uint32_t runCount;
    uint8_t reserved116[4];
    // Each run takes the full 3640 bytes, even one that holds a single character, so 100 runs take
    // 364,000 bytes. Above 1,179,936 runs the block's length no longer fits 32 bits.
    IBinAccessor* runs;  // runCount STextRun back to back
    uint8_t reserved128;
    uint8_t perCharacterPositions;
    uint8_t reserved130[6];
};
static_assert(sizeof(STextData) == 136);
static_assert(offsetof(STextData, alignment) == 8 && offsetof(STextData, x) == 12 && offsetof(STextData, y) == 16);
static_assert(offsetof(STextData, matrix) == 24 && offsetof(STextData, mode) == 96);
static_assert(offsetof(STextData, pathOffset) == 104 && offsetof(STextData, runCount) == 112);
static_assert(offsetof(STextData, runs) == 120 && offsetof(STextData, perCharacterPositions) == 129);

// This is the largest member of the union in STextRun and so sets the size of every run. It has no
// size field; the run's kind tells that it is present.
struct SCharStyle {
    uint8_t styleFlags[6];
    uint8_t reserved6[2];
    int32_t visibility;
    uint8_t visibilityFlag;
    uint8_t reserved13[3];
    double size;
    int32_t sizeInPoints;  // 0 pixels, else points
    uint32_t weight;
    uint32_t charSet;
    uint8_t reserved36[4];
    double tracking;
    double trackingEms;
    double lineSpacing;
    int32_t alignment;
    uint8_t flag172;
    // Starts at the odd byte 69, which a char array allows; the three reserved bytes after it
    // bring strokeFill to 328, a multiple of 8.
    char faceName[256];
    uint8_t reserved325[3];
    // A style run therefore brings its own gradient and dash blocks, and freeing a runs block
    // means first going through its style runs for those references.
    SStrokeFill strokeFill;
    uint8_t reserved3560[72];
};
static_assert(sizeof(SCharStyle) == 3632);
static_assert(offsetof(SCharStyle, visibility) == 8 && offsetof(SCharStyle, visibilityFlag) == 12);
static_assert(offsetof(SCharStyle, size) == 16 && offsetof(SCharStyle, sizeInPoints) == 24);
static_assert(offsetof(SCharStyle, weight) == 28 && offsetof(SCharStyle, charSet) == 32);
static_assert(offsetof(SCharStyle, tracking) == 40 && offsetof(SCharStyle, trackingEms) == 48);
static_assert(offsetof(SCharStyle, lineSpacing) == 56 && offsetof(SCharStyle, alignment) == 64);
static_assert(offsetof(SCharStyle, flag172) == 68 && offsetof(SCharStyle, faceName) == 69);
static_assert(offsetof(SCharStyle, strokeFill) == 328);

enum ETextRunKind : uint32_t {
    // The kinds start at 1, so a run cleared to zero has none of them.
    TEXT_RUN_CHARACTER = 1,
    TEXT_RUN_STYLE = 2,
    TEXT_RUN_LINE = 3,
    TEXT_RUN_POSITIONED = 4,
    TEXT_RUN_ATTACHMENT = 5,
};

struct STextRun {
    uint32_t kind;  // ETextRunKind
    uint8_t reserved4[4];
    // `kind` tells which member is valid; the others overlay the same bytes, and reading a pointer
    // through the wrong one would yield unrelated data.
    union {
        uint32_t character;
        SCharStyle style;
        int32_t lineValue;
        struct {
            uint32_t code;
            // Puts x at byte 8 of the union, which is byte 16 of the run.
            uint8_t reserved4[4];
            double x;
            double y;
        } positioned;
        struct {
            double value1;
            double value2;
            void* object;
        } attachment;
    };
};
static_assert(sizeof(STextRun) == 3640);
static_assert(offsetof(STextRun, style) == 8 && offsetof(STextRun, positioned.x) == 16);
static_assert(offsetof(STextRun, attachment.object) == 24);

enum EShapeKind : uint32_t {
    // The kind selects the union member in SShapeData: 1 is text, 5 is group, and 2, 3, 4, 6 and 7
    // are path. 0 has no kind data.
    SHAPE_NONE = 0,
    SHAPE_TEXT = 1,
    SHAPE_PATH = 2,
    SHAPE_FRAMED = 3,
    SHAPE_PATH_READ_ONLY = 4,
    SHAPE_GROUP = 5,
    SHAPE_FRAMED_TWO_VALUES = 6,
    SHAPE_POINT_COUNT = 7,
};

// One vector object. It has no size field; a writer clears it whole first.
struct SShapeData {
    char name[256];
    uint32_t kind;  // EShapeKind
    uint8_t flag260;
    uint8_t flag261;
    uint8_t visible;
    uint8_t reserved263;
    uint32_t ordinal;
    uint32_t linkIndex;
    union {
        // Overlays the size field that path, text and group each start with, so the size can be
        // compared with the one the kind calls for: 3336, 136 or 8.
        uint32_t kindDataSize;
        SPathData path;
        STextData text;
        SGroupData group;
        // The same bytes in raw form. The path is the largest member, so every shape takes 272 +
        // 3336 = 3608 bytes, even a group that uses 8 of the kind data.
        uint8_t kindData[3336];
    };
};
static_assert(sizeof(SShapeData) == 3608);
static_assert(offsetof(SShapeData, kind) == 256 && offsetof(SShapeData, flag260) == 260);
static_assert(offsetof(SShapeData, visible) == 262 && offsetof(SShapeData, ordinal) == 264);
static_assert(offsetof(SShapeData, linkIndex) == 268 && offsetof(SShapeData, kindData) == 272);
// Offsets from the start of the shape are the sum of each nesting step: 272 for the path and 8 for
// its strokeFill give 280, and 8 more for the fill give 288. A change deep inside SShapePaint or
// SLineEnd shows up here as well.
static_assert(offsetof(SShapeData, path) + offsetof(SPathData, strokeFill) == 280);
static_assert(offsetof(SShapeData, path) + offsetof(SPathData, strokeFill) + offsetof(SStrokeFill, fill) == 288);
static_assert(offsetof(SShapeData, path) + offsetof(SPathData, strokeFill) + offsetof(SStrokeFill, lineEndMode) == 3392);
static_assert(offsetof(SShapeData, path) + offsetof(SPathData, strokeFill) + offsetof(SStrokeFill, dashes) == 3456);
static_assert(offsetof(SShapeData, path) + offsetof(SPathData, strokeFill) + offsetof(SStrokeFill, frame) == 3480);
static_assert(offsetof(SShapeData, path) + offsetof(SPathData, transform) == 3512);
static_assert(offsetof(SShapeData, path) + offsetof(SPathData, points) == 3592);
