// Save preparation by format rule: for each target and image, the questions
// asked (string ID triples, the closing question included), the code, and the
// prepared image's depth, size and palette. Every case is also run without
// questions and with a No to each question in turn.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "EncodeParms.h"
#include "PrepTestSupport.h"

using namespace preptest;

namespace {

// The enumerator's value is the row number in kKinds, so the two lists must keep the same order. A
// new kind added here needs its row at the same place there, since Run indexes the table without a
// bounds check.
enum class Img { B1, B4, P8, G8, C24, C32, G16, C48 };

// What a test image is made of, and what PrepImage is told about it. The format builds the pixels,
// while bits and grey go in as separate arguments, so a case can make the two disagree.
struct SImageKind {
    EQPixelFormat format;
    unsigned short bits;  // as the flat roads pass them: the image's own
    // True for the 8-bit and 16-bit grey kinds alone. The 1-bit kind passes false, even though it
    // has no colour format of its own.
    bool grey;
};
// Indexed by int(Img). For example Img::G16 has value 6 and must find the row with 16 bits and
// grey set.
constexpr SImageKind kKinds[] = {
    {eQPF_1Bit, 1, false},        {eQPF_4Bit, 4, false},       {eQPF_8BitIndexed, 8, false},
    {eQPF_8BitGrey, 8, true},     {eQPF_24BitRGB, 24, false},  {eQPF_32BitRGBA, 32, false},
    {eQPF_16BitGrey, 16, true},   {eQPF_48BitRGB, 48, false},
};

// The settings a case can change, each with a quiet default, so that a row names only what matters
// to it. Designated initialisers must follow the declaration order: {.alphas = 2, .depth = 24}
// compiles and the reverse does not, so moving a field can break rows. The members from subType to
// version are copied into the encode parameters; merging, alphas, the two flags and the bits are
// passed to PrepImage directly.
struct SOptions {
    bool merging = false;
    unsigned long alphas = 0;
    bool featureFlag = false;
    bool rasterFlag = false;
    uint32_t subType = 0;
    uint32_t compression = 0;
    uint32_t planes = 0;  // the TIFF option
    uint8_t depth = 0;    // the TGA depth
    uint8_t vector = 0;
    uint16_t version = 0;
    // The marker is -1 rather than 0, so that a case could still pass 0 bits.
    // JpegSixteenGreyPassedAsEightBitGrey sets 8 here on a 16-bit grey image, and the outcome
    // changes from a reduction to 8 bits to no new image at all.
    int headerBits = -1;  // the caller's bits when not the image's own
    // Width and height are unequal, so a result with its sides swapped fails the size checks even
    // in cases that leave the size alone.
    LONG width = 8;
    LONG height = 6;
};

using Triples = std::vector<std::vector<unsigned>>;

// One row of the rule table. Rows are filled by position, so a new field belongs at the end with a
// default; anywhere else it would shift the numbers of the existing rows.
struct SPrepCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    uint32_t format;
    Img image;
    SOptions options;
    // One inner list for each question, in the order they must appear. The number of lists also
    // sets how many runs the No test makes.
    Triples questions;
    // Expected with and without questions alike. A No is not covered by it, as that has its own
    // expected code.
    QiroErrorCode code;
    // Checked as a bit count only: 8 does not tell grey from palette colour. A row that cares
    // about the palette gives its entry count as well.
    int resultBits;  // 0: left unattached, the source saved as it is
    // 0 here or in resultHeight means that side must equal the source's.
    LONG resultWidth = 0;
    LONG resultHeight = 0;
    int palette = -1;  // entries of the result's palette, -1 not looked at
    // -1 means the same depth as resultBits, so that 0 remains free to say that the quiet run
    // leaves the result unattached.
    int quietResultBits = -1;  // without questions, when it differs
};

// Must stay above kCases: both are built at start-up in the order they are defined, and the rows
// copy this value.
const Triples kNone{};

