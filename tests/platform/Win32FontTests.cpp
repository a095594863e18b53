// The GDI's fonts without a display: multi-byte text through iconv, the
// screen's pixels per inch, font handles and their metrics, and the
// enumeration of installed faces.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "afxdlg.h"
#include "winfont.h"

namespace {

// The answer is the expected return value in UTF-16 units, where 0 stands for failure. The text
// must then be empty.
struct SConversionCase {
    const char* name;
    UINT codePage;
    DWORD flags;
    std::string bytes;
    int answer;
    std::u16string text;
};

class MultiByteTest : public ::testing::TestWithParam<SConversionCase> {};

TEST_P(MultiByteTest, ConvertsOrFails) {
    const SConversionCase& c = GetParam();
    WCHAR out[16] = {};
    EXPECT_EQ(MultiByteToWideChar(c.codePage, c.flags, c.bytes.data(), int(c.bytes.size()), out, 16), c.answer);
    // The comparison takes as many units as were answered, because a counted conversion adds no
    // terminator.
    EXPECT_EQ(std::u16string(out, c.answer > 0 ? size_t(c.answer) : 0), c.text);
    // With no room the length needed is answered and nothing written.
    EXPECT_EQ(MultiByteToWideChar(c.codePage, c.flags, c.bytes.data(), int(c.bytes.size()), nullptr, 0), c.answer);
}

// Multi-byte characters shrink: two Shift-JIS bytes give one unit, and the five UTF-8 bytes of
// "Caf\xC3\xA9" give four. The lone lead byte 0x82 appears twice because the flag decides its
// fate: with MB_ERR_INVALID_CHARS the whole conversion fails, without it the byte becomes U+FFFD.
// Code page 0 is refused just like the unknown 4242.
INSTANTIATE_TEST_SUITE_P(
    CodePages, MultiByteTest,
    ::testing::Values(SConversionCase{"Cyrillic", 1251, 0, "\xE9", 1, u"\u0439"},
                      SConversionCase{"ShiftJisPair", 932, 0, "\x82\xA0", 1, u"\u3042"},
                      SConversionCase{"Utf8", 65001, 0, "Caf\xC3\xA9", 4, u"Caf\u00E9"},
                      SConversionCase{"LoneLeadByteStrict", 932, MB_ERR_INVALID_CHARS, "\x82", 0, u""},
                      SConversionCase{"LoneLeadByteReplaced", 932, 0, "a\x82", 2, u"a\uFFFD"},
                      SConversionCase{"UnknownCodePage", 4242, 0, "a", 0, u""},
                      SConversionCase{"CodePageZero", 0, 0, "a", 0, u""}),
    [](const ::testing::TestParamInfo<SConversionCase>& info) { return std::string(info.param.name); });

TEST(MultiByte, LengthMinusOneIncludesTheTerminatorAndTooLittleRoomFails) {
    WCHAR out[4] = {};
    // A length of -1 means up to and including the terminator, so "ab" counts as 3.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "ab", -1, out, 4), 3);
    EXPECT_EQ(out[2], 0);
    // Six characters do not fit into four, and the call answers 0 instead of a shortened text. A
    // null source and a length of 0 are refused in the same way.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcdef", 6, out, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, nullptr, 1, out, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 0, out, 4), 0);
}

class ScreenFontTest : public ::testing::Test {
protected:
    // The providers are global and may hold references to a test's local variables, so they must
    // be removed before another test asks them.
    void TearDown() override {
        NexaSetScreenProvider({});
        NexaSetFontMetricsProvider({});
        NexaSetFontFaceProvider({});
    }
    // Metrics belong to the font selected into a device context, so the font is selected first.
    // The earlier object is put back before the context is released, which leaves the font free to
    // be deleted.
    static TEXTMETRICW Measure(CFont& font, BOOL* ok) {
        TEXTMETRICW metrics{};
        HDC screen = GetDC(nullptr);
        HGDIOBJ previous = SelectObject(screen, font.GetSafeHandle());
        *ok = GetTextMetricsW(screen, &metrics);
        SelectObject(screen, previous);
        ReleaseDC(nullptr, screen);
        return metrics;
    }
};

TEST_F(ScreenFontTest, PixelsPerInchComeFromTheProviderWith96ByDefault) {
    HDC screen = GetDC(GetDesktopWindow());
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    NexaSetScreenProvider([] { return 120; });
    // The context was created before the provider changed, so the value is asked for at each call
    // and not stored in the context.
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 120);
    NexaSetScreenProvider([] { return 0; });
    // A provider that answers 0 counts as having no answer, and the default of 96 returns. This
    // keeps callers from scaling by zero.
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    // An unknown index and a null context both answer 0, not the default.
    EXPECT_EQ(GetDeviceCaps(screen, 12345), 0);
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), 0);
    ReleaseDC(nullptr, screen);
}

