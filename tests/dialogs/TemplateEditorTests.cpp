// The file-name template editor, driven by a scripted user through
// IFileNmFmt::EditFormat.
#include "dialogs/FileNmFmt.h"
#include "support/DialogTestSupport.h"
#include "afxwin.h"

using namespace testsupport;

namespace {

// These ids must match the dialog's controls, since the steps below reach each control by number
// alone.
constexpr UINT kAvailable = 21251, kTokens = 21252, kAdd = 21224, kRemove = 21225, kUp = 21245, kDown = 21246,
               kText = 21228, kCounter = 21223, kDate = 21257, kTime = 21256, kCase = 21258, kDash = 21508,
               kTemplate = 21248, kPreview = 21249;
// Each editor is listed right after the id that shows and hides together with it. The order
// matters, because VisibleEditors reports in this order and its callers compare whole vectors.
constexpr UINT kAllEditors[] = {21253, kDate, 21254, kTime, 21227, kCounter, 21255, kText, 21259, kCase};

// Filters kAllEditors by visibility and keeps its order, so one comparison proves both that the
// right pair shows and that the other editors are hidden.
std::vector<UINT> VisibleEditors(CDialogSession& s) {
    std::vector<UINT> shown;
    for (UINT id : kAllEditors)
        if (s.Visible(id)) shown.push_back(id);
    return shown;
}

// Picks by text, so a test does not depend on the position in the list. The new token goes in
// after the selected one and becomes the selection, so repeated calls append in call order.
void Add(CDialogSession& s, const char16_t* token) {
    s.ChooseText(kAvailable, token);
    s.Click(kAdd);
}

class TemplateEditorTest : public DialogTest {
protected:
    // The steps must already be queued on user when this is called, since the dialog runs inside
    // EditFormat while the scope is alive. Tests that do not check the dash flag pass null.
    CString Edit(const CString& format, UINT* dash) {
        CDialogDriverScope scope(&user);
        return formatter->EditFormat(format, dash);
    }
    void SetUp() override {
        DialogTest::SetUp();
        // A fixed clock keeps previews repeatable. Years count from 1900 and months from 0, so
        // 124, the zeroed month and day 2 give 2 January 2024 at midnight: 20240102 and 00-00.
        formatter = std::make_unique<CFileNmFmt>([](std::tm& t) {
            t = std::tm{};
            t.tm_year = 124;
            t.tm_mday = 2;
            return true;
        });
    }
    // Made after the resources are linked: it reads its vocabulary at once.
    std::unique_ptr<CFileNmFmt> formatter;
};

TEST_F(TemplateEditorTest, OpensEmptyWithDashesOnAndCancelReturnsTheTemplate) {
    // An odd value that the dialog would not write by itself, so finding it afterwards shows that
    // Cancel left the caller's flag alone.
    UINT dash = 77;
    user.Then([](CDialogSession& s) {
        EXPECT_EQ(s.Count(kTokens), 0);
        EXPECT_EQ(s.Text(kTemplate), CString());
        EXPECT_EQ(s.Text(kPreview), CString());
        EXPECT_EQ(s.Checked(kDash), 1);
        EXPECT_TRUE(VisibleEditors(s).empty());
        EXPECT_FALSE(s.Enabled(kUp));
        EXPECT_FALSE(s.Enabled(kDown));
        EXPECT_EQ(s.Icon(kUp), nullptr);  // the image module is not there
        EXPECT_EQ(s.Count(kAvailable), 9);
        EXPECT_EQ(s.Selection(kAvailable), 0);
        EXPECT_EQ(s.ItemText(kAvailable, 1), CString(u"Counter"));
        EXPECT_EQ(s.Count(kDate), 10);
        EXPECT_EQ(s.Count(kTime), 4);
        EXPECT_EQ(s.Count(kCase), 4);
        // An edit made before Cancel, so that the empty result shows the edit was dropped and not
        // merely that nothing was done.
        Add(s, u"Counter");
        s.Click(IDCANCEL);
    });
    EXPECT_EQ(Edit(u"", &dash), CString());
    EXPECT_EQ(dash, 77u);
}

TEST_F(TemplateEditorTest, AddingTheCounterTwiceShowsBothJoinedByADash) {
    // Starts at 0 and comes back as 1 without a click on the dash box: the box opens checked
    // whatever the caller's value is.
    UINT dash = 0;
    user.Then([](CDialogSession& s) {
        Add(s, u"Counter");
        Add(s, u"Counter");
        EXPECT_EQ(s.Count(kTokens), 2);
        // The second token went in behind the first and took the selection, hence index 1.
        EXPECT_EQ(s.Selection(kTokens), 1);
        EXPECT_EQ(VisibleEditors(s), (std::vector<UINT>{21227, kCounter}));
        EXPECT_EQ(s.Text(kCounter), CString(u"01"));
        EXPECT_EQ(s.Text(kTemplate), CString(u"Counter:01|Counter:01"));
        // The bar separates tokens only in the template. The preview joins their values with the
        // dash, and both counters show the same start.
        EXPECT_EQ(s.Text(kPreview), CString(u"01-01"));
        s.Click(IDOK);
    });
    EXPECT_EQ(Edit(u"", &dash), CString(u"Counter:01|Counter:01"));
    EXPECT_EQ(dash, 1u);
}

TEST_F(TemplateEditorTest, TextEditorRemovesForbiddenCharactersAsTyped) {
    user.Then([](CDialogSession& s) {
        Add(s, u"Text");
        EXPECT_EQ(VisibleEditors(s), (std::vector<UINT>{21255, kText}));
        s.Type(kText, u"ab:c");
        EXPECT_EQ(s.Text(kText), CString(u"abc"));
        // The caret has to follow the shortened text: four characters were typed, one was dropped,
        // so it belongs after the third.
        int start, end;
        s.Caret(kText, start, end);
        EXPECT_EQ(start, 3);
        EXPECT_EQ(end, 3);
        // None of these characters may stay, so text and template do not change. The bar and the
        // quote are also the template's own delimiters.
        s.Type(kText, u"<|*'>");
        EXPECT_EQ(s.Text(kText), CString(u"abc"));
        EXPECT_EQ(s.Text(kTemplate), CString(u"'abc'"));
        EXPECT_EQ(s.Text(kPreview), CString(u"abc"));
        s.Click(IDOK);
    });
    EXPECT_EQ(Edit(u"", nullptr), CString(u"'abc'"));
}

TEST_F(TemplateEditorTest, CounterEditDefaultsToOneAndKeepsBarsOut) {
    user.Then([](CDialogSession& s) {
        Add(s, u"Counter");
        s.Replace(kCounter, u"");
        EXPECT_EQ(s.Text(kCounter), CString());
        // The box may stay empty while the user is typing, but the template falls back to 01 so
        // that the token always has a start.
        EXPECT_EQ(s.Text(kTemplate), CString(u"Counter:01"));
        // A bar kept here would split the token when the template is read again. Dropping it turns
        // 1|0 into 10.
        s.Replace(kCounter, u"1|0");
        EXPECT_EQ(s.Text(kCounter), CString(u"10"));
        EXPECT_EQ(s.Text(kTemplate), CString(u"Counter:10"));
        s.Click(IDOK);
    });
    EXPECT_EQ(Edit(u"", nullptr), CString(u"Counter:10"));
}

// A counter read without a start is written with the edit's default start,
// whether or not the user looked at it.
TEST_F(TemplateEditorTest, CounterWithoutAStartIsWrittenWithOne) {
    user.Then([](CDialogSession& s) {
        EXPECT_EQ(s.Text(kTemplate), CString(u"'a'|Counter:01"));
        EXPECT_EQ(s.Text(kPreview), CString(u"a-01"));
        s.Click(IDOK);
    });
    EXPECT_EQ(Edit(u"'a'|Counter:", nullptr), CString(u"'a'|Counter:01"));
}

TEST_F(TemplateEditorTest, EachKindShowsItsEditorWithTheParameterSelected) {
    // One token for each editor, plus a last one without any. The date option is unknown on
    // purpose, to show that such a token is still listed.
    const CString format = u"'lit'|Counter:7|Date:nope|Time:24-hour HH-MM|Document Name:lower case|'Title'";
    user.Then([](CDialogSession& s) {
        // Asserted, because the steps below choose items up to index 5.
        ASSERT_EQ(s.Count(kTokens), 6);
        EXPECT_EQ(s.ItemText(kTokens, 0), CString(u"Text"));
        // Quotes hold both literal text and fields without a parameter: 'Title' is recognised as
        // the field, while 'lit' becomes a Text token.
        EXPECT_EQ(s.ItemText(kTokens, 5), CString(u"Title"));
        s.Choose(kTokens, 0);
        EXPECT_EQ(VisibleEditors(s), (std::vector<UINT>{21255, kText}));
        EXPECT_EQ(s.Text(kText), CString(u"lit"));
        s.Choose(kTokens, 1);
        EXPECT_EQ(s.Text(kCounter), CString(u"7"));
        s.Choose(kTokens, 2);
        EXPECT_EQ(VisibleEditors(s), (std::vector<UINT>{21253, kDate}));
        EXPECT_EQ(s.Selection(kDate), -1);  // no such option
        // Replaces the unknown option, so the result carries YYYYMMDD where the input had nope.
        s.ChooseText(kDate, u"YYYYMMDD");
        s.Choose(kTokens, 3);
        EXPECT_EQ(VisibleEditors(s), (std::vector<UINT>{21254, kTime}));
        EXPECT_EQ(s.Text(kTime), CString(u"24-hour HH-MM"));
        s.Choose(kTokens, 4);
        EXPECT_EQ(VisibleEditors(s), (std::vector<UINT>{21259, kCase}));
        s.ChooseText(kCase, u"UPPER CASE");
        s.Choose(kTokens, 5);
        EXPECT_TRUE(VisibleEditors(s).empty());
        // Joins lit, the counter 7, the fixed clock's date and time, the sample document name in
        // the chosen upper case, and Title.
        EXPECT_EQ(s.Text(kPreview), CString(u"lit-7-20240102-00-00-SAMPLE PHOTO-Title"));
        // One click clears the box that opened checked, so the caller's 5 becomes 0 on OK.
        s.Click(kDash);
        s.Click(IDOK);
    });
    UINT dash = 5;
    EXPECT_EQ(Edit(format, &dash),
              CString(u"'lit'|Counter:7|Date:YYYYMMDD|Time:24-hour HH-MM|Document Name:UPPER CASE|'Title'"));
    EXPECT_EQ(dash, 0u);
}

TEST_F(TemplateEditorTest, RemoveSelectsTheNextOrTheLastItem) {
    user.Then([](CDialogSession& s) {
        s.Choose(kTokens, 1);
        s.Click(kRemove);
        // Date moves up from index 2 into the freed place, so the selected index stays 1 while the
        // item under it changes.
        EXPECT_EQ(s.Selection(kTokens), 1);
        EXPECT_EQ(s.ItemText(kTokens, 1), CString(u"Date"));
        s.Click(kRemove);  // the last one
        EXPECT_EQ(s.Selection(kTokens), 0);
        EXPECT_EQ(VisibleEditors(s), (std::vector<UINT>{21255, kText}));
        s.Click(kRemove);
        EXPECT_EQ(s.Count(kTokens), 0);
        EXPECT_EQ(s.Selection(kTokens), -1);
        EXPECT_TRUE(VisibleEditors(s).empty());
        EXPECT_EQ(s.Text(kPreview), CString());
        s.Click(IDOK);
    });
    // OK on an emptied list returns an empty template and does not fall back to the one passed in.
    EXPECT_EQ(Edit(u"'a'|Counter:1|Date:MMDD", nullptr), CString());
}

TEST_F(TemplateEditorTest, MoveButtonsFollowTheSelection) {
    user.Then([](CDialogSession& s) {
        s.Choose(kTokens, 0);
        EXPECT_FALSE(s.Enabled(kUp));
        EXPECT_TRUE(s.Enabled(kDown));
        // The selection travels with the moved token, so a second click moves the same token
        // again.
        s.Click(kDown);
        EXPECT_EQ(s.Selection(kTokens), 1);
        EXPECT_EQ(s.Text(kTemplate), CString(u"Counter:1|'a'|'b'"));
        s.Click(kDown);
        EXPECT_TRUE(s.Enabled(kUp));
        EXPECT_FALSE(s.Enabled(kDown));
        s.Choose(kTokens, 1);
        EXPECT_TRUE(s.Enabled(kUp));
        EXPECT_TRUE(s.Enabled(kDown));
        // After two moves down the order is Counter, 'b', 'a'. Moving 'b' up from index 1 gives
        // the expected result.
        s.Click(kUp);
        s.Click(IDOK);
    });
    EXPECT_EQ(Edit(u"'a'|Counter:1|'b'", nullptr), CString(u"'b'|Counter:1|'a'"));
}

TEST_F(TemplateEditorTest, AddInsertsAfterTheSelectionOrAtTheTop) {
    user.Then([](CDialogSession& s) {
        s.Choose(kTokens, 0);
        Add(s, u"Author");
        EXPECT_EQ(s.Selection(kTokens), 1);
        // Author has no parameter, so it is written in quotes like a literal.
        EXPECT_EQ(s.Text(kTemplate), CString(u"'a'|'Author'|'b'"));
        s.Click(IDOK);
    });
    EXPECT_EQ(Edit(u"'a'|'b'", nullptr), CString(u"'a'|'Author'|'b'"));
}

TEST_F(TemplateEditorTest, CancelAfterEditsReturnsTheTemplateUnchanged) {
    const CString format = u"'keep'|Counter:001";
    user.Then([](CDialogSession& s) {
        s.Choose(kTokens, 0);
        s.Click(kRemove);
        Add(s, u"Date");
        s.Click(kDash);
        // Leaves through the window's close action and not the Cancel button; both must discard
        // the edits.
        s.Close();
    });
    UINT dash = 9;
    // The text comes back exactly as given, with 001 not rewritten, and the flag keeps its 9
    // although the dash box was clicked.
    EXPECT_EQ(Edit(format, &dash), format);
    EXPECT_EQ(dash, 9u);
}

TEST_F(TemplateEditorTest, HelpAsksForTheEditorsContext) {
    // Help leaves the dialog open, so a second step is needed to end it and let EditFormat return.
    user.Then([](CDialogSession& s) { s.Click(57670); }).Then([](CDialogSession& s) { s.Click(IDCANCEL); });
    Edit(u"'a'", nullptr);
    ASSERT_NE(AfxGetApp(), nullptr);
    EXPECT_EQ(AfxGetApp()->m_lastHelpData, DWORD_PTR(0x20000 + 21119));
    EXPECT_EQ(AfxGetApp()->m_lastHelpCommand, UINT(HELP_CONTEXT));
}

}  // namespace
