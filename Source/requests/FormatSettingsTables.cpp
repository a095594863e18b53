#include "FormatSettingsTables.h"
#include "FormatSettingsStore.h"
#include "requests/registry/FormatTraits.h"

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

#define OPTS(name, ...) constexpr SDefault name[] = {__VA_ARGS__}

OPTS(oNativeZT, {eSettingCompression, 9}, {eSettingVersion, 5});
OPTS(oBmp, {eSettingVariant, 11}, {eSettingCompression, 1});
OPTS(oMetafile, {eSettingWriteVectorData, 1});
OPTS(oPostScript, {eSettingMonochrome, 1}, {eSettingPreview, 1});
OPTS(oFpx, {eSettingCompression, 2}, {eSettingCompressionFactor, 15});
OPTS(oGif, {eSettingVariant, 41}, {eSettingInterlace, 0});
OPTS(oCompression, {eSettingCompression, 2});
OPTS(oJp2, {eSettingVariant, 170}, {eSettingCompressionFactor, 75}, {eSettingCodeStream, 0},
     {eSettingQualityMethod, 0}, {eSettingCompressionSize, 100000});
OPTS(oJpeg, {eSettingVariant, 70}, {eSettingCompressionMath, 0}, {eSettingCompressionFactor, 20},
     {eSettingEXIF, 1}, {eSettingChromaSubSampling, 0});
OPTS(oMac, {eSettingHeader, 0});
OPTS(oPxm, {eSettingVariant, 90});
OPTS(oPcx, {eSettingVariant, 82});
OPTS(oPng, {eSettingInterlace, 0}, {eSettingOptimizeSize, 1}, {eSettingAlphaChannel, 0});
OPTS(oNativeLum, {eSettingCompression, 9}, {eSettingVersion, 15});
OPTS(oRawData, {eSettingInterleave, 1}, {eSettingInvert, 0}, {eSettingColorOrder, 1}, {eSettingHeaderSize, 0},
     {eSettingPlanes, 4});
OPTS(oRle, {eSettingVariant, 100});
OPTS(oSct, {eSettingPlanes, 2});
OPTS(oTga, {eSettingDepth, 24}, {eSettingCompression, 2});
OPTS(oTiff, {eSettingCompression, 10}, {eSettingPlanes, 1});
OPTS(oWpg, {eSettingVariant, 130});
OPTS(oHdp, {eSettingVariant, 180}, {eSettingCompressionFactor, 10});

OPTS(oRawCamera, {eSettingRawCameraPrompt, 1}, {eSettingRawCameraUseThumb, 1}, {eSettingAutoRotate, 1});
OPTS(oMetafileImport, {eSettingImageWidth, 100}, {eSettingImageHeight, 100}, {eSettingImportVector, 1},
     {eSettingApplySmoothing, 1});
OPTS(oPostScriptImport, {eSettingImageMode, 152}, {eSettingPageSizeX1, 0.0}, {eSettingPageSizeX2, 8.5},
     {eSettingPageSizeY1, 0.0}, {eSettingPageSizeY2, 11.0}, {eSettingResolution, 72}, {eSettingAntialiasing, 1},
     {eSettingRenderTrans, 1});
OPTS(oAutoRotate, {eSettingAutoRotate, 1});
OPTS(oPhotoCd, {eSettingImageSize, -1});
OPTS(oPngImport, {eSettingAlphaChannel, 0});
OPTS(oRawDataImport, {eSettingInterleave, 1}, {eSettingInvert, 0}, {eSettingColorOrder, 1}, {eSettingHeaderSize, 0},
     {eSettingPlanes, 4}, {eSettingImageWidth, 100}, {eSettingImageHeight, 100});

#undef OPTS

struct SOptionSetRow {
    EOptionSet set;
    std::span<const SDefault> options;
};

using enum EOptionSet;
constexpr SOptionSetRow kOptionSets[] = {
    {None, {}},
    {NativeZT, oNativeZT},
    {Bmp, oBmp},
    {Metafile, oMetafile},
    {PostScript, oPostScript},
    {Fpx, oFpx},
    {Gif, oGif},
    {Compression, oCompression},
    {Jp2, oJp2},
    {Jpeg, oJpeg},
    {Mac, oMac},
    {Pxm, oPxm},
    {Pcx, oPcx},
    {Png, oPng},
    {NativeLum, oNativeLum},
    {RawData, oRawData},
    {Rle, oRle},
    {Sct, oSct},
    {Tga, oTga},
    {Tiff, oTiff},
    {Wpg, oWpg},
    {Hdp, oHdp},
    {RawCamera, oRawCamera},
    {MetafileImport, oMetafileImport},
    {PostScriptImport, oPostScriptImport},
    {AutoRotate, oAutoRotate},
    {PhotoCd, oPhotoCd},
    {PngImport, oPngImport},
    {RawDataImport, oRawDataImport},
};

constexpr bool RowsFollowTheSets() {
    for (size_t i = 0; i < std::size(kOptionSets); ++i)
        if (size_t(kOptionSets[i].set) != i) return false;
    return size_t(RawDataImport) + 1 == std::size(kOptionSets);
}
static_assert(RowsFollowTheSets(), "one row per option set, in the set's order");

constexpr int kRead[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 18, 19, 20, 16, 17,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41};
constexpr int kWrite[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 18, 19, 20,
                          16, 17, 22, 23, 24, 25, 26, 27, 28, 21, 29, 30, 31, 32, 33, 34, 35, 36, 37};

}  // namespace

const std::span<const int> kReadOrder{kRead};
const std::span<const int> kWriteOrder{kWrite};

uint32_t SettingsFormat(int direction, uint32_t formatId) {
    if (direction != kDec) return formatId;
    const EQiroFileFormats stand = FormatTraits(formatId).decodeSettingsOf;
    return stand != QFF_NONE ? stand : formatId;
}

std::span<const SDefault> Options(int direction, uint32_t formatId) {
    const SFormatTraits& traits = FormatTraits(formatId);
    const EOptionSet set = direction == kEnc ? traits.encodeOptions : direction == kDec ? traits.decodeOptions : None;
    return kOptionSets[size_t(set)].options;
}

const WCHAR* ShortName(uint32_t formatId) { return FormatTraits(formatId).shortName; }

const WCHAR* SubName(int direction, uint32_t formatId) {
    if (direction == kDec)
        if (const WCHAR* name = FormatTraits(formatId).decodeSubName) return name;
    return ShortName(formatId);
}

}  // namespace settings
