// The Win32 stand-in's file operations: what each refuses, what each keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "nexa_filefaults.h"
#include "nexa_platform.h"
#include "winfile.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;

std::u16string W(const fs::path& p) { return nexa::Utf8ToUtf16(p.string()); }
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// The temporary stream is closed at the end of its statement, so the bytes are on the file before
// a read-only mode is set. The separate chmod also makes the mode exact, whatever the process's
// umask is.
void Write(const fs::path& p, const std::string& bytes, unsigned mode = 0644) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(p.c_str(), mode);
}
// stat follows symbolic links, so for a link this answers the mode of its target. The mask drops
// the file type bits.
unsigned Mode(const fs::path& p) {
    struct stat info {};
    ::stat(p.c_str(), &info);
    return unsigned(info.st_mode & 07777);
}

class Win32Files : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters in place, which is why the pattern
        // is a mutable string and not a literal.
        std::string pattern = (fs::path(::testing::TempDir()) / "nexa-win32files-XXXXXX").string();
        m_folder = ::mkdtemp(pattern.data());
    }
    void TearDown() override {
        // Injected faults outlive the test body, so they are cleared here to keep them from
        // reaching the next test.
        nexa::ClearFileFaults();
        // Tests leave read-only entries behind, and they are given normal modes before the
        // removal. Links are skipped because chmod would follow them and change the target.
        for (const auto& e : fs::recursive_directory_iterator(m_folder))
            if (!e.is_symlink()) ::chmod(e.path().c_str(), 0755);
        fs::remove_all(m_folder);
    }
    fs::path m_folder;
};

TEST_F(Win32Files, TemporaryFilesAreNewPrivateAndUnique) {
    std::set<std::u16string> names;
    for (int i = 0; i < 20; ++i) {
        WCHAR name[MAX_PATH];
        // The prefix has four characters on purpose: three are used, and the "X" must not show up
        // as a fourth.
        ASSERT_NE(GetTempFileNameW(W(m_folder).c_str(), u"QROX", 0, name), 0u);
        const fs::path made(nexa::Utf16ToUtf8(name));
        EXPECT_EQ(made.parent_path(), m_folder);
        EXPECT_EQ(made.filename().string().rfind("QRO", 0), 0u) << "three characters of the prefix";
        // The random part may itself begin with "X"; the length shows the cut.
        EXPECT_EQ(made.filename().string().size(), std::string("QRO" "XXXXXX" ".tmp").size());
        EXPECT_EQ(Mode(made), 0600u);
        EXPECT_EQ(fs::file_size(made), 0u);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20u);
    WCHAR name[MAX_PATH];
    // A missing folder is answered with 0 and is not created.
    EXPECT_EQ(GetTempFileNameW(W(m_folder / "missing").c_str(), u"QRO", 0, name), 0u);
}

