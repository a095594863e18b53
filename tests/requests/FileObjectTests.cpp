// Disk and memory file objects, file search and the error mode.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include "NexaMemory.h"
#include "QFile.h"
#include "winfind.h"

namespace fs = std::filesystem;

namespace {

// Owns one uniquely named folder for a test and removes it with all its content at the end of
// scope. Declare it before the file objects that use it, so that they are destroyed while the
// folder still exists.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "nexa-req-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in the buffer it is given, so the pattern must be a
        // writable string and not a literal.
        m_path = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(m_path); }
    std::u16string File(const std::string& name, const std::string& content) const {
        std::ofstream(m_path / name, std::ios::binary) << content;
        return Wide(name);
    }
    // Windows-style: backslashes, which the stand-ins turn into slashes.
    std::u16string Wide(const std::string& name) const {
        // Widens one char at a time, which fits ASCII paths only. An empty name gives the folder's
        // own path with a trailing backslash, which the open test uses to try opening a folder.
        std::u16string wide;
        for (char c : (m_path / name).string()) wide += c == '/' ? u'\\' : char16_t(c);
        return wide;
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Makes one read of at most 64 bytes from the current position, then cuts the text to the count
// reported; of longer content it returns only the first part.
std::string ReadAll(vcQFile& file) {
    std::string text(64, '\0');
    DWORD got = 0;
    EXPECT_EQ(file.Read(text.data(), DWORD(text.size()), &got).Take(), 0);
    text.resize(got);
    return text;
}

}  // namespace

TEST(DiskFile, OpenAnswersByWhatIsOnDisk) {
    TempFolder folder;
    const std::u16string empty = folder.File("empty.jpg", "");
    const std::u16string full = folder.File("full.jpg", "abc");
    struct Case {
        std::u16string path;
        UINT mode;
        QiroErrorCode open;
    } cases[] = {
        {folder.Wide("missing.jpg"), vcQFile::modeRead, QERR::FileNotFound},
        {folder.Wide(""), vcQFile::modeRead, QERR::OpenFailed},  // a folder
        {u"", vcQFile::modeRead, QERR::InvalidArgument},
        {full, 7, QERR::InvalidArgument},
        {empty, vcQFile::modeRead, QERR::Success},
        {folder.Wide("missing\\sub\\x.jpg"), vcQFile::modeWrite, QERR::SaveFailed},
    };
    for (const Case& c : cases) {
        CQFileDisk file(c.path.c_str());
        EXPECT_EQ(file.Open(c.mode).Take(), c.open) << nexa::Utf16ToUtf8(c.path);
        file.Close().Take();
    }
}

TEST(DiskFile, WritesReadsSeeksAndSizes) {
    TempFolder folder;
    CQFileDisk file(folder.Wide("out.bin").c_str());
    ULONGLONG size = 1;
    // Constructing the object creates nothing on disk, so there is no file to size until the first
    // open for writing.
    EXPECT_EQ(file.GetSize(size).Take(), QERR::FileNotFound);
    ASSERT_EQ(file.Open(vcQFile::modeWrite).Take(), 0);
    EXPECT_EQ(file.Open(vcQFile::modeWrite).Take(), QERR::InvalidArgument);  // already open
    DWORD done = 0;
    EXPECT_EQ(file.Write("hello", 5, &done).Take(), 0);
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(file.Read(&done, 1, nullptr).Take(), QERR::InvalidArgument);  // write-only
    ASSERT_EQ(file.Close().Take(), 0);
    EXPECT_EQ(file.GetSize(size).Take(), 0);
    EXPECT_EQ(size, 5u);
    ASSERT_EQ(file.Open(vcQFile::modeRead).Take(), 0);
    EXPECT_TRUE(file.CheckContent());
    ULONGLONG at = 0;
    // Two back from the end of 5 bytes is 5 - 2 = 3, which leaves "lo" to read.
    EXPECT_EQ(file.Seek(-2, vcQFile::end, &at).Take(), 0);
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(ReadAll(file), "lo");
    EXPECT_EQ(file.Write("x", 1, nullptr).Take(), QERR::InvalidArgument);  // read-only
    EXPECT_EQ(std::u16string(file.GetFilePath()), folder.Wide("out.bin"));
}

TEST(MemoryFile, GrowsAcrossOpensAndPresentsAnAttachedBlock) {
    // The whole sequence runs with relocation off and then on, and must give the same results
    // under both.
    for (bool relocate : {false, true}) {
        const bool before = QMM_SetRelocationMode(relocate);
        CQFileMemory file;
        EXPECT_FALSE(file.CheckContent());
        ASSERT_EQ(file.Open(vcQFile::modeReadWrite).Take(), 0);
        const std::string big(10000, 'z');
        EXPECT_EQ(file.Write(big.data(), DWORD(big.size()), nullptr).Take(), 0);
        EXPECT_EQ(file.Seek(2, vcQFile::begin, nullptr).Take(), 0);
        // Overwrites positions 2 and 3 only: the size stays 10000 and the text now starts with
        // zzabz.
        EXPECT_EQ(file.Write("ab", 2, nullptr).Take(), 0);
        EXPECT_EQ(file.SetMemoryMode(CQFileMemory::memoryNone, nullptr).Take(), QERR::InvalidArgument);  // open
        file.Close().Take();
        ULONGLONG size = 0;
        file.GetSize(size).Take();
        EXPECT_EQ(size, 10000u);
        ASSERT_EQ(file.Open(vcQFile::modeRead).Take(), 0);
        EXPECT_EQ(ReadAll(file).substr(0, 5), "zzabz");
        file.Close().Take();

        // A block handed over becomes the whole content; the file keeps its own reference.
        {
            QMMBlock block = QMM_ALLOC(QMM_GHND, 3);
            auto* bytes = static_cast<char*>(QMM_LOCK(block));
            std::memcpy(bytes, "xyz", 3);
            QMM_UNLOCK(block);
            ASSERT_EQ(file.SetMemoryMode(CQFileMemory::memoryBlock, block).Take(), 0);
        }
        ASSERT_EQ(file.Open(vcQFile::modeRead).Take(), 0);
        EXPECT_EQ(ReadAll(file), "xyz");
        EXPECT_EQ(file.Seek(-1, vcQFile::begin, nullptr).Take(), QERR::InvalidArgument);
        // The content ends at 3, so adding the largest LONGLONG would overflow; the seek must be
        // refused, not wrapped to a negative position.
        EXPECT_EQ(file.Seek(std::numeric_limits<LONGLONG>::max(), vcQFile::end, nullptr).Take(),
                  QERR::InvalidArgument);
        file.Close().Take();
        EXPECT_EQ(file.SetMemoryMode(CQFileMemory::memoryBlock, nullptr).Take(), QERR::InvalidArgument);
        EXPECT_EQ(file.Truncate().Take(), 0);
        EXPECT_EQ(file.GetBlock(), nullptr);
        QMM_SetRelocationMode(before);
    }
}

