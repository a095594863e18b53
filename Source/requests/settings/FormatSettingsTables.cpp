// The tables behind the settings store: each option kind's value name,
// record field and form, the option sets with their defaults, and the
// section names, all per format through the format traits.
#include "requests/settings/FormatSettingsTables.h"
#include "requests/settings/FormatSettingsStore.h"
#include "requests/registry/FormatTraits.h"

namespace settings {

// A kind's value is also its row number, so a lookup indexes this table directly and needs no
// search. Two record fields serve two kinds each: ImportVector and WriteVectorData share
// kVectorData, while Variant and ImageMode share kVariant. No option set below lists both kinds of
// such a pair, so neither overwrites the other; a new set must keep to that.
constexpr SField kFields[42] = {
    {eSettingDepth, u"Depth", encfield::kDepth, EForm::Integer},
    {eSettingColorOrder, u"ColorOrder", encfield::kColorOrder, EForm::Flag},
    {eSettingCompressionFactor, u"CompressionFactor", encfield::kCompressionFactor, EForm::Integer},
    {eSettingCompressionMath, u"CompressionMath", encfield::kCompressionMath, EForm::Integer},
    {eSettingCompression, u"Compression", encfield::kCompression, EForm::Integer},
    {eSettingHeader, u"Header", encfield::kHeader, EForm::Flag},
    {eSettingHeaderSize, u"HeaderSize", encfield::kHeaderSize, EForm::Integer},
    {eSettingInterlace, u"Interlace)", encfield::kInterlace, EForm::Flag},
    {eSettingInterleave, u"Interleave", encfield::kInterleave, EForm::Flag},
    {eSettingInvert, u"Invert", encfield::kInvert, EForm::Flag},
    {eSettingImageSize, u"ImageSize", encfield::kImageSize, EForm::ImageSize},
    {eSettingMonochrome, u"Monochrome", encfield::kMonochrome, EForm::Flag},
    {eSettingOptimizeSize, u"OptimizeSize", encfield::kOptimizeSize, EForm::Flag},
    {eSettingPlanes, u"Planes", encfield::kPlanes, EForm::Integer},
    {eSettingPreview, u"Preview", encfield::kPreview, EForm::Flag},
    {eSettingPrompt, u"Prompt", encfield::kPrompt, EForm::Flag},
    {eSettingReqFitsFilter, u"ReqFitsFilter", encfield::kFitsFilter, EForm::Integer},
    {eSettingReqFitsCValue, u"ReqFitsCValue", encfield::kFitsCValue, EForm::Float},
    {eSettingImageHeight, u"ImageHeight", encfield::kImageHeight, EForm::Integer},
    {eSettingImageWidth, u"ImageWidth", encfield::kImageWidth, EForm::Integer},
    {eSettingVariant, u"Variant", encfield::kVariant, EForm::Integer},
    {eSettingVersion, u"Version", encfield::kVersion, EForm::Integer},
    {eSettingPageSizeX1, u"PageSizeX1", encfield::kPageSizeX1, EForm::Float},
    {eSettingPageSizeX2, u"PageSizeX2", encfield::kPageSizeX2, EForm::Float},
    {eSettingPageSizeY1, u"PageSizeY1", encfield::kPageSizeY1, EForm::Float},
    {eSettingPageSizeY2, u"PageSizeY2", encfield::kPageSizeY2, EForm::Float},
    {eSettingResolution, u"Resolution", encfield::kResolution, EForm::Integer},
    {eSettingAntialiasing, u"Antialiasing", encfield::kAntialiasing, EForm::Flag},
    {eSettingRenderTrans, u"RenderTrans", encfield::kRenderTrans, EForm::Flag},
    {eSettingImportVector, u"ImportVector", encfield::kVectorData, EForm::Flag},
    {eSettingWriteVectorData, u"WriteVectorData", encfield::kVectorData, EForm::Flag},
    {eSettingApplySmoothing, u"ApplySmoothing", encfield::kSmoothing, EForm::Flag},
    {eSettingCodeStream, u"CodeStream", encfield::kCodeStream, EForm::Flag},
    {eSettingQualityMethod, u"QualityMethod", encfield::kQualityMethod, EForm::Integer},
    {eSettingCompressionSize, u"CompressionSize", encfield::kCompressionSize, EForm::Integer},
    {eSettingChromaSubSampling, u"ChromaSubSampling", encfield::kChromaSubSampling, EForm::Integer},
    {eSettingEXIF, u"EXIF", encfield::kExif, EForm::Flag},
    {eSettingImageMode, u"ImageMode", encfield::kVariant, EForm::ImageMode},
    {eSettingAlphaChannel, u"AlphaChannel", encfield::kAlphaChannel, EForm::Flag},
    {eSettingRawCameraPrompt, u"RawCameraPrompt", encfield::kRawCameraPrompt, EForm::Flag},
    {eSettingRawCameraUseThumb, u"RawCameraUseThumb", encfield::kRawCameraUseThumb, EForm::Flag},
    {eSettingAutoRotate, u"AutoRotate", encfield::kAutoRotate, EForm::Flag},
};

// A forgotten row would leave the last element zero-filled, so its kind would read 0 where 41 is
// due and the check would fail. A kKindCount above 42 would read past the array, which a constant
// expression may not do, so that stops the build too.
constexpr bool FieldsFollowTheKinds() {
    for (int kind = 0; kind < CFormatSettingsStore::kKindCount; ++kind)
        if (kFields[kind].kind != kind) return false;
    return true;
}
static_assert(FieldsFollowTheKinds(), "one row per option kind, in the kind's order");

namespace {

constexpr int kEnc = CFormatSettingsStore::kEncoding;
constexpr int kDec = CFormatSettingsStore::kDecoding;

// Variadic because the commas inside the braced pairs split them into separate macro arguments,
// which __VA_ARGS__ joins again. Each use makes an array with static storage, so the spans in
// kOptionSets stay valid for the life of the program.
#define OPTS(name, ...) constexpr SDefault name[] = {__VA_ARGS__}

// A kind left out of a set does not apply to the formats that use the set, so adding a pair
// switches an option on as well as giving its default.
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
// ImageMode is given in the record's form, sub-type 152, which the profile keeps as 2. The page
// sizes need the double in SDefault: 8.5 stands in the same array as whole numbers.
OPTS(oPostScriptImport, {eSettingImageMode, 152}, {eSettingPageSizeX1, 0.0}, {eSettingPageSizeX2, 8.5},
     {eSettingPageSizeY1, 0.0}, {eSettingPageSizeY2, 11.0}, {eSettingResolution, 72}, {eSettingAntialiasing, 1},
     {eSettingRenderTrans, 1});
OPTS(oAutoRotate, {eSettingAutoRotate, 1});
// A stored size outside 0 to 6 also reads as -1, so a missing value and an out-of-range one end
// alike.
OPTS(oPhotoCd, {eSettingImageSize, -1});
OPTS(oPngImport, {eSettingAlphaChannel, 0});
// Repeats the five pairs of oRawData and adds a width and height, so a default changed in one set
// does not follow in the other.
OPTS(oRawDataImport, {eSettingInterleave, 1}, {eSettingInvert, 0}, {eSettingColorOrder, 1}, {eSettingHeaderSize, 0},
     {eSettingPlanes, 4}, {eSettingImageWidth, 100}, {eSettingImageHeight, 100});

#undef OPTS

// The lookup goes by position alone; the set is kept beside its options so that RowsFollowTheSets
// can check the order.
struct SOptionSetRow {
    EOptionSet set;
    std::span<const SDefault> options;
};

using enum EOptionSet;
// None must stay first with its empty span, because Options falls back on it for a direction that
// is neither decoding nor encoding.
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
    // Catches rows missing at the end, which the loop cannot see. RawDataImport must remain the
    // last enumerator for this to work: its value 28 plus 1 gives the 29 rows.
    return size_t(RawDataImport) + 1 == std::size(kOptionSets);
}
static_assert(RowsFollowTheSets(), "one row per option set, in the set's order");

// Not plain numeric order: height, width and variant (18, 19, 20) come before the two FITS kinds
// (16, 17). A new kind must be entered here as well as in kFields, since nothing checks this list
// against the table.
constexpr int kRead[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 18, 19, 20, 16, 17,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41};
// Version (21) comes after RenderTrans (28) here but straight after kind 17 when reading, so one
// list cannot replace the other without changing the order of the profile calls.
constexpr int kWrite[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 18, 19, 20,
                          16, 17, 22, 23, 24, 25, 26, 27, 28, 21, 29, 30, 31, 32, 33, 34, 35, 36, 37};

}  // namespace

