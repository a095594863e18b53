// Fitting an image to a plug-in format: the depth chosen for each image and
// set of depths, the size kept inside the largest and smallest image, the
// one question for a change, and the steps that carry it out.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "PrepTestSupport.h"

using namespace preptest;

namespace {

using Op = CFileFormatVirtualList::BPPAdjustOp;
using L = CFileFormatVirtualList;

// Checks the way from an image and a format's limits to a fitted copy: tables of cases first test
// the choice of depth, the choice of size and the question on their own, then AdjustDIB, which
// joins them. Depths and Sizes write a format's limits in short form for those tables. The single
// steps and the entry for plug-in formats follow, with the order in which they refuse, ask and
// act. A question recorder stands in for the user, noting each question and answering it.
FormatBPPCapabilities Depths(const char* which) {
    FormatBPPCapabilities caps{};
    // The spaces on both sides make each mark match as a whole word: in " P 24 " a search for " 4
    // " finds nothing, while a bare "4" would be found inside "24".
    const std::string w = std::string(" ") + which + " ";
    caps.bits1 = w.find(" 1 ") != std::string::npos;
    caps.bits4 = w.find(" 4 ") != std::string::npos;
    caps.bits8Palette = w.find(" P ") != std::string::npos;
    caps.bits8Grey = w.find(" G ") != std::string::npos;
    caps.bits24 = w.find(" 24 ") != std::string::npos;
    return caps;
}

// The flags are separate from the limits because they mean different things: a set flag with sides
// of 0 is an entry without limits, while two clear flags make the size step fail. The smallest
// entry is clear unless given.
FormatSizeCapabilities Sizes(bool largest, LONG maxW, LONG maxH, bool smallest = false, LONG minW = 0, LONG minH = 0) {
    FormatSizeCapabilities caps{};
    caps.largestSet = largest;
    caps.largestWidth = maxW;
    caps.largestHeight = maxH;
    caps.smallestSet = smallest;
    caps.smallestWidth = minW;
    caps.smallestHeight = minH;
    return caps;
}

struct SDepthCase {
    const char* name;
    unsigned short bits;
    bool grey;
    // The order of the marks has no effect, since Depths only looks for their presence.
    const char* takes;  // 1, 4, P (8-bit palette), G (8-bit grey), 24
    QiroErrorCode code;
    Op op;
};

// Each kind of image has its own order of preference. One bit tries 1, 4, grey, palette, then 24;
// four bits given "P 24 G 1" take the palette, and fall to 1 only when nothing else is offered. A
// grey image passes unchanged where a palette is taken, but a palette image needs a conversion to
// become grey. Depths of 16, 32 and 48 are refused even when the format takes everything in the
// table.
const SDepthCase kDepthCases[] = {
    {"OneBitTaken", 1, false, "1 4 G P 24", 0, L::eAdjustNone},
    {"OneBitPrefersFourBits", 1, false, "4 G P 24", 0, L::eAdjust1To4Bits},
    {"OneBitPrefersGreyToPalette", 1, false, "P G", 0, L::eAdjustToGrey},
    {"OneBitToTrueColour", 1, false, "24", 0, L::eAdjustTo24Bits},
    {"FourBitsToPalette", 4, false, "P 24 G 1", 0, L::eAdjustToPalette},
    {"FourBitsToGrey", 4, false, "G 1", 0, L::eAdjustToGrey},
    {"FourBitsDitheredLast", 4, false, "1", 0, L::eAdjustTo1Bit},
    {"GreyKeptAsPalette", 8, true, "P 24", 0, L::eAdjustNone},
    {"GreyToFourBits", 8, true, "4 1", 0, L::eAdjustTo4Bits},
    {"PaletteToTrueColour", 8, false, "24 G", 0, L::eAdjustTo24Bits},
    {"PaletteToGrey", 8, false, "G 4", 0, L::eAdjustPaletteToGrey},
    {"TrueColourToPalette", 24, false, "P 1", 0, L::eAdjust24ToPalette},
    {"TrueColourToGrey", 24, false, "G 4 1", 0, L::eAdjust24ToGrey},
    {"TrueColourNothingTaken", 24, false, "", 101, L::eAdjustInvalid},
    {"SixteenBitsRefused", 16, true, "1 4 G P 24", 101, L::eAdjustInvalid},
    {"ThirtyTwoRefused", 32, false, "1 4 G P 24", 101, L::eAdjustInvalid},
    {"FortyEightRefused", 48, false, "1 4 G P 24", 101, L::eAdjustInvalid},
};

class FittingDepth : public testing::TestWithParam<SDepthCase>, protected PrepFixture {};

TEST_P(FittingDepth, FirstTakenDepthOfTheImagesRow) {
    const SDepthCase& c = GetParam();
    // No successful case expects eAdjustInvalid, so a success that forgot to set the operation
    // would be noticed.
    Op op = L::eAdjustInvalid;
    EXPECT_EQ(list.DetermineDIBBitDepthChanges(Depths(c.takes), c.bits, c.grey, op).Take(), c.code);
    if (c.code == 0) { EXPECT_EQ(op, c.op); }
}

// The lambda makes the case name part of the test name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fitting, FittingDepth, testing::ValuesIn(kDepthCases),
                         [](const testing::TestParamInfo<SDepthCase>& info) { return std::string(info.param.name); });

