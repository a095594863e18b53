// The gradient decoder: the fixture files as the host gets them, files that
// break early or late, look-ups by name, the name list and a stop block that
// cannot be locked.
#include "GradientTestSupport.h"
#include "imaging/gradients/GradientDecoder.h"

namespace {

using namespace gradtest;

// Fills a temporary host list and copies it into plain values before the host's destructor frees
// the stop lists. The check is an EXPECT because gtest's ASSERT macros can't be used in a function
// that returns a value.
std::vector<SGradientView> LoadAll(CGradientDecoder& decoder) {
    CHostGradients host;
    EXPECT_EQ(decoder.GetAllGradients(host.list).Take(), 0);
    return host.Views();
}

struct SFixtureCase {
    const char* name;
    const char* file;
    const char* loadedAs;  // the file's name when copied elsewhere
    std::vector<SGradientView> gradients;
};

class GradientFixture : public testing::TestWithParam<SFixtureCase> {};

// Copies the fixture under another name and loads the copy, so a name taken from the path can be
// told from one stored in the file. The subfolder has to be created first, since copy_file doesn't
// make missing parents.
TEST_P(GradientFixture, LoadsAsItsGradients) {
    CScratchFolder folder;
    fs::create_directories(folder / "sub");
    const fs::path copy = folder.path / "sub" / GetParam().loadedAs;
    fs::copy_file(Fixture(GetParam().file), copy);
    CGradientDecoder decoder;
    ASSERT_EQ(decoder.LoadFile(Wide(copy).c_str()).Take(), 0);
    EXPECT_EQ(LoadAll(decoder), GetParam().gradients);
}

// Sunset.grd stores the name "Stored name", but a file with one gradient reports the file name
// without its extension. The stops are copied from kStored, which the included header defines
// earlier and which is therefore initialised first.
const SGradientView kRenamed{u"Sunset", kStored.colors, kStored.transparencies};
const SGradientView kEvening{u"Evening", kStored.colors, kStored.transparencies};

INSTANTIATE_TEST_SUITE_P(
    Files, GradientFixture,
    testing::Values(SFixtureCase{"OneGradientTakesTheFilesName", "Sunset.grd", "Sunset.grd", {kRenamed}},
                    SFixtureCase{"WhateverTheFileIsCalled", "Sunset.grd", "Evening.grd", {kEvening}},
                    SFixtureCase{"TwoKeepTheirNames", "TwoGradients.grd", "Other.grd", {kDawn, kSunsetUpper}},
                    SFixtureCase{"LongNameAsStored", "LongName.grd", "LongName.grd", {kLong, kSecond}}),
    [](const testing::TestParamInfo<SFixtureCase>& info) { return std::string(info.param.name); });

// Damaged copies of TwoGradients.grd: its first gradient ends at byte 52.
struct SBrokenCase {
    const char* name;
    QiroErrorCode code;
    // Counts from the front of the file: 1 means Dawn survives, 2 means SUNSET does too. It also
    // has to match the number of names listed.
    size_t kept;
    // A plain function pointer, so the lambdas in the table can't capture anything. Each takes its
    // own copy of the fixture bytes and returns the changed one.
    Bytes (*damage)(Bytes);
};

// Keeps the first length bytes. Cut(b, 51) loses the last byte of the first gradient, while Cut(b,
// 52) keeps that gradient whole. A length above the size would append zero bytes instead.
Bytes Cut(Bytes bytes, size_t length) {
    bytes.resize(length);
    return bytes;
}

class GradientBrokenFile : public testing::TestWithParam<SBrokenCase> {};

TEST_P(GradientBrokenFile, AnswersItsCodeAndKeepsWholeGradientsOnlyAfterOne) {
    CScratchFolder folder;
    const fs::path file = folder / "Broken.grd";
    WriteBytes(file, GetParam().damage(ReadBytes(Fixture("TwoGradients.grd"))));
    CGradientDecoder decoder;
    // A good file is loaded first, so gradients left over from it would show up in the comparison
    // after the failed load.
    ASSERT_EQ(decoder.LoadFile(Wide(Fixture("LongName.grd")).c_str()).Take(), 0);
    EXPECT_EQ(decoder.LoadFile(Wide(file).c_str()).Take(), GetParam().code);
    const std::vector<SGradientView> kept = LoadAll(decoder);
    const std::vector<SGradientView> expected{kDawn, kSunsetUpper};
    // Compares with the first kept entries of the full list, so kept may be at most 2. With 1 the
    // range is just {kDawn}, with 0 it is empty.
    EXPECT_EQ(kept, std::vector<SGradientView>(expected.begin(), expected.begin() + GetParam().kept));
    CGradientNameList names;
    EXPECT_EQ(decoder.GetGradientNames(names).Take(), 0);
    EXPECT_EQ(size_t(names.GetCount()), GetParam().kept);
}

// The code depends on how far reading got. A bad signature or version gives WrongFileType, damage
// before the first gradient is complete gives MalformedRecord with nothing kept, and later damage
// gives TruncatedFile with the whole gradients kept. Numbers are stored low byte first: 0 and 1 at
// bytes 52 and 53 make a name length of 0 + 1 * 256 = 256, one over the limit. A surplus byte at
// the end also counts as TruncatedFile, though both gradients were read.
INSTANTIATE_TEST_SUITE_P(
    Damage, GradientBrokenFile,
    testing::Values(
        SBrokenCase{"Empty", QERR::EmptyFile, 0, [](Bytes) { return Bytes{}; }},
        SBrokenCase{"OtherSignature", QERR::WrongFileType, 0, [](Bytes b) { b[3] = 'X'; return b; }},
        SBrokenCase{"ShorterThanTheSignature", QERR::WrongFileType, 0, [](Bytes b) { return Cut(b, 3); }},
        SBrokenCase{"OtherVersion", QERR::WrongFileType, 0, [](Bytes b) { b[4] = 2; return b; }},
        SBrokenCase{"EndsInTheHeader", QERR::MalformedRecord, 0, [](Bytes b) { return Cut(b, 6); }},
        SBrokenCase{"EndsInTheFirstGradient", QERR::MalformedRecord, 0, [](Bytes b) { return Cut(b, 51); }},
        SBrokenCase{"FirstStopOfKindThree", QERR::MalformedRecord, 0, [](Bytes b) { b[24] = 3; return b; }},
        SBrokenCase{"EndsAfterTheFirstGradient", QERR::TruncatedFile, 1, [](Bytes b) { return Cut(b, 52); }},
        SBrokenCase{"EndsInTheSecondGradient", QERR::TruncatedFile, 1, [](Bytes b) { return Cut(b, 70); }},
        SBrokenCase{"SecondNameOver255", QERR::TruncatedFile, 1, [](Bytes b) { b[52] = 0; b[53] = 1; return b; }},
        SBrokenCase{"MoreCountedThanThere", QERR::TruncatedFile, 2, [](Bytes b) { b[6] = 3; return b; }},
        SBrokenCase{"BytesAfterTheLast", QERR::TruncatedFile, 2, [](Bytes b) { b.push_back(0); return b; }}),
    [](const testing::TestParamInfo<SBrokenCase>& info) { return std::string(info.param.name); });

TEST(GradientDecoder, MissingFileAndEmptyPathsLeaveItEmpty) {
    CGradientDecoder decoder;
    EXPECT_EQ(decoder.LoadFile(nullptr).Take(), QERR::EmptyPath);
    EXPECT_EQ(decoder.LoadFile(u"").Take(), QERR::EmptyPath);
    // Loads two gradients so that the missing file after it has something to clear; on a fresh
    // decoder the emptiness checks would prove nothing.
    ASSERT_EQ(decoder.LoadFile(Wide(Fixture("TwoGradients.grd")).c_str()).Take(), 0);
    EXPECT_EQ(decoder.LoadFile(Wide(Fixture("Missing.grd")).c_str()).Take(), QERR::FileNotFound);
    EXPECT_TRUE(LoadAll(decoder).empty());
    // The record handle itself must be gone, not just the gradient count reset.
    EXPECT_EQ(decoder.Request().records, nullptr);
}

TEST(GradientDecoder, ByNameIgnoresCaseAndAppendsEveryMatch) {
    CGradientDecoder decoder;
    CHostGradients host;
    // Finding nothing is not an error: an empty decoder and an unknown name such as Noon both
    // answer 0 and leave the list as it was.
    EXPECT_EQ(decoder.GetGradientByName(host.list, u"sunset").Take(), 0);  // nothing loaded
    EXPECT_TRUE(host.list.IsEmpty());
    ASSERT_EQ(decoder.LoadFile(Wide(Fixture("TwoGradients.grd")).c_str()).Take(), 0);
    // Both spellings find the gradient stored as SUNSET, and each call appends to the same host
    // list, so it ends with two copies that carry the file's spelling.
    EXPECT_EQ(decoder.GetGradientByName(host.list, u"sunset").Take(), 0);
    EXPECT_EQ(decoder.GetGradientByName(host.list, u"SunSet").Take(), 0);
    EXPECT_EQ(decoder.GetGradientByName(host.list, u"Noon").Take(), 0);
    EXPECT_EQ(host.Views(), (std::vector<SGradientView>{kSunsetUpper, kSunsetUpper}));
    // An empty or null name is refused with the code used for empty paths, even though gradients
    // are loaded.
    EXPECT_EQ(decoder.GetGradientByName(host.list, u"").Take(), QERR::EmptyPath);
    EXPECT_EQ(decoder.GetGradientByName(host.list, nullptr).Take(), QERR::EmptyPath);
}

TEST(GradientDecoder, NamesReplaceWhatTheListHeld) {
    CGradientDecoder decoder;
    ASSERT_EQ(decoder.LoadFile(Wide(Fixture("LongName.grd")).c_str()).Take(), 0);
    CGradientNameList names;
    // Puts the two names of LongName.grd in the list first. If the second call appended, the count
    // below would be 4 instead of 2.
    ASSERT_EQ(decoder.GetGradientNames(names).Take(), 0);
    ASSERT_EQ(decoder.LoadFile(Wide(Fixture("TwoGradients.grd")).c_str()).Take(), 0);
    ASSERT_EQ(decoder.GetGradientNames(names).Take(), 0);
    // Has to stop the test on failure, because the head and tail are read next and need entries to
    // refer to.
    ASSERT_EQ(names.GetCount(), 2);
    const SGradientNameEntry& first = names.GetHead();
    const SGradientNameEntry& second = names.GetTail();
    EXPECT_EQ(first.name.Str(), u"Dawn");
    EXPECT_EQ(second.name.Str(), u"SUNSET");
    EXPECT_EQ(first.kind, 1u);
    // Indexes count from 0 in file order, so they match the positions in the decoder's record
    // array.
    EXPECT_EQ(first.index, 0u);
    EXPECT_EQ(second.index, 1u);
    EXPECT_EQ(second.reserved, 0u);
}

TEST(GradientDecoder, AStopBlockThatCannotBeLockedAnswers102) {
    CGradientDecoder decoder;
    ASSERT_EQ(decoder.LoadFile(Wide(Fixture("TwoGradients.grd")).c_str()).Take(), 0);
    // The second gradient's transparency block freed behind the record's back.
    auto* records = static_cast<SGradientRecord*>(QMM_LOCK(decoder.Request().records));
    ASSERT_NE(records, nullptr);
    // The record keeps its handle to the freed block, so locking that handle later fails while the
    // record still looks intact.
    QMM_FREE(records[1].transparencyStops);
    QMM_UNLOCK(decoder.Request().records);
    CHostGradients host;
    EXPECT_EQ(decoder.GetAllGradients(host.list).Take(), QERR::OutOfMemory);
    // Dawn was appended before the failure and stays in the list. A caller therefore has stop
    // lists to free even when the call reports an error.
    EXPECT_EQ(host.Views(), std::vector<SGradientView>{kDawn});
}

TEST(GradientDecoder, StopsAreReadNoFurtherThanTheirBlock) {
    CGradientDecoder decoder;
    ASSERT_EQ(decoder.LoadFile(Wide(Fixture("TwoGradients.grd")).c_str()).Take(), 0);
    auto* records = static_cast<SGradientRecord*>(QMM_LOCK(decoder.Request().records));
    ASSERT_NE(records, nullptr);
    // Reading 60000 stops would run far past the two that were allocated. The unchanged result
    // below shows that the block's size limits the reading, not the count alone.
    records[0].colorStopCount = 60000;  // the block holds two
    QMM_UNLOCK(decoder.Request().records);
    EXPECT_EQ(LoadAll(decoder), (std::vector<SGradientView>{kDawn, kSunsetUpper}));
}

}  // namespace
