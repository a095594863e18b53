// What the module knows about each format ID, in one table keyed by the
// names of EQiroFileFormats: registration and identification, settings
// sections and option sets, the save-option dialog, the decode road's
// special steps, and the rules the save preparation and the layered write
// choose by. Every question "is format N one of ..." is a look-up here.
#pragma once
#include <cstdint>
#include "EQiroFileFormats.h"
#include "FileFormatVList.h"
#include "NexaErrorCodes.h"
#include "wintypes.h"

struct SEncodeParms;

// Yes/no facts; a format has the ones its row (or its ID range) gives.
enum EFormatFlag : uint32_t {
    kFmtSaveOptions = 1u << 0,           // registered with the has-save-options flag
    kFmtOpensFileItself = 1u << 1,       // the request carries the path only, no file object
    kFmtCameraRaw = 1u << 2,             // a camera RAW format
    kFmtNeverDecoded = 1u << 3,          // no module decodes it: 103 without asking the codec
    kFmtDecodedByFilter = 1u << 4,       // the office filter decodes it, not the codec
    kFmtCodecAfterFilter = 1u << 5,      // a failed filter decode is tried again with the codec
    kFmtFilterFallback = 1u << 6,        // a 103 of the codec goes to the format's office filter
    kFmtSettingsWithoutImage = 1u << 7,  // decode settings are read for information requests too
    kFmtEncodingSettings = 1u << 8,      // a record carrying this ID reads the encoding settings on decode
    kFmtLayered = 1u << 9,               // the layered write road's own formats
    kFmtLayeredOpenModes = 1u << 10,     // open mode 3 resolves to 2 (pixels) or 1 (information)
    kFmtBrandingAsked = 1u << 11,        // configuration asks the branding object first
    kFmtFixedExtensions = 1u << 12,      // the user cannot change its extension list
    kFmtNativeVersion = 1u << 13,        // the record's version field (+44) is the native-format version
    kFmtNewBlendModes = 1u << 14,        // writes the newer blend modes whatever the version
};

// How configuration registers the ID when the host lists it.
enum class ERegistration : uint8_t {
    Image,         // the codec's GetSupport decides the lists
    FilterModule,  // an import filter module serves it; read list only
    Plain,         // no codec question: the lists as given
};

// What identification does beyond the codec's first answer.
enum class EIdentification : uint8_t {
    Content,         // the codec's answer stands
    Refined,         // the codec is asked again with the format passed in
    BrushLookalike,  // brush files (".qbr", ".abr") share its content
    TrialRead,       // confirmed by an information read
};

// The settings a decode reads before the codec runs, beyond the format's own.
enum class EDecodeSetup : uint8_t {
    None,
    Metafile,    // the metafile settings (format 56's)
    PostScript,  // the PostScript settings (format 17's), kept bytes restored
    RawOptions,  // the raw-data options dialog
};

// Which option kinds apply, with their defaults (settings/FormatSettingsTables.cpp).
enum class EOptionSet : uint8_t {
    None,  // "Prompt" alone
    NativeZT, Bmp, Metafile, PostScript, Fpx, Gif, Compression, Jp2, Jpeg, Mac, Pxm, Pcx, Png, NativeLum,
    RawData, Rle, Sct, Tga, Tiff, Wpg, Hdp,                       // encoding
    RawCamera, MetafileImport, PostScriptImport, AutoRotate, PhotoCd, PngImport, RawDataImport,  // decoding
};

enum class EExtraButton : uint8_t { None, AsAsked, Never };

// The save-option dialog of a format; both null when it has none.
struct SSaveOptionRunner {
    typedef CErrorAutoThrow (*PFNPlain)(SEncodeParms*);
    typedef CErrorAutoThrow (*PFNWithExtra)(SEncodeParms*, bool);
    constexpr SSaveOptionRunner() = default;
    constexpr SSaveOptionRunner(PFNPlain runner) : plain(runner) {}
    constexpr SSaveOptionRunner(PFNWithExtra runner, EExtraButton button) : withExtra(runner), extra(button) {}

