// Save options: stored answers, the dialog's answers and what is kept.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "DispatchDoubles.h"
#include "FileFormat.h"
#include "HostAppHook.h"
#include "support/DialogTestSupport.h"

using testsupport::DialogTest;
using testsupport::MakeRecord;

namespace {

constexpr UINT kExtraButton = 21200;

// The hook records the reads and writes of stored options, and user answers the dialogs. SetUp
// attaches hook and codec but registers no format, which the save options do not need; the decode
// test fills the list itself.
class SaveOptionsTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_EQ(list.Initialize(&hook, &m_codec).Take(), 0);
    }
    size_t ProfileWrites() const {
        size_t n = 0;
        for (const SProfileCall& call : hook.Calls())
            n += call.kind == SProfileCall::WriteInt || call.kind == SProfileCall::WriteString;
        return n;
    }
    // Queues the click for a dialog that opens later, so button is captured by value: the
    // parameter is gone by the time the step runs.
    void Press(UINT button) {
        user.Then([button](CDialogSession& s) { s.Click(button); });
    }

    CRecordingAppHook hook;
    CRecordingCodec m_codec;
    CFileFormat list;
};

}  // namespace

TEST_F(SaveOptionsTest, PersistWithoutDialogAnswersTheStoredOptions) {
    hook.Profile().WriteInt(u"Encoding\\JPG", u"CompressionFactor", 33);
    // The record starts as PNG with compression 7 to show that old content does not survive: it
    // comes back as JPG with the stored quality 33, sub-type 70 without a stored value, and
    // compression 0.
    SEncodeParms parms = MakeRecord(QFF_PNG);
    parms.compression = 7;  // the caller's former content is replaced
    CDialogDriverScope scope(&user);
    ASSERT_EQ(list.GetFormatSaveOptions(QFF_JPG, &parms, nullptr, false, false, true).Take(), 0);
    EXPECT_EQ(parms.formatId, QFF_JPG);
    EXPECT_EQ(parms.quality, 33);
    EXPECT_EQ(parms.subType, 70u);
    EXPECT_EQ(parms.compression, 0u);
    EXPECT_TRUE(AfxGetDialogJournal().dialogs.empty());
    EXPECT_EQ(list.GetFormatSaveOptions(QFF_JPG, nullptr, nullptr, true, false, true).Take(), QERR::InvalidArgument);
}