TEST_F(ScreenFontTest, PointFontsAreMeasuredByTheMetricsProvider) {
    std::vector<std::pair<std::u16string, LONG>> asked;
    NexaSetFontMetricsProvider([&](const std::u16string& face, LONG height, SNexaFontMetrics& out) {
        asked.emplace_back(face, height);
        // A negative height is a character height and a positive one a cell height. For -16 the
        // provider answers 16 + 2 = 18, which is the tmHeight checked below.
        out = SNexaFontMetrics{height < 0 ? -height + 2 : height, 7};
        return face != u"None";
    });
    CFont font;
    // The size is in tenths of a point, so 120 is 12 points, and 12 * 96 / 72 = 16 pixels.
    ASSERT_TRUE(font.CreatePointFont(120, u"Serif"));
    LOGFONTW described{};
    EXPECT_EQ(font.GetLogFont(&described), int(sizeof(LOGFONTW)));
    EXPECT_EQ(described.lfHeight, -16);  // 12 points at 96 per inch
    BOOL ok = FALSE;
    const TEXTMETRICW metrics = Measure(font, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(metrics.tmHeight, 18);
    EXPECT_EQ(metrics.tmAveCharWidth, 7);
    // The provider was asked once, by the measurement. Creating and describing the font did not
    // need it.
    EXPECT_EQ(asked, (std::vector<std::pair<std::u16string, LONG>>{{u"Serif", -16}}));

    CFont unknown;
    // A face the provider refuses can still be created; the failure shows when it is measured.
    ASSERT_TRUE(unknown.CreatePointFont(100, u"None"));
    Measure(unknown, &ok);
    EXPECT_FALSE(ok);
    // No provider: no metrics; a deleted font is selected no more.
    NexaSetFontMetricsProvider({});
    Measure(font, &ok);
    EXPECT_FALSE(ok);
    // A provider that accepts any face is set first, so the failure below can come from the
    // deleted font alone.
    NexaSetFontMetricsProvider([](const std::u16string&, LONG, SNexaFontMetrics& out) {
        out = SNexaFontMetrics{1, 1};
        return true;
    });
    HDC screen = GetDC(nullptr);
    SelectObject(screen, font.GetSafeHandle());
    font.DeleteObject();
    TEXTMETRICW none{};
    EXPECT_FALSE(GetTextMetricsW(screen, &none));
    ReleaseDC(nullptr, screen);
}

struct SEnumerated {
    std::vector<std::u16string> faces;
    int stopAfter = 1000;
};

// The return value decides whether the enumeration goes on: 1 asks for the next face, 0 stops. The
// enumerating function hands back the last value, which is how the tests tell a full list from a
// stopped one.
int CALLBACK Collect(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM context) {
    auto* seen = reinterpret_cast<SEnumerated*>(context);
    seen->faces.push_back(font->lfFaceName);
    EXPECT_EQ(type, TRUETYPE_FONTTYPE);
    return int(seen->faces.size()) < seen->stopAfter ? 1 : 0;
}

TEST_F(ScreenFontTest, EnumerationListsFittingFacesUntilTheCallbackStops) {
    // The list holds an empty name and one of 41 characters. Neither can be described in
    // lfFaceName, which has room for 31 characters and a terminator, so both are left out. The
    // repeated "Arial" is passed on twice: duplicates are the caller's concern.
    NexaSetFontFaceProvider([] {
        return std::vector<std::u16string>{u"Arial", u"", u"A face whose name is far too long for GDI", u"Mono",
                                           u"Arial"};
    });
    HDC screen = GetDC(nullptr);
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    SEnumerated seen;
    EXPECT_EQ(EnumFontFamiliesExW(screen, &all, Collect, reinterpret_cast<LPARAM>(&seen), 0), 1);
    EXPECT_EQ(seen.faces, (std::vector<std::u16string>{u"Arial", u"Mono", u"Arial"}));

    SEnumerated first;
    first.stopAfter = 1;
    // With stopAfter at 1 the callback answers 0 for the first face, so the other fitting faces
    // are not visited.
    EXPECT_EQ(EnumFontFamiliesExW(screen, &all, Collect, reinterpret_cast<LPARAM>(&first), 0), 0);
    EXPECT_EQ(first.faces.size(), 1u);

    LOGFONTW mono{};
    // copy writes no terminator; the zeroed structure supplies it. A face name in the request
    // limits the list to that face, while the empty name used above lists them all.
    std::u16string(u"Mono").copy(mono.lfFaceName, 4);
    SEnumerated one;
    EXPECT_EQ(EnumFontFamiliesExW(screen, &mono, Collect, reinterpret_cast<LPARAM>(&one), 0), 1);
    EXPECT_EQ(one.faces, (std::vector<std::u16string>{u"Mono"}));
    ReleaseDC(nullptr, screen);
}

}  // namespace