// The header's extern declarations give these spans external linkage, which a namespace-scope
// const would otherwise lack; the arrays behind them stay private to this file.
const std::span<const int> kReadOrder{kRead};
const std::span<const int> kWriteOrder{kWrite};

// Follows the traits one step only: the format named by decodeSettingsOf is not itself looked up
// again. Encoding keeps the ID, so decoding EMF uses the settings of WMF while encoding EMF uses
// its own.
uint32_t SettingsFormat(int direction, uint32_t formatId) {
    if (direction != kDec) return formatId;
    const EQiroFileFormats stand = FormatTraits(formatId).decodeSettingsOf;
    return stand != QFF_NONE ? stand : formatId;
}

// Takes the ID as given and does not apply SettingsFormat, so a caller that wants the shared
// decode settings must map the ID first.
std::span<const SDefault> Options(int direction, uint32_t formatId) {
    const SFormatTraits& traits = FormatTraits(formatId);
    const EOptionSet set = direction == kEnc ? traits.encodeOptions : direction == kDec ? traits.decodeOptions : None;
    // Unchecked index: it relies on the traits holding a declared option set and on the row order
    // asserted above.
    return kOptionSets[size_t(set)].options;
}

const WCHAR* ShortName(uint32_t formatId) { return FormatTraits(formatId).shortName; }

// Only decoding can have a sub-name of its own; without one, and for other directions, the short
// name serves, which may itself be null.
const WCHAR* SubName(int direction, uint32_t formatId) {
    if (direction == kDec)
        if (const WCHAR* name = FormatTraits(formatId).decodeSubName) return name;
    return ShortName(formatId);
}

}  // namespace settings
