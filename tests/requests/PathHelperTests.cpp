// Path helpers on '\' and '/' paths, with their edge cases.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "requests/support/PathHelpers.h"
#include "support/TempRegistry.h"

namespace {

std::string U8(const CString& text) { return text.Utf8(); }

// Paths are printed in quotes: test discovery reads the listing line by line,
// and a line ending in a backslash would swallow the next one.
void PrintPath(const WCHAR* path, std::ostream* out) { *out << '"' << nexa::Utf16ToUtf8(path) << '"'; }
const auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

// Indexes count UTF-16 units from zero, and -1 means there is none. The extension index points
// just past the dot.
struct IndexCase {
    const char* name;
    const WCHAR* path;
    int lastSeparator;
    int fileName;
    int extension;
    const char* pathExtension;
};

void PrintTo(const IndexCase& c, std::ostream* out) { PrintPath(c.path, out); }

class PathIndexes : public ::testing::TestWithParam<IndexCase> {};

// The index helpers are checked beside GetPathExtension because they can disagree: the index may
// point into a folder name while the extension is empty.
TEST_P(PathIndexes, AnswerForEitherSeparator) {
    const IndexCase& c = GetParam();
    EXPECT_EQ(FindLastBackslash(c.path), c.lastSeparator);
    EXPECT_EQ(GetFileNameIndex(c.path), c.fileName);
    EXPECT_EQ(GetExtensionIndex(c.path), c.extension);
    EXPECT_EQ(U8(GetPathExtension(c.path)), c.pathExtension);
}

// In "D:\\a.b\\name" the last dot is at 4, so the extension index is 5 although the separator at 6
// comes later; GetPathExtension still answers empty. A name without a separator starts at 0, a
// path ending in one has file name index -1, and a closing dot gives an index equal to the length,
// 14 for "D:/mixed\\file.".
INSTANTIATE_TEST_SUITE_P(
    Paths, PathIndexes,
    ::testing::Values(
        IndexCase{"Empty", u"", -1, 0, -1, ""},
        IndexCase{"BareName", u"name.ext", -1, 0, 5, "ext"},
        IndexCase{"BackslashFolder", u"D:\\dir\\", 6, -1, -1, ""},
        IndexCase{"SlashFolder", u"D:/dir/", 6, -1, -1, ""},
        IndexCase{"BackslashDoubleExtension", u"D:\\dir\\x.tar.gz", 6, 7, 13, "gz"},
        IndexCase{"SlashDoubleExtension", u"/home/u/x.tar.gz", 7, 8, 14, "gz"},
        IndexCase{"BackslashDotInFolder", u"D:\\a.b\\name", 6, 7, 5, ""},
        IndexCase{"SlashDotInFolder", u"/srv/a.b/name", 8, 9, 7, ""},
        IndexCase{"MixedSeparators", u"D:\\mixed/sub\\file.png", 12, 13, 18, "png"},
        IndexCase{"EmptyExtension", u"D:/mixed\\file.", 8, 9, 14, ""}),
    kCaseName);

// Null behaves like the empty path: the file name index is 0, the place where a bare name would
// start, while the other two indexes are -1.
TEST(PathHelpers, NullPathsAreEmpty) {
    EXPECT_EQ(FindLastBackslash(nullptr), -1);
    EXPECT_EQ(GetFileNameIndex(nullptr), 0);
    EXPECT_EQ(GetExtensionIndex(nullptr), -1);
    EXPECT_TRUE(GetPathExtension(nullptr).IsEmpty());
    EXPECT_FALSE(FileExists(nullptr));
    EXPECT_FALSE(FileExists(u""));
}

struct FolderCase {
    const char* name;
    const WCHAR* path;
    const char* folder;
};
void PrintTo(const FolderCase& c, std::ostream* out) { PrintPath(c.path, out); }
class PathFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(PathFolder, KeepsTheLastSeparator) { EXPECT_EQ(U8(GetPathFolder(GetParam().path)), GetParam().folder); }

// A path that ends in its separator gives an empty folder, not itself: "D:\\dir\\" answers "",
// whereas "D:\\dir\\name.ext" answers "D:\\dir\\". Callers cannot pass a folder through twice and
// keep it.
INSTANTIATE_TEST_SUITE_P(Paths, PathFolder,
                         ::testing::Values(FolderCase{"BareName", u"name.ext", ""}, FolderCase{"Empty", u"", ""}, FolderCase{"FolderOnly", u"D:\\dir\\", ""},
                                           FolderCase{"BackslashFile", u"D:\\dir\\name.ext", "D:\\dir\\"},
                                           FolderCase{"SlashFile", u"/home/u/name.ext", "/home/u/"},
                                           FolderCase{"MixedSeparators", u"D:\\a/b\\c", "D:\\a/b\\"}),
    kCaseName);

// The expected return value, appended, is 1 when a separator was added and 0 when the text stayed
// as it was.
struct TrailingCase {
    const char* name;
    const WCHAR* path;
    const char* result;
    int appended;
};
void PrintTo(const TrailingCase& c, std::ostream* out) { PrintPath(c.path, out); }
class TrailingBackslash : public ::testing::TestWithParam<TrailingCase> {};

// Runs the buffer form and the CString form on the same path, so the two must agree on both the
// text and the answer.
TEST_P(TrailingBackslash, AppendsOnlyWhenMissing) {
    const TrailingCase& c = GetParam();
    WCHAR buffer[MAX_PATH];
    // The helper changes its text in place, so the literal is first copied into a writable buffer.
    wcscpy_bounded(buffer, MAX_PATH, c.path);
    EXPECT_EQ(AddTrailingBackslash(buffer, MAX_PATH), c.appended);
    EXPECT_EQ(nexa::Utf16ToUtf8(buffer), c.result);
    CString text(c.path);
    EXPECT_EQ(AddTrailingBackslashCString(text), c.appended);
    EXPECT_EQ(U8(text), c.result);
}

// Either separator at the end counts as present, but the one added is a backslash even on a slash
// path: "/srv/dir" becomes "/srv/dir\\". The empty path stays empty, since a lone separator would
// name the root.
INSTANTIATE_TEST_SUITE_P(Paths, TrailingBackslash,
                         ::testing::Values(TrailingCase{"Empty", u"", "", 0}, TrailingCase{"BackslashMissing", u"D:\\dir", "D:\\dir\\", 1},
                                           TrailingCase{"BackslashPresent", u"D:\\dir\\", "D:\\dir\\", 0}, TrailingCase{"SlashPathMissing", u"/srv/dir", "/srv/dir\\", 1},
                                           TrailingCase{"SlashPresent", u"/srv/dir/", "/srv/dir/", 0}),
    kCaseName);

// The append needs room for the text, the separator and the closing null. "abc" needs five units:
// with four it is left untouched and the answer is 0, with five it becomes "abc\\".
TEST(PathHelpers, TrailingBackslashRespectsTheBuffer) {
    WCHAR exact[4] = u"abc";
    EXPECT_EQ(AddTrailingBackslash(exact, 4), 0);
    EXPECT_EQ(std::u16string(exact), u"abc");
    WCHAR roomy[5] = u"abc";
    EXPECT_EQ(AddTrailingBackslash(roomy, 5), 1);
    EXPECT_EQ(std::u16string(roomy), u"abc\\");
}

// This form takes no buffer size, so the string itself must grow: 300 characters become 301 and
// the new separator sits at index 300.
TEST(PathHelpers, CStringGrowsPastTheOldFixedBuffer) {
    CString longPath(u'x', 300);
    EXPECT_EQ(AddTrailingBackslashCString(longPath), 1);
    EXPECT_EQ(longPath.GetLength(), 301);
    EXPECT_EQ(longPath[300], u'\\');
}

struct ResolveCase {
    const char* name;
    const WCHAR* relative;
    const WCHAR* base;
    const char* resolved;
};
void PrintTo(const ResolveCase& c, std::ostream* out) { PrintPath(c.relative, out); }
class Resolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, DropsOneFolderPerStep) {
    EXPECT_EQ(U8(ResolveRelativePath(GetParam().relative, GetParam().base)), GetParam().resolved);
}