// The numbers after the questions are code, depth, width, height, palette entries and quiet depth.
// BmpTrueColourTo256 ends in 0, 8, 0, 0, 256: code 0, an 8-bit result, both sides as in the
// source, 256 palette entries. MacResizedDitheredPadded ends in 0, 1, 576, 720: a 600 by 800 image
// must come back as 1 bit at 576 by 720. WpgVectorSixteenAsksAndReduces ends in -1, 0: its palette
// is not looked at, and its reduction to 24 bits happens only when questions are asked.
const SPrepCase kCases[] = {
    // Formats without a rule of their own, and an office filter format.
    {"NoRuleNoQuestion", 100, Img::C24, {}, kNone, 0, 0},
    {"NoRuleAlphasAskClosing", 100, Img::C24, {.alphas = 2}, {{44, 43}}, 0, 0},
    {"NoRuleMergingClosing", 100, Img::C24, {.merging = true}, {{20, 0, 43}}, 0, 0},
    {"NoRuleMergingAlphas", 100, Img::C24, {.merging = true, .alphas = 1}, {{20, 41, 43}}, 0, 0},
    {"UnlistedIdBelowTheRules", 5, Img::C48, {.alphas = 1}, {{44, 43}}, 0, 0},
    {"OfficeFilterKindDoesNothing", 520, Img::C24, {.merging = true, .alphas = 3}, kNone, 0, 0},
    {"FormatNotInTheList", 79, Img::C24, {}, kNone, 101, 0},
    // The native formats keep 16 bits from version 8 on.
    {"NativeSixteenBitOldVersion", 2, Img::C48, {.version = 7}, {{26, 43}}, 0, 0},
    {"NativeGreySixteenOldVersion", 45, Img::G16, {.version = 3}, {{24, 43}}, 0, 0},
    {"NativeSixteenBitVersion8", 19, Img::C48, {.merging = true, .version = 8}, kNone, 0, 0},
    // BMP.
    {"BmpOneBit", 3, Img::B1, {}, {{24, 0, 43}}, 0, 8},
    {"BmpFourBitKept", 3, Img::B4, {}, kNone, 0, 0},
    {"BmpTrueColourTo256", 3, Img::C24, {.alphas = 1}, {{34, 41, 43}}, 0, 8, 0, 0, 256},
    {"BmpSixteenTo256", 14, Img::C48, {}, {{34, 0, 43}}, 0, 8, 0, 0, 256},
    {"BmpUncompressedOneBitAsksNothing", 3, Img::B1, {.compression = 1}, kNone, 0, 0},
    {"BmpUncompressedSixteenThenClosing", 3, Img::C48, {.merging = true, .compression = 1},
     {{26, 0, 43}, {20, 0, 43}}, 0, 24},
    // Black-and-white formats.
    {"BilevelOneBitKept", 4, Img::B1, {.alphas = 1}, {{44, 43}}, 0, 0},
    {"BilevelGrey", 6, Img::G8, {}, {{30, 0, 43}}, 0, 1, 0, 0, 2},
    {"BilevelTrueColourAlphas", 35, Img::C24, {.alphas = 2}, {{30, 41, 43}}, 0, 1},
    {"BilevelSixteenGrey", 58, Img::G16, {}, {{30, 0, 43}}, 0, 1},
    {"BilevelThirtyTwo", 12, Img::C32, {}, {{30, 0, 43}}, 0, 1},
    {"Id9SixteenBit", 9, Img::C48, {}, {{26, 43}}, 0, 24},
    {"Id9FourBitRaisedQuietly", 9, Img::B4, {}, kNone, 0, 8},
    {"Id11OneBit", 11, Img::B1, {}, {{24, 0, 43}}, 0, 8},
    {"Id11TrueColour", 11, Img::C24, {}, {{34, 0, 43}}, 0, 8, 0, 0, 256},
    // Metafiles.
    {"MetafileVectorSixteen", 16, Img::C48, {.featureFlag = true, .vector = 1}, {{48, 0, 53}}, 0, 24},
    {"MetafileVectorNeedsTheFeature", 56, Img::C24, {.alphas = 1, .vector = 1}, {{44, 43}}, 0, 0},
    {"MetafileSixteenAsksDepth", 16, Img::C48, {.alphas = 1}, {{26, 43}}, 0, 24},
    // Formats of 24-bit colour.
    {"TrueColourPaletteThenClosing", 17, Img::P8, {.alphas = 1}, {{26, 43}, {44, 43}}, 0, 0},
    {"TrueColourOneBitRaised", 22, Img::B1, {}, {{26, 43}}, 0, 24},
    {"TrueColourKeepsTrueColour", 60, Img::C24, {}, kNone, 0, 0},
    // The JPEG family.
    {"JpegOneBitToGrey", 26, Img::B1, {}, {{28, 0, 43}}, 0, 8},
    {"JpegFourBitToColour", 26, Img::B4, {.alphas = 1}, {{26, 41, 43}}, 0, 24},
    {"JpegPaletteToColour", 18, Img::P8, {}, {{26, 0, 43}}, 0, 24},
    {"JpegGreyKept", 26, Img::G8, {.alphas = 1}, {{44, 43}}, 0, 0},
    {"JpegTrueColourKept", 26, Img::C24, {}, kNone, 0, 0},
    {"JpegTrueColourAlphas", 77, Img::C24, {.alphas = 1}, {{44, 0, 43}}, 0, 0},
    {"JpegSixteenGrey", 26, Img::G16, {}, {{26, 43}}, 0, 8},
    {"JpegSixteenColourMerging", 76, Img::C48, {.merging = true, .alphas = 2}, {{20, 41, 53}}, 0, 24},
    {"JpegMergingWithRasterAsksAlphas", 26, Img::C48, {.merging = true, .alphas = 1, .rasterFlag = true},
     {{44, 53, 43}}, 0, 24},
    {"JpegSixteenGreyPassedAsEightBitGrey", 26, Img::G16, {.merging = true, .headerBits = 8}, {{20, 0, 43}}, 0, 0},
    {"JpegThirtyTwoAsksNothing", 26, Img::C32, {}, kNone, 0, 0},
    // GIF, 40 and WPG.
    {"GifTrueColour", 20, Img::C24, {}, {{34, 0, 43}}, 0, 8, 0, 0, 256},
    {"GifOneBitRaisedQuietly", 20, Img::B1, {}, kNone, 0, 8},
    {"GifFourBitAlphasClosing", 20, Img::B4, {.alphas = 1}, {{44, 43}}, 0, 8},
    {"GifPaletteKept", 20, Img::P8, {}, kNone, 0, 0},
    {"GifSixteenGrey", 20, Img::G16, {}, {{34, 0, 43}}, 0, 8, 0, 0, 256},
    {"Id40FourBitKept", 40, Img::B4, {}, kNone, 0, 0},
    {"WpgVectorSixteenAsksAndReduces", 57, Img::C48, {.subType = 132}, {{26, 43}}, 0, 24, 0, 0, -1, 0},
    {"WpgVectorTrueColourClosingAtOnce", 57, Img::C24, {.merging = true, .subType = 132}, {{20, 0, 43}}, 0, 0},
    {"WpgRasterTrueColour", 57, Img::C24, {.subType = 130}, {{34, 0, 43}}, 0, 8},
    // Grey formats.
    {"Grey23FourBit", 23, Img::B4, {}, {{28, 0, 43}}, 0, 8},
    {"Grey23TrueColour", 23, Img::C24, {}, {{36, 0, 43}}, 0, 8},
    {"Grey23SixteenGrey", 23, Img::G16, {.alphas = 1}, {{36, 41, 53}}, 0, 8},
    {"Grey23GreyKept", 23, Img::G8, {}, kNone, 0, 0},
    {"Grey39OneBit", 39, Img::B1, {}, {{28, 0, 43}}, 0, 8},
    {"Grey39Palette", 39, Img::P8, {}, {{36, 0, 43}}, 0, 8},
    {"Grey39GreyKept", 39, Img::G8, {.merging = true}, {{20, 0, 43}}, 0, 0},
    // JPEG 2000, HDP, SCT, 71.
    {"Jp2Palette", 25, Img::P8, {}, {{26, 43}}, 0, 24},
    {"Jp2Sixteen", 25, Img::C48, {}, {{26, 43}}, 0, 24},
    {"HdpPalette", 72, Img::P8, {}, {{26, 43}}, 0, 24},
    {"HdpSixteenKept", 72, Img::C48, {}, kNone, 0, 0},
    {"SctSixteenGreyToColour", 50, Img::G16, {}, {{26, 43}}, 0, 24},
    {"SctPalette", 50, Img::P8, {.alphas = 1}, {{26, 41, 43}}, 0, 24},
    {"SctTrueColourKept", 50, Img::C24, {}, kNone, 0, 0},
    {"Id71SixteenGrey", 71, Img::G16, {}, {{26, 43}}, 0, 24},
    {"Id71Palette", 71, Img::P8, {}, {{26, 43}}, 0, 24},
    // PCX by sub-type.
    {"PcxBilevelFromTrueColour", 37, Img::C24, {.subType = 80}, {{30, 0, 43}}, 0, 1},
    {"Pcx16ColoursFromPalette", 37, Img::P8, {.subType = 81}, {{32, 0, 43}}, 0, 4, 0, 0, 16},
    {"Pcx16ColoursFromSixteen", 37, Img::C48, {.subType = 81}, {{32, 0, 43}}, 0, 4},
    {"Pcx16ColoursOneBitKept", 37, Img::B1, {.subType = 81}, kNone, 0, 0},
    {"Pcx256ColoursOneBitRaised", 37, Img::B1, {.subType = 82}, kNone, 0, 8},
    {"Pcx256ColoursSixteen", 37, Img::C48, {.subType = 82}, {{26, 43}}, 0, 24},
    {"PcxOtherSubType", 37, Img::C24, {.subType = 83}, kNone, 0, 0},
    // PNG and PNS.
    {"PngAlphaOneAsksNothing", 42, Img::P8, {.alphas = 1}, kNone, 0, 0},
    {"PngAlphasTwo", 42, Img::P8, {.alphas = 2}, {{45, 0, 43}}, 0, 0},
    {"PngSixteen", 78, Img::C48, {}, {{26, 43}}, 0, 24},
    {"PngMergingSixteen", 42, Img::C48, {.merging = true, .alphas = 1}, {{20, 42, 53}}, 0, 24},
    {"PngAlphasSixteen", 42, Img::G16, {.alphas = 3}, {{45, 53, 43}}, 0, 8},
    // PPM.
    {"PpmPalette", 43, Img::P8, {}, {{26, 0, 43}}, 0, 24},
    {"PpmSixteenGreyBecomesColour", 43, Img::G16, {}, {{26, 0, 43}}, 0, 24},
    {"PpmSixteenColour", 43, Img::C48, {}, {{26, 0, 43}}, 0, 24},
    {"PpmTrueColourKept", 43, Img::C24, {.merging = true}, {{20, 0, 43}}, 0, 0},
    // 44, 46 and RAW.
    {"Id44FourBit", 44, Img::B4, {}, {{24, 43}}, 0, 8},
    {"Id44SixteenKept", 44, Img::C48, {.alphas = 1}, kNone, 0, 0},
    {"Id46TrueColourClosingAtOnce", 46, Img::C24, {.merging = true}, {{20, 0, 43}}, 0, 0},
    {"Id46SixteenThenClosing", 46, Img::C48, {.alphas = 1}, {{26, 43}, {44, 43}}, 0, 24},
    {"Id46FourBit", 46, Img::B4, {}, {{24, 0, 43}}, 0, 8},
    {"RawSixteenMarked", 47, Img::C48, {.alphas = 1}, {{26, 43}}, 0, 24},
    {"RawFourBit", 47, Img::B4, {}, {{24, 0, 43}}, 0, 8},
    {"RawPaletteKept", 47, Img::P8, {}, kNone, 0, 0},
    // RGB.
    {"RgbOneBit", 48, Img::B1, {.alphas = 2}, {{28, 45, 43}}, 0, 8},
    {"RgbFourBit", 48, Img::B4, {.alphas = 1}, {{26, 0, 43}}, 0, 24},
    {"RgbTrueColourAlphas", 48, Img::C24, {.alphas = 2}, {{45, 0, 43}}, 0, 0},
    {"RgbSixteenMerging", 48, Img::G16, {.merging = true}, {{20, 0, 53}}, 0, 8},
    // RLE.
    {"RlePaletteOneBit", 49, Img::B1, {.subType = 101}, {{22, 0, 43}}, 0, 4},
    {"RlePaletteTrueColour", 49, Img::C24, {.subType = 101}, {{34, 0, 43}}, 0, 8, 0, 0, 256},
    {"RlePaletteFourBitKept", 49, Img::B4, {.subType = 101}, kNone, 0, 0},
    {"RlePageStretched", 49, Img::C24, {.subType = 100, .width = 300, .height = 100}, {{38, 0, 43}}, 0, 1, 256, 192},
    {"RlePageSmallStretched", 49, Img::B1, {.subType = 100, .width = 20, .height = 10}, {{38, 0, 43}}, 0, 1, 256, 192},
    {"RlePageKept", 49, Img::B1, {.subType = 100, .width = 256, .height = 192}, kNone, 0, 0},
    // MAC.
    {"MacResizedDitheredPadded", 32, Img::C24, {.width = 600, .height = 800}, {{40, 0, 43}}, 0, 1, 576, 720},
    {"MacSmallOneBitPadded", 32, Img::B1, {.alphas = 1, .width = 100, .height = 50}, {{40, 41, 43}}, 0, 1, 576, 720},
    {"MacWideSixteenClampedByAxis", 32, Img::C48, {.width = 700, .height = 30}, {{40, 0, 43}}, 0, 1, 576, 720},
    {"MacPageKept", 32, Img::B1, {.merging = true, .width = 576, .height = 720}, kNone, 0, 0},
    // TGA by its depth.
    {"Tga24FromPalette", 52, Img::P8, {.alphas = 2, .depth = 24}, {{26, 42, 43}}, 0, 24},
    {"Tga16SixteenMerging", 52, Img::C48, {.merging = true, .depth = 16}, {{20, 0, 53}}, 0, 24},
    {"Tga24Sixteen", 52, Img::C48, {.depth = 24}, {{26, 43}}, 0, 24},
    {"Tga24TrueColourKept", 52, Img::C24, {.alphas = 1, .depth = 24}, kNone, 0, 0},
    {"Tga8PaletteAlphas", 52, Img::P8, {.alphas = 1, .depth = 8}, {{44, 43}}, 0, 0},
    {"Tga8OneBit", 52, Img::B1, {.depth = 8}, {{24, 0, 43}}, 0, 8},
    {"Tga8TrueColour", 52, Img::C24, {.depth = 8}, {{34, 0, 43}}, 0, 8, 0, 0, 256},
    {"TgaOtherDepth", 52, Img::C24, {.alphas = 1, .depth = 32}, {{44, 43}}, 0, 0},
    // TIFF by compression.
    {"TiffUnknownCompression", 53, Img::C24, {.compression = 0}, kNone, 101, 0},
    {"TiffCompression2", 53, Img::C24, {.compression = 2}, kNone, 101, 0},
    {"TiffBilevelSixteenGrey", 53, Img::G16, {.compression = 4}, {{30, 0, 43}}, 0, 1},
    {"TiffBilevelTrueColour", 53, Img::C24, {.alphas = 1, .compression = 3}, {{30, 41, 43}}, 0, 1},
    {"TiffBilevelOneBitAlphas", 53, Img::B1, {.alphas = 1, .compression = 6}, {{44, 43}}, 0, 0},
    {"TiffRgbFromPalette", 53, Img::P8, {.compression = 1, .planes = 2}, {{26, 0, 43}}, 0, 24},
    {"TiffRgbFromSixteenGrey", 53, Img::G16, {.compression = 8, .planes = 2}, {{26, 0, 43}}, 0, 24},
    {"TiffRgbTrueColourMerging", 53, Img::C24, {.merging = true, .compression = 10, .planes = 2}, {{20, 43}}, 0, 0},
    {"TiffRgbTrueColourKept", 53, Img::C24, {.compression = 1, .planes = 2}, kNone, 0, 0},
    {"TiffFourBitRaisedThenClosing", 53, Img::B4, {.alphas = 1, .compression = 1}, {{44, 43}}, 0, 8},
    {"TiffTrueColourMergingEnds", 53, Img::C48, {.merging = true, .compression = 8}, {{20, 43}}, 0, 0},
    {"TiffTrueColourAlphasEnds", 53, Img::C24, {.alphas = 1, .compression = 1}, kNone, 0, 0},
    // 59.
    {"Id59TrueColour", 59, Img::C24, {}, {{34, 0, 43}}, 0, 8},
    {"Id59PaletteKept", 59, Img::P8, {}, kNone, 0, 0},
    // WEBP by the image's pixel format.
    {"WebpSixteenGrey", 75, Img::G16, {}, {{26, 43}}, 0, 24},
    {"WebpGreyAlphas", 75, Img::G8, {.alphas = 1}, {{44, 0, 43}}, 0, 24},
    {"WebpSixteenColour", 75, Img::C48, {}, {{53, 43}}, 0, 24},
    {"WebpSixteenColourMerging", 75, Img::C48, {.merging = true}, {{20, 0, 53}}, 0, 24},
    {"WebpPalette", 75, Img::P8, {}, {{26, 0, 43}}, 0, 24},
    {"WebpTrueColourMerging", 75, Img::C24, {.merging = true}, {{20, 0, 53}}, 0, 0},
    {"WebpTrueColourKept", 75, Img::C24, {}, kNone, 0, 0},
};

