// Name conversions of the conduit records: whole characters, always
// terminated inside the field.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "conduits/ConduitText.h"

namespace {

// The capacity includes the terminating NUL, and so does the answer: "Layer 1" has 7 bytes and
// answers 8. A text that had to be cut answers 0, although its leading whole characters are still
// in the field.
struct ToUtf8Case {
    const char* what;
    std::u16string text;
    int capacity;
    std::string expected;
    int answer;
};

TEST(ConduitText, WideToUtf8) {
    const ToUtf8Case cases[] = {
        {"ascii", u"Layer 1", 256, "Layer 1", 8},
        {"empty", u"", 256, "", 1},
        {"two-byte", u"\u00e9t\u00e9", 256, "\xc3\xa9t\xc3\xa9", 6},
        {"surrogate pair", u"\U0001F600", 256, "\xf0\x9f\x98\x80", 5},
        {"lone surrogate", std::u16string(1, char16_t(0xD800)) + u"a", 256, "\xef\xbf\xbd" "a", 5},
        {"exact fit", u"abc", 4, "abc", 4},
        {"cut at a whole character", u"abc\u00e9", 5, "abc", 0},
        {"cut before a four-byte character", u"a\U0001F600", 5, "a", 0},
        {"capacity one", u"a", 1, "", 0},
    };
    for (const ToUtf8Case& c : cases) {
        SCOPED_TRACE(c.what);
        char field[300];
        // The filler makes an overrun visible: a byte written at index capacity would no longer be
        // 'x'. It also means the string comparison can only match if the conversion wrote its own
        // NUL.
        std::memset(field, 'x', sizeof field);
        EXPECT_EQ(WideToUtf8(c.text.c_str(), field, c.capacity), c.answer);
        EXPECT_EQ(std::string(field), c.expected);
        // Nothing is written past the capacity.
        EXPECT_EQ(field[c.capacity], 'x');
    }
}

TEST(ConduitText, LongNameFillsTheFieldWithANulInside) {
    // The full text needs 600 bytes. A field of 256 leaves 255 before the NUL, room for 127 whole
    // characters, so the text ends after 254 bytes.
    std::u16string name(300, u'\u00e9');  // two bytes each
    char field[257];
    field[256] = 'x';
    EXPECT_EQ(WideToUtf8(name.c_str(), field, 256), 0);
    EXPECT_EQ(std::strlen(field), 254u);
    EXPECT_EQ(field[256], 'x');
}

// Here capacity and answer count char16_t units, not bytes. A four-byte sequence becomes a
// surrogate pair, so it answers 2 units plus the NUL, 3. With "a" before it, 4 units would be
// needed, and a capacity of 3 keeps only the "a".
struct ToWideCase {
    const char* what;
    std::string text;
    int capacity;
    std::u16string expected;
    int answer;
};

TEST(ConduitText, Utf8ToWide) {
    const ToWideCase cases[] = {
        {"ascii", "Channel", 256, u"Channel", 8},
        {"two-byte", "\xc3\xa9", 256, u"\u00e9", 2},
        {"four-byte", "\xf0\x9f\x98\x80", 256, u"\U0001F600", 3},
        {"stray continuation", "\x80" "a", 256, u"\ufffd" "a", 3},
        {"overlong", "\xc0\xaf", 256, u"\ufffd\ufffd", 3},
        {"truncated sequence", "\xe2\x82", 256, u"\ufffd\ufffd", 3},
        {"pair is not split", "a\xf0\x9f\x98\x80", 3, u"a", 0},
        {"exact fit", "ab", 3, u"ab", 3},
    };
    for (const ToWideCase& c : cases) {
        SCOPED_TRACE(c.what);
        char16_t field[300];
        std::fill(std::begin(field), std::end(field), u'x');
        EXPECT_EQ(Utf8ToWide(c.text.c_str(), field, c.capacity), c.answer);
        EXPECT_EQ(std::u16string(field), c.expected);
        EXPECT_EQ(field[c.capacity], u'x');
    }
}

// With capacity 0 there is no room even for the NUL, so the target stays untouched. Capacity 1
// differs: it gives an empty, terminated string.
TEST(ConduitText, NoRoomWritesNothing) {
    char narrow = 'x';
    char16_t wide = u'x';
    EXPECT_EQ(WideToUtf8(u"a", &narrow, 0), 0);
    EXPECT_EQ(Utf8ToWide("a", &wide, 0), 0);
    EXPECT_EQ(narrow, 'x');
    EXPECT_EQ(wide, u'x');
}

}  // namespace