struct SSizeCase {
    const char* name;
    FormatSizeCapabilities caps;
    SIZE image;
    QiroErrorCode code;
    // When this is false newSize is left empty in the table, because the call is expected not to
    // write a size.
    bool changed;
    SIZE newSize;
};

// The tighter side sets the scale: 400x200 into 100x100 is divided by 4, giving 100x50. Growing
// takes the larger factor: 100x50 to at least 200x200 is multiplied by 4. Shrinking comes first:
// 400x100 becomes 100x25, and the height is then raised to 50 without widening past 100, so the
// ratio is given up. Fractions are cut, 12.5 to 12. Raising 10000x1 to a height of 200 would need
// a width of 2000000, which is refused.
const SSizeCase kSizeCases[] = {
    {"LargestShrinksKeepingTheRatio", Sizes(true, 100, 100), {400, 200}, 0, true, {100, 50}},
    {"InsideTheLargestUnchanged", Sizes(true, 100, 100), {50, 50}, 0, false, {}},
    {"SmallestOnlyGrowsBothWays", Sizes(false, 0, 0, true, 200, 200), {100, 50}, 0, true, {400, 200}},
    {"ShrunkThenRaisedToTheSmallest", Sizes(true, 100, 100, true, 50, 50), {400, 100}, 0, true, {100, 50}},
    {"TallImageByTheHeight", Sizes(true, 100, 100), {50, 400}, 0, true, {12, 100}},
    {"NeitherEntrySet", Sizes(false, 0, 0), {10, 10}, 101, false, {}},
    {"LargestBelowTheSmallest", Sizes(true, 40, 100, true, 50, 50), {45, 60}, 101, false, {}},
    // A side of 0 or less sets no limit on that side.
    {"LargestOfZeroIsNoLimit", Sizes(true, 0, 0), {5000, 3}, 0, false, {}},
    {"LargestWidthOnly", Sizes(true, 100, -1), {400, 200}, 0, true, {100, 50}},
    {"SmallestHeightOnly", Sizes(false, 0, 0, true, 0, 20), {30, 10}, 0, true, {60, 20}},
    // A side the ratio takes below one pixel keeps one.
    {"TenThousandByOneShrunk", Sizes(true, 100, 100), {10000, 1}, 0, true, {100, 1}},
    {"TenThousandByOneRaisedPastTheResize", Sizes(false, 0, 0, true, 200, 200), {10000, 1}, 101, false, {}},
    {"OneByTenThousandRaised", Sizes(false, 0, 0, true, 3, 3), {1, 10000}, 0, true, {3, 30000}},
};