// Each row of kCases runs through the three tests below, which differ only in how they call Run
// and what they expect back.
class PrepImageRule : public testing::TestWithParam<SPrepCase>, protected PrepFixture {
protected:
    // What one call leaves behind. The questions are copied here because the recorder that
    // gathered them ends with Run.
    struct SRun {
        QiroErrorCode code;
        std::vector<std::u16string> questions;
        CRowIteratorBands result;
    };

    // Builds a fresh image and fresh parameters on every call, so repeated runs within one test
    // cannot affect each other. noAt counts questions from 1 and picks the one answered No; 0
    // answers none of them that way.
    SRun Run(bool ask, int noAt) {
        const SPrepCase& c = GetParam();
        const SImageKind& kind = kKinds[int(c.image)];
        const SOptions& o = c.options;
        const CRowIteratorBands source = MakeImage(kind.format, o.width, o.height);
        // Taken before the call so that the pixels can be compared afterwards. A result of 0 bits
        // means the source itself gets saved, so preparation must not alter it.
        const std::vector<BYTE> before = Pixels(source);
        CEncodeParmsHolder parms{EQiroFileFormats(c.format)};
        parms->subType = o.subType;
        parms->compression = o.compression;
        parms->planes = o.planes;
        parms->depth = o.depth;
        parms->vector = o.vector;
        parms->version = o.version;
        // Not an argument of PrepImage, so it has to exist before the call and outlive it to catch
        // the questions.
        CQuestionRecorder user(noAt);
        SRun run;
        const unsigned short bits = o.headerBits >= 0 ? (unsigned short)o.headerBits : kind.bits;
        // SDimension takes the height first, while MakeImage above takes the width first. Swapping
        // them here would describe the default 8 by 6 image as 6 by 8.
        run.code = list.PrepImage(ask, o.merging, SDimension{o.height, o.width}, bits, kind.grey, parms.Get(), source,
                                  run.result, o.alphas, nullptr, o.featureFlag, false, o.rasterFlag)
                       .Take();
        run.questions = user.questions;
        // Holds for every question of every run, including those cut short by a No. EXPECT is used
        // here and below because an ASSERT cannot appear in a function that returns a value.
        for (UINT flags : user.flags) EXPECT_EQ(flags, 0x24u);
        EXPECT_EQ(Pixels(source), before) << "the source was changed";
        return run;
    }
};

