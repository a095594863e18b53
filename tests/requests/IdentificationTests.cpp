// Identification of files by extension, content, codec refinement and the
// trial read, through the read list as the facade uses it.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include "DispatchDoubles.h"
#include "FileFormat.h"
#include "FileUtility.h"
#include "HostAppHook.h"
#include "QFile.h"
#include "imaging/codec/GdiplusCodec.h"
#include "support/DialogTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Makes the list's external identification callable from the tests and adds a short way to
// register a format by number and extensions.
class CIdentifyingList final : public CFileFormat {
public:
    using CFileFormatList::IdentifyExternalFormat;
    // A failed assertion here leaves only this helper. The calling test goes on with the format
    // missing.
    void Add(uint32_t id, const char16_t* extensions) {
        ASSERT_EQ(AddFormat(EQiroFileFormats(id), FFMT_TYPE_STANDARD, FFMT_SUPPORT_BOTH, false, false,
                            (u"Format " + std::u16string(nexa::Utf8ToUtf16(std::to_string(id)))).c_str(), u"",
                            extensions, u"", nullptr, false)
                      .Take(),
                  0);
    }
};

// The length is given because the bytes hold zeros, at which a plain C string would end. Sixteen
// bytes are the 8-byte signature, a 4-byte chunk length and the chunk name.
const std::string kPngBytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
const std::string kJpegBytes("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);

// Runs the list against a recording codec whose answers each test sets through its fields, so that
// identification can be checked without real image data.
class Identification : public testsupport::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        m_folder = testsupport::FreshTestFolder();
        codec = new CRecordingCodec();
        // The fixture keeps its own reference, because the tests go on using the raw pointer while
        // the list holds the codec too. TearDown gives it back after the list has been reset.
        codec->AddRef();
        Prepare(list, codec);
    }
    void TearDown() override {
        list.Reset();
        codec->Release();
        fs::remove_all(m_folder);
    }
    // Shared by the fixture's list and the one with the built-in codec. The list is initialised
    // and given its codec before the formats go in; the test without a codec leaves out the second
    // call.
    void Prepare(CIdentifyingList& target, IImageCodec* with) {
        ASSERT_EQ(target.InitializeList().Take(), 0);
        ASSERT_EQ(target.Initialize(&hook, with).Take(), 0);
        target.Add(QFF_JPG, u".jpg");
        target.Add(QFF_PNG, u".png");
        target.Add(QFF_TIF, u".tif;.tiff");
        target.Add(QFF_RAWCAMERA, u".nef");
        target.Add(23, u".it23");
        target.Add(QFF_WPG, u".wpg");
    }
    std::u16string File(const std::string& name, const std::string& content) {
        // Binary mode writes the bytes unchanged, and a file of the same name is replaced. The
        // temporary stream closes at the end of this statement, so the file is complete when its
        // path is returned.
        std::ofstream(m_folder / name, std::ios::binary) << content;
        return nexa::Utf8ToUtf16((m_folder / name).string());
    }

    CHostAppHook hook;
    CRecordingCodec* codec = nullptr;
    CIdentifyingList list;
    fs::path m_folder;
};