class FittingSize : public testing::TestWithParam<SSizeCase>, protected PrepFixture {};

TEST_P(FittingSize, NewSizeInsideTheFormatsRange) {
    const SSizeCase& c = GetParam();
    // Starting from the opposite of the expected answer shows that the call sets the flag in both
    // cases.
    bool changed = !c.changed;
    // No case expects a negative side, so these values reveal whether the size was written.
    SIZE newSize{-7, -7};
    EXPECT_EQ(list.DetermineDIBSizeChanges(c.caps, c.image, changed, newSize).Take(), c.code);
    // After a failure neither output is checked, so callers should not rely on them.
    if (c.code != 0) return;
    EXPECT_EQ(changed, c.changed);
    const SIZE expected = c.changed ? c.newSize : SIZE{-7, -7};  // untouched without a change
    EXPECT_EQ(newSize.cx, expected.cx);
    EXPECT_EQ(newSize.cy, expected.cy);
}

INSTANTIATE_TEST_SUITE_P(Fitting, FittingSize, testing::ValuesIn(kSizeCases),
                         [](const testing::TestParamInfo<SSizeCase>& info) { return std::string(info.param.name); });

class FittingTest : public testing::Test, protected PrepFixture {};

TEST_F(FittingTest, QuestionsOfTheDepthAndSizeChanges) {
    // A size change alone asks 54, and together with any depth change tried here 55, in place of
    // the depth's own question. An invalid operation fails with or without a size change and asks
    // nothing; no change at all succeeds silently.
    struct {
        Op op;
        bool size;
        unsigned question;  // 0: none
        QiroErrorCode code;
    } cases[] = {
        {L::eAdjustInvalid, false, 0, 101}, {L::eAdjustInvalid, true, 0, 101}, {L::eAdjustNone, false, 0, 0},
        {L::eAdjustPaletteToGrey, false, 35, 0}, {L::eAdjustTo1Bit, false, 29, 0}, {L::eAdjustTo4Bits, false, 31, 0},
        {L::eAdjust24ToPalette, false, 33, 0}, {L::eAdjust24ToGrey, false, 35, 0}, {L::eAdjust1To4Bits, false, 21, 0},
        {L::eAdjustToPalette, false, 23, 0}, {L::eAdjustToGrey, false, 27, 0}, {L::eAdjustTo24Bits, false, 25, 0},
        {L::eAdjustNone, true, 54, 0}, {L::eAdjustTo1Bit, true, 55, 0}, {L::eAdjustTo24Bits, true, 55, 0},
        {Op(11), false, 0, 101},
    };
    for (const auto& c : cases) {
        // A new recorder for each case keeps the questions of earlier cases out of the comparison.
        CQuestionRecorder user;
        EXPECT_EQ(list.AskUser(c.op, c.size).Take(), c.code) << c.op;
        const std::vector<std::u16string> expected =
            c.question ? std::vector<std::u16string>{QuestionText({c.question})} : std::vector<std::u16string>{};
        EXPECT_EQ(user.questions, expected) << c.op << " " << c.size;
        // Without this check a missing string would pass, since the expected and the recorded text
        // would both be empty.
        if (c.question) { EXPECT_FALSE(user.questions[0].empty()) << "string " << c.question << " has no text"; }
    }
    CQuestionRecorder no(1);
    EXPECT_EQ(list.AskUser(L::eAdjustTo1Bit, false).Take(), QERR::Cancelled);
}