    PFNPlain plain = nullptr;
    PFNWithExtra withExtra = nullptr;
    EExtraButton extra = EExtraButton::None;
};

// The save preparation's rule for the target format, one per rule heading.
// Gif, Palette and Wpg share one rule heading: GIF also raises 1 and 4 bits,
// WPG keeps vector sub-types as they are.
enum class EPrepRule : uint8_t {
    None,  // nothing; the closing question
    Native, Bmp, Bilevel, Id9, Id11, Metafile, TrueColour, Photo, Gif, Palette, Wpg, Grey23, Jp2, Mac, Pcx, Grey39,
    Png, Ppm, Id44, Id46, RawData, Rgb, Rle, Sct, Tga, Tiff, Id59, Id71, Hdp, Webp,
};

// Stored save settings filled into empty options before the rule runs.
enum class EPrepFillIn : uint8_t { None, FpxQuality, JpegQuality, Jp2, WpgReset, Hdp };

// The layered write road's decision between flat, layered and merged writing.
enum class EWriteModeRule : uint8_t {
    Other,       // mode 1, composite mode 1
    Native,      // by native version
    Layered19,   // layered with flags, no questions
    Layered44,   // layered with flags and questions, 16 bits kept
    Metafile,    // vector data kept when asked
    DeepColour,  // 16 bits kept, modes unchanged
};

// When the layered write hands the module colour and alpha apart.
enum class ESeparateAlpha : uint8_t {
    Never,
    WithoutCodeStream,    // the record's code-stream byte (+100) is 0
    WithoutAlphaChannel,  // the record's alpha-channel byte (+76) is 0
    CompositeMode2,       // the composite mode is 2
};

struct SFormatTraits {
    EQiroFileFormats id = QFF_NONE;
    uint32_t flags = 0;
    // Name of its settings sections, debug switches and dialogs, or null.
    const WCHAR* shortName = nullptr;
    // Decoding section's sub-name when it is not the short name.
    const WCHAR* decodeSubName = nullptr;
    // Decoding reads the options, defaults and section of this format instead.
    EQiroFileFormats decodeSettingsOf = QFF_NONE;
    EOptionSet encodeOptions = EOptionSet::None;
    EOptionSet decodeOptions = EOptionSet::None;
    ERegistration registration = ERegistration::Image;
    // The lists it may go to.
    FFMT_SUPPORT lists = FFMT_SUPPORT_BOTH;
    EIdentification identification = EIdentification::Content;
    // Appended to a filter string that names no import filter module.
    const WCHAR* filterModule = nullptr;
    EDecodeSetup decodeSetup = EDecodeSetup::None;
    // A decode the codec cannot open (539, 204) is tried with this filter format.
    EQiroFileFormats retryFilter = QFF_NONE;
    SSaveOptionRunner saveOptions{};
    EPrepRule prepRule = EPrepRule::None;
    EPrepFillIn prepFillIn = EPrepFillIn::None;
    EWriteModeRule writeMode = EWriteModeRule::Other;
    ESeparateAlpha separateAlpha = ESeparateAlpha::Never;

    constexpr bool Has(uint32_t flag) const { return (flags & flag) == flag; }
};

// The traits of an ID; IDs without a row get their range's defaults.
const SFormatTraits& FormatTraits(uint32_t id);
inline bool FormatHas(uint32_t id, uint32_t flag) { return FormatTraits(id).Has(flag); }

// The format whose settings the metafile road reads.
inline constexpr EQiroFileFormats kMetafileSettingsFormat = QFF_WMF;
// The format whose settings the PostScript road reads.
inline constexpr EQiroFileFormats kPostScriptSettingsFormat = QFF_EPS;

// The office import filter range: IDs from QFF_FIRST_OFFICE up.
constexpr bool InOfficeRange(uint32_t id) { return id >= QFF_FIRST_OFFICE; }
// Run-time IDs, made for formats without one of their own.
constexpr bool IsRuntimeFormat(uint32_t id) { return id >= QFF_FIRST_RUNTIME; }
