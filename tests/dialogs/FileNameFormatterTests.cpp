// The file-name template engine with a fixed clock: counters, dates, times,
// the document name and its case, named tokens, dashes, and the cleaning
// that keeps every result a plain file name.
#include <stdexcept>
#include "IFileNmFmt.h"
#include "dialogs/FileNmFmt.h"
#include "support/DialogTestSupport.h"

using namespace testsupport;

namespace {

// Runs the file-name formatter on clocks supplied by the tests, so every expected date and time is
// known. FormatName parses a template into tokens and builds the first name; BuildName then builds
// further names from the same tokens, which is what moves a counter on. The document path is
// passed with each call, while counters, the case option and pending token values stay in the
// formatter between calls. Token words come from the language resources, and the last test leaves
// out the fixture to cover words that are empty.
LocalTimeSource At(int year, int month, int day, int hour, int minute, int second) {
    // The values are captured by copy because the returned clock outlives this call's parameters.
    return [=](std::tm& t) {
        // Clearing first gives the fields not set below, such as the weekday, a defined value of
        // 0.
        t = std::tm{};
        // std::tm counts years from 1900 and months from 0, so January 2024 is stored as 124 and
        // 0.
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        return true;
    };
}

// A clock that reports failure and leaves its argument alone, so the printed result shows the
// formatter's own fallback values.
LocalTimeSource Broken() {
    return [](std::tm&) { return false; };
}

class FormatterTest : public DialogTest {
protected:
    // Starts over from the template on each call, so counters return to their first value.
    std::string Name(CFileNmFmt& f, const char16_t* tpl, const char16_t* doc = u"C:\\Pics\\Beach.JPG", bool dashes = true) {
        return f.FormatName(tpl, doc, dashes).Utf8();
    }
    // Continues with the tokens already parsed. Call Name or SetFormat first, or there is no
    // template to build from.
    std::string Next(CFileNmFmt& f, const char16_t* doc = u"C:\\Pics\\Beach.JPG", bool dashes = true) {
        return f.BuildName(doc, dashes).Utf8();
    }
};

struct TemplateCase {
    const char16_t* format;
    bool dashes;
    const char* first;
    const char* second;  // the next BuildName
};

// The counter's start text sets its width: 001 counts in three digits, 99 simply grows to 100, and
// abc counts from 0 in three digits. A minus sign is put before the padding, so the three
// characters of " -5" print as -005. An empty start text prints nothing for 0 and then 1. The
// largest signed 64-bit value repeats instead of overflowing.
TEST_F(FormatterTest, TemplatesTable) {
    // A dash follows a piece that is not empty and not the last one. So A, an empty piece and B
    // give A-B, while A followed by an empty last piece gives A-. Cleaning drops path separators,
    // outer spaces and names made only of dots, but keeps the inner space of "A 1".
    const TemplateCase cases[] = {
        {u"'Img'|Counter:001|Date:YYYYMMDD", true, "Img-001-20240131", "Img-002-20240131"},
        {u"'Img'|Counter:001|Date:YYYYMMDD", false, "Img00120240131", "Img00220240131"},
        {u"Counter:7", true, "7", "8"},
        {u"Counter:09", false, "09", "10"},
        {u"Counter:99", false, "99", "100"},
        {u"Counter:abc", false, "000", "001"},
        {u"Counter: -5", false, "-005", "-0004"},
        {u"Counter:4294967295", false, "4294967295", "4294967296"},
        {u"Counter:9223372036854775807", false, "9223372036854775807", "9223372036854775807"},
        {u"Counter:-9223372036854775808", false, "-09223372036854775808", "-009223372036854775807"},
        {u"Counter:-1", false, "-01", "00"},
        {u"Counter:", false, "", "1"},
        {u"'A'|''|'B'", true, "A-B", "A-B"},
        {u"''|'A'", true, "A", "A"},
        {u"'A'|", true, "A-", "A-"},
        {u"' A '|Counter:1", false, "A 1", "A 2"},
        {u"Document Name:lower case", true, "beach", "beach"},
        {u"Document Name:UPPER CASE|'x'", true, "BEACH-x", "BEACH-x"},
        {u"Document Name:Capitalized", true, "Beach", "Beach"},
        {u"Document Name:As Is", true, "Beach", "Beach"},
        {u"Document Name:no such option", true, "Beach", "Beach"},
        {u"'Title'|'Author'", true, "Title-Author", "Title-Author"},
        {u"'title'", true, "title", "title"},
        {u"'a\\b/c'|'d'", true, "abc-d", "abc-d"},
        {u"'..'", true, "", ""},
        {u"''|'.'", true, "", ""},
        {u"Time:24-hour HH-MM|Date:MM-YYYY", true, "13-07-01-2024", "13-07-01-2024"},
    };
    // One formatter serves all rows, so each new template also has to replace the tokens, counter
    // and case option of the row before.
    CFileNmFmt f(At(2024, 1, 31, 13, 7, 9));
    for (const auto& c : cases) {
        EXPECT_EQ(Name(f, c.format, u"C:\\Pics\\Beach.JPG", c.dashes), c.first) << Utf8(c.format);
        EXPECT_EQ(Next(f, u"C:\\Pics\\Beach.JPG", c.dashes), c.second) << Utf8(c.format);
    }
}

// However wide the counter, every digit stays and it keeps counting.
TEST_F(FormatterTest, WideCounterKeepsAllItsDigits) {
    CFileNmFmt f(At(2024, 1, 1, 0, 0, 0));
    // With the 9 the start text has 700 characters. The next value, 10, needs two digits, so 698
    // zeros remain and the width stays 700.
    const std::string zeros(699, '0');
    // The temporary CString lives until the whole expression has been evaluated, so the pointer
    // from GetString stays valid during the call.
    EXPECT_EQ(Name(f, CString(("Counter:" + zeros + "9").c_str()).GetString(), u"x", false), zeros + "9");
    EXPECT_EQ(Next(f, u"x", false), std::string(698, '0') + "10");
    EXPECT_EQ(Next(f, u"x", false), std::string(698, '0') + "11");
}

TEST_F(FormatterTest, EveryDateOption) {
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"MMDDYYYY", "03072024"}, {u"MMDD", "0307"},         {u"YYYYMMDD", "20240307"}, {u"YYYYDDMM", "20240703"},
        {u"DDMMYYYY", "07032024"}, {u"DD-MM-YYYY", "07-03-2024"}, {u"DDMM", "0703"},     {u"MMYYYY", "032024"},
        {u"MM-YYYY", "03-2024"},   {u"MM-DD-YYYY", "03-07-2024"}, {u"what", "03-07-2024"},
    };
    // On 7 March the day and the month differ and both need a leading zero, so a swapped order
    // shows: MMDD is 0307 and DDMM is 0703. An unknown option prints like MM-DD-YYYY.
    CFileNmFmt f(At(2024, 3, 7, 8, 0, 0));
    for (auto [option, expected] : cases)
        EXPECT_EQ(Name(f, (CString(u"Date:") + option).GetString()), expected) << Utf8(option);
}