// Root may write and delete regardless of permission bits, so the refusal must come from looking
// at the mode, not from a failing system call.
TEST_F(Win32Files, DeleteRefusesReadOnlyFilesAndFoldersAlsoForRoot) {
    Write(m_folder / "ro", "x", 0444);
    fs::create_directory(m_folder / "dir");
    Write(m_folder / "real", "kept");
    // The target is relative, so it is resolved from the link's own folder.
    fs::create_symlink("real", m_folder / "link");
    EXPECT_FALSE(DeleteFileW(W(m_folder / "ro").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileW(W(m_folder / "dir").c_str()));
    EXPECT_TRUE(DeleteFileW(W(m_folder / "link").c_str()));
    EXPECT_EQ(Read(m_folder / "real"), "kept") << "a link goes, not what it names";
    EXPECT_FALSE(DeleteFileW(W(m_folder / "gone").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(Win32Files, MoveNeverReplacesAndTheReplacingMoveKeepsTheOldMode) {
    Write(m_folder / "a", "new", 0600);
    Write(m_folder / "b", "old", 0640);
    EXPECT_FALSE(MoveFileW(W(m_folder / "a").c_str(), W(m_folder / "b").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // Without the replace flag this call has the same rule as the plain move above.
    EXPECT_FALSE(MoveFileExW(W(m_folder / "a").c_str(), W(m_folder / "b").c_str(), 0));
    EXPECT_TRUE(MoveFileExW(W(m_folder / "a").c_str(), W(m_folder / "b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Read(m_folder / "b"), "new");
    // The file arrives with the new bytes but takes the mode of the one it replaces: 0640 from
    // "b", not 0600 from "a".
    EXPECT_EQ(Mode(m_folder / "b"), 0640u);
    Write(m_folder / "c", "newer", 0600);
    ::chmod((m_folder / "b").c_str(), 0444);
    // The replace flag does not override a read-only target. Both files are checked afterwards,
    // since a half-done move could lose either one.
    EXPECT_FALSE(MoveFileExW(W(m_folder / "c").c_str(), W(m_folder / "b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Read(m_folder / "b"), "new");
    EXPECT_EQ(Read(m_folder / "c"), "newer") << "a refused move leaves its file";
}

TEST_F(Win32Files, CopyKeepsTheModeAndRefusesWhatItMayNotReplace) {
    Write(m_folder / "src", "bytes", 0604);
    // TRUE means fail if the target exists, so this first copy succeeds and the same call fails
    // below.
    EXPECT_TRUE(CopyFileW(W(m_folder / "src").c_str(), W(m_folder / "dst").c_str(), TRUE));
    EXPECT_EQ(Read(m_folder / "dst"), "bytes");
    // The unusual mode 0604 cannot be mistaken for the default of a newly created file.
    EXPECT_EQ(Mode(m_folder / "dst"), 0604u);
    EXPECT_FALSE(CopyFileW(W(m_folder / "src").c_str(), W(m_folder / "dst").c_str(), TRUE));
    Write(m_folder / "ro", "kept", 0444);
    // FALSE allows replacement, so here the refusal comes from the target's read-only mode alone.
    EXPECT_FALSE(CopyFileW(W(m_folder / "src").c_str(), W(m_folder / "ro").c_str(), FALSE));
    EXPECT_EQ(Read(m_folder / "ro"), "kept");
}

TEST_F(Win32Files, FoldersAndAttributes) {
    const fs::path dir = m_folder / "dir";
    EXPECT_TRUE(CreateDirectoryW(W(dir).c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(W(dir).c_str(), nullptr));
    Write(dir / "f", "x");
    EXPECT_FALSE(RemoveDirectoryW(W(dir).c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    fs::create_directory_symlink(dir, m_folder / "link");
    // The link names a folder, but the call neither removes the link nor follows it to the folder.
    EXPECT_FALSE(RemoveDirectoryW(W(m_folder / "link").c_str()));
    EXPECT_TRUE(fs::is_symlink(m_folder / "link"));

    // The call succeeds although nothing is stored, so callers that set the attribute carry on as
    // if it had worked.
    EXPECT_TRUE(SetFileAttributesW(W(dir / "f").c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(Mode(dir / "f"), 0644u) << "hidden is not kept";
    EXPECT_TRUE(SetFileAttributesW(W(dir / "f").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(W(dir / "f").c_str()) & FILE_ATTRIBUTE_READONLY, DWORD(FILE_ATTRIBUTE_READONLY));
    // Setting the normal attribute ends the read-only state and gives back the owner's write
    // permission, so the mode is 0644 again and not 0444.
    EXPECT_TRUE(SetFileAttributesW(W(dir / "f").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(Mode(dir / "f"), 0644u);
}

TEST_F(Win32Files, FullPathsResolveStepsAndAnswerTheSizeTheyNeed) {
    WCHAR full[MAX_PATH];
    WCHAR* name = nullptr;
    // Neither "sub" nor "x" exists, so the steps are resolved in the text alone, without looking
    // at the disk.
    const std::u16string path = W(m_folder) + u"/sub/../x/./file.png";
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, &name);
    EXPECT_EQ(std::u16string(full), W(m_folder / "x" / "file.png"));
    EXPECT_EQ(length, DWORD(std::u16string(full).size()));
    // The name pointer points into the output buffer at the last component, so it is valid just as
    // long as that buffer.
    EXPECT_EQ(std::u16string(name), u"file.png");
    // A success answers the length without the terminator, a buffer that is too small the size
    // with it. A caller tells them apart by comparing the answer with its buffer size.
    EXPECT_EQ(GetFullPathNameW(path.c_str(), 4, full, nullptr), length + 1);
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    GetFullPathNameW(u"rel.png", MAX_PATH, full, nullptr);
    EXPECT_EQ(nexa::Utf16ToUtf8(full), std::string(cwd) + "/rel.png");
}

TEST_F(Win32Files, HandlesReportFailedWritesSyncsAndCloses) {
    const std::u16string path = W(m_folder / "f");
    const char bytes[10] = "123456789";
    // The faults let 4 bytes through and then make writes, syncs and closes fail. They are set
    // before the file is opened so that they cover its whole life.
    nexa::SetFileFaults({4, true, true});
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(file, bytes, 9, &written, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    // The count is filled in even though the write failed: 4 of the 9 bytes were stored, and the
    // file holds exactly those afterwards.
    EXPECT_EQ(written, 4u);
    EXPECT_FALSE(FlushFileBuffers(file));
    EXPECT_FALSE(CloseHandle(file));
    nexa::ClearFileFaults();
    EXPECT_EQ(Read(m_folder / "f"), "1234");
    Write(m_folder / "ro", "x", 0444);
    // The faults are cleared by now, so this failure is due to the read-only mode. It is reported
    // when the file is opened, not at the first write.
    EXPECT_EQ(CreateFileW(W(m_folder / "ro").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

}  // namespace
