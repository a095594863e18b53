// The facade's flat saves end to end: refused arguments create no file and
// leave an existing target byte for byte; a read-only target, a folder and
// a failing encoder keep the old file and leave no temporary file; the new
// file takes the old one's mode and replaces the file a link names; memory
// saves; and a brush save through a serving codec of format 45.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "EncodeParms.h"
#include "FacadeTestSupport.h"
#include "ImageInfo.h"
#include "NexaErrorCodes.h"
#include "QColorRef.h"
#include "QFile.h"
#include "QRowIterator.h"
#include "requests/TestCodecLog.h"
#include "afxdriver.h"
#include "wstr.h"

// Shared with the serving codec module: the brush test sets what the codec should answer and reads
// back what the codec recorded.
extern "C" STestDecodeScript g_requestsTestDecodeScript;

namespace {

namespace fs = std::filesystem;

// Twelve bytes that are no picture and do not begin with "BM", so an untouched target and a
// replaced one cannot be confused.
constexpr const char kOld[] = "the old file";

class FlatSaveTest : public FacadeFolderTest {
protected:
    // The facade is not started here, because the brush test has to fill the script and place its
    // module first.
    void SetUp() override {
        FacadeFolderTest::SetUp();
        m_files = m_root / "files";
        fs::create_directories(m_files);
        AfxGetDialogJournal().Clear();
    }
    // The facade with the built-in codec, or with the serving module's.
    void StartFacade(bool serving = false) {
        // Placed before the singleton is created and initialized, so the module is already there
        // when the facade sets up its formats.
        if (serving) Place("Serving", m_module, "NexaImageFormats");
        ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
        facade = &CFileUtility::Instance();
        ASSERT_EQ(facade->Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
        ASSERT_EQ(facade->ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
    }

    std::u16string Path(const std::string& name) const { return nexa::Utf8ToUtf16((m_files / name).string()); }
    // Truncates a file that exists, so each case starts from the same bytes. The temporary stream
    // closes with the statement, which puts them on disk before the save.
    void PutOld(const std::string& name) const { std::ofstream(m_files / name, std::ios::binary) << kOld; }
    // A file that cannot be opened reads as an empty string, which differs from kOld and so fails
    // the comparison.
    std::string Content(const std::string& name) const {
        std::ifstream in(m_files / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Files in the folder besides the ones a test made: a temporary left behind.
    size_t FileCount() const {
        // Counts direct entries, folders and links included, and does not descend into subfolders.
        return size_t(std::distance(fs::directory_iterator(m_files), fs::directory_iterator()));
    }

    // Hands the result back untaken; the caller calls Take to get the code it compares.
    CErrorAutoThrow Save(const std::u16string& path, CRowIterator& image, SEncodeParms* parms,
                         SThumbnailSpecs* specs = nullptr) {
        return facade->SaveImageFlat(path.c_str(), image, parms, specs, nullptr, nullptr, nullptr, true);
    }

    static CRowIterator Picture(LONG width = 6, LONG height = 4) {
        CRowIterator image;
        // One colour for the whole picture, so any pixel can be checked whatever the row order.
        // Rows hold blue first, so their first byte is 0x90.
        const CColorRef shade(0x30, 0x60, 0x90);
        EXPECT_EQ(image.Create(width, height, eQPF_24BitRGB, &shade).Take(), 0);
        return image;
    }

    CFileUtility* facade = nullptr;
    fs::path m_files;
};

}  // namespace

TEST_F(FlatSaveTest, RefusedSavesCreateNoFileAndLeaveTheTargetAlone) {
    StartFacade();
    // The file name alone has 604 characters, before the folder is added.
    const std::u16string tooLong = Path(std::string(600, 'a') + ".bmp");
    struct Case {
        const char* name;
        const WCHAR* path;
        bool raster;
        uint32_t parmsSize;  // 0: no parameters
        // Any other value is a switch, not a size: 1 passes a record whose size field is 0.
        uint32_t specsSize;  // 0: no thumbnail record
        uint32_t format;
        QiroErrorCode code;
    } cases[] = {
        {"empty path", u"", true, SEncodeParms::kSize, 0, 3, QERR::EmptyPath},
        {"null path", nullptr, true, SEncodeParms::kSize, 0, 3, QERR::EmptyPath},
        {"an image without a raster", u"old.bmp", false, SEncodeParms::kSize, 0, 3, QERR::InvalidArgument},
        {"no parameters", u"old.bmp", true, 0, 0, 3, QERR::InvalidArgument},
        {"parameters of 1887 bytes", u"old.bmp", true, 1887, 0, 3, QERR::InvalidArgument},
        {"a thumbnail record of size 0", u"old.bmp", true, SEncodeParms::kSize, 1, 3, QERR::InvalidArgument},
        {"a path longer than the request holds", tooLong.c_str(), true, SEncodeParms::kSize, 0, 3,
         QERR::InvalidArgument},
        {"a format no list writes", u"old.bmp", true, SEncodeParms::kSize, 0, 9999, QERR::InvalidArgument},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so that damage done by one case cannot show up in the next.
        PutOld("old.bmp");
        // Taken after PutOld, so old.bmp is already counted in the first case too.
        const size_t files = FileCount();
        // A path starting with 'o' stands for old.bmp in the test folder. Other paths go through
        // as they are, and a null one becomes an empty string here but is still passed as null
        // below.
        std::u16string path = c.path && c.path[0] == u'o' ? Path("old.bmp") : std::u16string(c.path ? c.path : u"");
        CRowIterator image = c.raster ? Picture() : CRowIterator();
        CEncodeParmsHolder parms(EQiroFileFormats(c.format));
        // Overwrites the size after the holder is built, so only that field is off. With 0 the
        // holder is not passed at all.
        parms->size = c.parmsSize;
        SThumbnailSpecs specs{};
        // Filled in for each case, though the record is handed over only when specsSize is not 0.
        specs.dib.size = c.specsSize == 1 ? 0 : SDibSpecs::kSize;
        const QiroErrorCode code = facade
                                       ->SaveImageFlat(c.path ? path.c_str() : nullptr, image,
                                                       c.parmsSize ? parms.Get() : nullptr,
                                                       c.specsSize ? &specs : nullptr, nullptr, nullptr, nullptr, true)
                                       .Take();
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(Content("old.bmp"), kOld) << c.name;
        EXPECT_EQ(FileCount(), files) << c.name << ": a file was created";
        EXPECT_TRUE(AfxGetDialogJournal().messageBoxes.empty()) << c.name << ": asked before the check";
    }
}

TEST_F(FlatSaveTest, ANoToAQuestionEndsTheSaveWithoutAFile) {
    StartFacade();
    PutOld("old.gif");
    CAnswerScriptDriver no(CAnswerScriptDriver::Standing::No);
    CDialogDriverScope scope(&no);
    // One target exists and one does not: the first must keep its content, the second must not
    // appear. The 24-bit picture has to lose colours for GIF, which is what raises the question.
    for (const char* name : {"old.gif", "new.gif"}) {
        AfxGetDialogJournal().Clear();
        CRowIterator image = Picture();
        CEncodeParmsHolder parms(QFF_GIF);
        EXPECT_EQ(Save(Path(name), image, parms.Get()).Take(), QERR::Cancelled) << name;
        EXPECT_EQ(AfxGetDialogJournal().messageBoxes.size(), 1u) << name;
    }
    EXPECT_EQ(Content("old.gif"), kOld);
    EXPECT_FALSE(fs::exists(m_files / "new.gif"));
    // Only old.gif remains, so the cancelled saves left no temporary file either.
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(FlatSaveTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    StartFacade();
    struct Case {
        const char* name;
        const char* file;
        // Also decides the checks after the save: a folder has no old content to compare and must
        // instead still be a folder.
        mode_t mode;          // 0: a folder
        rlim_t fileSizeLimit;  // 0: none; else the encoder's write runs out of room
    } cases[] = {
        {"a read-only target", "old.png", 0444, 0},
        {"a folder", "folder.png", 0, 0},
        {"a write that runs out of room", "old.bmp", 0644, 64},
    };
    for (const Case& c : cases) {
        if (c.mode) {
            PutOld(c.file);
            // The folder around the file stays writable, so it is the file's own mode that has to
            // stop the save.
            fs::permissions(m_files / c.file, fs::perms(c.mode));
        } else {
            fs::create_directories(m_files / c.file);
        }
        const size_t files = FileCount();
        // 40 by 30 pixels of 3 bytes make 3600 bytes of pixel data, far beyond the 64 bytes
        // allowed in the last case.
        CRowIterator image = Picture(40, 30);
        // BMP for the limited write, as its uncompressed pixels are sure to pass the limit; PNG
        // matches the other two names.
        CEncodeParmsHolder parms(c.fileSizeLimit ? QFF_BMP : QFF_PNG);
        rlimit previous{};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        // Passing the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
        // it lets the write fail with an error the encoder can report.
        auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.fileSizeLimit) {
            // Only the soft limit is lowered. The hard one stays, so the old value can be restored
            // without privileges.
            rlimit limit{c.fileSizeLimit, previous.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Nothing but the save runs under the limit, which applies to every file the process
        // writes.
        const QiroErrorCode code = Save(Path(c.file), image, parms.Get()).Take();
        ::setrlimit(RLIMIT_FSIZE, &previous);
        // Put back after the limit is lifted; the other way round, a write in between could end
        // the process.
        std::signal(SIGXFSZ, previousHandler);
        EXPECT_EQ(code, QERR::SaveFailed) << c.name;
        if (c.mode) { EXPECT_EQ(Content(c.file), kOld) << c.name; }
        EXPECT_TRUE(c.mode || fs::is_directory(m_files / c.file)) << c.name;
        EXPECT_EQ(FileCount(), files) << c.name << ": a temporary file is left";
        if (c.mode) fs::permissions(m_files / c.file, fs::perms(0644));
    }
}

TEST_F(FlatSaveTest, TheNewFileTakesTheOldOnesModeAndPlaceThroughALink) {
    StartFacade();
    PutOld("kept.bmp");
    // 0640 differs from the 0644 a new file gets below, so a mode that was not carried over would
    // show.
    fs::permissions(m_files / "kept.bmp", fs::perms(0640));
    fs::create_directories(m_files / "real");
    PutOld("real/target.bmp");
    fs::create_symlink(m_files / "real" / "target.bmp", m_files / "link.bmp");
    // Fixes the mode expected of new.bmp whatever the caller's umask: 0666 without 022 is 0644.
    const mode_t previous = ::umask(022);
    for (const char* name : {"kept.bmp", "new.bmp", "link.bmp"}) {
        CRowIterator image = Picture();
        CEncodeParmsHolder parms(QFF_BMP);
        ASSERT_EQ(Save(Path(name), image, parms.Get()).Take(), 0) << name;
    }
    ::umask(previous);
    EXPECT_EQ(fs::status(m_files / "kept.bmp").permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(m_files / "new.bmp").permissions(), fs::perms(0644));
    EXPECT_TRUE(fs::is_symlink(m_files / "link.bmp")) << "the link stays a link";
    EXPECT_EQ(Content("real/target.bmp").substr(0, 2), "BM") << "the linked file is replaced";
    EXPECT_EQ(FileCount(), 4u) << "the kept file, the new one, the folder and the link: nothing else";

    // Reads the replaced file back, to show that it holds a whole picture and not just new leading
    // bytes.
    CRowIterator reopened;
    ASSERT_EQ(facade->OpenImageFlat(Path("kept.bmp").c_str(), reopened, QFF_NONE, nullptr, nullptr, true, nullptr,
                                    nullptr, false, false, false)
                  .Take(),
              0);
    EXPECT_EQ(reopened.GetWidth(), 6);
}

TEST_F(FlatSaveTest, MemorySavesFillTheCallersFileObject) {
    StartFacade();
    CRowIterator image = Picture(5, 3);
    CEncodeParmsHolder parms(QFF_PNG);
    EXPECT_EQ(facade->SaveImageFlatMem(nullptr, image, nullptr, parms.Get(), nullptr, nullptr, nullptr, nullptr, false)
                  .Take(),
              QERR::InvalidArgument);
    CQFileMemory file;
    ASSERT_EQ(facade->SaveImageFlatMem(&file, image, nullptr, parms.Get(), nullptr, nullptr, nullptr, nullptr, false)
                  .Take(),
              0);
    CRowIterator reopened;
    // Reads from the object the save has just filled, without the test moving its position in
    // between.
    ASSERT_EQ(facade->OpenImageFlatMem(&file, reopened, QFF_NONE, nullptr, nullptr, nullptr, nullptr).Take(), 0);
    EXPECT_EQ(reopened.GetWidth(), 5);
    EXPECT_EQ(reopened.GetHeight(), 3);
    const BYTE* row = nullptr;
    ASSERT_EQ(reopened.GetRow(row, 0).Take(), 0);
    EXPECT_EQ(row[0], 0x90);
    reopened.ReleaseRow(0);

    CEncodeParmsHolder small(QFF_PNG);
    // The file object and the image are the ones that worked above, so the refusal can only come
    // from the size.
    small->size = 1887;
    EXPECT_EQ(facade->SaveImageFlatMem(&file, image, nullptr, small.Get(), nullptr, nullptr, nullptr, nullptr, false)
                  .Take(),
              QERR::InvalidArgument);
}

TEST_F(FlatSaveTest, BrushFilesGoToTheirFormatWithTheirSettings) {
    // The script is global and may hold an earlier test's values, so it is reset first. canWrite
    // is set before the facade starts.
    g_requestsTestDecodeScript = STestDecodeScript();
    g_requestsTestDecodeScript.canWrite = true;
    StartFacade(true);
    const SBrushData brush{{1, 2, 3, 4, 5, 6, 7, 8}};
    CRowIterator image = Picture(7, 2);
    // The image is valid here and the path is valid in the next call, so each code answers one
    // fault.
    EXPECT_EQ(facade->SaveBrushFile(u"", image, brush, nullptr, nullptr).Take(), QERR::EmptyPath);
    CRowIterator none;
    EXPECT_EQ(facade->SaveBrushFile(Path("a.brush").c_str(), none, brush, nullptr, nullptr).Take(),
              QERR::InvalidArgument);
    // Both refusals came before the codec was asked to encode.
    EXPECT_EQ(g_requestsTestDecodeScript.encodes, 0);

    ASSERT_EQ(facade->SaveBrushFile(Path("a.brush").c_str(), image, brush, nullptr, nullptr).Take(), 0);
    // A reference, not a copy, so it shows what the codec records in the global.
    const STestDecodeScript& seen = g_requestsTestDecodeScript;
    EXPECT_EQ(seen.encodes, 1);
    EXPECT_EQ(seen.encodedFormat, 45u);
    EXPECT_EQ(seen.encodedCompression, 9u);
    EXPECT_EQ(seen.encodedVersion, 6u);
    EXPECT_EQ(std::memcmp(seen.encodedBrush, brush.bytes, sizeof brush.bytes), 0);
    EXPECT_FALSE(seen.encodedComposite);
    EXPECT_EQ(seen.encodedFlags, 0x11000001u) << "writer, thumbnail wanted, layered target";
    EXPECT_EQ(seen.encodedWidth, 7);
    EXPECT_EQ(seen.encodedShade, 0x90);
    // The text has 28 characters; the 29th byte is its terminating null, which the codec writes
    // too.
    EXPECT_EQ(Content("a.brush"), std::string("encoded by the serving codec", 29));

    PutOld("b.brush");
    // The facade is expected to pass the encoder's own code on unchanged.
    g_requestsTestDecodeScript.encodeResult = 217;
    EXPECT_EQ(facade->SaveBrushFile(Path("b.brush").c_str(), image, brush, nullptr, nullptr).Take(), 217);
    EXPECT_EQ(Content("b.brush"), kOld) << "a failing encoder keeps the old file";
    // The two files are a.brush from the save that worked and b.brush with its old content.
    EXPECT_EQ(FileCount(), 2u) << "and leaves no temporary file";
}