TEST_F(FittingTest, AskQuestionJoinsItsPartsInOneYesNoBox) {
    // The argument is the number of the question answered with no: the first two calls succeed and
    // the third is cancelled.
    CQuestionRecorder user(3);
    EXPECT_EQ(list.AskQuestion(20, 0, 43).Take(), 0);
    EXPECT_EQ(list.AskQuestion(20, 43, 0).Take(), 0);
    EXPECT_EQ(list.AskQuestion(20, 41, 43).Take(), QERR::Cancelled);
    ASSERT_EQ(user.questions.size(), 3u);
    // A part of 0 is left out wherever it stands, so both calls give the same text without a gap.
    EXPECT_EQ(user.questions[0], user.questions[1]);
    EXPECT_EQ(user.questions[0], QuestionText({20, 43}));
    EXPECT_EQ(user.questions[2], QuestionText({20, 41, 43}));
    // The box has the same flags whether two or three parts are joined.
    EXPECT_EQ(user.flags, (std::vector<UINT>{0x24, 0x24, 0x24}));
}

struct SAdjustCase {
    const char* name;
    EQPixelFormat format;
    LONG width, height;
    const char* takes;
    FormatSizeCapabilities sizes;
    std::vector<unsigned> questions;
    QiroErrorCode code;
    // An unattached result goes with two outcomes, an error or a success without changes; only the
    // code tells them apart.
    int resultBits;  // 0: unattached
    LONG resultWidth, resultHeight;
};

// Sizes(true, 0, 0) is used where size should not matter, because with both entries clear the
// fitting fails. "NoChangeNoQuestion" succeeds with an unattached result, so the caller has to go
// on with the source. "SizeAndDepth" asks the single question 55 for both changes. The refused
// cases ask nothing: what cannot be done is found before the user is disturbed.
const SAdjustCase kAdjustCases[] = {
    {"NoChangeNoQuestion", eQPF_24BitRGB, 40, 20, "24", Sizes(true, 100, 100), {}, 0, 0, 0, 0},
    {"TrueColourToPaletteOnly", eQPF_24BitRGB, 40, 20, "P 1", Sizes(true, 0, 0), {33}, 0, 8, 40, 20},
    {"OneBitToGrey", eQPF_1Bit, 16, 8, "G P", Sizes(true, 0, 0), {27}, 0, 8, 16, 8},
    {"PaletteToGrey", eQPF_8BitIndexed, 16, 8, "G", Sizes(true, 0, 0), {35}, 0, 8, 16, 8},
    {"TrueColourTo1Bit", eQPF_24BitRGB, 16, 8, "1", Sizes(true, 0, 0), {29}, 0, 1, 16, 8},
    {"TrueColourTo16Colours", eQPF_24BitRGB, 16, 8, "4 1", Sizes(true, 0, 0), {31}, 0, 4, 16, 8},
    {"OneBitTo4Bits", eQPF_1Bit, 16, 8, "4", Sizes(true, 0, 0), {21}, 0, 4, 16, 8},
    {"SizeOnly", eQPF_24BitRGB, 400, 200, "24", Sizes(true, 100, 100), {54}, 0, 24, 100, 50},
    {"SizeAndDepth", eQPF_8BitIndexed, 400, 200, "24", Sizes(true, 100, 100), {55}, 0, 24, 100, 50},
    {"TenThousandByOne", eQPF_24BitRGB, 10000, 1, "24", Sizes(true, 100, 100), {54}, 0, 24, 100, 1},
    {"BothSizeEntriesClear", eQPF_24BitRGB, 40, 20, "24", Sizes(false, 0, 0), {}, 101, 0, 0, 0},
    {"ThirtyTwoBitsRefused", eQPF_32BitRGBA, 40, 20, "1 4 G P 24", Sizes(true, 0, 0), {}, 101, 0, 0, 0},
    {"SixteenBitGreyRefused", eQPF_16BitGrey, 40, 20, "1 4 G P 24", Sizes(true, 0, 0), {}, 101, 0, 0, 0},
    {"RaisedPastTheResizeRefused", eQPF_24BitRGB, 10000, 1, "24", Sizes(false, 0, 0, true, 200, 200), {}, 101, 0, 0,
     0},
};

class FittingAdjust : public testing::TestWithParam<SAdjustCase>, protected PrepFixture {};