// In TwoSteps the two leading steps take "c" and "b" off "D:\\a\\b\\c", and "D:\\a" is joined to
// "x\\" with a backslash. That join is a backslash on slash paths too, which gives "/srv/a\\x/y".
// Quotes around the relative path are dropped, and steps beyond the drive stop at "D:".
INSTANTIATE_TEST_SUITE_P(
    Paths, Resolve,
    ::testing::Values(ResolveCase{"TwoSteps", u"..\\..\\x\\", u"D:\\a\\b\\c", "D:\\a\\x\\"},
                      ResolveCase{"Quoted", u"\"..\\..\\x\\\"", u"D:\\a\\b\\c", "D:\\a\\x\\"},
                      ResolveCase{"OneStep", u"..\\name.ext", u"D:\\a", "D:\\name.ext"},
                      ResolveCase{"SlashSteps", u"../../x/y", u"/srv/a/b/c", "/srv/a\\x/y"},
                      ResolveCase{"PastTheDrive", u"..\\..\\..\\x", u"D:", "D:\\x"},
                      ResolveCase{"DeepFolder", u"..\\..\\..\\..\\RaridoVozu\\Bin\\x64\\Release\\", u"/opt/e/a/b/c/d",
                                  "/opt/e\\RaridoVozu\\Bin\\x64\\Release\\"}),
    kCaseName);

TEST(PathHelpers, FileExistsAndStatus) {
    auto folder = testsupport::FreshTestFolder();
    // The stream is a temporary, so it closes at the end of this statement and the four bytes are
    // in the file before its status is read.
    std::ofstream(folder / "file.txt") << "four";
    // The name is joined with a backslash whatever separator the folder uses, so the file calls
    // below must accept mixed paths.
    CString file = CString(nexa::Utf8ToUtf16(folder.string()).c_str()) + u"\\file.txt";
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(CString(file + u"x")));
    CFileStatus status;
    ASSERT_TRUE(SafeGetFileStatus(file, status));
    EXPECT_EQ(status.m_size, 4u);
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    EXPECT_FALSE(SafeGetFileStatus(CString(file + u"x"), status));
}

TEST(PathHelpers, SafeGetFileStatusAnswersTrueAfterAnException) {
    // A full name beyond the status record raises inside GetStatus.
    CString tooLong = CString(u"/") + CString(u'n', MAX_PATH + 10);
    CFileStatus status;
    // The framework throws its exceptions by pointer. The inner handler frees the object with
    // Delete and throws a standard exception in its place, which EXPECT_THROW can match by type.
    EXPECT_THROW(
        {
            try {
                CFile::GetStatus(tooLong, status);
            } catch (CException* error) {
                error->Delete();
                throw std::runtime_error("raised");
            }
        },
        std::runtime_error);
    // The same name that raised above now answers true, so a true answer does not prove that the
    // status was filled in.
    EXPECT_TRUE(SafeGetFileStatus(tooLong, status));
}

TEST(PathHelpers, ShowWaitCursorSetsTheWaitCursor) {
    ShowWaitCursor();
    // SetCursor answers the cursor that was set before, so setting none reads back what
    // ShowWaitCursor chose.
    EXPECT_EQ(SetCursor(nullptr), LoadCursorW(nullptr, IDC_WAIT));
}

}  // namespace
