// Text services: the wide formatter, case folding, CString editing and UTF-8.
#include <gtest/gtest.h>

#include "afxstr.h"
#include "windows.h"

// The strings are formatted while the table is built and compared afterwards in one loop. In
// "%4.2s" the precision cuts first and the width pads after: "abcd" becomes "ab", then "  ab". The
// arguments of %ld and %lu are 32 bits wide, as long is on Windows, though a 64-bit Unix long is
// wider.
TEST(WideFormat, MsvcConversions) {
    struct Case {
        std::u16string expected;
        std::u16string actual;
    } cases[] = {
        {u"[abc]", nexa::Format(u"[%s]", u"abc")},
        {u"[abc]", nexa::Format(u"[%S]", "abc")},
        {u"[abc]", nexa::Format(u"[%hs]", "abc")},
        {u"[abc]", nexa::Format(u"[%ls]", u"abc")},
        {u"[  ab]", nexa::Format(u"[%4.2s]", u"abcd")},
        {u"[-7|4294967295]", nexa::Format(u"[%ld|%lu]", int32_t(-7), uint32_t(0xFFFFFFFF))},
        {u"[123456789012]", nexa::Format(u"[%I64d]", int64_t(123456789012))},
        {u"[00ff|x]", nexa::Format(u"[%04x|%c]", 255u, u'x')},
        {u"[1.50]", nexa::Format(u"[%.2f]", 1.5)},
        {u"[100%]", nexa::Format(u"[%d%%]", 100)},
        // Wide fields keep every digit.
        {std::u16string(600, u'0') + u"7", nexa::Format(u"%0601d", 7)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.actual);
}

TEST(CaseFold, OrdinalLowerFold) {
    EXPECT_EQ(0, _wcsicmp(u"Hello.PNG", u"hello.png"));
    // Unfolded, "B" (0x42) would sort before "a" (0x61); folded to "b" (0x62) it sorts after.
    EXPECT_LT(_wcsicmp(u"a", u"B"), 0);
    // Folding to lower case puts '_' (0x5F) before letters.
    EXPECT_LT(_wcsicmp(u"_", u"A"), 0);
    EXPECT_EQ(0, _wcsicmp(u"\u00C9T\u00C9", u"\u00E9t\u00E9"));
}

TEST(CStringText, EditingAndSearch) {
    CString s(u"C:\\Folder\\File.Name.png");
    // Indexes count from zero: "C:\Folder" fills 0 to 8, so the last backslash is at 9.
    EXPECT_EQ(s.ReverseFind(u'\\'), 9);
    EXPECT_EQ(s.Mid(s.ReverseFind(u'.') + 1), CString(u"png"));
    EXPECT_EQ(s.Left(2), CString(u"C:"));
    CString t = s;
    t.MakeUpper();
    EXPECT_EQ(0, t.CompareNoCase(s));
    EXPECT_EQ(2, t.Replace(u"\\", u"/"));
    EXPECT_EQ(t, CString(u"C:/FOLDER/FILE.NAME.PNG"));
    CString f;
    f.Format(u"%s-%d", u"x", 5);
    EXPECT_EQ(f, CString(u"x-5"));
    // Writing through the buffer does not update the length. ReleaseBuffer measures up to the
    // terminator, so the text "y" has length 1 although it was "x-5" before.
    WCHAR* buffer = f.GetBuffer(10);
    buffer[0] = u'y';
    buffer[1] = 0;
    f.ReleaseBuffer();
    EXPECT_EQ(f.GetLength(), 1);
    EXPECT_EQ(CString("h\xC3\xA9").Utf8(), std::string("h\xC3\xA9"));
}

TEST(Utf8, RoundTripAndMalformed) {
    std::u16string text = u"a\u00E9\u4E2D\U0001F600";
    EXPECT_EQ(nexa::Utf8ToUtf16(nexa::Utf16ToUtf8(text)), text);
    // A lead byte whose continuation is missing becomes one replacement character instead of
    // ending the conversion with an error.
    EXPECT_EQ(nexa::Utf8ToUtf16("\xC3"), u"\uFFFD");
}
