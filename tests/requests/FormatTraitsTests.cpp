// The format traits table against the ID lists the module's rules give, and
// the encode-parameter field table's reader and writer.
#include <gtest/gtest.h>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>
#include "EncodeParmsFields.h"
#include "requests/registry/FormatTraits.h"

namespace {

// Checks the format traits table by ID and the field table that reads and writes encode
// parameters. Each flag has a row with the full list of IDs that hold it, and a parameterized test
// compares that list with FormatHas over the whole range below 1000 and a few run-time IDs. The
// remaining tests look up single traits, the order of the named IDs, and how field writes and
// overlays treat neighbouring data.
struct SFlagCase {
    const char* name;
    uint32_t flag;
    std::vector<uint32_t> ids;  // the IDs below 1000 that have it
    bool runtime;               // and whether run-time IDs have it
};

// Both ends are included, so Span(61, 70) gives ten IDs, and a first above last gives none. The
// last ID must be below 0xFFFFFFFF, or the counter wraps and the loop does not end.
std::vector<uint32_t> Span(uint32_t first, uint32_t last) {
    std::vector<uint32_t> ids;
    for (uint32_t id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

// Parts are appended as they come, without sorting or removing duplicates; the lists are only
// searched linearly, so neither matters.
std::vector<uint32_t> Join(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> ids;
    for (const auto& part : parts) ids.insert(ids.end(), part.begin(), part.end());
    return ids;
}

// A format that gains or loses a flag needs its ID changed here too. The name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
const SFlagCase kFlagCases[] = {
    {"OpensFileItself", kFmtOpensFileItself, {11, 18, 36, 500, 501, 504, 506}, true},
    {"CameraRaw", kFmtCameraRaw, Join({{5, 27}, Span(61, 70), Span(79, 83)}), false},
    {"NeverDecoded", kFmtNeverDecoded, {101, 107, 109, 110}, false},
    {"FilterFallback", kFmtFilterFallback, Span(500, 999), true},
    {"CodecAfterFilter", kFmtCodecAfterFilter, {503, 505}, false},
    {"SettingsWithoutImage", kFmtSettingsWithoutImage, {36, 56}, false},
    {"LayeredOpenModes", kFmtLayeredOpenModes, {44, 45}, false},
    {"Layered", kFmtLayered, {2, 44, 45}, false},
    {"SaveOptions", kFmtSaveOptions,
     {2, 3, 14, 16, 17, 18, 20, 22, 25, 26, 29, 32, 35, 37, 39, 42, 43, 45, 47, 48, 49, 50, 52, 53, 56, 72, 74, 77, 78},
     false},
};

class FormatFlags : public testing::TestWithParam<SFlagCase> {};

TEST_P(FormatFlags, HeldByExactlyTheListedIds) {
    const SFlagCase& c = GetParam();
    // Going through every ID finds a flag that was set by mistake as well as one that is missing.
    for (uint32_t id = 0; id < 1000; ++id) {
        const bool listed = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
        EXPECT_EQ(FormatHas(id, c.flag), listed) << "format " << id;
    }
    // Samples the run-time range at its first ID, at the largest 32-bit value and in between.
    for (uint32_t id : {1000u, 17383u, 32768u, 0xFFFFFFFFu}) EXPECT_EQ(FormatHas(id, c.flag), c.runtime) << id;
}

INSTANTIATE_TEST_SUITE_P(Traits, FormatFlags, testing::ValuesIn(kFlagCases),
                         [](const testing::TestParamInfo<SFlagCase>& info) { return std::string(info.param.name); });

TEST(FormatTraits, DecodeSetupsAndSettingsFollowTheirFormats) {
    for (uint32_t id : {7, 13, 15, 30, 40, 51, 57, 503})
        EXPECT_EQ(FormatTraits(id).decodeSetup, EDecodeSetup::Metafile) << id;
    EXPECT_EQ(FormatTraits(QFF_EPS).decodeSetup, EDecodeSetup::PostScript);
    EXPECT_EQ(FormatTraits(38).decodeSetup, EDecodeSetup::PostScript);
    EXPECT_EQ(FormatTraits(QFF_RAW).decodeSetup, EDecodeSetup::RawOptions);
    EXPECT_EQ(FormatTraits(QFF_GIF).decodeSetup, EDecodeSetup::None);
    // EMF takes its decode settings from WMF, which is why both read the same profile section.
    EXPECT_EQ(FormatTraits(QFF_EMF).decodeSettingsOf, QFF_WMF);
    EXPECT_EQ(FormatTraits(QFF_WPG).retryFilter, QFF_OFFICE506);
    struct SRegistration {
        uint32_t id;
        ERegistration registration;
        FFMT_SUPPORT lists;
        EIdentification identification;
    };
    // The rows cover each way of registering a format that appears here, and IDs 8 and 600, given
    // as bare numbers, which expect the same ordinary image traits.
    const SRegistration kRegistrations[] = {
        {QFF_WPG, ERegistration::FilterModule, FFMT_SUPPORT_READ, EIdentification::TrialRead},
        {QFF_OFFICE505, ERegistration::FilterModule, FFMT_SUPPORT_READ, EIdentification::Content},
        {QFF_MPO, ERegistration::Image, FFMT_SUPPORT_READ, EIdentification::Content},
        {QFF_PLAIN100, ERegistration::Plain, FFMT_SUPPORT_BOTH, EIdentification::Content},
        {QFF_READONLY104, ERegistration::Plain, FFMT_SUPPORT_READ, EIdentification::Content},
        {QFF_READONLY32768, ERegistration::Plain, FFMT_SUPPORT_READ, EIdentification::Refined},
        {QFF_ID23, ERegistration::Image, FFMT_SUPPORT_BOTH, EIdentification::BrushLookalike},
        {QFF_TIF, ERegistration::Image, FFMT_SUPPORT_BOTH, EIdentification::Refined},
        {8, ERegistration::Image, FFMT_SUPPORT_BOTH, EIdentification::Content},
        {600, ERegistration::Image, FFMT_SUPPORT_BOTH, EIdentification::Content},
    };
    for (const SRegistration& row : kRegistrations) {
        const SFormatTraits& traits = FormatTraits(row.id);
        EXPECT_EQ(traits.registration, row.registration) << row.id;
        EXPECT_EQ(traits.lists, row.lists) << row.id;
        EXPECT_EQ(traits.identification, row.identification) << row.id;
    }
    EXPECT_TRUE(std::u16string(FormatTraits(QFF_WPG).filterModule) == u",WPG.flt")
        << "the module name appended to its filter string";
    // A format without a filter module has a null pointer and not an empty string, so test it
    // before building a string from it.
    EXPECT_EQ(FormatTraits(QFF_GIF).filterModule, nullptr);
}

TEST(FormatTraits, EveryNamedIdIsListedOnceInOrder) {
    EXPECT_TRUE(std::is_sorted(std::begin(kNamedFileFormats), std::end(kNamedFileFormats)));
    // Sorting alone allows equal neighbours; once the order holds, any duplicate is adjacent and
    // this search finds it.
    EXPECT_EQ(std::adjacent_find(std::begin(kNamedFileFormats), std::end(kNamedFileFormats)),
              std::end(kNamedFileFormats));
    EXPECT_STREQ(FileFormatName(QFF_JPG), "JPG");
    EXPECT_EQ(FileFormatName(1), nullptr);
}

TEST(EncodeParmsFields, WidthsCutAndExtendAsTheRecordLaysThemOut) {
    SEncodeParms parms;
    EncodeParmsInit(parms, QFF_JPG);
    encfield::Set(&parms, encfield::kCompressionFactor, -3);
    EXPECT_EQ(parms.quality, -3);
    EXPECT_EQ(encfield::Get(&parms, encfield::kCompressionFactor), -3);
    // The two-byte field keeps the low 16 bits of 0x1FFFF and reads back as 65535, not -1, whereas
    // the compression factor above is sign-extended.
    encfield::Set(&parms, encfield::kVersion, 0x1FFFF);
    EXPECT_EQ(encfield::Get(&parms, encfield::kVersion), 0xFFFF);
    // The depth byte lies directly before the version. With version already 0xFFFF, a write of
    // 0x118 that was too wide would put 0x01 into it and show up below.
    encfield::Set(&parms, encfield::kDepth, 0x118);
    EXPECT_EQ(parms.depth, 0x18);
    EXPECT_EQ(parms.version, 0xFFFF) << "a one-byte write stays in its byte";
    encfield::Set(&parms, encfield::kImageSize, -1);
    EXPECT_EQ(parms.imageSizeChoice, -1);
    encfield::SetFloat(&parms, encfield::kPageSizeX2, 8.5f);
    EXPECT_EQ(parms.pageSize[1], 8.5f);
    EXPECT_EQ(encfield::GetFloat(&parms, encfield::kPageSizeX2), 8.5f);
    EXPECT_EQ(parms.formatId, QFF_JPG);
}

TEST(EncodeParmsFields, AnOverlayKeepsTheFormatSharedArrayAndOnRequestTheTail) {
    SEncodeParms before;
    EncodeParmsInit(before, QFF_TIF);
    // Lives on the stack and only serves as an address to compare, so no record here may be
    // released.
    uint8_t array[4] = {};
    before.sharedArray = array;
    // This field and the carried one stand for the tail; non-zero values tell a kept tail from a
    // cleared one.
    before.thumbnailRead = 1;
    before.carried[0] = 7;
    for (bool tail : {false, true}) {
        SEncodeParms overlaid = before;
        EncodeParmsClearOptions(overlaid, QFF_WMF);
        EXPECT_EQ(overlaid.formatId, QFF_WMF);
        EXPECT_EQ(overlaid.sharedArray, array) << "a settings read leaves the array the record's";
        EXPECT_EQ(overlaid.thumbnailRead, 0);
        // Puts back the format and the shared array in both passes, but the tail only when asked:
        // carried[0] is 7 with it and stays 0 without.
        EncodeParmsKeepThrough(overlaid, before, tail);
        EXPECT_EQ(overlaid.formatId, QFF_TIF);
        EXPECT_EQ(overlaid.sharedArray, array);
        EXPECT_EQ(overlaid.thumbnailRead, tail ? 1 : 0);
        EXPECT_EQ(overlaid.carried[0], tail ? 7 : 0);
    }
}

}  // namespace