TEST_P(FittingAdjust, AsksOnceThenChangesDepthAndSize) {
    const SAdjustCase& c = GetParam();
    const CRowIteratorBands source = MakeImage(c.format, c.width, c.height);
    // The pixels are kept for the last check, which covers both rounds: neither a carried-out
    // change nor a cancelled one may touch the source.
    const std::vector<BYTE> before = Pixels(source);
    FormatBPPCapabilities depths = Depths(c.takes);
    FormatSizeCapabilities sizes = c.sizes;
    {
        CQuestionRecorder user;
        CRowIteratorBands result;
        EXPECT_EQ(list.AdjustDIB(nullptr, depths, sizes, true, source, result).Take(), c.code);
        std::vector<std::u16string> expected;
        for (unsigned id : c.questions) expected.push_back(QuestionText({id}));
        EXPECT_EQ(user.questions, expected);
        // 0 stands for "no image" here, matching the table's mark for an unattached result.
        EXPECT_EQ(result.IsAttached() ? result.GetBPP() : 0, c.resultBits);
        if (c.resultBits) {
            EXPECT_EQ(result.GetWidth(), c.resultWidth);
            EXPECT_EQ(result.GetHeight(), c.resultHeight);
        }
    }
    // Cases that ask nothing have nothing to refuse, so only the others run again with the answer
    // no. The result must then stay unattached, so a cancelled fitting leaves no partial image
    // behind.
    if (!c.questions.empty()) {
        CQuestionRecorder no(1);
        CRowIteratorBands result;
        EXPECT_EQ(list.AdjustDIB(nullptr, depths, sizes, true, source, result).Take(), QERR::Cancelled);
        EXPECT_FALSE(result.IsAttached());
    }
    EXPECT_EQ(Pixels(source), before);
}

INSTANTIATE_TEST_SUITE_P(Fitting, FittingAdjust, testing::ValuesIn(kAdjustCases),
                         [](const testing::TestParamInfo<SAdjustCase>& info) { return std::string(info.param.name); });

TEST_F(FittingTest, StepsRefuseAMissingSourceOrAnAttachedResult) {
    const CRowIteratorBands source = MakeImage(eQPF_24BitRGB);
    // "none" is a source without an image, and "attached" is a result already in use; the steps
    // accept neither.
    CRowIteratorBands none, attached = MakeImage(eQPF_24BitRGB);
    FormatBPPCapabilities depths = Depths("24");
    FormatSizeCapabilities sizes = Sizes(true, 0, 0);
    // One result serves all the refused calls. That works only because a refusal leaves it
    // unattached, which the last line confirms.
    CRowIteratorBands result;
    EXPECT_EQ(list.AdjustDIB(nullptr, depths, sizes, false, none, result).Take(), 101);
    EXPECT_EQ(list.AdjustDIB(nullptr, depths, sizes, false, source, attached).Take(), 101);
    EXPECT_EQ(list.AdjustDIBBitDepth(nullptr, L::eAdjustTo24Bits, false, none, result).Take(), 101);
    EXPECT_EQ(list.AdjustDIBBitDepth(nullptr, L::eAdjustTo24Bits, false, source, attached).Take(), 101);
    // The operation is checked as well: 0 and 11 are refused although source and result are in
    // order.
    EXPECT_EQ(list.AdjustDIBBitDepth(nullptr, Op(0), false, source, result).Take(), 101);
    EXPECT_EQ(list.AdjustDIBBitDepth(nullptr, Op(11), false, source, result).Take(), 101);
    EXPECT_EQ(list.AdjustDIBSize(nullptr, SIZE{4, 4}, false, none, result).Take(), 101);
    EXPECT_EQ(list.AdjustDIBSize(nullptr, SIZE{4, 4}, false, source, attached).Take(), 101);
    EXPECT_FALSE(result.IsAttached());
}

