// The format traits table: one row per format ID the module treats apart,
// keyed by its name, in ascending ID order (checked when compiling). IDs
// without a row take their range's defaults; the office and run-time ranges
// add their flags to every row within them.
#include "requests/registry/FormatTraits.h"
#include <algorithm>
#include <array>
#include "dialogs/SaveOptionRunners.h"

namespace {

using O = EOptionSet;
using P = EPrepRule;
using R = ERegistration;
using I = EIdentification;
// Holds per-format facts in a constant table and answers look-ups by ID. The hand-written rows are
// copied once at compile time, with the flags of their ID range merged in, and a compile-time
// check then proves the order that the binary search relies on. FormatTraits searches the merged
// table and, when an ID has no row, hands back one of three shared default records instead.
// Everything is constant, so the returned references stay valid for the whole run and need no
// locking.
constexpr FFMT_SUPPORT kRead = FFMT_SUPPORT_READ;
using E = EExtraButton;
using W = EWriteModeRule;
using F = EPrepFillIn;
using A = ESeparateAlpha;
using D = EDecodeSetup;

// Wraps a dialog that takes only the record; withExtra stays null and extra stays None, so a
// caller can tell the two kinds of runner apart by which pointer is set.
constexpr SSaveOptionRunner Runs(SSaveOptionRunner::PFNPlain runner) { return SSaveOptionRunner(runner); }
// Wraps a dialog that also takes a bool, together with the rule for that bool. This lets formats
// share one dialog with different rules: GetSaveOptionsJPG is paired with AsAsked for QFF_JPG and
// QFF_JPS, but with Never for QFF_MPO.
constexpr SSaveOptionRunner Runs(SSaveOptionRunner::PFNWithExtra runner, EExtraButton extra) { return {runner, extra}; }

// Flags every ID of a range has.
constexpr uint32_t RangeFlags(uint32_t id) {
    // The run-time test has to come first. InOfficeRange has no upper limit, so asking it first
    // would also catch each run-time ID at or above QFF_FIRST_OFFICE, and that ID would lose
    // kFmtOpensFileItself.
    if (IsRuntimeFormat(id)) return kFmtOpensFileItself | kFmtFilterFallback;
    // Only the fallback flag is common to the office range. Whether such a format opens the file
    // itself differs by ID, so the rows state it: QFF_OFFICE500 has kFmtOpensFileItself,
    // QFF_OFFICE502 does not.
    if (InOfficeRange(id)) return kFmtFilterFallback;
    // IDs below both ranges get nothing extra, so their flags are exactly what the row says.
    return 0;
}

// This flag and the saveOptions runner are set independently, so neither can be derived from the
// other. QFF_WPG and QFF_MPO have a runner without the flag, while QFF_UFO has the flag and no
// runner.
constexpr uint32_t kSaves = kFmtSaveOptions;
// Many camera rows consist of this flag alone and take the member defaults for the rest. Only
// QFF_RAWCAMERA and QFF_RAWCAMERA70 add decode options and a decoding sub-name to it.
constexpr uint32_t kRawCamera = kFmtCameraRaw;

// clang-format off
constexpr SFormatTraits kRows[] = {
    {.id = QFF_ZT, .flags = kSaves | kFmtLayered | kFmtNativeVersion, .encodeOptions = O::NativeZT,
     .saveOptions = Runs(GetSaveOptionsZT), .prepRule = P::Native, .writeMode = W::Native},
    {.id = QFF_BMP, .flags = kSaves, .shortName = u"BMP", .encodeOptions = O::Bmp, .saveOptions = Runs(GetSaveOptionsBmp),
     .prepRule = P::Bmp},
    {.id = QFF_ID4, .prepRule = P::Bilevel},
    {.id = QFF_RAWCAMERA, .flags = kRawCamera, .shortName = u"RAWCAMERA", .decodeSubName = u"General",
     .decodeOptions = O::RawCamera},
    {.id = QFF_ID6, .prepRule = P::Bilevel},
    {.id = QFF_ID7, .decodeSetup = D::Metafile},
    {.id = QFF_ID9, .prepRule = P::Id9},
    {.id = QFF_ID11, .flags = kFmtOpensFileItself, .prepRule = P::Id11},
    {.id = QFF_ID12, .prepRule = P::Bilevel},
    {.id = QFF_ID13, .decodeSetup = D::Metafile},
    {.id = QFF_DIB, .flags = kSaves, .shortName = u"DIB", .encodeOptions = O::Bmp, .saveOptions = Runs(GetSaveOptionsBmp),
     .prepRule = P::Bmp},
    {.id = QFF_ID15, .decodeSetup = D::Metafile},
    {.id = QFF_EMF, .flags = kSaves, .shortName = u"EMF", .decodeSettingsOf = QFF_WMF, .encodeOptions = O::Metafile,
     .saveOptions = Runs(GetSaveOptionsEMF), .prepRule = P::Metafile, .writeMode = W::Metafile},
    {.id = QFF_EPS, .flags = kSaves, .shortName = u"EPS", .decodeSubName = u"PostScript", .encodeOptions = O::PostScript,
     .decodeOptions = O::PostScriptImport, .decodeSetup = D::PostScript, .saveOptions = Runs(GetSaveOptionsEPS),
     .prepRule = P::TrueColour},
    {.id = QFF_FPX, .flags = kSaves | kFmtOpensFileItself, .shortName = u"FPX", .encodeOptions = O::Fpx,
     .saveOptions = Runs(GetSaveOptionsFPX), .prepRule = P::Photo, .prepFillIn = F::FpxQuality},
    {.id = QFF_LAYERED19, .flags = kFmtNativeVersion | kFmtNewBlendModes, .prepRule = P::Native,
     .writeMode = W::Layered19},
    {.id = QFF_GIF, .flags = kSaves, .shortName = u"GIF", .encodeOptions = O::Gif,
     .saveOptions = Runs(GetSaveOptionsGIF, E::AsAsked), .prepRule = P::Gif},
    {.id = QFF_IFF, .flags = kSaves, .shortName = u"IFF", .encodeOptions = O::Compression,
     .saveOptions = Runs(GetSaveOptionsCompression), .prepRule = P::TrueColour},
    {.id = QFF_ID23, .identification = I::BrushLookalike, .prepRule = P::Grey23},
    {.id = QFF_JP2, .flags = kSaves, .shortName = u"JP2", .encodeOptions = O::Jp2,
     .saveOptions = Runs(GetSaveOptionsJP2), .prepRule = P::Jp2, .prepFillIn = F::Jp2,
     .separateAlpha = A::WithoutCodeStream},
    {.id = QFF_JPG, .flags = kSaves, .shortName = u"JPG", .decodeSubName = u"General", .encodeOptions = O::Jpeg,
     .decodeOptions = O::AutoRotate, .saveOptions = Runs(GetSaveOptionsJPG, E::AsAsked), .prepRule = P::Photo,
     .prepFillIn = F::JpegQuality},
    {.id = QFF_RAWCAMERA27, .flags = kRawCamera},
    {.id = QFF_LBM, .flags = kSaves, .shortName = u"LBM", .encodeOptions = O::Compression,
     .saveOptions = Runs(GetSaveOptionsCompression), .prepRule = P::TrueColour},
    {.id = QFF_ID30, .decodeSetup = D::Metafile},
    {.id = QFF_MAC, .flags = kSaves, .shortName = u"MAC", .encodeOptions = O::Mac,
     .saveOptions = Runs(GetSaveOptionsMAC), .prepRule = P::Mac},
    {.id = QFF_ID33, .prepRule = P::Bilevel},
    {.id = QFF_ID34, .prepRule = P::Bilevel},
    {.id = QFF_PBM, .flags = kSaves, .shortName = u"PBM", .encodeOptions = O::Pxm, .saveOptions = Runs(GetSaveOptionsPXM),
     .prepRule = P::Bilevel},
    {.id = QFF_PCD, .flags = kFmtOpensFileItself | kFmtSettingsWithoutImage, .shortName = u"PCD",
     .decodeOptions = O::PhotoCd},
    {.id = QFF_PCX, .flags = kSaves, .shortName = u"PCX", .encodeOptions = O::Pcx,
     .saveOptions = Runs(GetSaveOptionsPCX), .prepRule = P::Pcx},
    {.id = QFF_ID38, .decodeSubName = u"PostScript", .encodeOptions = O::PostScript, .decodeOptions = O::PostScriptImport,
     .decodeSetup = D::PostScript},
    {.id = QFF_PBM2, .flags = kSaves, .shortName = u"PBM", .encodeOptions = O::Pxm, .saveOptions = Runs(GetSaveOptionsPXM),
     .prepRule = P::Grey39},
    {.id = QFF_ID40, .decodeSetup = D::Metafile, .prepRule = P::Palette},
    {.id = QFF_ID41, .prepRule = P::TrueColour},
    {.id = QFF_PNG, .flags = kSaves, .shortName = u"PNG", .encodeOptions = O::Png, .decodeOptions = O::PngImport,
     .saveOptions = Runs(GetSaveOptionsPNG, E::AsAsked), .prepRule = P::Png,
     .separateAlpha = A::WithoutAlphaChannel},
    {.id = QFF_PPM, .flags = kSaves, .shortName = u"PPM", .encodeOptions = O::Pxm, .saveOptions = Runs(GetSaveOptionsPXM),
     .prepRule = P::Ppm},
    {.id = QFF_LAYERED44, .flags = kFmtLayered | kFmtLayeredOpenModes, .prepRule = P::Id44,
     .writeMode = W::Layered44},
    {.id = QFF_LUM, .flags = kSaves | kFmtLayered | kFmtLayeredOpenModes | kFmtBrandingAsked | kFmtNativeVersion,
     .shortName = u"LUM", .encodeOptions = O::NativeLum, .saveOptions = Runs(GetSaveOptionsLUM), .prepRule = P::Native,
     .writeMode = W::Native, .separateAlpha = A::CompositeMode2},
    {.id = QFF_ID46, .prepRule = P::Id46},
    {.id = QFF_RAW, .flags = kSaves | kFmtEncodingSettings, .shortName = u"RAW", .encodeOptions = O::RawData,
     .decodeOptions = O::RawDataImport, .identification = I::Refined, .decodeSetup = D::RawOptions, .saveOptions = Runs(GetSaveOptionsRAW),
     .prepRule = P::RawData},
    {.id = QFF_RGB, .flags = kSaves, .shortName = u"RGB", .encodeOptions = O::Compression,
     .saveOptions = Runs(GetSaveOptionsCompression), .prepRule = P::Rgb},
    {.id = QFF_RLE, .flags = kSaves, .shortName = u"RLE", .encodeOptions = O::Rle,
     .saveOptions = Runs(GetSaveOptionsRLE), .prepRule = P::Rle},
    {.id = QFF_SCT, .flags = kSaves, .shortName = u"SCT", .encodeOptions = O::Sct,
     .saveOptions = Runs(GetSaveOptionsSCT), .prepRule = P::Sct},
    {.id = QFF_ID51, .decodeSetup = D::Metafile},
    {.id = QFF_TGA, .flags = kSaves, .shortName = u"TGA", .encodeOptions = O::Tga,
     .saveOptions = Runs(GetSaveOptionsTGA), .prepRule = P::Tga},
    {.id = QFF_TIF, .flags = kSaves, .shortName = u"TIFF", .decodeSubName = u"General", .encodeOptions = O::Tiff,
     .decodeOptions = O::AutoRotate, .identification = I::Refined, .saveOptions = Runs(GetSaveOptionsTIF),
     .prepRule = P::Tiff,
     .writeMode = W::DeepColour},
    {.id = QFF_ID55, .prepRule = P::Bilevel},
    {.id = QFF_WMF, .flags = kSaves | kFmtSettingsWithoutImage, .shortName = u"WMF", .decodeSubName = u"MetaFile",
     .encodeOptions = O::Metafile, .decodeOptions = O::MetafileImport, .saveOptions = Runs(GetSaveOptionsWMF),
     .prepRule = P::Metafile, .writeMode = W::Metafile},
    {.id = QFF_WPG, .shortName = u"WPG", .encodeOptions = O::Wpg, .registration = R::FilterModule, .lists = kRead,
     .identification = I::TrialRead, .filterModule = u",WPG.flt",
     .decodeSetup = D::Metafile, .retryFilter = QFF_OFFICE506, .saveOptions = Runs(GetSaveOptionsWPG),
     .prepRule = P::Wpg, .prepFillIn = F::WpgReset},
    {.id = QFF_ID58, .prepRule = P::Bilevel},
    {.id = QFF_ID59, .prepRule = P::Id59},
    {.id = QFF_ID60, .prepRule = P::TrueColour},
    {.id = QFF_RAWCAMERA61, .flags = kRawCamera},
    {.id = QFF_RAWCAMERA62, .flags = kRawCamera},
    {.id = QFF_RAWCAMERA63, .flags = kRawCamera},
    {.id = QFF_RAWCAMERA64, .flags = kRawCamera},
    {.id = QFF_RAWCAMERA65, .flags = kRawCamera},
    {.id = QFF_RAWCAMERA66, .flags = kRawCamera},
    {.id = QFF_RAWCAMERA67, .flags = kRawCamera},
    {.id = QFF_RAWCAMERA68, .flags = kRawCamera},
    {.id = QFF_RAWCAMERA69, .flags = kRawCamera},
    {.id = QFF_RAWCAMERA70, .flags = kRawCamera, .decodeSubName = u"General", .decodeOptions = O::RawCamera},
    {.id = QFF_ID71, .decodeSubName = u"General", .prepRule = P::Id71},
    {.id = QFF_HDP, .flags = kSaves, .shortName = u"HDP", .encodeOptions = O::Hdp,
     .saveOptions = Runs(GetSaveOptionsHDP), .prepRule = P::Hdp, .prepFillIn = F::Hdp,
     .writeMode = W::DeepColour},
    {.id = QFF_UFO, .flags = kSaves},
    {.id = QFF_WEBP, .prepRule = P::Webp},
    {.id = QFF_MPO, .encodeOptions = O::Jpeg, .decodeOptions = O::AutoRotate, .lists = kRead,
     .saveOptions = Runs(GetSaveOptionsJPG, E::Never), .prepRule = P::Photo, .prepFillIn = F::JpegQuality},
    {.id = QFF_JPS, .flags = kSaves, .encodeOptions = O::Jpeg, .decodeOptions = O::AutoRotate,
     .saveOptions = Runs(GetSaveOptionsJPG, E::AsAsked), .prepRule = P::Photo, .prepFillIn = F::JpegQuality},
    {.id = QFF_PNS, .flags = kSaves, .encodeOptions = O::Png, .decodeOptions = O::PngImport,
     .saveOptions = Runs(GetSaveOptionsPNG, E::Never), .prepRule = P::Png,
     .separateAlpha = A::WithoutAlphaChannel},
    {.id = QFF_RAWCAMERA79, .flags = kRawCamera},
    {.id = QFF_RAWCAMERA80, .flags = kRawCamera},
    {.id = QFF_RAWCAMERA81, .flags = kRawCamera},
    {.id = QFF_RAWCAMERA82, .flags = kRawCamera},
    {.id = QFF_RAWCAMERA83, .flags = kRawCamera},
    {.id = QFF_PLAIN100, .registration = R::Plain},
    {.id = QFF_FIXED_EXTENSIONS, .flags = kFmtNeverDecoded | kFmtFixedExtensions, .registration = R::Plain,
     .lists = kRead},
    {.id = QFF_READONLY102, .registration = R::Plain, .lists = kRead},
    {.id = QFF_READONLY103, .registration = R::Plain, .lists = kRead},
    {.id = QFF_READONLY104, .registration = R::Plain, .lists = kRead},
    {.id = QFF_READONLY105, .registration = R::Plain, .lists = kRead},
    {.id = QFF_READONLY106, .registration = R::Plain, .lists = kRead},
    {.id = QFF_READONLY107, .flags = kFmtNeverDecoded, .registration = R::Plain, .lists = kRead},
    {.id = QFF_READONLY108, .registration = R::Plain, .lists = kRead},
    {.id = QFF_READONLY109, .flags = kFmtNeverDecoded, .registration = R::Plain, .lists = kRead},
    {.id = QFF_READONLY110, .flags = kFmtNeverDecoded, .registration = R::Plain, .lists = kRead},
    {.id = QFF_OFFICE500, .flags = kFmtOpensFileItself, .registration = R::FilterModule, .lists = kRead},
    {.id = QFF_OFFICE501, .flags = kFmtOpensFileItself, .registration = R::FilterModule, .lists = kRead},
    {.id = QFF_OFFICE502, .registration = R::FilterModule, .lists = kRead},
    {.id = QFF_OFFICE503, .flags = kFmtDecodedByFilter | kFmtCodecAfterFilter, .registration = R::FilterModule,
     .lists = kRead, .decodeSetup = D::Metafile},
    {.id = QFF_OFFICE504, .flags = kFmtOpensFileItself, .registration = R::FilterModule, .lists = kRead},
    {.id = QFF_OFFICE505, .flags = kFmtCodecAfterFilter, .registration = R::FilterModule, .lists = kRead},
    {.id = QFF_OFFICE506, .flags = kFmtOpensFileItself, .registration = R::FilterModule, .lists = kRead},
    {.id = QFF_READONLY32768, .registration = R::Plain, .lists = kRead, .identification = I::Refined},
};
// clang-format on

constexpr auto WithRangeFlags() {
    // A std::array can be returned by value from a constexpr function, which a built-in array
    // cannot. Its size follows kRows, so a new row needs no second edit here.
    std::array<SFormatTraits, std::size(kRows)> rows{};
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] = kRows[i];
        // The range flags are OR-ed in, so a row can add to its range's flags but cannot remove
        // one. A row with kFmtDecodedByFilter and kFmtCodecAfterFilter starts at 0x10 | 0x20 =
        // 0x30; if its ID lies in the office range but below the run-time one, 0x40 is added and
        // it ends at 0x70.
        rows[i].flags |= RangeFlags(rows[i].id);
    }
    return rows;
}
// The table that look-ups use. Read this one rather than kRows, whose flags still lack the range's
// share.
constexpr auto kTraits = WithRangeFlags();

