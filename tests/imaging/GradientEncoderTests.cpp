// The gradient encoder: host lists written as the fixture files byte for
// byte, load-save round trips, the lists refused with nothing written, and
// targets that cannot be written keeping their old content.
#include <sys/resource.h>
#include <csignal>
#include "GradientTestSupport.h"
#include "imaging/gradients/GradientDecoder.h"
#include "imaging/gradients/GradientEncoder.h"

namespace {

using namespace gradtest;

// The gradients are the input and the fixture is the expected output, the reverse of the decoder's
// cases.
struct SWriteCase {
    const char* name;
    const char* fixture;
    std::vector<SGradientView> gradients;
};

class GradientWrite : public testing::TestWithParam<SWriteCase> {};

TEST_P(GradientWrite, WritesTheFixtureByteForByte) {
    CScratchFolder folder;
    const fs::path file = folder / "Out.grd";
    CHostGradients host(GetParam().gradients);
    CGradientEncoder encoder;
    ASSERT_EQ(encoder.SaveFile(Wide(file).c_str(), host.list).Take(), 0);
    // Comparing raw bytes also covers the header, counts and stop kinds, which a load through the
    // decoder could hide if both sides shared the same mistake.
    EXPECT_EQ(ReadBytes(file), ReadBytes(Fixture(GetParam().fixture)));
    EXPECT_EQ(folder.Entries(), 1u);  // no temporary file left
}

// Shares its stops with kLong and differs in the name's length. Digits(255) is the start of
// Digits(300), so cutting after 255 characters, at a '4' (254 % 10), gives the name stored in
// LongName.grd.
const SGradientView kCut300{Digits(300), kLong.colors, kLong.transparencies};

INSTANTIATE_TEST_SUITE_P(
    Lists, GradientWrite,
    testing::Values(SWriteCase{"EachStopKind", "Sunset.grd", {kStored}},
                    SWriteCase{"OneWithoutColourStops", "TwoGradients.grd", {kDawn, kSunsetUpper}},
                    SWriteCase{"NameOf300CutTo255", "LongName.grd", {kCut300, kSecond}}),
    [](const testing::TestParamInfo<SWriteCase>& info) { return std::string(info.param.name); });

// A one-gradient file copied under its stored name loads under that name.
struct SRoundTripCase {
    const char* fixture;
    // For a file with one gradient this must be the stored name plus .grd. Copied as Sunset.grd,
    // the gradient would load as "Sunset" and be saved with that name, so the bytes would differ.
    // Files with two gradients keep their names whatever the copy is called.
    const char* copiedAs;
};

class GradientRoundTrip : public testing::TestWithParam<SRoundTripCase> {};

TEST_P(GradientRoundTrip, LoadThenSaveGivesTheSameBytes) {
    CScratchFolder folder;
    const fs::path copy = folder / GetParam().copiedAs;
    fs::copy_file(Fixture(GetParam().fixture), copy);
    CGradientDecoder decoder;
    ASSERT_EQ(decoder.LoadFile(Wide(copy).c_str()).Take(), 0);
    CHostGradients host;
    ASSERT_EQ(decoder.GetAllGradients(host.list).Take(), 0);
    CGradientEncoder encoder;
    ASSERT_EQ(encoder.SaveFile(Wide(folder / "Saved.grd").c_str(), host.list).Take(), 0);
    EXPECT_EQ(ReadBytes(folder / "Saved.grd"), ReadBytes(Fixture(GetParam().fixture)));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GradientRoundTrip,
                         testing::Values(SRoundTripCase{"Sunset.grd", "Stored name.grd"},
                                         SRoundTripCase{"TwoGradients.grd", "TwoGradients.grd"},
                                         SRoundTripCase{"LongName.grd", "LongName.grd"}),
                         [](const testing::TestParamInfo<SRoundTripCase>& info) {
                             // The extension is dropped because gtest accepts only letters, digits
                             // and underscores in parameter names. The copy's name wouldn't do, as
                             // "Stored name" has a space.
                             return fs::path(info.param.fixture).stem().string();
                         });

// Lists the record counts cannot hold are refused before anything is written.
struct SRefusedCase {
    const char* name;
    // Total length of the list: one "Big" gradient with the stop counts below, then plain ones.
    // For 65536 the loop adds 65535 plain gradients after Big; for 0 the list stays empty.
    size_t gradients;
    size_t colorStops;
    size_t transparencyStops;
};

class GradientRefused : public testing::TestWithParam<SRefusedCase> {};

TEST_P(GradientRefused, AnswersInvalidArgumentAndKeepsTheOldFile) {
    CScratchFolder folder;
    const fs::path file = folder / "Old.grd";
    fs::copy_file(Fixture("TwoGradients.grd"), file);
    CHostGradients host;
    if (GetParam().gradients)
        host.Add({u"Big", std::vector<SColor>(GetParam().colorStops, SColor{1, 2, 3}),
                  std::vector<STransparency>(GetParam().transparencyStops, STransparency{4, 0, 5, 6})});
    SGradientData plain;  // no stop lists
    plain.name = u"Plain";
    // The same struct can be added repeatedly because its stop list pointers are null. With real
    // lists every entry would point at the same two, and the host would delete them more than
    // once.
    for (size_t i = 1; i < GetParam().gradients; ++i) host.list.AddTail(plain);
    CGradientEncoder encoder;
    EXPECT_EQ(encoder.SaveFile(Wide(file).c_str(), host.list).Take(), QERR::InvalidArgument);
    EXPECT_EQ(ReadBytes(file), ReadBytes(Fixture("TwoGradients.grd")));
    EXPECT_EQ(folder.Entries(), 1u);
}

// A 16-bit count ends at 65535: 65536 would wrap to 0 and 70000 to 4464, giving a file whose
// counts don't match its contents.
INSTANTIATE_TEST_SUITE_P(
    Counts, GradientRefused,
    testing::Values(SRefusedCase{"NoGradient", 0, 0, 0}, SRefusedCase{"Gradients65536", 65536, 0, 0},
                    SRefusedCase{"ColourStops65536", 1, 65536, 0}, SRefusedCase{"TransparencyStops65536", 1, 0, 65536},
                    SRefusedCase{"BothKindsOver", 2, 70000, 70000}),
    [](const testing::TestParamInfo<SRefusedCase>& info) { return std::string(info.param.name); });

// The accepted side of the limit: 65535 stops of each kind still fit, one fewer than the refused
// cases.
TEST(GradientEncoder, TheLargestStopCountsAndNullStopListsAreWritten) {
    CScratchFolder folder;
    CHostGradients host;
    host.Add({u"Many", std::vector<SColor>(65535, SColor{kFore, 1, 2}), std::vector<STransparency>(65535, {9, 0, 1, 2})});
    SGradientData bare;
    bare.name = u"Bare";
    host.list.AddTail(bare);
    CGradientEncoder encoder;
    ASSERT_EQ(encoder.SaveFile(Wide(folder / "Many.grd").c_str(), host.list).Take(), 0);
    CGradientDecoder decoder;
    ASSERT_EQ(decoder.LoadFile(Wide(folder / "Many.grd").c_str()).Take(), 0);
    CHostGradients loaded;
    ASSERT_EQ(decoder.GetAllGradients(loaded.list).Take(), 0);
    // Views are taken from the loaded list, not from the host list, whose Bare entry has null stop
    // lists that Views would dereference. The decoder returns empty lists for that gradient, so it
    // compares equal to a view without stops.
    const std::vector<SGradientView> views = loaded.Views();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].colors.size(), 65535u);
    EXPECT_EQ(views[0].transparencies.size(), 65535u);
    EXPECT_EQ(views[1], (SGradientView{u"Bare", {}, {}}));
}