TEST_F(FormatterTest, TwelveAndTwentyFourHourTimes) {
    struct Case {
        int hour, minute, second;
        const char16_t* option;
        const char* expected;
    };
    // On the 12-hour clock, hour 0 prints as 12 AM, hour 12 as 12 PM and hour 13 as 01 PM. An
    // unknown option falls back to 24 hours with seconds.
    const Case cases[] = {
        {13, 7, 9, u"12-hour HH-MM-SS", "01-07-09 PM"}, {13, 7, 9, u"12-hour HH-MM", "01-07 PM"},
        {12, 0, 0, u"12-hour HH-MM-SS", "12-00-00 PM"}, {12, 59, 0, u"12-hour HH-MM", "12-59 PM"},
        {0, 5, 0, u"12-hour HH-MM", "12-05 AM"},        {0, 59, 59, u"12-hour HH-MM-SS", "12-59-59 AM"},
        {9, 30, 0, u"12-hour HH-MM", "09-30 AM"},       {23, 1, 2, u"24-hour HH-MM", "23-01"},
        {23, 1, 2, u"24-hour HH-MM-SS", "23-01-02"},    {0, 5, 6, u"unknown", "00-05-06"},
    };
    for (const auto& c : cases) {
        CFileNmFmt f(At(2024, 1, 1, c.hour, c.minute, c.second));
        EXPECT_EQ(Name(f, (CString(u"Time:") + c.option).GetString()), c.expected) << c.hour << ":" << c.minute;
    }
}

TEST_F(FormatterTest, FailedClockPrintsZeroDatesAndMinusOneTimes) {
    CFileNmFmt f(Broken());
    EXPECT_EQ(Name(f, u"Date:YYYYMMDD"), "00000000");
    // Hour and minute are both -1 and print as -01. The dash between them belongs to the time
    // format, since dashes between pieces are switched off here.
    EXPECT_EQ(Name(f, u"Time:24-hour HH-MM", u"x", false), "-01--01");
}