// The full check of a row, with no question answered No. Texts are compared as whole lists, so a
// missing, extra or reordered question fails.
TEST_P(PrepImageRule, AsksAndPrepares) {
    const SPrepCase& c = GetParam();
    SRun run = Run(true, 0);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.questions, QuestionTexts(c.questions));
    // Covers both the cases that need no new image and those that end in an error code. There is
    // no result to measure, so the size and palette checks are skipped.
    if (c.resultBits == 0) {
        EXPECT_FALSE(run.result.IsAttached());
        return;
    }
    // Must be an ASSERT: the lines below read the result, which makes no sense while it is
    // unattached.
    ASSERT_TRUE(run.result.IsAttached());
    EXPECT_EQ(run.result.GetBPP(), c.resultBits);
    // For MacSmallOneBitPadded the row gives 576, so that is expected rather than the source's
    // 100. For BmpOneBit the row gives 0, so the source's 8 applies.
    EXPECT_EQ(run.result.GetWidth(), c.resultWidth ? c.resultWidth : c.options.width);
    EXPECT_EQ(run.result.GetHeight(), c.resultHeight ? c.resultHeight : c.options.height);
    // Any value from 0 up is compared, so a row can also demand an empty palette.
    if (c.palette >= 0) { EXPECT_EQ(run.result.GetPaletteCount(), c.palette); }
}

