// The headless dialog engine: templates to controls, the modal loop with a
// driver and without one, data exchange and validation, notifications and
// the list rules the dialogs rely on.
#include <gtest/gtest.h>
#include "afxdriver.h"

namespace {

// The answer scripts further down spell these ids as plain numbers (10, 22, 30), so a change here
// has to be made there too.
constexpr UINT kTpl = 900, kEdit = 10, kRadio1 = 20, kRadio2 = 21, kRadio3 = 22, kCheck = 30, kCombo = 40,
               kList = 41, kSlider = 50, kListView = 60;

DLGITEMTEMPLATEDATA Item(UINT id, const char16_t* cls, DWORD style, const char16_t* text = u"") {
    DLGITEMTEMPLATEDATA item;
    item.id = id;
    item.className = cls;
    item.style = style;
    item.text = text;
    return item;
}

// WS_GROUP on the first radio button opens the group and WS_GROUP on the check box closes it, so
// the radio exchange sees exactly three buttons. The edit alone carries WS_TABSTOP, which makes it
// the first focus, and IDOK is the default button that Enter presses.
void RegisterTestTemplate(DWORD comboStyle = CBS_SORT) {
    DLGTEMPLATEDATA tpl;
    tpl.id = kTpl;
    tpl.items = {Item(kEdit, u"Edit", WS_TABSTOP),
                 Item(kRadio1, u"Button", BS_AUTORADIOBUTTON | WS_GROUP), Item(kRadio2, u"Button", BS_AUTORADIOBUTTON),
                 Item(kRadio3, u"Button", BS_AUTORADIOBUTTON),
                 Item(kCheck, u"Button", BS_AUTOCHECKBOX | WS_GROUP),
                 Item(kCombo, u"ComboBox", comboStyle), Item(kList, u"ListBox", 0), Item(kSlider, u"msctls_trackbar32", 0), Item(kListView, u"SysListView32", 0),
                 Item(IDOK, u"Button", BS_DEFPUSHBUTTON | WS_GROUP), Item(IDCANCEL, u"Button", 0)};
    AfxRegisterDialogTemplate(tpl);
}

// A dialog whose exchange covers the kinds of DDX, with a range on the edit.
class CProbeDialog final : public CDialog {
public:
    CProbeDialog() : CDialog(kTpl) {}
    // `radio` is the zero-based place in the group, so 1 stands for kRadio2. All three defaults
    // pass validation, which lets an untouched dialog close with OK.
    int number = 5, radio = 1, check = 1;
    // `destroyedWithChildren` stays -1 if OnDestroy never runs, and otherwise tells whether the
    // edit could still be found at that moment.
    int changes = 0, destroyedWithChildren = -1;
    std::vector<UINT> notifications;

    // Runs in both directions: it loads the controls from the members at the start and reads them
    // back on OK. The range check must directly follow the exchange of the edit, because a failed
    // check refers to the control exchanged last and puts the focus there.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, kEdit, number);
        DDV_MinMaxInt(pDX, number, 1, 9);
        DDX_Radio(pDX, kRadio1, radio);
        DDX_Check(pDX, kCheck, check);
    }

private:
    void OnEditChange() { ++changes; }
    void OnRadio2() { notifications.push_back(kRadio2); }
    void OnDestroy() { destroyedWithChildren = GetDlgItem(kEdit) != nullptr; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeDialog, CDialog)
    ON_EN_CHANGE(kEdit, OnEditChange)
    ON_BN_CLICKED(kRadio2, OnRadio2)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

class CSliderDialog final : public CDialog {
public:
    CSliderDialog() : CDialog(kTpl) {}
    CSliderCtrl slider;
    int scrolled = -1;
    // The base call comes first, as in any MFC dialog. The slider must then be bound to its
    // control before it is used, and the range must be set before the position, so that 250 is
    // clamped to 99.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        slider.SubclassDlgItem(kSlider, this);
        slider.SetRange(1, 99);
        slider.SetPos(250);
        return TRUE;
    }

private:
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
        // The sender is matched by window handle, and scroll codes other than the final thumb
        // position are ignored.
        if (code == SB_THUMBPOSITION && reinterpret_cast<CWnd*>(bar)->m_hWnd == slider.m_hWnd) scrolled = int(pos);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSliderDialog, CDialog)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