TEST(GradientEncoder, EmptyPathsAnswer211) {
    // The list is one the encoder accepts, so the path is the sole reason for refusal.
    CHostGradients host({kDawn});
    CGradientEncoder encoder;
    EXPECT_EQ(encoder.SaveFile(nullptr, host.list).Take(), QERR::EmptyPath);
    EXPECT_EQ(encoder.SaveFile(u"", host.list).Take(), QERR::EmptyPath);
}

TEST(GradientEncoder, AReadOnlyTargetAnswers1302AndKeepsItsContent) {
    CScratchFolder folder;
    const fs::path file = folder / "Locked.grd";
    fs::copy_file(Fixture("Sunset.grd"), file);
    // Replaces all permission bits, which leaves no write access. On POSIX, renaming over a file
    // depends on the folder's rights rather than the file's, so the mode alone wouldn't keep a
    // replacement out.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    CHostGradients host({kDawn});
    CGradientEncoder encoder;
    EXPECT_EQ(encoder.SaveFile(Wide(file).c_str(), host.list).Take(), QERR::ReadOnlyTarget);
    EXPECT_EQ(ReadBytes(file), ReadBytes(Fixture("Sunset.grd")));
    EXPECT_EQ(folder.Entries(), 1u);
}

// A write that runs out of room part-way (the file-size limit stands in for
// a full disk) leaves the old file and no temporary one.
TEST(GradientEncoder, AFailedWriteKeepsTheOldFile) {
    CScratchFolder folder;
    const fs::path file = folder / "Old.grd";
    fs::copy_file(Fixture("TwoGradients.grd"), file);
    // At more than four bytes per stop, 1000 stops exceed the 4096-byte limit set below, so
    // writing begins and then fails.
    CHostGradients host({{u"Wide", std::vector<SColor>(1000, SColor{1, 2, 3}), {}}});
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Lowers just the soft limit. The hard limit keeps its value, so the process can raise the
    // soft one again without special rights.
    small.rlim_cur = 4096;
    // The default action of SIGXFSZ ends the process. Ignoring it makes the oversized write return
    // an error instead, so this must come before the limit is lowered.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    CGradientEncoder encoder;
    // The code is stored and checked after the limit and handler are restored. Both apply to the
    // whole process, so they would also affect gtest's own output files and later tests.
    const QiroErrorCode code = encoder.SaveFile(Wide(file).c_str(), host.list).Take();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(code, QERR::WriteFailed);
    EXPECT_EQ(ReadBytes(file), ReadBytes(Fixture("TwoGradients.grd")));
    EXPECT_EQ(folder.Entries(), 1u);
}

}  // namespace