// Walks the merged table once and fails on the first bad row. It can run inside the static_assert
// only while FileFormatName stays usable in constant expressions.
constexpr bool RowsAscendAndAreNamed() {
    for (size_t i = 0; i < kTraits.size(); ++i) {
        // A null name means the ID is not one that FileFormatName knows, so a row cannot be added
        // for an ID that has no name.
        if (!FileFormatName(kTraits[i].id)) return false;
        // Using >= rejects duplicates as well as wrong order: of two rows with the same ID, the
        // search would only ever find the first. The i > 0 test comes first because i is unsigned
        // and i - 1 would wrap round at the first row.
        if (i > 0 && kTraits[i - 1].id >= kTraits[i].id) return false;
    }
    return true;
}
// Without this, a row put in the wrong place could be missed by the binary search, and its format
// would quietly get the range defaults instead.
static_assert(RowsAscendAndAreNamed(), "one row per named ID, in ascending order");

// Each member keeps its default: no flags, no names, Image registration, both lists and no
// preparation rule. The id is QFF_NONE, so code that receives a default record must keep the ID it
// asked for rather than read it back from the traits.
constexpr SFormatTraits kPlain{};
// Goes through RangeFlags so that IDs without a row get the same range flags as those with one.
// Only flags are set: an office ID without a row is still registered as Image, not as
// FilterModule, so a filter-served format needs a row of its own.
constexpr SFormatTraits kOffice{.flags = RangeFlags(QFF_FIRST_OFFICE)};
// Comes out as kFmtOpensFileItself | kFmtFilterFallback, that is 0x02 | 0x40 = 0x42, with the
// other members at their defaults.
constexpr SFormatTraits kRuntime{.flags = RangeFlags(QFF_FIRST_RUNTIME)};

}  // namespace

// Answers for any number and never fails: the result is either the ID's own row or a shared
// default record. Since each result refers to a constant object, callers may keep the reference.
const SFormatTraits& FormatTraits(uint32_t id) {
    // Finds the first row whose ID is not below the key, which is the wanted row only if the IDs
    // are equal. The comparison takes a row on the left and a bare number on the right, so no
    // dummy row has to be built for the search.
    const auto* row = std::lower_bound(kTraits.begin(), kTraits.end(), id,
                                       [](const SFormatTraits& traits, uint32_t key) { return traits.id < key; });
    // The end test must stand before the dereference, because an ID above the last row yields
    // end(). The equality test handles gaps: QFF_ID10 has no row, so the search stops at some
    // other ID and the defaults below apply.
    if (row != kTraits.end() && row->id == id) return *row;
    // Run-time is asked before office for the same reason as in RangeFlags; the two orders must
    // agree, or an ID's flags would depend on whether it has a row.
    return IsRuntimeFormat(id) ? kRuntime : InOfficeRange(id) ? kOffice : kPlain;
}