TEST_F(Identification, ByNameContentAndRefinement) {
    struct Case {
        const char* name;
        // 0 leaves the choice to name and content.
        uint32_t hint;
        uint32_t content;  // what the codec recognises, asked with 0
        // Maps the format the codec is asked to refine to its answer. With no entry, the format
        // found so far stays.
        std::map<uint32_t, EQiroFileFormats> refinements;
        // 0 means no format. Content 901 gives 0 because no such format is registered. Content 23
        // gives 23 for "other.dat" but 0 for "brush.abr", unless the caller passes 23 as the hint.
        uint32_t expected;
    } cases[] = {
        // The name stands when the content tells nothing; the content wins over a name.
        {"photo.jpg", 0, 0, {}, QFF_JPG},
        {"photo.jpg", 0, QFF_PNG, {}, QFF_PNG},
        // A caller's hint is not second-guessed.
        {"photo.jpg", QFF_JPG, QFF_PNG, {}, QFF_JPG},
        {"noname", 0, QFF_PNG, {}, QFF_PNG},
        {"noname", 0, 901, {}, 0},
        // TIFF content is refined; its refinement stands, else TIFF stays.
        {"scan.tif", 0, 0, {{QFF_TIF, QFF_RAWCAMERA}}, QFF_RAWCAMERA},
        {"scan.tif", 0, QFF_TIF, {}, QFF_TIF},
        {"noname", 0, QFF_TIF, {{QFF_TIF, QFF_RAWCAMERA}}, QFF_RAWCAMERA},
        // A camera file is a TIFF by content: its name tells more.
        {"shot.nef", 0, QFF_TIF, {}, QFF_RAWCAMERA},
        // Brush files share the content of format 23.
        {"brush.abr", 0, 23, {}, 0},
        {"brush.QBR", 0, 23, {}, 0},
        {"brush.abr", 23, 0, {}, 23},
        {"other.dat", 0, 23, {}, 23},
        // WPG is confirmed by a trial read, which fails here.
        {"drawing.wpg", 0, 0, {}, 0},
        {"noname", 0, QFF_WPG, {}, 0},
    };
    // Makes the codec's read of WPG fail for the whole table. The other formats are not confirmed
    // by a read, so their rows are unaffected.
    codec->answers[QFF_WPG] = 539;
    for (const Case& c : cases) {
        const std::u16string path = File(c.name, "content");
        codec->identifyAs = EQiroFileFormats(c.content);
        // Replaces the whole map, so no refinement of an earlier row leaks into this one.
        codec->refinements = c.refinements;
        EXPECT_EQ(uint32_t(list.IdentifyFile(path.c_str(), EQiroFileFormats(c.hint))), c.expected)
            << c.name << " hint " << c.hint << " content " << c.content;
    }
    // The cast picks the overload that takes a path; a bare null pointer would fit the one taking
    // a file object as well.
    EXPECT_EQ(list.IdentifyFile(static_cast<const WCHAR*>(nullptr), QFF_NONE), QFF_NONE);
    const std::u16string missing = nexa::Utf8ToUtf16((m_folder / "missing.jpg").string());
    EXPECT_EQ(list.IdentifyFile(missing.c_str(), QFF_NONE), QFF_NONE);
}

TEST_F(Identification, WpgIsConfirmedByAnInformationRead) {
    const std::u16string path = File("drawing.wpg", "content");
    // The name alone suggests WPG here, and the codec's successful read confirms it. Exactly one
    // decode is allowed for that.
    EXPECT_EQ(list.IdentifyFile(path.c_str(), QFF_NONE), QFF_WPG);
    ASSERT_EQ(codec->Count("Decode"), 1);
    EXPECT_EQ(codec->calls.back().format, uint32_t(QFF_WPG));
    codec->answers[QFF_WPG] = 539;
    EXPECT_EQ(list.IdentifyFile(path.c_str(), QFF_NONE), QFF_NONE);
    // A path longer than the request's field is never cut: no read, no format.
    fs::path deep = m_folder;
    // Five nested folders of 110 characters make a path of over 550, while each single name stays
    // short enough for common file systems.
    for (int i = 0; i < 5; ++i) deep /= std::string(110, char('a' + i));
    fs::create_directories(deep);
    const std::u16string longPath = nexa::Utf8ToUtf16((deep / "drawing.wpg").string());
    // The file does exist, so the refusal below comes from the length of its path and not from a
    // missing file.
    std::ofstream(deep / "drawing.wpg") << "content";
    // Removes the failing answer set above. A read would now succeed, so no format together with
    // an unchanged decode count shows that no read was tried.
    codec->answers.clear();
    const int decodes = codec->Count("Decode");
    EXPECT_EQ(list.IdentifyFile(longPath.c_str(), QFF_NONE), QFF_NONE);
    EXPECT_EQ(codec->Count("Decode"), decodes);
}

// Counterpart to the "brush.abr" row of the table: once format 23 itself lists the extension, the
// same name and content give 23 instead of nothing.
TEST_F(Identification, RegisteredBrushExtensionKeepsItsFormat) {
    list.Add(23, u".abr");
    codec->identifyAs = EQiroFileFormats(23);
    EXPECT_EQ(list.IdentifyFile(File("brush.abr", "content").c_str(), QFF_NONE), EQiroFileFormats(23));
}

