// The language resource data file format and the MFC lookups over it.
#include <unistd.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "afxresources.h"
#include "nexa_platform.h"

namespace {

constexpr const char* kSource = R"(# a comment
STRING 21429 "Please choose a font."
STRING 2 "quote \" back\\slash tab\t \u00e9t\u00E9"
ICON 128 32 32 "warning"
DIALOG 21128 "Replace Font" style=0x80C80000 rect=0,0,220,120 font="MS Shell Dlg",8
  CONTROL 21280 Static "" style=0x50000000
  CONTROL 21284 ComboBox "" group tabstop style=0x00210003 rect=10,20,100,80
  CONTROL 1000 Edit "12" tabstop limit=3
  CONTROL -1 Static "Face:"
END
STRING 21429 "Choose a font."
)";

TEST(ResourceFile, ReadsStringsDialogsAndIcons) {
    nexa::res::ResourceData data;
    std::string error;
    ASSERT_TRUE(data.Parse(kSource, &error)) << error;
    ASSERT_NE(data.FindString(21429), nullptr);
    EXPECT_EQ(*data.FindString(21429), u"Choose a font.") << "a later item replaces an earlier one";
    EXPECT_EQ(*data.FindString(2), u"quote \" back\\slash tab\t \u00e9t\u00e9");
    EXPECT_EQ(data.FindString(3), nullptr);
    ASSERT_NE(data.FindIcon(128), nullptr);
    EXPECT_EQ(data.FindIcon(128)->width, 32);

    const nexa::res::DialogTemplate* dialog = data.FindDialog(21128);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->caption, u"Replace Font");
    EXPECT_EQ(dialog->style, 0x80C80000u);
    EXPECT_EQ(dialog->rect.right, 220);
    EXPECT_EQ(dialog->fontFace, u"MS Shell Dlg");
    EXPECT_EQ(dialog->fontPoints, 8);
    ASSERT_EQ(dialog->controls.size(), 4u);
    const nexa::res::ControlTemplate* combo = dialog->FindControl(21284);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->className, u"ComboBox");
    EXPECT_TRUE(combo->IsGroupStart());
    // The words group and tabstop are added as bits to the numeric style, so code that reads the
    // style needs no separate flags.
    EXPECT_EQ(combo->style, DWORD(0x00210003 | WS_GROUP | WS_TABSTOP));
    EXPECT_EQ(combo->rect.left, 10);
    // The last two numbers of rect are a width and a height: rect=10,20,100,80 starts at top 20
    // and ends at 20 + 80 = 100. The dialog's own rect starts at 0 and could not show the
    // difference.
    EXPECT_EQ(combo->rect.bottom, 100);
    const nexa::res::ControlTemplate* edit = dialog->FindControl(1000);
    EXPECT_EQ(edit->limit, 3);
    EXPECT_EQ(edit->text, u"12");
    // This control has tabstop but not group; a tab stop alone starts no group.
    EXPECT_FALSE(edit->IsGroupStart());
    // Controls keep their order in the source, so the fourth one is reached by index. Its id of -1
    // shows that negative ids are read as numbers.
    EXPECT_EQ(dialog->controls[3].id, -1);
    EXPECT_EQ(dialog->controls[3].text, u"Face:");
    EXPECT_EQ(data.FindDialog(1), nullptr);
}

// The field why is a fragment of the expected message, not the whole of it, so a case may pin the
// line number, the reason or both.
struct BadCase {
    const char* name;
    const char* text;
    const char* why;
};
// GoogleTest finds this overload by its argument's type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }
class MalformedSource : public ::testing::TestWithParam<BadCase> {};

TEST_P(MalformedSource, IsRefusedWithItsLine) {
    nexa::res::ResourceData data;
    std::string error;
    EXPECT_FALSE(data.Parse(GetParam().text, &error));
    EXPECT_NE(error.find(GetParam().why), std::string::npos) << error;
}