// A failure inside an operation stays inside it: the name comes back empty.
TEST_F(FormatterTest, FailureInsideANameGivesAnEmptyName) {
    CFileNmFmt f([](std::tm&) -> bool { throw std::runtime_error("no clock"); });
    // The literal A was fine on its own, but the whole name is dropped rather than cut short to
    // what was built before the failure.
    EXPECT_EQ(Name(f, u"'A'|Date:YYYYMMDD"), "");
    // The same formatter still works after the failure. This template has no date or time, so the
    // throwing clock does not get in the way.
    EXPECT_EQ(Name(f, u"'A'|Counter:1"), "A-1");
}

// ApplyCase follows the case option of the last document name built, and Capitalized lowers the
// extension. Where the path yields no name, the option does not take effect and Tif stays as it
// is. Both kinds of slash end the folder part, and only the last dot starts an extension.
TEST_F(FormatterTest, DocumentNameAndCaseFlags) {
    struct Case {
        const char16_t* path;
        const char16_t* option;
        const char* name;
        const char* extension;  // ApplyCase("Tif")
    };
    const Case cases[] = {
        {u"D:\\Photos\\Beach.JPG", u"lower case", "beach", "tif"},
        {u"D:\\Photos\\Beach.JPG", u"UPPER CASE", "BEACH", "TIF"},
        {u"D:\\Photos\\Beach.JPG", u"Capitalized", "Beach", "tif"},
        {u"D:\\Photos\\Beach.JPG", u"As Is", "Beach", "Tif"},
        {u"/home/me/My.Holiday.png", u"As Is", "My.Holiday", "Tif"},
        {u"noextension", u"As Is", "noextension", "Tif"},
        {u"C:\\dir.d\\file", u"lower case", "", "Tif"},  // the dot before the name ends it at once
        {u"C:\\dir\\", u"UPPER CASE", "", "Tif"},
        {u"..", u"As Is", "", "Tif"},
    };
    for (const auto& c : cases) {
        // A new formatter for each row keeps the case option of one row from leaking into the
        // next.
        CFileNmFmt f(At(2024, 1, 1, 0, 0, 0));
        EXPECT_EQ(Name(f, (CString(u"Document Name:") + c.option).GetString(), c.path), c.name) << Utf8(c.path);
        EXPECT_EQ(f.ApplyCase(u"Tif").Utf8(), c.extension) << Utf8(c.path);
    }
}

TEST_F(FormatterTest, NamedTokensTakeCleanedValuesForOneName) {
    CFileNmFmt f(At(2024, 1, 1, 0, 0, 0));
    f.SetFormat(u"'Title'|'Author'|'Camera Model'|'Keywords'");
    // The kinds follow the order of the template, not numeric order. Values are handed out by
    // position in the same way, so the first one goes to Title.
    EXPECT_EQ(f.TokenKinds(), (std::vector<uint32_t>{6, 5, 7, 8}));
    std::vector<CString> values = {u" a/b: c? ", u"<Ann>", u"x|y*", u"\"k\\w\""};
    f.SetTokenStrings(values);
    EXPECT_EQ(values[0], CString(u"ab c"));  // cleaned in place
    EXPECT_EQ(Next(f), "ab c-Ann-xy-kw");
    // The values were used up by the name before, so each token prints its own word again.
    EXPECT_EQ(Next(f), "Title-Author-Camera Model-Keywords");

    // Fewer values leave the later tokens as they were.
    std::vector<CString> one = {u"Solo"};
    f.SetTokenStrings(one);
    EXPECT_EQ(Next(f), "Solo-Author-Camera Model-Keywords");

    // A value that is the token's name in another case is used once too.
    std::vector<CString> sameName = {u"TITLE", u"author"};
    // Comparing texts without regard to case could not tell these values from the tokens' own
    // words, so they would not be reset or replaced correctly. The checks below cover both steps.
    f.SetTokenStrings(sameName);
    EXPECT_EQ(Next(f), "TITLE-author-Camera Model-Keywords");
    EXPECT_EQ(Next(f), "Title-Author-Camera Model-Keywords");
    std::vector<CString> later = {u"Later", u"Someone"};
    f.SetTokenStrings(later);
    EXPECT_EQ(Next(f), "Later-Someone-Camera Model-Keywords");

    // An empty value gives an empty piece without a dash.
    std::vector<CString> empty = {u"", u"B", u"C", u"D"};
    f.SetTokenStrings(empty);
    EXPECT_EQ(Next(f), "B-C-D");
}

