// File-object pieces the built-in codec uses: whole-file copies between disk
// and memory files, and identification of content by its first bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "IPTC.h"
#include "ImageType.h"
#include "NexaMemory.h"
#include "QFile.h"
#include "QStatusControl.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;

// Exercises file objects on disk and in memory: whole-file copies with progress and cancelling,
// recognising an image format from its first bytes, and the IPTC data-set store. Folder provides a
// temporary directory that is removed with its contents when the test ends. Tests write their
// input there, open it through the file classes and read results back with Content.
struct Folder {
    fs::path path;
    Folder() {
        std::string t = (fs::temp_directory_path() / "qfilecopy-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer.
        path = mkdtemp(t.data());
    }
    ~Folder() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::u16string File(const char* name) const { return nexa::Utf8ToUtf16((path / name).string()); }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete for the next reader.
    void Write(const char* name, const std::string& bytes) const { std::ofstream((path / name).string(), std::ios::binary) << bytes; }
};

// Remembers the last reported position and can ask for a stop by returning nonzero once cancelAt
// is reached. The default of -1 means it does not cancel.
struct CountingSink final : IQStatusSink {
    LONG last = -1;
    int cancelAt = -1;
    void OnStatusText(const WCHAR*) override {}
    int OnStatusProgress(LONG position, LONG) override {
        last = position;
        return cancelAt >= 0 && position >= cancelAt;
    }
};

// Reads a whole file and leaves it closed. The size is asked for before opening, so GetSize has to
// work on a closed file. Converting each result to QiroErrorCode takes the error, so a failure is
// reported by the test and not thrown.
std::vector<char> Content(vcQFile& file) {
    ULONGLONG size = 0;
    EXPECT_EQ(QiroErrorCode(file.GetSize(size)), 0);
    std::vector<char> out(size);
    EXPECT_EQ(QiroErrorCode(file.Open(vcQFile::modeRead)), 0);
    DWORD got = 0;
    EXPECT_EQ(QiroErrorCode(file.Read(out.data(), DWORD(size), &got)), 0);
    EXPECT_EQ(QiroErrorCode(file.Close()), 0);
    return out;
}

TEST(FileObjectPieces, CopiesWholeFilesBetweenDiskAndMemory) {
    Folder folder;
    std::string text(3 << 20, '\0');  // more than one chunk
    // i * 31 alone repeats every 256 bytes; adding i >> 12 shifts the pattern from one 4096-byte
    // page to the next. Byte 0 is 0 and byte 4096 is 1, so a page written one place off would
    // show.
    for (size_t i = 0; i < text.size(); ++i) text[i] = char(i * 31 + (i >> 12));
    folder.Write("source.bin", text);
    CQFileDisk source(folder.File("source.bin").c_str());
    CQFileMemory memory;
    CountingSink sink;
    CStatusControl status;
    status.SetSink(&sink);
    ASSERT_EQ(QiroErrorCode(memory.Copy(&source, &status)), 0);
    EXPECT_EQ(sink.last, 100);
    EXPECT_EQ(Content(memory), std::vector<char>(text.begin(), text.end()));
    CQFileDisk target(folder.File("target.bin").c_str());
    ASSERT_EQ(QiroErrorCode(target.Copy(&memory, nullptr)), 0);
    EXPECT_EQ(Content(target), std::vector<char>(text.begin(), text.end()));
    EXPECT_FALSE(memory.IsOpen());
    EXPECT_FALSE(target.IsOpen());

    CountingSink cancelling;
    // The first progress report at 10 or above returns nonzero, and Copy then ends with code 100.
    cancelling.cancelAt = 10;
    CStatusControl cancel;
    cancel.SetSink(&cancelling);
    CQFileDisk other(folder.File("other.bin").c_str());
    EXPECT_EQ(QiroErrorCode(other.Copy(&source, &cancel)), 100);
    EXPECT_EQ(QiroErrorCode(other.Copy(nullptr, nullptr)), 101);
    // A file cannot be its own source; this is refused with 101, like a null source.
    EXPECT_EQ(QiroErrorCode(other.Copy(&other, nullptr)), 101);
    CQFileDisk missing(folder.File("missing.bin").c_str());
    EXPECT_EQ(QiroErrorCode(other.Copy(&missing, nullptr)), 201);
}

TEST(FileObjectPieces, ContentSignaturesNameTheFormat) {
    Folder folder;
    // Most byte strings are built with an explicit length because they contain zero bytes, where a
    // plain literal would end. The gif entry does end at its first zero, but its six signature
    // bytes come before that.
    struct Case {
        const char* name;
        std::string bytes;
        EQiroFileFormats format;
        QiroErrorCode code;
    } cases[] = {
        {"png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), QFF_PNG, 0},
        {"jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), QFF_JPG, 0},
        {"gif", "GIF89a\x01\x00\x01\x00", QFF_GIF, 0},
        {"tif-le", std::string("II*\0\x08\0\0\0", 8), QFF_TIF, 0},
        {"tif-be", std::string("MM\0*\0\0\0\x08", 8), QFF_TIF, 0},
        {"bmp", std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18), QFF_BMP, 0},
        {"wmf", std::string("\xD7\xCD\xC6\x9A\0\0", 6), QFF_WMF, 0},
        {"webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), QFF_WEBP, 0},
        {"jp2", std::string("\0\0\0\x0CjP  \r\n\x87\n", 12), QFF_JP2, 0},
        {"gif-like", "GIF90a", QFF_NONE, 0},
        {"text", "hello", QFF_NONE, 0},
        {"empty", "", QFF_NONE, 207},
    };
    for (const Case& c : cases) {
        folder.Write(c.name, c.bytes);
        CQFileDisk file(folder.File(c.name).c_str());
        // No case expects QFF_RAW, so a match shows that the call wrote the format itself, even
        // for the empty file, where it returns 207. Unknown content is no error: it gives QFF_NONE
        // with code 0.
        EQiroFileFormats format = QFF_RAW;
        EXPECT_EQ(QiroErrorCode(ImageTypeByQFile(&file, &format)), c.code) << c.name;
        EXPECT_EQ(format, c.format) << c.name;
        EXPECT_FALSE(file.IsOpen()) << c.name;
    }
    EQiroFileFormats format = QFF_NONE;
    EXPECT_EQ(QiroErrorCode(ImageTypeByQFile(nullptr, &format)), 101);
}

TEST(FileObjectPieces, IptcKeepsDataSetsByRecordAndNumber) {
    CIPTC iptc;
    EXPECT_TRUE(iptc.IsEmpty());
    iptc.SetString(2, 120, "caption");
    iptc.SetString(2, 5, "title");
    std::string value;
    ASSERT_TRUE(iptc.GetString(2, 120, value));
    EXPECT_EQ(value, "caption");
    // The same number under record 1 is a different key, so the caption stored under record 2 is
    // not found.
    EXPECT_FALSE(iptc.GetString(1, 120, value));
    // Setting an empty string removes the data set. The title under 2, 5 remains, so the store is
    // not empty.
    iptc.SetString(2, 120, "");
    EXPECT_FALSE(iptc.GetString(2, 120, value));
    EXPECT_FALSE(iptc.IsEmpty());
}

}  // namespace
