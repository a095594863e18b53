// Transform and metadata requests against a recording codec: what reaches
// the codec, that a transform replaces the file only after the codec wrote
// the temporary file beside it, and that every failure leaves the file and
// its folder as they were.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include "DispatchDoubles.h"
#include "FileTransform.h"
#include "FileUtility.h"
#include "FileUtilityInternals.h"
#include "HostAppHook.h"
#include "atlcomtime.h"
#include "requests/support/MovableBlock.h"
#include "support/TempRegistry.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;

constexpr char kOld[] = "the old file";

// Gives each test a fresh folder holding only f.jpg, a newly created facade and a recording codec
// installed in it. A test sets the codec's hooks, calls the facade, then compares the answer, the
// codec's records and the folder as it now stands on disk.
class FileChanges : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = testsupport::FreshTestFolder();
        ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
        ASSERT_EQ(Facade().Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
        codec = new CRecordingCodec();
        // The fixture's own reference keeps the codec readable for as long as the test runs,
        // whatever the facade does with its pointer; TearDown gives it back.
        codec->AddRef();
        FileUtilityInternals::UseCodec(Facade(), codec);
        std::ofstream(m_folder / "f.jpg", std::ios::binary) << kOld;
    }
    // The singleton goes first, while the fixture still holds the codec, so nothing the facade
    // does on its way out can meet a codec already freed.
    void TearDown() override {
        CFileUtility::DeleteSingleton();
        codec->Release();
        fs::remove_all(m_folder);
    }

    static CFileUtility& Facade() { return CFileUtility::Instance(); }
    std::u16string Path(const char* name = "f.jpg") const { return nexa::Utf8ToUtf16((m_folder / name).string()); }
    // Opens the file anew on each call, so it sees a replaced file. A missing file reads as an
    // empty string, which differs from kOld and so fails the comparison too.
    std::string Content() const {
        std::ifstream in(m_folder / "f.jpg", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Counts folder entries, subfolders included but not what is in them; a temporary file left
    // behind shows as one too many.
    size_t FileCount() const { return size_t(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator())); }

    CRecordingAppHook hook;
    CRecordingCodec* codec = nullptr;
    fs::path m_folder;
};

TEST_F(FileChanges, TheCodecWritesTheTemporaryFileBesideAndCommitPutsItInPlace) {
    codec->transforming = [](const WCHAR* target) {
        std::ofstream(nexa::Utf16ToUtf8(target), std::ios::binary | std::ios::trunc) << "turned";
        return QERR::Success;
    };
    ASSERT_EQ(Facade().TransformFile(Path().c_str(), eTransformRotate270).Take(), 0);
    ASSERT_EQ(codec->transforms.size(), 1u);
    EXPECT_EQ(codec->transforms[0].source, Path());
    EXPECT_EQ(codec->transforms[0].transform, int(eTransformRotate270));
    const fs::path target = nexa::Utf16ToUtf8(codec->transforms[0].target);
    EXPECT_EQ(target.parent_path(), m_folder);
    // rfind with position 0 can match only at the start, so this is a prefix test: a name without
    // the prefix gives npos, not 0.
    EXPECT_EQ(target.filename().string().rfind("QRO", 0), 0u) << target;
    EXPECT_EQ(Content(), "turned");
    EXPECT_EQ(FileCount(), 1u);
}

// The codec's own failure is the answer; anything else it throws is 217.
TEST_F(FileChanges, AFailingTransformKeepsTheFileAndLeavesNoTemporaryFile) {
    // A case fails either through the returned answer or through raise. Where raise is set the
    // answer is 0, so the expected code can come only from the exception.
    struct SCase {
        const char* name;
        QiroErrorCode answer;
        std::function<void()> raise;
        QiroErrorCode expected;
    } cases[] = {
        {"answers an error", 537, nullptr, 537},
        {"raises a code", 0, [] { throw CQException(541); }, 541},
        {"raises something else", 0, [] { throw std::runtime_error("codec"); }, QERR::WriteFailed},
        {"runs out of memory", 0, [] { throw std::bad_alloc(); }, QERR::WriteFailed},
    };
    for (const SCase& c : cases) {
        // A null raise leaves the function empty, so the first case throws nothing and its 537
        // comes from the return value.
        codec->raise = c.raise;
        codec->transforming = [&c](const WCHAR* target) {
            // Leaves a partly written target before the error is returned, so there is something
            // for the facade to remove.
            std::ofstream(nexa::Utf16ToUtf8(target), std::ios::binary | std::ios::trunc) << "half";
            return c.answer;
        };
        EXPECT_EQ(Facade().TransformFile(Path().c_str(), eTransformFlipHorizontal).Take(), c.expected) << c.name;
        EXPECT_EQ(Content(), kOld) << c.name;
        EXPECT_EQ(FileCount(), 1u) << c.name;
    }
}

TEST_F(FileChanges, ATargetThatCannotBeReplacedNeverReachesTheCodec) {
    // A folder under a picture's name cannot be replaced by a file; it also makes the entry count
    // 2 from here on.
    fs::create_directory(m_folder / "folder.jpg");
    fs::permissions(m_folder / "f.jpg", fs::perms(0444));
    struct SCase {
        std::u16string path;
        QiroErrorCode expected;
    } cases[] = {{Path(), QERR::ReadOnlyTarget}, {Path("folder.jpg"), QERR::ReadOnlyTarget},
                 {u"", QERR::InvalidArgument}, {Path("missing/f.jpg"), QERR::SaveFailed}};
    for (const SCase& c : cases)
        EXPECT_EQ(Facade().TransformFile(c.path.c_str(), eTransformRotate90).Take(), c.expected) << nexa::Utf16ToUtf8(c.path);
    // Asked apart from the table, whose u16string paths cannot hold a null pointer.
    EXPECT_EQ(Facade().TransformFile(nullptr, eTransformRotate90).Take(), QERR::InvalidArgument);
    EXPECT_TRUE(codec->transforms.empty());
    EXPECT_EQ(Content(), kOld);
    EXPECT_EQ(FileCount(), 2u);
    fs::permissions(m_folder / "f.jpg", fs::perms(0644));
}

