// The raw-data options, the missing-font dialog with its remembered answer,
// and the drop-file helper.
#include "dialogs/OpenOptionDialogs.h"
#include "dialogs/SaveOptionRunners.h"
#include "afxwin.h"
#include "support/DialogTestSupport.h"

using namespace testsupport;

namespace {

// Plays a scripted user against the dialogs that appear while a file is opened. Then queues the
// steps, a CDialogDriverScope makes the script active, and the call that opens the dialog runs it
// before returning, so the scope has to come first. Afterwards the tests look at the edited
// record, the remembered font choice or the journal of dialogs and message boxes. The font choice
// outlives its dialog, so that fixture resets it before every test.
struct RawCase {
    uint32_t planes;
    UINT planesButton;  // shown checked
    uint8_t colorOrder;
    UINT colorButton;
};

// Values without a button of their own fall back to one that exists: 9 planes shows button 1003
// and is written back as 4, and color order 2 checks 1009 just as 1 does.
TEST_F(DialogTest, RawOptionsShowTheRecordAndOkWritesTheEdits) {
    for (RawCase c : {RawCase{4, 1003, 0, 1010}, RawCase{3, 1006, 1, 1009}, RawCase{1, 1004, 2, 1009},
                      RawCase{9, 1003, 0, 1010}}) {
        SEncodeParms rec = MakeRecord(QFF_RAW);
        rec.planes = c.planes;
        rec.colorOrder = c.colorOrder;
        rec.rawWidth = 640;
        rec.rawHeight = 480;
        rec.rawHeaderSize = 16;
        // Any value but zero checks the box. OK writes the box state, so 3 comes back as 1.
        rec.invert = 3;
        // Capturing the loop's variables by reference is fine because the step runs inside
        // GetRawOpenOptions, in the same pass.
        user.Then([&](CDialogSession& s) {
            EXPECT_EQ(s.Checked(c.planesButton), 1) << c.planes;
            EXPECT_EQ(s.Checked(c.colorButton), 1) << int(c.colorOrder);
            EXPECT_EQ(s.Text(21230), CString(u"640"));
            EXPECT_EQ(s.Text(21231), CString(u"480"));
            EXPECT_EQ(s.Text(21232), CString(u"16"));
            EXPECT_EQ(s.Checked(21236), 1);
            s.Click(IDOK);
        });
        CDialogDriverScope scope(&user);
        ASSERT_EQ(GetRawOpenOptions(&rec).Take(), QERR::Success);
        EXPECT_EQ(rec.planes, c.planesButton == 1003 ? 4u : c.planes);
        EXPECT_EQ(rec.invert, 1);
    }
}

TEST_F(DialogTest, RawOptionsEditsAndClampsTheSizes) {
    SEncodeParms rec = MakeRecord(QFF_RAW);
    user.Then([](CDialogSession& s) {
        s.Replace(21230, u"1024");
        s.Replace(21231, u"99999");
        // The edit corrects itself when it loses the focus, so 99999 is already 32767 before OK is
        // clicked.
        s.Focus(21232);  // the height edit puts itself back in range
        EXPECT_EQ(s.Text(21231), CString(u"32767"));
        // These two buttons account for the 2 planes and the interleave of 1 checked below.
        s.Click(1005);
        s.Click(1008);
        s.Click(IDOK);
    });
    CDialogDriverScope scope(&user);
    ASSERT_EQ(GetRawOpenOptions(&rec).Take(), QERR::Success);
    EXPECT_EQ(rec.rawWidth, 1024u);
    EXPECT_EQ(rec.rawHeight, 32767u);
    EXPECT_EQ(rec.planes, 2u);
    EXPECT_EQ(rec.interleave, 1);
    EXPECT_EQ(rec.colorOrder, 0);
}

TEST_F(DialogTest, RawOptionsCancelAndNullRecord) {
    SEncodeParms rec = MakeRecord(QFF_RAW);
    rec.planes = 3;
    // A full copy is kept so that the comparison covers every byte, not just the plane count that
    // was clicked.
    const SEncodeParms before = rec;
    user.Then([](CDialogSession& s) {
        s.Click(1003);
        s.Click(IDCANCEL);
    });
    CDialogDriverScope scope(&user);
    EXPECT_EQ(GetRawOpenOptions(&rec).Take(), QERR::Cancelled);
    EXPECT_TRUE(SameBytes(rec, before));
    EXPECT_EQ(GetRawOpenOptions(nullptr).Take(), QERR::InvalidArgument);
    // The count is still 1 after the second call, so the null record was refused without opening a
    // dialog.
    EXPECT_EQ(AfxGetDialogJournal().dialogs.size(), 1u);
}

TEST_F(DialogTest, RawOptionsHelpAsksForItsTemplatesContext) {
    SEncodeParms rec = MakeRecord(QFF_RAW);
    // Two steps are queued because Help leaves the dialog open; the second one is needed to close
    // it.
    user.Then([](CDialogSession& s) { s.Click(21241); }).Then([](CDialogSession& s) { s.Click(IDCANCEL); });
    CDialogDriverScope scope(&user);
    EXPECT_EQ(GetRawOpenOptions(&rec).Take(), QERR::Cancelled);
    ASSERT_NE(AfxGetApp(), nullptr);
    // MFC forms a dialog's help context by adding 0x20000 to its template id, here 21120.
    EXPECT_EQ(AfxGetApp()->m_lastHelpData, DWORD_PTR(0x20000 + 21120));
    EXPECT_EQ(AfxGetApp()->m_lastHelpCommand, UINT(HELP_CONTEXT));
}

class ReplaceFontTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        ResetReplaceFontChoice();
    }
    // The texts and the language have to be set before DoModal, because the dialog shows them as
    // soon as it opens.
    INT_PTR Run(CReplaceFontDlg& dialog) {
        dialog.m_missingFace = u"Gone Sans";
        dialog.m_sampleText = u"Sample";
        dialog.m_language = 3;
        CDialogDriverScope scope(&user);
        return dialog.DoModal();
    }
    static void Remembered(bool& all, CString& face, int& reserved) { GetReplaceFontChoice(&all, face, &reserved); }
};

