// The overwriter: what Commit leaves in the target's place, what every
// failure leaves (the target byte for byte, no temporary file), and its
// run-time class.
#include <fcntl.h>
#include <sys/wait.h>

#include "FileTestSupport.h"

namespace filetest {
namespace {

const std::string kOld = "the old version\n";
const std::string kNew = "the new version, longer than the old one\n";

// The object is used in a fixed order: construct it on the target, write to the path from
// GetFileToWrite, then call Commit or Discard. If neither is called, the destructor removes the
// temporary file. Tests look at the folder afterwards, since both the target's contents and
// leftover temporaries matter.
class Overwriter : public FilesTest {
protected:
    fs::path Target() const { return m_folder / "target.bin"; }
    // Temporaries are made in the target's own folder with names starting with QRO. Being on the
    // same file system is what lets a rename put one in place in a single step.
    std::vector<std::string> Temporaries() const { return EntriesStartingWith(m_folder, "QRO"); }
};

TEST_F(Overwriter, CommitPutsTheNewFileInPlaceWithTheOldMode) {
    WriteAll(Target(), kOld, 0640);
    {
        // The inner block ends the overwriter's life before the last checks, so they also cover
        // what its destructor does.
        CFileOverwriter overwriter(Wide(Target()));
        ASSERT_FALSE(overwriter.GetFileToWrite().IsEmpty());
        // Copied out now, because GetFileToWrite answers an empty string once Commit has
        // succeeded.
        const fs::path temporary(overwriter.GetFileToWrite().Utf8());
        EXPECT_EQ(temporary.parent_path(), m_folder);
        EXPECT_EQ(temporary.filename().string().rfind("QRO", 0), 0u);
        EXPECT_EQ(ModeOf(temporary), 0600u) << "made for us alone";
        WriteAll(temporary, kNew, 0600);
        // The new file's own times stay, to the nanosecond.
        const struct timespec written[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
        // The first pair is the access time and the second the modification time, so the checks
        // below expect 1100000000 s and 987654321 ns. This has to follow the write, which would
        // itself set a new modification time.
        ASSERT_EQ(::utimensat(AT_FDCWD, temporary.c_str(), written, 0), 0);
        EXPECT_EQ(overwriter.Commit(), CFileOverwriter::kCommitted);
        struct stat committed {};
        ASSERT_EQ(::stat(Target().c_str(), &committed), 0);
        EXPECT_EQ(committed.st_mtim.tv_sec, 1100000000);
        EXPECT_EQ(committed.st_mtim.tv_nsec, 987654321);
        // Forgotten after the commit: a file that takes the name is not ours.
        WriteAll(temporary, "someone else's");
        EXPECT_TRUE(overwriter.GetFileToWrite().IsEmpty());
    }
    EXPECT_EQ(ReadAll(Target()), kNew);
    EXPECT_EQ(ModeOf(Target()), 0640u);
    // The one remaining file is the one written under the old temporary name after the commit.
    // Zero here would mean that the destructor had deleted a file it no longer owned.
    EXPECT_EQ(Temporaries().size(), 1u) << "the destructor deleted nothing";
}

TEST_F(Overwriter, ANewTargetAppearsWholeWithANewFilesMode) {
    CFileOverwriter overwriter(Wide(Target()));
    ASSERT_FALSE(overwriter.GetFileToWrite().IsEmpty());
    EXPECT_FALSE(fs::exists(Target())) << "nothing is written in place";
    WriteAll(fs::path(overwriter.GetFileToWrite().Utf8()), kNew, 0600);
    EXPECT_EQ(overwriter.Commit(), CFileOverwriter::kCommitted);
    // The umask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(ReadAll(Target()), kNew);
    // The temporary file's 0600 must not carry over to a new target. With a umask of 022 the
    // expected mode is 0644.
    EXPECT_EQ(ModeOf(Target()), 0666u & ~unsigned(mask));
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(Overwriter, ThroughALinkTheFileItNamesIsReplacedAndTheLinkKept) {
    WriteAll(m_folder / "real.bin", kOld, 0604);
    fs::create_symlink("real.bin", Target());
    // The link's text is relative, so it has to be resolved against the link's own folder.
    // Renaming onto the link itself would replace it with a plain file and leave real.bin old.
    EXPECT_EQ(WriteThroughOverwriter(Wide(Target()), kNew), QERR::Success);
    EXPECT_TRUE(fs::is_symlink(Target()));
    EXPECT_EQ(ReadAll(m_folder / "real.bin"), kNew);
    EXPECT_EQ(ModeOf(m_folder / "real.bin"), 0604u);
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(Overwriter, DiscardAndTheDestructorRemoveOnlyTheTemporaryFile) {
    WriteAll(Target(), kOld);
    {
        CFileOverwriter overwriter(Wide(Target()));
        WriteAll(fs::path(overwriter.GetFileToWrite().Utf8()), kNew, 0600);
        EXPECT_TRUE(overwriter.Discard());
        EXPECT_FALSE(overwriter.Discard()) << "nothing left to discard";
        // After a discard there is nothing to put in place, and Commit says so without touching
        // the target.
        EXPECT_EQ(overwriter.Commit(), CFileOverwriter::kNoStatus);
    }
    { CFileOverwriter dropped(Wide(Target())); }
    EXPECT_EQ(ReadAll(Target()), kOld);
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(Overwriter, IsDynamicallyCreatableWithNothingToWrite) {
    const CRuntimeClass* cls = RUNTIME_CLASS(CFileOverwriter);
    EXPECT_STREQ(cls->m_lpszClassName, "CFileOverwriter");
    // The caller owns the object that CreateObject makes, hence the unique_ptr, which deletes it
    // through its CObject base.
    std::unique_ptr<CObject> object(cls->CreateObject());
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CObject)));
    auto* overwriter = dynamic_cast<CFileOverwriter*>(object.get());
    ASSERT_TRUE(overwriter);
    EXPECT_TRUE(overwriter->GetFileToWrite().IsEmpty());
    EXPECT_FALSE(overwriter->IsTargetReadOnly());
    EXPECT_EQ(overwriter->Commit(), CFileOverwriter::kNoStatus);
}

// Where the target cannot be told apart from absent, nothing is offered.
struct SNothingOffered {
    const char* name;
    // Rows are built before any test folder exists, so each one builds its path from the folder it
    // is handed at run time.
    std::string (*target)(const fs::path& folder);
};
void PrintTo(const SNothingOffered& c, std::ostream* out) { *out << c.name; }

class NothingOffered : public Overwriter, public ::testing::WithParamInterface<SNothingOffered> {};

TEST_P(NothingOffered, CommitAnswersThreeAndTheFolderStaysAsItWas) {
    // The file must exist both for the UnderAFile row, which uses it as if it were a folder, and
    // for the check that it is left alone.
    WriteAll(Target(), kOld);
    CFileOverwriter overwriter(CString(GetParam().target(m_folder).c_str()));
    EXPECT_TRUE(overwriter.GetFileToWrite().IsEmpty());
    EXPECT_EQ(overwriter.Commit(), CFileOverwriter::kNoStatus);
    EXPECT_EQ(WriteThroughOverwriter(CString(GetParam().target(m_folder).c_str()), kNew), QERR::SaveFailed);
    EXPECT_EQ(ReadAll(Target()), kOld);
    EXPECT_TRUE(Temporaries().empty());
}

// The 300-character name exceeds the 255-byte limit usual on Linux file systems. The second path
// passes through a regular file, and the third has no parent folder in which a temporary could be
// made.
INSTANTIATE_TEST_SUITE_P(
    Targets, NothingOffered,
    ::testing::Values(SNothingOffered{"NameTooLongForTheStatus",
                                      [](const fs::path& folder) { return (folder / std::string(300, 'n')).string(); }},
                      SNothingOffered{"UnderAFile",
                                      [](const fs::path& folder) { return (folder / "target.bin" / "x").string(); }},
                      SNothingOffered{"InAMissingFolder",
                                      [](const fs::path& folder) { return (folder / "missing" / "x").string(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A target that may not be replaced: refused before anything is written,
// and refused by Commit too when it became so after the overwriter was made.
struct SRefusedTarget {
    const char* name;
    // Called twice in each test: before any overwriter exists, and again between an overwriter's
    // construction and its Commit.
    void (*make)(const fs::path& target);
};
void PrintTo(const SRefusedTarget& c, std::ostream* out) { *out << c.name; }

class RefusedTarget : public Overwriter, public ::testing::WithParamInterface<SRefusedTarget> {};

TEST_P(RefusedTarget, WritersGetThirteenOhTwoAndCommitOne) {
    GetParam().make(Target());
    const std::string before = fs::is_directory(Target()) ? "" : ReadAll(Target());
    // 1302 comes from the writer's read-only check, which runs before it opens the temporary file,
    // so Commit is not reached on this path.
    EXPECT_EQ(WriteThroughOverwriter(Wide(Target()), kNew), 1302);
    EXPECT_TRUE(CFileOverwriter(Wide(Target())).IsTargetReadOnly());

    // Writable when made, refused when committed (a writer that skips the check).
    fs::remove_all(Target());
    WriteAll(Target(), kOld);
    CFileOverwriter late(Wide(Target()));
    EXPECT_FALSE(late.IsTargetReadOnly());
    WriteAll(fs::path(late.GetFileToWrite().Utf8()), kNew, 0600);
    // The target is swapped under a live overwriter that has already answered that it is writable.
    // Commit must therefore look at the target again and not rely on that answer.
    fs::remove(Target());
    GetParam().make(Target());
    EXPECT_EQ(late.Commit(), CFileOverwriter::kTargetNotReplaceable);
    // A folder has no bytes to compare. For the read-only file both passes write kOld, so the text
    // read at the start still applies.
    if (!fs::is_directory(Target())) EXPECT_EQ(ReadAll(Target()), before);
    EXPECT_TRUE(Temporaries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedTarget,
    ::testing::Values(SRefusedTarget{"ReadOnlyFile", [](const fs::path& t) { WriteAll(t, kOld, 0444); }},
                      SRefusedTarget{"Folder", [](const fs::path& t) { fs::create_directory(t); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Faults while the new version is written or committed.
struct SWriteFault {
    const char* name;
    // In the rows below the first value is the number of bytes that can be written before the disk
    // is full, with -1 for no limit; the two flags make the sync and the close fail.
    nexa::SFileFaults faults;
};
void PrintTo(const SWriteFault& c, std::ostream* out) { *out << c.name; }

class WriteFault : public Overwriter, public ::testing::WithParamInterface<SWriteFault> {};

TEST_P(WriteFault, LeavesTheTargetByteIdenticalAndNoTemporaryFile) {
    // The seeds set the contents apart from the first byte on: byte 0 is 7 for seed 1 and 14 for
    // seed 2. The differing sizes would show up a partly overwritten target too.
    const std::string old = Pattern(300000, 1);
    WriteAll(Target(), old, 0640);
    nexa::SetFileFaults(GetParam().faults);
    // The writer sends 65536-byte pieces, so in the disk-full row three fit (196608 bytes) and the
    // fourth crosses the limit of 200000.
    EXPECT_EQ(WriteThroughOverwriter(Wide(Target()), Pattern(600000, 2)), QERR::SaveFailed);
    nexa::ClearFileFaults();
    EXPECT_EQ(ReadAll(Target()), old);
    EXPECT_EQ(ModeOf(Target()), 0640u);
    EXPECT_TRUE(Temporaries().empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteFault,
                         ::testing::Values(SWriteFault{"DiskFullPartWay", {200000, false, false}},
                                           SWriteFault{"SyncFails", {-1, true, false}},
                                           SWriteFault{"CloseFails", {-1, false, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Overwriter, AFailingCommitRetriesOnTheClockThenRemovesTheTemporaryFile) {
    WriteAll(Target(), kOld);
    CManualClock clock;
    CFileOverwriter overwriter(Wide(Target()));
    // Written before the fault is set, so the failure falls inside Commit and not on the new
    // contents.
    WriteAll(fs::path(overwriter.GetFileToWrite().Utf8()), kNew, 0600);
    // The replace steps sync the new file before the rename; that sync fails.
    nexa::SetFileFaults({-1, true, false});
    // A failing sync is reported as a failed rename. The overwriter is still alive at the checks
    // below, so it is Commit, not the destructor, that removed the temporary file.
    EXPECT_EQ(overwriter.Commit(), CFileOverwriter::kRenameFailed);
    // Ten tries have nine gaps between them, which gives nine waits of 100 ms.
    EXPECT_EQ(clock.Sleeps(), std::vector<DWORD>(9, 100)) << "ten tries, 100 ms apart, no wait before the first";
    EXPECT_EQ(ReadAll(Target()), kOld);
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(Overwriter, AVanishedTemporaryFileAnswersThree) {
    WriteAll(Target(), kOld);
    CFileOverwriter overwriter(Wide(Target()));
    // With the new contents gone, Commit must report that it had nothing to commit and leave the
    // old target where it is.
    fs::remove(fs::path(overwriter.GetFileToWrite().Utf8()));
    EXPECT_EQ(overwriter.Commit(), CFileOverwriter::kNoStatus);
    EXPECT_EQ(ReadAll(Target()), kOld);
}

// A folder where we may not make a file: the child runs without root.
TEST_F(Overwriter, AFolderWithoutRoomForATemporaryFileOffersNothing) {
    const fs::path closed = m_folder / "closed";
    fs::create_directory(closed);
    WriteAll(closed / "target.bin", kOld, 0644);
    ::chmod(closed.c_str(), 0555);
    // Giving up root cannot be undone within a process, so a child does it and the test process
    // keeps its rights.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root ignores folder permissions, so the 0555 mode would not stop it. The group is
        // changed first, because after setuid the process may no longer change it. Exit code 90
        // tells a failed drop apart from a failed check, which gives 1.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        CFileOverwriter overwriter(Wide(closed / "target.bin"));
        // The child reports through its exit code alone, since GoogleTest failures recorded there
        // would not reach the parent. The results are gathered first and judged together in the
        // _exit call, which skips destructors and exit handlers.
        const bool offered = !overwriter.GetFileToWrite().IsEmpty();
        const int committed = overwriter.Commit();
        const QiroErrorCode written = WriteThroughOverwriter(Wide(closed / "target.bin"), kNew);
        ::_exit(!offered && committed == CFileOverwriter::kNoStatus && written == QERR::SaveFailed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only if the child exited by itself and was not ended by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(closed / "target.bin"), kOld);
    EXPECT_TRUE(EntriesStartingWith(closed, "QRO").empty());
}

}  // namespace
}  // namespace filetest