TEST_F(FittingTest, StepsAskTheirOwnQuestionAndPassTheLibrarysErrorOn) {
    const CRowIteratorBands source = MakeImage(eQPF_24BitRGB, 10, 10);
    {
        CQuestionRecorder user;
        CRowIteratorBands result;
        // The step asks the question of its own operation, 35, as it is called here without
        // AdjustDIB.
        EXPECT_EQ(list.AdjustDIBBitDepth(nullptr, L::eAdjust24ToGrey, true, source, result).Take(), 0);
        EXPECT_EQ(user.questions, std::vector<std::u16string>{QuestionText({35})});
        ASSERT_TRUE(result.IsAttached());
        EXPECT_EQ(result.GetPixelFormat(), eQPF_8BitGrey);
    }
    {
        CQuestionRecorder user;
        CRowIteratorBands result;
        // The size is taken as given, 10x10 to 3x7: keeping the ratio is the work of
        // DetermineDIBSizeChanges, not of this step.
        EXPECT_EQ(list.AdjustDIBSize(nullptr, SIZE{3, 7}, true, source, result).Take(), 0);
        EXPECT_EQ(user.questions, std::vector<std::u16string>{QuestionText({54})});
        ASSERT_TRUE(result.IsAttached());
        EXPECT_EQ(result.GetWidth(), 3);
        EXPECT_EQ(result.GetHeight(), 7);
    }
    CRowIteratorBands result;
    // The resize refuses a side above 32767; its code is the answer.
    EXPECT_EQ(list.AdjustDIBSize(nullptr, SIZE{40000, 4}, false, source, result).Take(), 101);
    // Raising an image that is deeper already is the library's 101.
    EXPECT_EQ(list.AdjustDIBBitDepth(nullptr, L::eAdjust1To4Bits, false, source, result).Take(), 101);
    // Both failures come after the checks on the arguments, and still no image is left in the
    // result.
    EXPECT_FALSE(result.IsAttached());
}

TEST_F(FittingTest, PlugInFormatsNeedTheirHandleAndTheCoder) {
    const CRowIteratorBands source = MakeImage(eQPF_24BitRGB);
    // The record starts zeroed, so its handle is null; the null record, the null handle and the
    // empty handle are refused one after the other.
    FMTDATA_LIST record{};
    CRowIteratorBands result;
    EXPECT_EQ(list.PrepExternalFormat(false, false, nullptr, source, result, 0, nullptr).Take(), 101);
    EXPECT_EQ(list.PrepExternalFormat(false, false, &record, source, result, 0, nullptr).Take(), 101);
    WCHAR empty[1] = {0};
    record.handle = empty;
    EXPECT_EQ(list.PrepExternalFormat(false, false, &record, source, result, 0, nullptr).Take(), 101);
    // The record only points at this array, so the array has to live as long as the record is
    // used.
    WCHAR handle[] = u"Test.Plugin";
    record.handle = handle;
    {
        CQuestionRecorder user;
        // The question comes before the failure for the missing coder, so the user has already
        // agreed when the call gives up.
        EXPECT_EQ(list.PrepExternalFormat(true, true, &record, source, result, 0, nullptr).Take(), QERR::MissingObject);
        EXPECT_EQ(user.questions, std::vector<std::u16string>{QuestionText({20, 43})});
    }
    {
        CQuestionRecorder no(1);
        // With the answer no the code is Cancelled and not MissingObject, which confirms that the
        // question is settled first.
        EXPECT_EQ(list.PrepExternalFormat(true, true, &record, source, result, 0, nullptr).Take(), QERR::Cancelled);
    }
    // Through the write list's entry: the plug-in format of the list.
    CEncodeParmsHolder parms{EQiroFileFormats(1400)};
    // The general entry passes on the same code as the direct call, so a plug-in format takes the
    // same way from here.
    EXPECT_EQ(list.PrepImage(false, false, SDimension{6, 8}, 24, false, parms.Get(), source, result, 0, nullptr, false,
                             false, false)
                  .Take(),
              QERR::MissingObject);
    EXPECT_FALSE(result.IsAttached());
}

}  // namespace
