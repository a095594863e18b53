// The controls library: delimited lists, combo filling and optional warnings.
#include <gtest/gtest.h>
#include "NexaControls.h"
#include "afxdriver.h"

namespace {

// Covers splitting text into a list and the optional warning boxes. The split is checked from a
// table, then with a delimiter other than the default newline. The warnings run against a scripted
// user, and the dialog journal shows which boxes were really presented.
TEST(BreakDelimitedString, SplitsAtEveryDelimiter) {
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> items;
    };
    const Case cases[] = {
        {u"", {}},
        {u"a", {u"a"}},
        {u"a\nb\nc", {u"a", u"b", u"c"}},
        {u"a\n\nc", {u"a", u"", u"c"}},
        {u"a\n", {u"a"}},
        {u"\na", {u"", u"a"}},
    };
    for (const auto& c : cases) {
        std::vector<CString> items;
        BreakDelimitedString(c.text, items);
        std::vector<std::u16string> got;
        for (const auto& i : items) got.push_back(i.Str());
        EXPECT_EQ(got, c.items) << CString(c.text).Utf8();
    }
    std::vector<CString> items;
    BreakDelimitedString(u"x;y", items, u';');
    EXPECT_EQ(items.size(), 2u);
}

TEST(OptionalWarning, AsksTheDriverUnlessSuppressed) {
    AfxGetDialogJournal().Clear();
    CScriptedDialogDriver user;
    // Only one answer is scripted, and the first box uses it; the second still returns IDOK.
    user.Answer(IDCANCEL);
    CDialogDriverScope scope(&user);
    COptionalWarning warning;
    EXPECT_EQ(warning.Present(15, true, false, nullptr, nullptr, 0), IDCANCEL);
    EXPECT_EQ(warning.Present(8, false, false, u"Own text", nullptr, 0), IDOK);
    // Set through the class, yet the existing object obeys it: the third call returns IDOK and
    // adds no box to the journal.
    COptionalWarning::SetSuppressed(15, true);
    EXPECT_EQ(warning.Present(15, true, false, nullptr, nullptr, 0), IDOK);
    const auto& boxes = AfxGetDialogJournal().messageBoxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(boxes[0].text.empty());
    EXPECT_EQ(boxes[1].text, u"Own text");
}

}  // namespace