TEST_F(SaveOptionsTest, AnswersOfTheDialogAndWhatIsStored) {
    struct Case {
        const char* name;
        EQiroFileFormats format;
        bool persist;
        bool extra;
        UINT button;  // 0: no dialog is expected
        QiroErrorCode result;
        bool stored;
    } cases[] = {
        {"OK with persist stores the answer", QFF_JPG, true, false, IDOK, 0, true},
        {"OK without persist stores nothing", QFF_JPG, false, false, IDOK, 0, false},
        {"Cancel stores nothing", QFF_TIF, true, false, IDCANCEL, QERR::Cancelled, false},
        {"the extra button stores nothing", QFF_JPG, true, true, kExtraButton, QERR::ExtraButton, false},
        {"the extra button of PNG", QFF_PNG, true, true, kExtraButton, QERR::ExtraButton, false},
        {"format 76 never shows the extra button", QFF_MPO, true, true, IDCANCEL, QERR::Cancelled, false},
        {"format 77 takes the JPEG dialog with the extra button", QFF_JPS, true, true, kExtraButton, QERR::ExtraButton, false},
        {"format 78 never shows the extra button", QFF_PNS, true, true, IDCANCEL, QERR::Cancelled, false},
        {"a format without a dialog", QFF_RAWCAMERA, true, false, 0, QERR::InvalidArgument, false},
        {"a format outside the dialogs", EQiroFileFormats(80), true, false, 0, QERR::InvalidArgument, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hook and journal keep their records across the loop, so both are emptied, or a write or
        // dialog of one case would count in the next.
        hook.ClearCalls();
        AfxGetDialogJournal().Clear();
        CScriptedDialogDriver driver;
        bool extraShown = false;
        if (c.button)
            driver.Then([&](CDialogSession& s) {
                extraShown = s.Exists(kExtraButton);
                s.Click(c.button);
            });
        CDialogDriverScope scope(&driver);
        SEncodeParms parms = MakeRecord(c.format);
        // The last two rows have no dialog to answer but still ask for persist; their calls show
        // that the store is read even when the format is refused with InvalidArgument.
        EXPECT_EQ(list.GetFormatSaveOptions(c.format, &parms, nullptr, true, c.extra, c.persist).Take(), c.result);
        EXPECT_EQ(AfxGetDialogJournal().dialogs.size(), c.button ? 1u : 0u);
        EXPECT_EQ(ProfileWrites() > 0, c.stored);
        // Formats 76 and 78 ask for the extra button and are cancelled, so here it must be absent
        // from the dialog: had it been there, extraShown would be true against IDCANCEL.
        EXPECT_EQ(extraShown, c.button == kExtraButton);
        // The stored options were read first whenever persist was asked.
        EXPECT_EQ(hook.Calls().empty(), !c.persist);
    }
}

TEST_F(SaveOptionsTest, Formats77And78TakeTheJpegAndPngDialogs) {
    auto shown = [&](EQiroFileFormats format) {
        AfxGetDialogJournal().Clear();
        CScriptedDialogDriver driver;
        driver.Then([](CDialogSession& s) { s.Click(IDCANCEL); });
        CDialogDriverScope scope(&driver);
        SEncodeParms parms = MakeRecord(format);
        EXPECT_EQ(list.GetFormatSaveOptions(format, &parms, nullptr, true, false, false).Take(), QERR::Cancelled);
        return AfxGetDialogJournal().dialogs;
    };
    // Equal journals mean that the same dialog was opened. The last of the three checks gives this
    // its weight, since JPG and PNG must differ for the comparison to tell anything.
    EXPECT_EQ(shown(QFF_JPS), shown(QFF_JPG));
    EXPECT_EQ(shown(QFF_PNS), shown(QFF_PNG));
    EXPECT_NE(shown(QFF_JPG), shown(QFF_PNG));
}

TEST_F(SaveOptionsTest, ASectionBaseReplacesEncoding) {
    Press(IDOK);
    CDialogDriverScope scope(&user);
    SEncodeParms parms = MakeRecord(QFF_JPG);
    ASSERT_EQ(list.GetFormatSaveOptions(QFF_JPG, &parms, u"Batch", true, false, true).Take(), 0);
    // An empty list of calls would let the loop pass without checking a section.
    ASSERT_FALSE(hook.Calls().empty());
    for (const SProfileCall& call : hook.Calls()) EXPECT_EQ(call.section.Utf8(), "Batch\\JPG");
    EXPECT_TRUE(hook.Profile().Contains(u"Batch\\JPG", u"Variant"));
}

TEST_F(SaveOptionsTest, CancelInTheRawDataDialogEndsTheDecode) {
    ASSERT_EQ(list.InitializeList().Take(), 0);
    ASSERT_EQ(list.AddFormat(QFF_RAW, FFMT_TYPE_STANDARD, FFMT_SUPPORT_BOTH, false, false, u"Raw", u"", u".raw", u"",
                             nullptr, false)
                  .Take(),
              0);
    // The process id keeps test processes that run at the same time from sharing one file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("nexa-raw-" + std::to_string(getpid()) + ".raw");
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // the request reads it.
    std::ofstream(file) << "raw bytes";
    CRecordingConduit conduit;
    conduit.SetFormat(QFF_RAW);
    conduit.wantsImage = true;
    tSFILEREQUEST request;
    ASSERT_EQ(list.InitializeFileRequest(&request, conduit.Record(), nullptr).Take(), 0);
    wcscpy_bounded(request.szPath, 513, nexa::Utf8ToUtf16(file.string()).c_str());
    request.dwStorageKind = eStorageDisk;
    ASSERT_EQ(list.InitFileForRead(&request).Take(), 0);
    // The count of 1 stands for the conduit's own record. A copy taken for the decode shares the
    // array, so finding 1 again afterwards shows that the copy's share was released.
    conduit.parms.sharedArray = new uint8_t[8]();
    conduit.parms.sharedArrayRefs = new uint32_t(1);
    Press(IDCANCEL);
    CDialogDriverScope scope(&user);
    // The cancel has to take effect before the codec is called: the dialog opens once and Decode
    // is counted 0 times.
    EXPECT_EQ(list.DecodeImage(&request, true).Take(), QERR::Cancelled);
    EXPECT_EQ(*conduit.parms.sharedArrayRefs, 1u);  // the dispatcher's copy is given back on the cancel too
    EXPECT_EQ(m_codec.Count("Decode"), 0);
    EXPECT_EQ(AfxGetDialogJournal().dialogs.size(), 1u);
    list.CleanupFile(&request, nullptr);
    list.Reset();
    std::filesystem::remove(file);
}