TEST_F(ReplaceFontTest, ChoiceStartsEmpty) {
    // All three start with values the reset choice does not have, so a getter that wrote nothing
    // would fail the test.
    bool all = true;
    CString face = u"x";
    int reserved = 5;
    Remembered(all, face, reserved);
    EXPECT_FALSE(all);
    EXPECT_TRUE(face.IsEmpty());
    EXPECT_EQ(reserved, 0);
    GetReplaceFontChoice(nullptr, face, nullptr);  // null pointers skip their value
}

TEST_F(ReplaceFontTest, OpensOnArialAndOkRemembersTheFaceAndUseForAll) {
    // A Windows font description has room for 31 characters and a terminator, so the long name is
    // left out and three of the four remain. The lower-case entry shows that Arial is found
    // regardless of case.
    UseFonts({u"Serif One", u"arial", u"A face whose name is far too long for it", u"Mono"});
    CReplaceFontDlg dialog;
    user.Then([&](CDialogSession& s) {
        EXPECT_EQ(s.Text(21280), CString(u"Gone Sans"));
        EXPECT_EQ(s.Text(21281), CString(u"Sample"));
        EXPECT_NE(s.Icon(21285), nullptr);
        EXPECT_EQ(s.Count(21284), 3);  // the long face does not fit a font description
        EXPECT_EQ(s.Text(21284), CString(u"arial"));
        EXPECT_EQ(s.Checked(21279), 0);
        EXPECT_EQ(dialog.m_fontCombo.GetCurrentLanguage(), 3);
        // The language resources are locked while the dialog is open; the count has to be back at
        // 0 once it has closed.
        EXPECT_GT(CConnectLanguage::Instance().GetResLockCount(), 0);
        s.ChooseText(21284, u"Mono");
        s.Click(21279);
        s.Click(IDOK);
    });
    EXPECT_EQ(Run(dialog), IDOK);
    EXPECT_EQ(CConnectLanguage::Instance().GetResLockCount(), 0);
    bool all = false;
    CString face;
    int reserved = -1;
    Remembered(all, face, reserved);
    EXPECT_TRUE(all);
    EXPECT_EQ(face, CString(u"Mono"));
    // The controls must be detached by the time DoModal returns, since the dialog object lives on
    // after its windows are gone.
    EXPECT_EQ(dialog.m_attached, 0);
    EXPECT_EQ(dialog.m_fontCombo.m_hWnd, nullptr);

    ResetReplaceFontChoice();
    Remembered(all, face, reserved);
    EXPECT_FALSE(all);
    EXPECT_TRUE(face.IsEmpty());
}

TEST_F(ReplaceFontTest, OkWithoutAFaceIsRefusedWithItsMessage) {
    // Without Arial in the list nothing is selected, which is what makes OK fail.
    UseFonts({u"Serif One"});
    CReplaceFontDlg dialog;
    user.Then([](CDialogSession& s) {
            EXPECT_EQ(s.Selection(21284), -1);
            s.Click(IDOK);
        })
        .Then([](CDialogSession& s) {
            EXPECT_TRUE(s.IsOpen());
            EXPECT_EQ(s.FocusId(), 21284u);
            s.Click(IDCANCEL);
        });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    const auto& boxes = AfxGetDialogJournal().messageBoxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Error");
    EXPECT_EQ(boxes[0].flags, UINT(MB_ICONERROR));
    CString expected;
    expected.LoadString(21429);
    // Without this check, a missing string resource would let two empty texts compare as equal.
    EXPECT_FALSE(expected.IsEmpty());
    EXPECT_EQ(boxes[0].text, expected.Str());
    CString face = u"x";
    GetReplaceFontChoice(nullptr, face, nullptr);
    EXPECT_TRUE(face.IsEmpty());
}

TEST_F(ReplaceFontTest, CancelKeepsTheRememberedChoice) {
    UseFonts({u"Arial", u"Mono"});
    CReplaceFontDlg first;
    // OK without any edits remembers the preselected Arial with use-for-all off, which is the
    // state the cancelled dialog must not change.
    user.Then([](CDialogSession& s) { s.Click(IDOK); });
    ASSERT_EQ(Run(first), IDOK);
    CReplaceFontDlg second;
    user.Then([](CDialogSession& s) {
        s.ChooseText(21284, u"Mono");
        s.Click(21279);
        s.Click(IDCANCEL);
    });
    EXPECT_EQ(Run(second), IDCANCEL);
    bool all = true;
    CString face;
    GetReplaceFontChoice(&all, face, nullptr);
    EXPECT_FALSE(all);
    EXPECT_EQ(face, CString(u"Arial"));
}

TEST_F(DialogTest, DropFileDialogClosesItselfAfterItsFirstPaint) {
    CDropFileDummyDlg dialog(nullptr);
    CDialogDriverScope scope(&user);  // a user with nothing to do is never asked
    // The result is IDCANCEL although nobody clicks, because the dialog ends itself.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(AfxGetDialogJournal().failures.empty());
    EXPECT_EQ(AfxGetDialogJournal().dialogs, std::vector<UINT>{21460});
}

}  // namespace
