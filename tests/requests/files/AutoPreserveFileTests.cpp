// The auto-preserve object: preserve by copy or move, restore over a new
// file, clean up, and the preserve folder's rules (hidden, found ignoring
// case, never through a symbolic link).
#include <memory>

#include "AutoPreserveFile.h"
#include "FileTestSupport.h"

namespace filetest {
namespace {

const std::string kOriginal = "the file before the host overwrote it\n";
const std::string kNewer = "what the host wrote in its place\n";
constexpr const char* kFolder = "Tavix Auto-Preserve";

// Every test works on picture.png in its own folder; the preserve folder sits beside that file,
// and the copy inside keeps the file's name. Tests check both the object's flags and the disk,
// because the two can differ: the flags follow what the object did, not what is on disk now.
class AutoPreserve : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        // Mode 0640 differs from WriteAll's default of 0644, so finding it on a copy or a restored
        // file shows that the mode was carried over.
        WriteAll(File(), kOriginal, 0640);
    }
    fs::path File() const { return m_folder / "picture.png"; }
    fs::path Folder(const char* name = kFolder) const { return m_folder / name; }
    fs::path Copy(const char* name = kFolder) const { return Folder(name) / "picture.png"; }
    // Call this after arranging the disk: tests ask the new object at once whether the original
    // and a copy exist.
    std::unique_ptr<CAutoPreserveFile> Make(bool capture = false) const {
        return std::make_unique<CAutoPreserveFile>(Wide(File()), capture);
    }
};

// Restore brings the original back over whatever the host wrote, after
// either kind of Preserve.
struct SPreserveMode {
    const char* name;
    // Passed as Preserve's first argument: 1 copies the file, 0 moves it.
    int copy;
    bool fileStaysInPlace;
};
void PrintTo(const SPreserveMode& c, std::ostream* out) { *out << c.name; }

class PreserveThenRestore : public AutoPreserve, public ::testing::WithParamInterface<SPreserveMode> {};

TEST_P(PreserveThenRestore, BringsTheOriginalBackOverANewFile) {
    auto preserve = Make();
    ASSERT_TRUE(preserve->OriginalExists());
    EXPECT_FALSE(preserve->IsPreserved());
    ASSERT_TRUE(preserve->Preserve(GetParam().copy, true));
    // False even in copy mode, where the file is still on disk, so this is the object's own record
    // and not a fresh look at the path.
    EXPECT_FALSE(preserve->OriginalExists());
    EXPECT_TRUE(preserve->IsPreserved());
    EXPECT_EQ(ReadAll(Copy()), kOriginal);
    EXPECT_EQ(ModeOf(Copy()), 0640u);
    EXPECT_EQ(fs::exists(File()), GetParam().fileStaysInPlace);
    EXPECT_TRUE(EntriesStartingWith(Folder(), "QRO").empty()) << "the copy's temporary name is gone";

    // Stands in for the host's overwrite. Both contents and mode (0600) differ from the
    // original's, so the checks below can pass only if Restore brought both back.
    WriteAll(File(), kNewer, 0600);
    ASSERT_TRUE(preserve->Restore(0));
    EXPECT_EQ(ReadAll(File()), kOriginal);
    EXPECT_EQ(ModeOf(File()), 0640u);
    EXPECT_TRUE(preserve->OriginalExists());
    EXPECT_FALSE(preserve->IsPreserved());
    EXPECT_TRUE(fs::is_empty(Folder())) << "no copy and no aside file left";
    EXPECT_TRUE(fs::exists(Folder())) << "mode 0 keeps the folder";
}