// The lambda makes each case's name part of the test name, so names must be unique and made of
// letters, digits or underscores. A rect with three numbers and a limit of -2 are reported as
// unknown options: an option with a bad value is refused like a misspelt one.
INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedSource,
    ::testing::Values(BadCase{"UnknownItem", "STRING 1 \"a\"\nMENU 2\n", "line 2: unknown item"},
                      BadCase{"StringWithoutText", "STRING 1\n", "line 1"},
                      BadCase{"StringIdNotANumber", "STRING one \"a\"\n", "line 1"},
                      BadCase{"UnterminatedText", "STRING 1 \"abc\n", "unterminated"},
                      BadCase{"BadEscape", "STRING 1 \"\\q\"\n", "unknown escape"},
                      BadCase{"ShortUnicodeEscape", "STRING 1 \"\\u12\"\n", "\\u escape"},
                      BadCase{"DialogWithoutEnd", "DIALOG 5 \"x\"\n  CONTROL 1 Button \"OK\"\n", "without END"},
                      BadCase{"StrayItemInDialog", "DIALOG 5 \"x\"\nSTRING 1 \"a\"\nEND\n", "CONTROL or END"},
                      BadCase{"UnknownOption", "DIALOG 5 \"x\"\n CONTROL 1 Button \"OK\" bold\nEND\n", "unknown option"},
                      BadCase{"BadRect", "DIALOG 5 \"x\" rect=1,2,3\nEND\n", "unknown option"},
                      BadCase{"NegativeLimit", "DIALOG 5 \"x\"\n CONTROL 1 Edit \"\" limit=-2\nEND\n", "unknown option"}),
    [](const auto& info) { return std::string(info.param.name); });

class CurrentResources : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        auto folder = std::filesystem::path(::testing::TempDir()) / ("nexa-current-resources-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the load below reads the file. No Apprc.dll is written: the load is asked for the
        // module's name and finds the data in the .res file beside it.
        std::ofstream(folder / "Apprc.res") << kSource;
        m_resources = LoadLibraryExW(nexa::Utf8ToUtf16((folder / "Apprc.dll").string()).c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE);
        // A fatal failure in SetUp keeps the test body from running, so the test below can rely on
        // a valid handle.
        ASSERT_NE(m_resources, nullptr);
    }
    void TearDown() override { FreeLibrary(m_resources); }
    HINSTANCE m_resources = nullptr;
};

TEST_F(CurrentResources, LookupsFollowTheCurrentResourceHandle) {
    CWinApp app(u"Tester");
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(std::u16string(AfxGetAppName()), u"Tester");
    CString text;
    // This runs before the resource handle is set, so it shows that the later success comes from
    // the handle and not from a search through loaded modules.
    EXPECT_FALSE(text.LoadString(21429)) << "the executable carries no resources";
    EXPECT_EQ(AfxFindDialogTemplate(21128), nullptr);

    AfxSetResourceHandle(m_resources);
    ASSERT_TRUE(text.LoadString(21429));
    EXPECT_EQ(text.Utf8(), "Choose a font.");
    const nexa::res::DialogTemplate* dialog = AfxFindDialogTemplate(21128);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->controls.size(), 4u);
    EXPECT_NE(AfxLoadResourceIcon(128), nullptr);
    EXPECT_EQ(AfxLoadResourceIcon(129), nullptr);
    EXPECT_FALSE(text.LoadString(77));
    // The text still holds the result of the earlier successful load, so a caller can put a
    // default in the string before trying to load it.
    EXPECT_EQ(text.Utf8(), "Choose a font.") << "a failed load leaves the text";
}

TEST(ModuleState, ManagedStateIsCurrentForItsScope) {
    CWinApp app(u"Outer");
    AFX_MODULE_STATE other;
    other.m_lpszCurrentAppName = u"Other";
    {
        // The macro declares a guard object that lives to the end of the enclosing block. The
        // extra braces end it early, so that the return to the outer state can be checked within
        // the same test.
        AFX_MANAGE_STATE(&other);
        EXPECT_EQ(std::u16string(AfxGetAppName()), u"Other");
        // The new state has a name but no application object, and the lookup does not fall back to
        // the outer state's.
        EXPECT_EQ(AfxGetApp(), nullptr);
    }
    EXPECT_EQ(AfxGetApp(), &app);
}

TEST(ModuleState, AppWithoutNameTakesItsModuleName) {
    // Like a module's, this application object is a static of its module:
    // the test executable.
    static CWinApp app;
    EXPECT_EQ(std::u16string(app.m_pszAppName), u"platform_tests");
    EXPECT_EQ(app.m_hInstance, GetModuleHandleW(nullptr));
    app.WinHelp(0x20000 + 21128);
    // The help call leaves its data and command in members of the application. No command was
    // passed, so the second check also pins the default argument.
    EXPECT_EQ(app.m_lastHelpData, DWORD_PTR(0x20000 + 21128));
    EXPECT_EQ(app.m_lastHelpCommand, UINT(HELP_CONTEXT));
}

}  // namespace