TEST_F(FormatterTest, EmptyFormatKeepsTokensAndCounters) {
    CFileNmFmt f(At(2024, 1, 1, 0, 0, 0));
    EXPECT_EQ(Name(f, u"'N'|Counter:05"), "N-05");
    // An empty template is reported as success but replaces nothing, so the next name continues
    // the old counter at 06.
    EXPECT_EQ(f.SetFormat(u"").Take(), QERR::Success);
    EXPECT_EQ(Next(f), "N-06");
    EXPECT_EQ(Name(f, u"'N'|Counter:05"), "N-05");  // FormatName starts again from the template
}

TEST_F(FormatterTest, ParsingSplitsKindsAndParameters) {
    CFileNmFmt f(At(2024, 1, 1, 0, 0, 0));
    f.SetFormat(u"'lit'|Counter:01|Date:DDMM|Time|Document Name:|''|x");
    // A quoted text and an unknown bare word both become kind 0, but the bare x loses its text.
    // Time has no colon, so its whole word serves as its parameter.
    EXPECT_EQ(f.TokenKinds(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 0, 0}));
    std::vector<std::string> params;
    for (const auto& p : f.TokenParameters()) params.push_back(p.Utf8());
    EXPECT_EQ(params, (std::vector<std::string>{"lit", "01", "DDMM", "Time", "", "", ""}));
}

TEST_F(FormatterTest, QueryInterfaceAndReferenceCount) {
    // The count starts at 0, not 1. Two successful queries and the AddRef below make it 3, the
    // failed queries add nothing, and the third Release destroys the object.
    auto* f = new CFileNmFmt(At(2024, 1, 1, 0, 0, 0));
    void* out = nullptr;
    EXPECT_EQ(f->QueryInterface(IID_IFileNmFmt, &out), S_OK);
    EXPECT_EQ(out, static_cast<IFileNmFmt*>(f));
    EXPECT_EQ(f->QueryInterface(IID_IUnknown, &out), S_OK);
    // A value other than null is set first, so that the failed query can be seen to clear it.
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(f->QueryInterface(MakeGuid("{00000000-1111-2222-3333-444444444444}"), &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(f->QueryInterface(IID_IFileNmFmt, nullptr), E_POINTER);
    EXPECT_EQ(f->AddRef(), 3u);
    EXPECT_EQ(f->Release(), 2u);
    EXPECT_EQ(f->Release(), 1u);
    EXPECT_EQ(f->Release(), 0u);  // destroyed
}

TEST_F(FormatterTest, VocabularyComesFromTheLanguageResources) {
    CFileNmFmt f;
    const SFileNameVocabulary& v = f.Vocabulary();
    std::vector<CString> all = {v.textName, v.counterName, v.dateName, v.timeName, v.documentName, v.amText, v.pmText};
    for (const auto& n : v.namedTokens) all.push_back(n);
    for (const auto& o : v.caseOptions) all.push_back(o);
    for (const auto& o : v.dateOptions) all.push_back(o);
    for (const auto& o : v.timeOptions) all.push_back(o);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_FALSE(all[i].IsEmpty()) << i;
        // The colon, bar and single quote also divide a template, so a word containing one of them
        // could not be written in it.
        EXPECT_LT(all[i].FindOneOf(u"<>:\"/\\|?*'"), 0) << all[i].Utf8();
        // Each pair is compared once. Two equal words would make it unclear which token or option
        // a template means.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(all[i], all[j]) << all[i].Utf8();
    }
}

// Without the language resources no vocabulary text loads: empty pieces stay
// empty literals and never take a counter's place or a named value.
TEST(FormatterWithoutResources, EmptyWordsMatchNothing) {
    CFileNmFmt f(At(2024, 1, 1, 0, 0, 0));
    // Each test runs in its own process; run together with others, the
    // resources an earlier test linked are still there.
    if (!f.Vocabulary().counterName.IsEmpty()) GTEST_SKIP() << "language resources linked in this process";
    ASSERT_TRUE(f.Vocabulary().namedTokens[0].IsEmpty());
    // The template splits into three pieces. The last two are empty and would equal the empty
    // counter word if the texts were simply compared.
    f.SetFormat(u"'A'|''|");
    EXPECT_EQ(f.TokenKinds(), (std::vector<uint32_t>{0, 0, 0}));
    std::vector<CString> values = {u"X", u"Y", u"Z", u"W"};
    f.SetTokenStrings(values);
    EXPECT_EQ(f.BuildName(u"doc.jpg", true).Utf8(), "A-");
    // The second build matters: a counter with an empty start text prints nothing the first time
    // and 1 the next, so a wrong match would show only here.
    EXPECT_EQ(f.BuildName(u"doc.jpg", true).Utf8(), "A-");
}

}  // namespace