// A dialog that notes the size WM_SIZE brings.
class CSizedDialog final : public CDialog {
public:
    CSizedDialog() : CDialog(kTpl) {}
    int width = -1, height = -1;

private:
    void OnSize(UINT, int cx, int cy) {
        width = cx;
        height = cy;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSizedDialog, CDialog)
    ON_WM_SIZE()
END_MESSAGE_MAP()

class DialogEngineTest : public ::testing::Test {
protected:
    // The journal is shared by the whole process. Clearing it before each test lets the tests
    // count failures and message boxes from zero.
    void SetUp() override {
        RegisterTestTemplate();
        AfxGetDialogJournal().Clear();
    }
    // Holds the steps queued with Then. It acts once a CDialogDriverScope installs it, and it
    // outlives that scope because the scope is a local of the test body.
    CScriptedDialogDriver user;
};

TEST_F(DialogEngineTest, MissingTemplateAnswersMinusOne) {
    CDialog dialog(4242);
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST_F(DialogEngineTest, ExchangeLoadsControlsAndOkReadsThemBack) {
    CProbeDialog dialog;
    // The first step runs after the members were loaded, so it sees 5 in the edit and the second
    // radio button set. The clicks then move the radio index from 1 to 2 and turn the check box
    // from 1 to 0, which OK reads back.
    user.Then([](CDialogSession& s) {
        EXPECT_EQ(s.Text(kEdit), CString(u"5"));
        EXPECT_EQ(s.Checked(kRadio2), 1);
        EXPECT_EQ(s.Checked(kRadio1), 0);
        EXPECT_EQ(s.Checked(kCheck), 1);
        EXPECT_EQ(s.FocusId(), kEdit);  // the first tab stop
        s.Replace(kEdit, u"7");
        s.Click(kRadio3);
        s.Click(kCheck);
        s.Click(IDOK);
    });
    CDialogDriverScope scope(&user);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.number, 7);
    EXPECT_EQ(dialog.radio, 2);
    EXPECT_EQ(dialog.check, 0);
    // 1 means the destroy handler ran while the child controls still existed.
    EXPECT_EQ(dialog.destroyedWithChildren, 1);
    EXPECT_TRUE(AfxGetDialogJournal().failures.empty());
}

TEST_F(DialogEngineTest, RangeFailureShowsMessageKeepsDialogOpenAndFocusesTheEdit) {
    CProbeDialog dialog;
    // Each refused Enter ends a step with the dialog still open, so the next step picks up from
    // there. 12 parses but lies outside 1 to 9, while "x" does not parse at all, which gives two
    // different messages. Cancel skips validation and closes the dialog even with "x" in the edit.
    user.Then([](CDialogSession& s) {
            s.Replace(kEdit, u"12");
            s.PressEnter();
        })
        .Then([](CDialogSession& s) {
            EXPECT_TRUE(s.IsOpen());
            EXPECT_EQ(s.FocusId(), kEdit);
            s.Replace(kEdit, u"x");
            s.PressEnter();
        })
        .Then([](CDialogSession& s) { s.Click(IDCANCEL); });
    CDialogDriverScope scope(&user);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const auto& boxes = AfxGetDialogJournal().messageBoxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].stringId, AFX_IDP_PARSE_INT_RANGE);
    EXPECT_NE(boxes[0].text.find(u"1 and 9"), std::u16string::npos);
    EXPECT_EQ(boxes[1].stringId, AFX_IDP_PARSE_INT);
}

TEST_F(DialogEngineTest, DriverOutOfStepsCancelsAndReports) {
    CProbeDialog dialog;
    // The step neither confirms nor cancels, and no other step follows. The engine has to end the
    // loop itself, with Cancel and one journal entry, rather than wait forever.
    user.Then([](CDialogSession& s) { s.Replace(kEdit, u"3"); });
    CDialogDriverScope scope(&user);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(AfxGetDialogJournal().failures.size(), 1u);
}

TEST_F(DialogEngineTest, WithoutDriverTheDefaultButtonAnswers) {
    CProbeDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(AfxGetDialogJournal().failures.empty());

    // A refused OK leaves the dialog open: it ends with Cancel and a failure.
    CProbeDialog refused;
    // 42 is outside 1 to 9. Loading it into the edit does not stop the dialog from opening; the
    // check bites when OK reads it back.
    refused.number = 42;
    EXPECT_EQ(refused.DoModal(), IDCANCEL);
    EXPECT_EQ(AfxGetDialogJournal().failures.size(), 1u);
}

