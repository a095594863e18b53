// UTF-16 text made text of a code page: UTF-8 (lone surrogates replaced),
// the western page with "?" for what it cannot hold, lengths and room.
#include <gtest/gtest.h>
#include <string>
#include "winfont.h"

namespace {

// Checks WideCharToMultiByte with a table of conversions and a handful of single calls. Each table
// row holds a code page, its UTF-16 input and the length, bytes and replacement flag expected. The
// parameterised test converts a row into a buffer and then asks for the length alone, and both
// calls must agree.
struct SWideCase {
    const char* name;
    UINT codePage;
    std::u16string text;
    int answer;
    std::string bytes;
    bool usedDefault;
};

class WideToMultiByteTest : public ::testing::TestWithParam<SWideCase> {};

TEST_P(WideToMultiByteTest, ConvertsReplacingWhatThePageCannotHold) {
    const SWideCase& c = GetParam();
    char out[16] = {};
    // Starts TRUE, so the call has to clear it, even for an unknown code page that answers 0.
    BOOL usedDefault = TRUE;
    EXPECT_EQ(WideCharToMultiByte(c.codePage, 0, c.text.data(), int(c.text.size()), out, 16, nullptr, &usedDefault),
              c.answer);
    EXPECT_EQ(std::string(out, c.answer > 0 ? size_t(c.answer) : 0), c.bytes);
    EXPECT_EQ(usedDefault != FALSE, c.usedDefault);
    // With no room the length needed is answered and nothing written.
    EXPECT_EQ(WideCharToMultiByte(c.codePage, 0, c.text.data(), int(c.text.size()), nullptr, 0, nullptr, nullptr),
              c.answer);
}

// A lone surrogate becomes three bytes in UTF-8, so "a", surrogate, "z" gives 5 with the flag
// clear. Page 0 puts "?" there and sets the flag.
INSTANTIATE_TEST_SUITE_P(
    CodePages, WideToMultiByteTest,
    ::testing::Values(SWideCase{"Utf8", 65001, u"Caf\u00E9", 5, "Caf\xC3\xA9", false},
                      SWideCase{"Utf8SurrogatePair", 65001, u"\U0001F600", 4, "\xF0\x9F\x98\x80", false},
                      SWideCase{"Utf8LoneSurrogate", 65001, u"a\xD800z", 5, "a\xEF\xBF\xBDz", false},
                      SWideCase{"WesternEuroSign", 1252, u"\u20AC\u00E9", 2, "\x80\xE9", false},
                      SWideCase{"WesternUnmappable", 1252, u"a\u0100b", 3, "a?b", true},
                      SWideCase{"WesternPairIsOneQuestionMark", 1252, u"\U0001F600", 1, "?", true},
                      SWideCase{"UnknownCodePage", 4242, u"a", 0, "", false},
                      SWideCase{"AnsiCodePageIsUtf8WithADefault", 0, u"\u00E9\xD800", 3, "\xC3\xA9?", true}),
    [](const ::testing::TestParamInfo<SWideCase>& info) { return std::string(info.param.name); });

TEST(WideToMultiByte, LengthMinusOneTheDefaultCharacterAndTooLittleRoom) {
    char out[4] = {};
    // Length -1 reads up to the terminator and converts it as well: two letters and a null make 3.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"ab", -1, out, 4, nullptr, nullptr), 3);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u0100", 1, out, 4, "#", nullptr), 1);
    EXPECT_EQ(out[0], '#');
    // Six characters do not fit in four bytes, and the answer is 0, not a partial count.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"abcdef", 6, out, 4, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(1252, 0, nullptr, 1, out, 4, nullptr, nullptr), 0);
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a", 0, out, 4, nullptr, nullptr), 0);
}

}  // namespace