// Nothing to write asks nothing of the codec; an EXIF block alone is
// something to write and goes to it with the date and record as given.
TEST_F(FileChanges, MetadataReachesTheCodecWhenThereIsSomethingToWrite) {
    const COleDateTime date(2024, 5, 17, 12, 30, 0);
    CIPTC* iptc = reinterpret_cast<CIPTC*>(&hook);  // passed through, never read
    // Only the block's identity counts: its 16 bytes are not filled, and the codec's record is
    // compared with this pointer.
    nexa::CMovableBlock exif(16);
    ASSERT_TRUE(exif);
    struct SCase {
        const char* name;
        // Chooses UpdateMetadataEx, the call that takes an EXIF block, so each case with withExif
        // set must set this as well.
        bool extended;
        const COleDateTime* date;
        bool withExif;
        CIPTC* iptc;
        bool reachesCodec;
    } cases[] = {
        {"nothing", false, nullptr, false, nullptr, false},
        {"nothing, extended", true, nullptr, false, nullptr, false},
        {"a date", false, &date, false, nullptr, true},
        {"a record", false, nullptr, false, iptc, true},
        {"an EXIF block alone", true, nullptr, true, nullptr, true},
        {"everything", true, &date, true, iptc, true},
    };
    for (const SCase& c : cases) {
        // Drops the earlier case's record, so a size of 0 or 1 speaks for this case alone.
        codec->metadata.clear();
        const QMMBlock block = c.withExif ? QMMBlock(exif.Get()) : QMMBlock();
        const QiroErrorCode code = c.extended ? Facade().UpdateMetadataEx(Path().c_str(), c.date, block, c.iptc, QFF_JPG).Take()
                                              : Facade().UpdateMetadata(Path().c_str(), c.date, c.iptc, QFF_JPG).Take();
        EXPECT_EQ(code, 0) << c.name;
        ASSERT_EQ(codec->metadata.size(), c.reachesCodec ? 1u : 0u) << c.name;
        if (!c.reachesCodec) continue;
        const CRecordingCodec::SMetadataCall& call = codec->metadata[0];
        EXPECT_EQ(call.path, Path()) << c.name;
        // Addresses are compared, so a date copied on the way to the codec would fail here even
        // with an equal value.
        EXPECT_EQ(call.date, c.date) << c.name;
        EXPECT_EQ(call.exif, c.withExif ? exif.Get() : nullptr) << c.name;
        EXPECT_EQ(call.iptc, c.iptc) << c.name;
        EXPECT_EQ(call.format, QFF_JPG) << c.name;
    }
}

TEST_F(FileChanges, MetadataAnswersWhatTheCodecAnswersAndAnyOtherFailureIs217) {
    const COleDateTime date(2024, 5, 17, 12, 30, 0);
    codec->metadataAnswer = 537;
    EXPECT_EQ(Facade().UpdateMetadata(Path().c_str(), &date, nullptr, QFF_JPG).Take(), 537);
    // Back to success, so that the failures below can come only from what raise throws.
    codec->metadataAnswer = QERR::Success;
    codec->raise = [] { throw std::runtime_error("codec"); };
    EXPECT_EQ(Facade().UpdateMetadataEx(Path().c_str(), &date, QMMBlock(), nullptr, QFF_JPG).Take(), QERR::WriteFailed);
    codec->raise = [] { throw CQException(541); };
    EXPECT_EQ(Facade().UpdateMetadata(Path().c_str(), &date, nullptr, QFF_JPG).Take(), 541);
}

}  // namespace

namespace {

// The version query reads the caller's request and leaves the version as the
// caller set it; the request gets its own conduit back, whatever the answer.
TEST_F(FileChanges, TheVersionQueryLeavesTheVersionAndTheCallersConduit) {
    EXPECT_EQ(Facade().GetLUMFileVersion(nullptr, nullptr).Take(), QERR::InvalidArgument);
    CRecordingConduit callers;
    struct SCase {
        const char* file;
        bool answers;
    } cases[] = {{"f.jpg", true}, {"missing.lum", false}};
    for (const SCase& c : cases) {
        tSFILEREQUEST request;
        ASSERT_EQ(Facade().GetReadFormats()->InitializeFileRequest(&request, callers.Record(), nullptr).Take(), 0);
        wcscpy_bounded(request.szPath, 513, Path(c.file).c_str());
        // An arbitrary mark: a write of any other value to the version, on success or failure,
        // would show.
        int32_t version = 77;
        const QiroErrorCode code = Facade().GetLUMFileVersion(&request, &version).Take();
        // f.jpg holds plain text, yet the query answers 0 for it; the missing file may give any
        // non-zero code.
        EXPECT_EQ(code == 0, c.answers) << c.file << ": " << code;
        EXPECT_EQ(version, 77) << c.file;
        EXPECT_EQ(request.pConduit, callers.Record()) << c.file;
        if (c.answers) EXPECT_EQ(request.pFile, nullptr) << c.file << ": the file object was not cleaned up";
        // Runs for both cases, and only after the checks, which must see the request as the query
        // left it.
        Facade().GetReadFormats()->CleanupFile(&request, nullptr);
    }
}

}  // namespace