TEST_F(DialogEngineTest, SetWindowTextRaisesChangeAtOnceAndClicksNotifyTheParent) {
    CProbeDialog dialog;
    user.Then([&](CDialogSession& s) {
        // Counted relative to a starting value, since loading the edit may already have raised
        // changes. The new count is read straight after the call, so the notification has to
        // arrive before SetDlgItemText returns.
        int before = dialog.changes;
        dialog.SetDlgItemText(kEdit, u"4");
        EXPECT_EQ(dialog.changes, before + 1);
        s.Click(kRadio2);
        EXPECT_EQ(dialog.notifications, std::vector<UINT>{kRadio2});
        s.Close();
    });
    CDialogDriverScope scope(&user);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(DialogEngineTest, UserActionsOnDisabledOrMissingControlsFail) {
    CProbeDialog dialog;
    user.Then([&](CDialogSession& s) {
        // The dialog itself may still reach controls that are disabled or hidden; just the
        // simulated user is refused. The click on the disabled box, the click on the absent id 777
        // and the typing into the hidden edit make up the three failures counted at the end.
        dialog.GetDlgItem(kCheck)->EnableWindow(FALSE);
        EXPECT_FALSE(s.Click(kCheck));
        EXPECT_EQ(s.Checked(kCheck), 1);
        EXPECT_FALSE(s.Click(777));
        dialog.GetDlgItem(kEdit)->ShowWindow(SW_HIDE);
        EXPECT_FALSE(s.Type(kEdit, u"1"));
        s.Click(IDCANCEL);
    });
    CDialogDriverScope scope(&user);
    dialog.DoModal();
    EXPECT_EQ(AfxGetDialogJournal().failures.size(), 3u);
}

TEST_F(DialogEngineTest, EditLimitAndCaret) {
    CProbeDialog dialog;
    user.Then([&](CDialogSession& s) {
        CDlgItem<CEdit> edit(&dialog, kEdit);
        edit->SetLimitText(3);
        // The limit cuts typed text rather than refusing it whole: 12345 leaves 123, with the
        // caret behind the last character that fitted.
        s.Replace(kEdit, u"12345");
        EXPECT_EQ(s.Text(kEdit), CString(u"123"));
        int start, end;
        s.Caret(kEdit, start, end);
        EXPECT_EQ(start, 3);
        EXPECT_EQ(end, 3);
        // An empty selection at 1 means typing would insert, not replace, and a fourth character
        // would break the limit of 3.
        edit->SetSel(1, 1);
        s.Type(kEdit, u"9");  // the limit holds
        EXPECT_EQ(s.Text(kEdit), CString(u"123"));
        s.Click(IDCANCEL);
    });
    CDialogDriverScope scope(&user);
    dialog.DoModal();
}

TEST_F(DialogEngineTest, SortedListsIgnoreCaseAndExactSearchIgnoresCase) {
    CProbeDialog dialog;
    user.Then([&](CDialogSession& s) {
        CDlgItem<CComboBox> combo(&dialog, kCombo);
        // Added out of order, the strings must sort without regard to case as Alpha, ALPHA2, beta,
        // gamma. That puts beta at 2, where the exact search for BETA finds it. The text alph
        // matches no whole entry but is a prefix of the first.
        for (const char16_t* t : {u"beta", u"Alpha", u"gamma", u"ALPHA2"}) combo->AddString(t);
        EXPECT_EQ(s.ItemText(kCombo, 0), CString(u"Alpha"));
        EXPECT_EQ(s.ItemText(kCombo, 1), CString(u"ALPHA2"));
        EXPECT_EQ(s.ItemText(kCombo, 3), CString(u"gamma"));
        EXPECT_EQ(combo->FindStringExact(-1, u"BETA"), 2);
        EXPECT_EQ(combo->FindStringExact(-1, u"alph"), CB_ERR);
        EXPECT_EQ(combo->FindString(-1, u"alph"), 0);
        EXPECT_EQ(combo->FindStringExact(0, u"alpha"), 0);  // wraps round to the start
        // The number is attached to beta at index 2. Inserting zulu at the front, against the sort
        // order, moves beta to 3, and its data must move along with it.
        combo->SetItemData(2, 77);
        combo->InsertString(0, u"zulu");  // an explicit place is kept
        EXPECT_EQ(combo->GetItemData(3), 77u);

        CDlgItem<CListBox> list(&dialog, kList);
        list->AddString(u"b");
        list->AddString(u"a");
        EXPECT_EQ(s.ItemText(kList, 0), CString(u"b"));  // unsorted
        EXPECT_TRUE(s.Choose(kList, 1));
        EXPECT_EQ(list->GetCurSel(), 1);
        // The list has two entries, so index 5 cannot be chosen.
        EXPECT_FALSE(s.Choose(kList, 5));
        s.Click(IDCANCEL);
    });
    CDialogDriverScope scope(&user);
    dialog.DoModal();
}

TEST_F(DialogEngineTest, ListViewItemsSubItemsAndSelection) {
    CProbeDialog dialog;
    user.Then([&](CDialogSession& s) {
        CDlgItem<CListCtrl> view(&dialog, kListView);
        view->InsertColumn(0, u"Name");
        EXPECT_EQ(view->InsertItem(0, u"b"), 0);
        // Inserting at 0 again pushes b down to row 1, which is why the calls below address b as
        // row 1.
        EXPECT_EQ(view->InsertItem(0, u"a"), 0);
        // Sub-item text is accepted for column 2 although just column 0 was inserted, and the
        // skipped column 1 reads as empty.
        EXPECT_TRUE(view->SetItemText(1, 2, u"two"));
        EXPECT_EQ(view->GetItemText(1, 2), CString(u"two"));
        EXPECT_EQ(view->GetItemText(1, 1), CString());
        EXPECT_EQ(view->GetItemText(0, 0), CString(u"a"));
        EXPECT_EQ(view->GetNextItem(-1, LVNI_SELECTED), -1);
        view->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_EQ(view->GetNextItem(-1, LVNI_SELECTED), 1);
        // Setting text does not create rows: row 5 does not exist, so the call fails.
        EXPECT_FALSE(view->SetItemText(5, 0, u"x"));
        EXPECT_TRUE(view->DeleteItem(0));
        EXPECT_EQ(view->GetItemCount(), 1);
        s.Click(IDCANCEL);
    });
    CDialogDriverScope scope(&user);
    dialog.DoModal();
}

TEST_F(DialogEngineTest, SliderClampsAndScrollReachesTheDialog) {
    CSliderDialog dialog;
    user.Then([](CDialogSession& s) {
        EXPECT_EQ(s.Position(kSlider), 99);
        // The slider's range begins at 1, so a scroll to 0 must reach the dialog as position 1.
        s.Scroll(kSlider, 0);
        s.Click(IDCANCEL);
    });
    CDialogDriverScope scope(&user);
    dialog.DoModal();
    EXPECT_EQ(dialog.scrolled, 1);
}

TEST_F(DialogEngineTest, ResizeFontsIconsAndToolTipsAreSeenByTheUser) {
    CSizedDialog dialog;
    // The control refers to this font by handle, so the font is declared outside the step and
    // outlives the modal loop.
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(120, u"Serif"));
    user.Then([&](CDialogSession& s) {
        EXPECT_NE(s.Font(kEdit), nullptr);  // controls start with the dialog's font
        EXPECT_TRUE(s.Resize(300, 200));
        EXPECT_EQ(dialog.width, 300);
        EXPECT_EQ(dialog.height, 200);
        RECT r;
        dialog.GetClientRect(&r);
        EXPECT_EQ(r.right, 300);
        EXPECT_EQ(r.bottom, 200);

        dialog.GetDlgItem(kEdit)->SetFont(&font);
        EXPECT_EQ(s.Font(kEdit), font.GetSafeHandle());
        LOGFONTW lf{};
        // GetLogFont returns the number of bytes copied, so anything above 0 is success. The face
        // name then proves that the handle leads back to the font created above.
        ASSERT_GT(dialog.GetDlgItem(kEdit)->GetFont()->GetLogFont(&lf), 0);
        EXPECT_EQ(CString(lf.lfFaceName), CString(u"Serif"));

        HICON icon = LoadIconW(nullptr, IDI_EXCLAMATION);
        ASSERT_NE(icon, nullptr);
        dialog.GetDlgItem(kCheck)->SetIcon(icon, TRUE);
        EXPECT_EQ(s.Icon(kCheck), icon);

        // The tooltip control is local to the step and goes away at its end, so its text has to be
        // read inside the step.
        CToolTipCtrl tips;
        ASSERT_TRUE(tips.Create(&dialog));
        EXPECT_TRUE(tips.AddTool(dialog.GetDlgItem(kCombo), u"Pick one"));
        EXPECT_EQ(s.ToolTip(kCombo), CString(u"Pick one"));
        s.Click(IDCANCEL);
    });
    CDialogDriverScope scope(&user);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(AfxGetDialogJournal().failures.empty());
}