TEST(MemoryFile, WriteModeStartsEmptyAndGapsReadAsZero) {
    CQFileMemory file;
    ASSERT_EQ(file.Open(vcQFile::modeWrite).Take(), 0);
    file.Write("abcdef", 6, nullptr).Take();
    file.Close().Take();
    // Opening for writing again must drop abcdef; had it stayed, the one byte written at 3 would
    // read back as abcqef.
    ASSERT_EQ(file.Open(vcQFile::modeWrite).Take(), 0);
    file.Seek(3, vcQFile::begin, nullptr).Take();
    file.Write("q", 1, nullptr).Take();
    file.Close().Take();
    ASSERT_EQ(file.Open(vcQFile::modeRead).Take(), 0);
    // The length is given because the literal starts with a zero byte, where std::string would
    // otherwise stop and be empty. Seeking to 3 and writing 1 byte makes 4.
    EXPECT_EQ(ReadAll(file), std::string("\0\0\0q", 4));
}

TEST(FindFiles, LiteralWildcardAndModuleSuffix) {
    TempFolder folder;
    folder.File("NexaImageFormats.so", "x");
    folder.File("Alpha.TXT", "x");
    folder.File("beta.txt", "x");
    struct Case {
        // A pattern with wildcards ignores case, so *.txt also finds Alpha.TXT. A .dll name finds
        // the .so of the same stem and answers with the name on disk; with no such .so nothing is
        // found.
        std::string pattern;
        std::vector<std::u16string> names;
    } cases[] = {
        {"NexaImageFormats.dll", {u"NexaImageFormats.so"}},
        {"NexaImageFormatsLUM.dll", {}},
        {"*.txt", {u"Alpha.TXT", u"beta.txt"}},
        {"b?ta.*", {u"beta.txt"}},
        {"Alpha.TXT", {u"Alpha.TXT"}},
        {"alpha.txt", {}},  // a literal name is looked up as it stands
    };
    for (const Case& c : cases) {
        WIN32_FIND_DATAW data;
        std::vector<std::u16string> found;
        HANDLE search = FindFirstFileW(folder.Wide(c.pattern).c_str(), &data);
        if (search != INVALID_HANDLE_VALUE) {
            do found.push_back(data.cFileName);
            while (FindNextFileW(search, &data));
            EXPECT_TRUE(FindClose(search));
        }
        // The order of the matches is not relied on; sorting lines them up with the sorted lists
        // above.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.names) << c.pattern;
    }
}

TEST(ErrorMode, SetAnswersThePreviousMode) {
    const UINT first = SetErrorMode(SEM_FAILCRITICALERRORS);
    // Answers the mode set one line up and at the same time restores the one found at the start.
    EXPECT_EQ(SetErrorMode(first), UINT(SEM_FAILCRITICALERRORS));
    EXPECT_EQ(GetErrorMode(), first);
}

TEST(MemoryFile, ClosedAfterWritingItsBlockHoldsExactlyTheContent) {
    struct Case {
        std::string first;   // written in a first open for writing
        std::string second;  // then written in a second one
    } cases[] = {{"abcde", ""}, {"abcde", "xy"}, {std::string(5000, 'q'), "z"}, {"", ""}};
    for (const Case& c : cases) {
        CQFileMemory file;
        // Both texts go into the same file object, each in its own open for writing, so the second
        // must wholly replace the first: after 5000 bytes and then z the block is 1 byte long.
        for (const std::string* text : {&c.first, &c.second}) {
            ASSERT_EQ(file.Open(vcQFile::modeWrite).Take(), 0);
            if (!text->empty()) {
                ASSERT_EQ(file.Write(text->data(), DWORD(text->size()), nullptr).Take(), 0);
            }
            ASSERT_EQ(file.Close().Take(), 0);
        }
        const std::string& content = c.second;
        IBinAccessor* block = file.GetBlock();
        // Runs before the null check: without a block the size must come back as 0, which is what
        // empty content expects.
        EXPECT_EQ(_QMM_GlobalSize(block), content.size()) << c.first.size() << "/" << c.second.size();
        ULONGLONG size = 1;
        EXPECT_EQ(file.GetSize(size).Take(), 0);
        EXPECT_EQ(size, content.size());
        if (!block) continue;
        const auto* bytes = static_cast<const char*>(QMM_LOCK(block));
        EXPECT_EQ(std::string(bytes, content.size()), content);
        QMM_UNLOCK(block);
    }
}