TEST_F(Identification, AnEmptyFileOfAKnownFormatRunsTheDropFileDialogOnce) {
    codec->identifyAs = QFF_JPG;
    EXPECT_EQ(list.IdentifyFile(File("empty.jpg", "").c_str(), QFF_NONE), QFF_NONE);
    // Comparing the whole list catches a second dialog as well as a missing one.
    EXPECT_EQ(AfxGetDialogJournal().dialogs, std::vector<UINT>{21460});
    // No dialog when the format is unknown or the file holds bytes.
    AfxGetDialogJournal().Clear();
    // The codec is still set to answer JPG, yet no dialog is expected. For an empty file, a format
    // must be known from the name or the hint to count here.
    EXPECT_EQ(list.IdentifyFile(File("empty.xyz", "").c_str(), QFF_NONE), QFF_NONE);
    EXPECT_EQ(list.IdentifyFile(File("full.jpg", "content").c_str(), QFF_NONE), QFF_JPG);
    EXPECT_TRUE(AfxGetDialogJournal().dialogs.empty());
    // The given hint counts as a known format.
    EXPECT_EQ(list.IdentifyFile(File("empty.bin", "").c_str(), QFF_PNG), QFF_NONE);
    EXPECT_EQ(AfxGetDialogJournal().dialogs, std::vector<UINT>{21460});
}

TEST_F(Identification, TheBuiltInCodecReadsTheContent) {
    CComPtr<IImageCodec> builtIn(new CGdiplusCodec());
    // Declared after the codec pointer and therefore destroyed before it, so the codec outlives
    // the list even if the test ends early.
    CIdentifyingList real;
    Prepare(real, builtIn);
    // Both names contradict their bytes, so the right answer can come only from the content.
    EXPECT_EQ(real.IdentifyFile(File("png.jpg", kPngBytes).c_str(), QFF_NONE), QFF_PNG);
    EXPECT_EQ(real.IdentifyFile(File("jpeg.png", kJpegBytes).c_str(), QFF_NONE), QFF_JPG);
    EXPECT_EQ(real.IdentifyFile(File("empty.jpg", "").c_str(), QFF_NONE), QFF_NONE);
    // By file object a hint stands unless it is one the codec refines.
    CQFileDisk file(File("png.tif", kPngBytes).c_str());
    EXPECT_EQ(real.IdentifyFile(&file, QFF_NONE), QFF_PNG);
    EXPECT_EQ(real.IdentifyFile(&file, QFF_JPG), QFF_JPG);
    EXPECT_EQ(real.IdentifyFile(&file, QFF_TIF), QFF_PNG);
    real.Reset();
}

TEST_F(Identification, WithoutACodecOnlyAHintIdentifies) {
    CIdentifyingList bare;
    ASSERT_EQ(bare.InitializeList().Take(), 0);
    bare.Add(QFF_JPG, u".jpg");
    // Name and bytes both say JPEG, yet without a codec neither is used for a file object. A hint
    // is returned if this list has the format: JPG is registered here, PNG is not.
    CQFileDisk file(File("photo.jpg", kJpegBytes).c_str());
    EXPECT_EQ(bare.IdentifyFile(&file, QFF_NONE), QFF_NONE);
    EXPECT_EQ(bare.IdentifyFile(&file, QFF_JPG), QFF_JPG);
    EXPECT_EQ(bare.IdentifyFile(&file, QFF_PNG), QFF_NONE);
    bare.Reset();
}

TEST_F(Identification, ExternalFormatsNeedThePluginCoder) {
    EXPECT_EQ(list.IdentifyExternalFormat(u"a.plg", nullptr).Take(), QERR::InvalidArgument);
    // Starts as a real format, so that finding none afterwards proves the call wrote its result.
    EQiroFileFormats found = QFF_JPG;
    EXPECT_EQ(list.IdentifyExternalFormat(u"a.plg", &found).Take(), 0);
    EXPECT_EQ(found, QFF_NONE);
}

TEST_F(Identification, TheFacadeAsksItsReadList) {
    // The singleton must be created before Instance is called. The reference taken from it is
    // invalid once DeleteSingleton has run at the end.
    ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
    CFileUtility& facade = CFileUtility::Instance();
    ASSERT_EQ(facade.Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
    // With no ids given, the read list still ends up holding PNG, as the identification below
    // needs it.
    ASSERT_EQ(facade.ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
    EXPECT_EQ(facade.IdentifyFile(nullptr, QFF_NONE), QFF_NONE);
    EXPECT_EQ(facade.IdentifyFile(File("png.jpg", kPngBytes).c_str(), QFF_NONE), QFF_PNG);
    CFileUtility::DeleteSingleton();
}

}  // namespace