TEST(MessageBoxes, DefaultButtonsAndDriverAnswers) {
    struct Case {
        UINT flags;
        int driverAnswer;
        int answer;
    };
    // A driverAnswer of 0 means that the driver is given no answer, and the box falls back on its
    // default button: the first one, unless MB_DEFBUTTON2 or MB_DEFBUTTON3 moves it.
    const Case cases[] = {
        {MB_OK, 0, IDOK},
        {MB_OKCANCEL, 0, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, 0, IDCANCEL},
        {MB_YESNO, 0, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, 0, IDCANCEL},
        {MB_YESNO, IDNO, IDNO},
        {MB_YESNO, IDCANCEL, IDYES},  // not a button of the box: the default answers
        {MB_RETRYCANCEL, IDCANCEL, IDCANCEL},
    };
    for (const auto& c : cases) {
        // This test does not use the fixture, so the journal is cleared by hand; otherwise the
        // count of one box would fail from the second case on.
        AfxGetDialogJournal().Clear();
        CScriptedDialogDriver user;
        if (c.driverAnswer) user.Answer(c.driverAnswer);
        CDialogDriverScope scope(&user);
        EXPECT_EQ(MessageBoxW(nullptr, u"Question", u"Caption", c.flags), c.answer) << c.flags;
        ASSERT_EQ(AfxGetDialogJournal().messageBoxes.size(), 1u);
        EXPECT_EQ(AfxGetDialogJournal().messageBoxes[0].caption, u"Caption");
        EXPECT_EQ(AfxGetDialogJournal().messageBoxes[0].answer, c.answer);
    }
    // No driver scope is active any more, so the second button answers by default.
    EXPECT_EQ(AfxMessageBox(u"No driver", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

}  // namespace

namespace {

TEST_F(DialogEngineTest, AnswerScriptActsThenConfirmsOnce) {
    CAnswerScriptDriver script;
    std::string error;
    // The comment line and the blank line are skipped. The rest types 6 into the edit, picks the
    // third radio button, clears the check box and keeps "no" for the first message box. The
    // script never names OK: the driver presses Enter itself once the actions are done.
    ASSERT_TRUE(script.Parse("# a user\nreplace 10 6\nclick 22\n\nclick 30\nbox no\n", &error)) << error;
    CProbeDialog dialog;
    CDialogDriverScope scope(&script);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.number, 6);
    EXPECT_EQ(dialog.radio, 2);
    EXPECT_EQ(dialog.check, 0);
    EXPECT_EQ(MessageBoxW(nullptr, u"Q", u"C", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"Q", u"C", MB_YESNO), IDYES);  // then the default button

    // The same object run again gets its Enter key again.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // A dialog the Enter key cannot close ends with Cancel.
    CProbeDialog refused;
    // With 50 in the edit, the script's single Enter is refused by the range check, and nothing is
    // left to correct the value.
    refused.number = 50;
    EXPECT_EQ(refused.DoModal(), IDCANCEL);
    EXPECT_EQ(AfxGetDialogJournal().failures.size(), 1u);
}

TEST(AnswerScript, StandingAnswersAndBadLines) {
    CAnswerScriptDriver no(CAnswerScriptDriver::Standing::No);
    CAnswerScriptDriver yes(CAnswerScriptDriver::Standing::Yes);
    {
        CDialogDriverScope scope(&no);
        EXPECT_EQ(MessageBoxW(nullptr, u"Q", u"C", MB_YESNO), IDNO);
        // A standing No picks Cancel where the box has no No button, and OK where that is the sole
        // button.
        EXPECT_EQ(MessageBoxW(nullptr, u"Q", u"C", MB_OKCANCEL), IDCANCEL);
        EXPECT_EQ(MessageBoxW(nullptr, u"Q", u"C", MB_OK), IDOK);
    }
    {
        CDialogDriverScope scope(&yes);
        // The standing answer outranks the box's default button, which would be Cancel here.
        EXPECT_EQ(MessageBoxW(nullptr, u"Q", u"C", MB_YESNOCANCEL | MB_DEFBUTTON3), IDYES);
        EXPECT_EQ(MessageBoxW(nullptr, u"Q", u"C", MB_OKCANCEL | MB_DEFBUTTON2), IDOK);
    }
    // In turn: an unknown verb, a missing control id, a missing list index and an answer that is
    // not recognised.
    for (const char* bad : {"wave 3", "click", "choose 5", "box maybe"}) {
        CAnswerScriptDriver script;
        std::string error;
        EXPECT_FALSE(script.Parse(bad, &error)) << bad;
        EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
    }
}

}  // namespace
