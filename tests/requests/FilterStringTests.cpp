// The filter text as callers see it, description forms and lines, and the
// extension rules of file names.
#include <gtest/gtest.h>
#include <string>
#include "FormatListTestSupport.h"

namespace {

// Builds a list of two formats for each test and drives the calls that extend its filter text,
// read lines back from it and apply its extensions to file names. A format's line and patterns are
// formed when it is added, in the description form set at that moment. The all-supported entry is
// made from the lines already present and goes in front of them, so the order of calls decides
// what the text holds.
class FilterStrings : public ::testing::Test {
protected:
    void SetUp() override {
        InitList(list);
        // PNG is added before JPEG, yet the expected texts show JPEG first: the order of adding is
        // not the order in the text.
        ASSERT_EQ(list.Add(42, u"PNG", u".png"), 0);
        // The last argument puts .jpg in front; the other two follow alphabetically, which gives
        // "*.jpg;*.jif;*.jpeg".
        ASSERT_EQ(list.Add(26, u"JPEG", u".jpg;.jpeg;.jif", u"", u".jpg"), 0);
    }
    std::u16string Filters() {
        // The pointer is null for a list that was not initialized, and a string cannot be built
        // from null, so a marker stands in for it.
        const WCHAR* text = list.GetFormatFiltersString();
        return text ? text : u"<null>";
    }
    TestFormatList list;
};

TEST_F(FilterStrings, ReadListEntriesStandInFrontOfTheFormats) {
    // The entry collects what stands in the parentheses of each line and turns commas into
    // semicolons: "(*.jpg,*.jif,*.jpeg)" and "(*.png)" become "*.jpg;*.jif;*.jpeg;*.png". The
    // wildcard entry has to come after it, or its "*.*" would be collected too.
    ASSERT_EQ(list.AddAllSupportedFilterString(u"All Supported").Take(), 0);
    ASSERT_EQ(list.AddWildcardFilterString(u"All Files (*.*)|*.*|").Take(), 0);
    EXPECT_EQ(Filters(), u"All Files (*.*)|*.*|All Supported|*.jpg;*.jif;*.jpeg;*.png|"
                         u"JPEG (*.jpg,*.jif,*.jpeg)|*.jpg;*.jif;*.jpeg|PNG (*.png)|*.png|");
    // The records follow their moved pieces.
    list.ExpectConsistent(int(std::u16string(u"All Files (*.*)|*.*|All Supported|*.jpg;*.jif;*.jpeg;*.png|").size()));
    WCHAR line[kDescriptionLineCapacity];
    // PNG is the last format, now behind 59 more characters, so a position left unmoved would give
    // the wrong text here.
    ASSERT_EQ(list.QIDToIdString(QFF_PNG, line, false, nullptr).Take(), 0);
    EXPECT_EQ(std::u16string(line), u"PNG (*.png)");
    // A second all-supported entry also collects the one in front when its line holds parentheses.
    ASSERT_EQ(list.AddAllSupportedFilterString(u"Again").Take(), 0);
    // "All Files (*.*)" adds its "*.*" at the front; the older "All Supported" line has no
    // parentheses and adds nothing.
    EXPECT_EQ(Filters().substr(0, 44), u"Again|*.*;*.jpg;*.jif;*.jpeg;*.png|All Files");
}

TEST_F(FilterStrings, FormZeroLinesHoldNoParenthesesForTheAllSupportedEntry) {
    TestFormatList other;
    InitList(other);
    // The form has to be set before the format is added, because the line is built by Add.
    ASSERT_EQ(other.SetDescriptionForm(CFileFormatVirtualList::eExtensionsFirst).Take(), 0);
    ASSERT_EQ(other.Add(26, u"JPEG", u".jpg;.jif"), 0);
    ASSERT_EQ(other.AddAllSupportedFilterString(u"All Supported").Take(), 0);
    // The two bars in a row enclose the pattern part, which stays empty because "JPG,JIF - JPEG"
    // has no parentheses to collect from.
    EXPECT_EQ(std::u16string(other.GetFormatFiltersString()), u"All Supported||JPG,JIF - JPEG|*.jpg;*.jif|");

    // Form 2 cannot be set; lines already built keep their form.
    EXPECT_EQ(list.SetDescriptionForm(CFileFormatVirtualList::eDescriptionOnly).Take(), QERR::InvalidArgument);
    EXPECT_EQ(list.GetDescriptionForm(), CFileFormatVirtualList::eDescriptionFirst);
    ASSERT_EQ(list.SetDescriptionForm(CFileFormatVirtualList::eExtensionsFirst).Take(), 0);
    ASSERT_EQ(list.Add(3, u"Bitmap", u".bmp"), 0);
    // One list can hold lines of both forms: only the bitmap, added after the change, has its
    // extensions in front.
    EXPECT_EQ(list.Lines(), (std::vector<std::u16string>{u"BMP - Bitmap", u"JPEG (*.jpg,*.jif,*.jpeg)", u"PNG (*.png)"}));
}

TEST_F(FilterStrings, AllSupportedTakesTheFirstWholeParentheses) {
    // A ")" before any "(" is passed over, only the first pair counts, and a "(" without its ")"
    // gives nothing.
    struct Case {
        std::u16string line;
        std::u16string collected;
    } cases[] = {
        {u"Closed) first (kept,too)", u"kept;too"},
        {u"Two (a) and (b)", u"a"},
        {u"Open (never closed", u""},
    };
    for (const Case& c : cases) {
        TestFormatList plain;
        InitList(plain);
        // The final true keeps the line as given; without it " (*.z)" would be added and would
        // change what is collected.
        ASSERT_EQ(plain.Add(900, c.line, u".z", u"", u"", true), 0);
        ASSERT_EQ(plain.AddAllSupportedFilterString(u"All").Take(), 0);
        EXPECT_EQ(std::u16string(plain.GetFormatFiltersString()), u"All|" + c.collected + u"|" + c.line + u"|*.z|");
    }
    // Parentheses of any length are taken whole.
    const std::u16string longExtension(150, u'x');
    TestFormatList wide;
    InitList(wide);
    ASSERT_EQ(wide.Add(900, u"Long", u"." + longExtension), 0);
    ASSERT_EQ(wide.AddAllSupportedFilterString(u"All").Take(), 0);
    // 157 is "All|" (4), "*." (2), the 150 letters and the closing bar.
    EXPECT_EQ(std::u16string(wide.GetFormatFiltersString()).substr(0, 157), u"All|*." + longExtension + u"|");
}

TEST_F(FilterStrings, EntriesThatDoNotFitAreRefusedWhole) {
    TestFormatList::Snapshot before = list.Take();
    // The description alone uses up the whole allowed length, so the patterns and bars behind it
    // cannot fit.
    const std::u16string huge(SFormatTable::kMaxFilterLength, u'a');
    EXPECT_EQ(list.AddWildcardFilterString((huge + u"|*.*|").c_str()).Take(), QERR::InvalidArgument);
    EXPECT_EQ(list.AddAllSupportedFilterString(huge.c_str()).Take(), QERR::InvalidArgument);
    // The snapshot was taken before both calls, so equality shows that a refused entry leaves
    // nothing half written.
    EXPECT_TRUE(list.Take() == before);

    TestFormatList unmade;
    // A list without InitList has no text at all (null) and takes no entries; an initialized list
    // without formats has an empty text. Callers must tell the two apart.
    EXPECT_EQ(unmade.GetFormatFiltersString(), nullptr);
    EXPECT_EQ(unmade.AddWildcardFilterString(u"x|y|").Take(), QERR::OutOfMemory);
    TestFormatList empty;
    InitList(empty);
    EXPECT_EQ(std::u16string(empty.GetFormatFiltersString()), u"");
}

TEST_F(FilterStrings, ParsedDescriptionsStayInsideTheLine) {
    using F = CFileFormatVirtualList::EDescriptionForm;
    // The limit counts the terminator: with 3, "JPEG" is cut to "JP". Form 1 takes what stands
    // before the parentheses, form 0 what stands after the dash, and a line without that mark is
    // returned whole.
    struct Case {
        F form;
        std::u16string line;
        unsigned max;
        std::u16string bare;
    } cases[] = {
        {F::eDescriptionFirst, u"JPEG (*.jpg,*.jif)", 256, u"JPEG"},
        {F::eDescriptionFirst, u"Plain line", 256, u"Plain line"},
        {F::eDescriptionFirst, u"(*.x)", 256, u""},
        {F::eDescriptionFirst, u"JPEG (*.jpg)", 3, u"JP"},
        {F::eExtensionsFirst, u"JPG,JIF - JPEG", 256, u"JPEG"},
        {F::eExtensionsFirst, u"No dash here", 256, u"No dash here"},
        {F::eExtensionsFirst, u"JPG -", 256, u""},
        {F::eExtensionsFirst, u"JPG-", 256, u""},
    };
    for (const Case& c : cases) {
        // The list's form, not the look of the line, decides how the line is taken apart.
        list.SetForm(c.form);
        WCHAR out[300];
        ASSERT_EQ(list.ParseFormatDescription(c.line.c_str(), out, c.max).Take(), 0);
        EXPECT_EQ(std::u16string(out), c.bare) << nexa::Utf16ToUtf8(c.line);
    }
    WCHAR untouched[2] = {u'#', 0};
    // With a limit of 0 there is no room even for a terminator, so nothing is written and the call
    // still succeeds.
    EXPECT_EQ(list.ParseFormatDescription(u"JPEG (*.jpg)", untouched, 0).Take(), 0);
    EXPECT_EQ(untouched[0], u'#');
}

TEST_F(FilterStrings, FormatDescriptionWholeOrBare) {
    CString out(u"stale");
    ASSERT_EQ(list.GetFormatDescription(QFF_JPG, u'|', &out, true).Take(), 0);
    EXPECT_EQ(out.Str(), u"JPEG (*.jpg,*.jif,*.jpeg)|*.jpg;*.jif;*.jpeg|");
    ASSERT_EQ(list.GetFormatDescription(QFF_JPG, u'|', &out, false).Take(), 0);
    EXPECT_EQ(out.Str(), u"JPEG");
    // The string still holds "JPEG" from the call before, so finding it empty shows that "no
    // format" clears it and counts as success.
    EXPECT_EQ(list.GetFormatDescription(QFF_NONE, u'|', &out, true).Take(), 0);
    EXPECT_TRUE(out.IsEmpty());
    out = u"stale";
    // An unknown format is an error, but the output is cleared all the same.
    EXPECT_EQ(list.GetFormatDescription(QFF_TIF, u'|', &out, true).Take(), QERR::InvalidArgument);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(list.GetFormatDescription(QFF_JPG, u'|', nullptr, true).Take(), 0);
}

TEST_F(FilterStrings, CorrectExtensionLooksAtTheFileNameOnly) {
    // Extensions are compared without regard to case, and dots in folder names do not count.
    // keepShort spares a foreign extension of three letters (.txt) but not one of four (.tiff),
    // appendAlways adds even to a correct name, and a name with a leading quote is left alone.
    struct Case {
        std::u16string name;
        bool keepShort;
        bool appendAlways;
        std::u16string corrected;
    } cases[] = {
        {u"photo", false, false, u"photo.jpg"},
        {u"PHOTO", false, false, u"PHOTO.jpg"},
        {u"photo.JPEG", false, false, u"photo.JPEG"},
        {u"photo.txt", false, false, u"photo.jpg"},
        {u"photo.txt", true, false, u"photo.txt"},
        {u"photo.tiff", true, false, u"photo.jpg"},
        {u"photo.jpg", false, true, u"photo.jpg.jpg"},
        {u"\"quoted", false, false, u"\"quoted"},
        {u"a.b\\photo", false, false, u"a.b\\photo.jpg"},
        {u"a.b/photo", false, false, u"a.b/photo.jpg"},
        {u"a.b\\photo.txt", false, false, u"a.b\\photo.jpg"},
    };
    for (const Case& c : cases) {
        // The zeroed buffer supplies the terminator, which std::copy does not write, and leaves
        // room for the name to grow in place.
        WCHAR name[400] = {};
        std::copy(c.name.begin(), c.name.end(), name);
        ASSERT_EQ(list.CorrectExtension(name, QFF_JPG, c.keepShort, c.appendAlways).Take(), 0);
        EXPECT_EQ(std::u16string(name), c.corrected) << nexa::Utf16ToUtf8(c.name);
    }
    WCHAR unknown[400] = u"photo";
    EXPECT_EQ(list.CorrectExtension(unknown, QFF_TIF, false, false).Take(), QERR::InvalidArgument);
    EXPECT_EQ(std::u16string(unknown), u"photo");
    // With the buffer's size given, a name that would not fit is refused, not cut.
    WCHAR tight[9] = u"photo";
    // "photo.jpg" is nine characters and needs ten with its terminator, so nine are refused and
    // ten suffice.
    EXPECT_EQ(list.CorrectExtension(tight, std::size(tight), QFF_JPG, false, false).Take(), QERR::InvalidArgument);
    EXPECT_EQ(std::u16string(tight), u"photo");
    WCHAR enough[10] = u"photo";
    EXPECT_EQ(list.CorrectExtension(enough, std::size(enough), QFF_JPG, false, false).Take(), 0);
    EXPECT_EQ(std::u16string(enough), u"photo.jpg");
}

TEST_F(FilterStrings, OnlyTheFixedListHasInvalidExtensions) {
    ASSERT_EQ(list.Add(QFF_FIXED_EXTENSIONS, u"Fixed", u".fix"), 0);
    // Only an extension that is present and not listed is invalid; a name without one passes, and
    // so does a dot in the folder part. Formats other than the fixed list give false, even one the
    // list does not hold.
    struct Case {
        uint32_t format;
        std::u16string name;
        bool invalid;
    } cases[] = {
        {QFF_FIXED_EXTENSIONS, u"a.FIX", false},  {QFF_FIXED_EXTENSIONS, u"a.txt", true},
        {QFF_FIXED_EXTENSIONS, u"a", false},      {QFF_FIXED_EXTENSIONS, u"dir.txt\\a", false},
        {QFF_JPG, u"a.txt", false},               {QFF_TIF, u"a.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.HasInvalidExtension(c.name.c_str(), EQiroFileFormats(c.format)), c.invalid)
            << nexa::Utf16ToUtf8(c.name);
}

}  // namespace
