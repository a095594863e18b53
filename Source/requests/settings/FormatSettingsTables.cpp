// The tables behind the settings store: the encode-parameter fields and,
// per format, its resource IDs and stored options.
#include "requests/settings/FormatSettingsTables.h"
#include "requests/settings/FormatSettingsStore.h"

namespace settings {

const SField kFields[42] = {
    {u"Depth", 43, 1, false, EForm::Integer},
    {u"ColorOrder", 66, 1, false, EForm::Flag},
    {u"CompressionFactor", 20, 2, true, EForm::Integer},
    {u"CompressionMath", 16, 4, false, EForm::Integer},
    {u"Compression", 12, 4, false, EForm::Integer},
    {u"Header", 40, 1, false, EForm::Flag},
    {u"HeaderSize", 68, 4, false, EForm::Integer},
    {u"Interlace)", 41, 1, false, EForm::Flag},
    {u"Interleave", 64, 1, false, EForm::Flag},
    {u"Invert", 65, 1, false, EForm::Flag},
    {u"ImageSize", 32, 4, true, EForm::ImageSize},
    {u"Monochrome", 73, 1, false, EForm::Flag},
    {u"OptimizeSize", 42, 1, false, EForm::Flag},
    {u"Planes", 36, 4, false, EForm::Integer},
    {u"Preview", 74, 1, false, EForm::Flag},
    {u"Prompt", 52, 1, false, EForm::Flag},
    {u"ReqFitsFilter", 112, 4, false, EForm::Integer},
    {u"ReqFitsCValue", 116, 4, false, EForm::Float},
    {u"ImageHeight", 56, 4, false, EForm::Integer},
    {u"ImageWidth", 60, 4, false, EForm::Integer},
    {u"Variant", 8, 4, false, EForm::Integer},
    {u"Version", 44, 2, false, EForm::Integer},
    {u"PageSizeX1", 80, 4, false, EForm::Float},
    {u"PageSizeX2", 84, 4, false, EForm::Float},
    {u"PageSizeY1", 88, 4, false, EForm::Float},
    {u"PageSizeY2", 92, 4, false, EForm::Float},
    {u"Resolution", 96, 4, false, EForm::Integer},
    {u"Antialiasing", 72, 1, false, EForm::Flag},
    {u"RenderTrans", 75, 1, false, EForm::Flag},
    {u"ImportVector", 54, 1, false, EForm::Flag},
    {u"WriteVectorData", 54, 1, false, EForm::Flag},
    {u"ApplySmoothing", 53, 1, false, EForm::Flag},
    {u"CodeStream", 100, 1, false, EForm::Flag},
    {u"QualityMethod", 108, 4, false, EForm::Integer},
    {u"CompressionSize", 104, 4, false, EForm::Integer},
    {u"ChromaSubSampling", 24, 4, false, EForm::Integer},
    {u"EXIF", 22, 1, false, EForm::Flag},
    {u"ImageMode", 8, 4, false, EForm::ImageMode},
    {u"AlphaChannel", 76, 1, false, EForm::Flag},
    {u"RawCameraPrompt", 122, 1, false, EForm::Flag},
    {u"RawCameraUseThumb", 136, 1, false, EForm::Flag},
    {u"AutoRotate", 1307, 1, false, EForm::Flag},
};

namespace {

constexpr int kEnc = CFormatSettingsStore::kEncoding;
constexpr int kDec = CFormatSettingsStore::kDecoding;

#define IDS(name, ...) constexpr uint32_t name[] = {__VA_ARGS__}
#define OPTS(name, ...) constexpr SDefault name[] = {__VA_ARGS__}

IDS(e2, 2);
OPTS(oe2, {eSettingCompression, 9}, {eSettingVersion, 5});
IDS(e3, 3, 14);
OPTS(oe3, {eSettingVariant, 11}, {eSettingCompression, 1});
IDS(e16, 16, 56);
OPTS(oe16, {eSettingWriteVectorData, 1});
IDS(e17, 17, 38);
OPTS(oe17, {eSettingMonochrome, 1}, {eSettingPreview, 1});
IDS(e18, 18);
OPTS(oe18, {eSettingCompression, 2}, {eSettingCompressionFactor, 15});
IDS(e20, 20);
OPTS(oe20, {eSettingVariant, 41}, {eSettingInterlace, 0});
IDS(e22, 22, 29, 48);
OPTS(oe22, {eSettingCompression, 2});
IDS(e25, 25);
OPTS(oe25, {eSettingVariant, 170}, {eSettingCompressionFactor, 75}, {eSettingCodeStream, 0},
     {eSettingQualityMethod, 0}, {eSettingCompressionSize, 100000});
IDS(e26, 26, 76, 77);
OPTS(oe26, {eSettingVariant, 70}, {eSettingCompressionMath, 0}, {eSettingCompressionFactor, 20},
     {eSettingEXIF, 1}, {eSettingChromaSubSampling, 0});
IDS(e32, 32);
OPTS(oe32, {eSettingHeader, 0});
IDS(e35, 35, 39, 43);
OPTS(oe35, {eSettingVariant, 90});
IDS(e37, 37);
OPTS(oe37, {eSettingVariant, 82});
IDS(e42, 42, 78);
OPTS(oe42, {eSettingInterlace, 0}, {eSettingOptimizeSize, 1}, {eSettingAlphaChannel, 0});
IDS(e45, 45);
OPTS(oe45, {eSettingCompression, 9}, {eSettingVersion, 15});
IDS(e47, 47);
OPTS(oe47, {eSettingInterleave, 1}, {eSettingInvert, 0}, {eSettingColorOrder, 1}, {eSettingHeaderSize, 0},
     {eSettingPlanes, 4});
IDS(e49, 49);
OPTS(oe49, {eSettingVariant, 100});
IDS(e50, 50);
OPTS(oe50, {eSettingPlanes, 2});
IDS(e52, 52);
OPTS(oe52, {eSettingDepth, 24}, {eSettingCompression, 2});
IDS(e53, 53);
OPTS(oe53, {eSettingCompression, 10}, {eSettingPlanes, 1});
IDS(e57, 57);
OPTS(oe57, {eSettingVariant, 130});
IDS(e72, 72);
OPTS(oe72, {eSettingVariant, 180}, {eSettingCompressionFactor, 10});

IDS(d5, 5, 70);
OPTS(od5, {eSettingRawCameraPrompt, 1}, {eSettingRawCameraUseThumb, 1}, {eSettingAutoRotate, 1});
IDS(d56, 56);  // 16 is turned into 56 before the table is consulted
OPTS(od56, {eSettingImageWidth, 100}, {eSettingImageHeight, 100}, {eSettingImportVector, 1},
     {eSettingApplySmoothing, 1});
IDS(d17, 17, 38);
OPTS(od17, {eSettingImageMode, 152}, {eSettingPageSizeX1, 0.0}, {eSettingPageSizeX2, 8.5},
     {eSettingPageSizeY1, 0.0}, {eSettingPageSizeY2, 11.0}, {eSettingResolution, 72}, {eSettingAntialiasing, 1},
     {eSettingRenderTrans, 1});
IDS(d26, 26, 53, 76, 77);
OPTS(od26, {eSettingAutoRotate, 1});
IDS(d36, 36);
OPTS(od36, {eSettingImageSize, -1});
IDS(d42, 42, 78);
OPTS(od42, {eSettingAlphaChannel, 0});
IDS(d47, 47);
OPTS(od47, {eSettingInterleave, 1}, {eSettingInvert, 0}, {eSettingColorOrder, 1}, {eSettingHeaderSize, 0},
     {eSettingPlanes, 4}, {eSettingImageWidth, 100}, {eSettingImageHeight, 100});

#undef IDS
#undef OPTS

const SApplicability kRows[] = {
    {kEnc, e2, oe2},   {kEnc, e3, oe3},   {kEnc, e16, oe16}, {kEnc, e17, oe17}, {kEnc, e18, oe18},
    {kEnc, e20, oe20}, {kEnc, e22, oe22}, {kEnc, e25, oe25}, {kEnc, e26, oe26}, {kEnc, e32, oe32},
    {kEnc, e35, oe35}, {kEnc, e37, oe37}, {kEnc, e42, oe42}, {kEnc, e45, oe45}, {kEnc, e47, oe47},
    {kEnc, e49, oe49}, {kEnc, e50, oe50}, {kEnc, e52, oe52}, {kEnc, e53, oe53}, {kEnc, e57, oe57},
    {kEnc, e72, oe72}, {kDec, d5, od5},   {kDec, d56, od56}, {kDec, d17, od17}, {kDec, d26, od26},
    {kDec, d36, od36}, {kDec, d42, od42}, {kDec, d47, od47},
};

constexpr int kRead[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 18, 19, 20, 16, 17,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41};
constexpr int kWrite[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 18, 19, 20,
                          16, 17, 22, 23, 24, 25, 26, 27, 28, 21, 29, 30, 31, 32, 33, 34, 35, 36, 37};

struct SName {
    uint32_t id;
    const WCHAR* name;
};
constexpr SName kShortNames[] = {
    {3, u"BMP"},  {5, u"RAWCAMERA"}, {14, u"DIB"}, {16, u"EMF"}, {17, u"EPS"}, {18, u"FPX"},  {20, u"GIF"},
    {22, u"IFF"}, {25, u"JP2"},      {26, u"JPG"}, {29, u"LBM"}, {32, u"MAC"}, {35, u"PBM"},  {36, u"PCD"},
    {37, u"PCX"}, {39, u"PBM"},      {42, u"PNG"}, {43, u"PPM"}, {45, u"LUM"}, {47, u"RAW"},  {48, u"RGB"},
    {49, u"RLE"}, {50, u"SCT"},      {52, u"TGA"}, {53, u"TIFF"}, {56, u"WMF"}, {57, u"WPG"}, {72, u"HDP"},
};
constexpr SName kDecodingSubNames[] = {
    {56, u"MetaFile"}, {17, u"PostScript"}, {38, u"PostScript"}, {5, u"General"},
    {26, u"General"},  {53, u"General"},    {70, u"General"},    {71, u"General"},
};

const WCHAR* Lookup(std::span<const SName> names, uint32_t id) {
    for (const SName& entry : names)
        if (entry.id == id) return entry.name;
    return nullptr;
}

}  // namespace

const std::span<const SApplicability> kApplicability{kRows};
const std::span<const int> kReadOrder{kRead};
const std::span<const int> kWriteOrder{kWrite};

const WCHAR* ShortName(uint32_t formatId) { return Lookup(kShortNames, formatId); }

const WCHAR* SubName(int direction, uint32_t formatId) {
    if (direction == kDec)
        if (const WCHAR* name = Lookup(kDecodingSubNames, formatId)) return name;
    return ShortName(formatId);
}

}  // namespace settings