// Turning questions off must not change the code, and except where a row says otherwise the image
// is converted just as after the questions. Size and palette are left to the test above.
TEST_P(PrepImageRule, WithoutAskingNothingIsShown) {
    const SPrepCase& c = GetParam();
    SRun run = Run(false, 0);
    EXPECT_EQ(run.code, c.code);
    EXPECT_TRUE(run.questions.empty());
    // An unattached result counts as depth 0, which lets one comparison cover both outcomes. The
    // WPG vector row with 16-bit colour expects 24 when asked but 0 here.
    EXPECT_EQ(run.result.IsAttached() ? run.result.GetBPP() : 0,
              c.quietResultBits >= 0 ? c.quietResultBits : c.resultBits);
}

// A No must stop the work at that point, whatever was agreed before it. Rows without questions
// pass here without a run.
TEST_P(PrepImageRule, NoToAnyQuestionEndsWith100AndNothingAfter) {
    const SPrepCase& c = GetParam();
    // BmpUncompressedSixteenThenClosing has two questions. With k = 1 only the first may appear;
    // with k = 2 the first is accepted, the second refused, and still no result may be handed
    // back.
    for (size_t k = 1; k <= c.questions.size(); ++k) {
        SRun run = Run(true, int(k));
        EXPECT_EQ(run.code, QERR::Cancelled) << "No to question " << k;
        EXPECT_EQ(run.questions.size(), k) << "a question after the No";
        EXPECT_FALSE(run.result.IsAttached());
    }
}

// Names each test after its row, as in Rules/PrepImageRule.AsksAndPrepares/BmpOneBit, so a failure
// or a filter points to the row and not to a number that shifts when rows are added.
INSTANTIATE_TEST_SUITE_P(Rules, PrepImageRule, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SPrepCase>& info) { return std::string(info.param.name); });

}  // namespace