INSTANTIATE_TEST_SUITE_P(Modes, PreserveThenRestore,
                         ::testing::Values(SPreserveMode{"Copy", 1, true}, SPreserveMode{"Move", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoPreserve, RestoreInModeOneRemovesTheEmptiedFolder) {
    auto preserve = Make();
    ASSERT_TRUE(preserve->Preserve(0, false));
    // Argument 1 also removes the preserve folder once it is empty; with 0, as in the test above,
    // the empty folder stays.
    ASSERT_TRUE(preserve->Restore(1));
    EXPECT_EQ(ReadAll(File()), kOriginal);
    EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(AutoPreserve, CopyModeKeepsAnOlderCopy) {
    fs::create_directory(Folder());
    WriteAll(Copy(), "older copy");
    auto preserve = Make();
    EXPECT_TRUE(preserve->IsPreserved());
    // The second argument decides what an existing copy means: true refuses, while false accepts
    // it.
    EXPECT_FALSE(preserve->Preserve(1, true)) << "refused while preserved";
    // Success here does not mean that the current contents were saved: the older copy is kept and
    // the file is not copied over it.
    EXPECT_TRUE(preserve->Preserve(1, false));
    EXPECT_EQ(ReadAll(Copy()), "older copy");
}

TEST_F(AutoPreserve, CanPreserveLeavesNoFolderBehind) {
    auto preserve = Make();
    // Asked before Preserve, so any folder made to answer the question must be gone again by the
    // next line.
    EXPECT_TRUE(preserve->CanPreserve(true));
    EXPECT_FALSE(fs::exists(Folder()));
    // Preserve makes the folder (hidden: nothing on Linux keeps the attribute).
    EXPECT_TRUE(preserve->Preserve(1, true));
    EXPECT_TRUE(fs::is_directory(Folder()));
    EXPECT_FALSE(preserve->CanPreserve(true)) << "already preserved";
    EXPECT_FALSE(preserve->CanPreserve(false)) << "the file is no longer counted as in place";
}

TEST_F(AutoPreserve, APathWithAWildcardIsNeverPreserved) {
    fs::create_directory(Folder());
    WriteAll(Copy(), "a copy the pattern would match");
    // Both patterns match picture.png, and SetUp's file and the planted copy both exist. The
    // refusals therefore come from the wildcard itself and not from finding nothing.
    for (const char* pattern : {"pic*.png", "picture.pn?"}) {
        CAutoPreserveFile preserve(Wide(m_folder / pattern), false);
        EXPECT_FALSE(preserve.OriginalExists()) << pattern;
        EXPECT_FALSE(preserve.IsPreserved()) << pattern;
        EXPECT_FALSE(preserve.Restore(0)) << pattern;
        EXPECT_FALSE(preserve.CanPreserve(false)) << pattern;
        EXPECT_FALSE(preserve.Preserve(1, false)) << pattern;
        EXPECT_FALSE(preserve.Preserve(0, false)) << pattern;
    }
    EXPECT_EQ(ReadAll(File()), kOriginal);
    EXPECT_EQ(ReadAll(Copy()), "a copy the pattern would match");
}

TEST_F(AutoPreserve, RestoreWithoutACopyOnlyWritesTheWarning) {
    // The signalled event must exist before the first trace line of the process, because the trace
    // switch is settled once. Without it the warning would not reach the captured output.
    HANDLE tracing = CreateEventW(nullptr, TRUE, TRUE, u"LUM_OUTPUT_DEBUG_ENABLE");
    nexa::ClearDebugOutput();
    auto preserve = Make();
    EXPECT_FALSE(preserve->Restore(1));
    EXPECT_EQ(ReadAll(File()), kOriginal);
    EXPECT_FALSE(fs::exists(Folder()));
    const auto lines = nexa::DebugOutputLines();
    // Asserted before lines[0] is read, and exact, so any further trace line from the failed
    // Restore would also fail the test.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(u"[CAutoPreserveFile::Restore]"), std::u16string::npos);
    EXPECT_NE(lines[0].find(u"Warning: !m_bOriginalExists\n"), std::u16string::npos);
    CloseHandle(tracing);
}

TEST_F(AutoPreserve, TheCaptureFlagPicksTheCaptureFolder) {
    auto preserve = Make(true);
    ASSERT_TRUE(preserve->Preserve(1, true));
    EXPECT_EQ(ReadAll(Copy("Tavix Auto-Capture-Preserve")), kOriginal);
    EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(AutoPreserve, TheFolderIsFoundIgnoringCase) {
    fs::create_directory(Folder("tavix AUTO-preserve"));
    auto preserve = Make();
    ASSERT_TRUE(preserve->Preserve(1, true));
    EXPECT_EQ(ReadAll(Copy("tavix AUTO-preserve")), kOriginal);
    // On a case-sensitive file system a second folder with the usual spelling could exist beside
    // the first; this shows that none was made.
    EXPECT_FALSE(fs::exists(Folder()));
}

// An entry of the folder's name that is no real directory is never used:
// nothing is written through it or read from it.
struct SImpostor {
    const char* name;
    // Places the impostor at entry. The second path is the folder a link should lead to, and the
    // plain-file row ignores it.
    void (*make)(const fs::path& entry, const fs::path& elsewhere);
};
void PrintTo(const SImpostor& c, std::ostream* out) { *out << c.name; }

class FolderImpostor : public AutoPreserve, public ::testing::WithParamInterface<SImpostor> {};

TEST_P(FolderImpostor, IsNeitherFollowedNorReplaced) {
    const fs::path elsewhere = m_folder / "elsewhere";
    fs::create_directory(elsewhere);
    // The planted file has the very name a copy would have, so following a link to this folder
    // would make IsPreserved answer true.
    WriteAll(elsewhere / "picture.png", "planted");
    GetParam().make(Folder(), elsewhere);
    auto preserve = Make();
    EXPECT_FALSE(preserve->IsPreserved()) << "the planted file is no copy";
    EXPECT_FALSE(preserve->CanPreserve(false));
    EXPECT_FALSE(preserve->Preserve(1, false));
    EXPECT_FALSE(preserve->Preserve(0, false));
    EXPECT_FALSE(preserve->Restore(0));
    EXPECT_FALSE(preserve->Cleanup(1));
    EXPECT_EQ(ReadAll(File()), kOriginal);
    EXPECT_EQ(ReadAll(elsewhere / "picture.png"), "planted");
    EXPECT_EQ(fs::directory_iterator(elsewhere)->path().filename(), "picture.png");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FolderImpostor,
    ::testing::Values(SImpostor{"LinkToAFolder", [](const fs::path& e, const fs::path& to) { fs::create_directory_symlink(to, e); }},
                      SImpostor{"PlainFile", [](const fs::path& e, const fs::path&) { WriteAll(e, "a file"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoPreserve, CleanupRemovesTheCopyAndInModeOneTheFolder) {
    ::chmod(File().c_str(), 0444);
    auto preserve = Make();
    ASSERT_TRUE(preserve->Preserve(1, true));
    EXPECT_TRUE(preserve->Cleanup(0)) << "our own copy goes even with a read-only file's mode";
    EXPECT_FALSE(fs::exists(Copy()));
    EXPECT_TRUE(preserve->IsPreserved()) << "the flags stay";
    // The copy is already gone after the first Cleanup, yet this call still succeeds: a missing
    // copy does not stop the folder's removal.
    EXPECT_TRUE(preserve->Cleanup(1)) << "the folder, now empty, goes";
    EXPECT_FALSE(fs::exists(Folder()));
    EXPECT_EQ(ReadAll(File()), kOriginal);
}

TEST_F(AutoPreserve, AFailedRestorePutsTheNewFileBack) {
    auto preserve = Make();
    // The move leaves the path empty, so the file written next is wholly the host's and there is
    // something for Restore to put back.
    ASSERT_TRUE(preserve->Preserve(0, true));
    WriteAll(File(), kNewer);
    // The copy's place is taken by a folder: the copy cannot move back.
    fs::remove(Copy());
    fs::create_directory(Copy());
    // The failure must not cost the host's file: after it, the path holds kNewer again rather than
    // nothing.
    EXPECT_FALSE(preserve->Restore(0));
    EXPECT_EQ(ReadAll(File()), kNewer);
}

TEST_F(AutoPreserve, AFileThatWillNotMoveAsideIsTriedThreeTimesOnTheClock) {
    auto preserve = Make();
    ASSERT_TRUE(preserve->Preserve(1, true));
    WriteAll(File(), kNewer);
    // A stale aside file holds the aside name; nothing replaces it.
    WriteAll(Copy().string() + ".TavixTmp", "stale");
    // Must be alive before Restore runs, so that the waits are recorded instead of slept.
    CManualClock clock;
    EXPECT_FALSE(preserve->Restore(0));
    // Three waits of 500 ms, 1500 ms in all. After them nothing has changed: the new file, the
    // copy and the stale aside file keep their contents.
    EXPECT_EQ(clock.Sleeps(), std::vector<DWORD>(3, 500));
    EXPECT_EQ(ReadAll(File()), kNewer);
    EXPECT_EQ(ReadAll(Copy()), kOriginal);
    EXPECT_EQ(ReadAll(Copy().string() + ".TavixTmp"), "stale");
}

}  // namespace
}  // namespace filetest
