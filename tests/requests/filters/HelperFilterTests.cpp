// The 16-bit office import road with our own helper program: the exchange
// file, the helper's answers, a cancel, a helper that dies or names another
// metafile, and the wait's end without spinning or taking other messages.
#include <gtest/gtest.h>

#include "FilterTestSupport.h"
#include "winuser.h"

namespace {

using namespace filtertests;

// Runs the import through a helper program and checks the code, the picture and the files left.
// Set-up copies the helper into the test's own folder and registers the module as kind 1, where
// the native tests use 0. A test writes a script, may post messages, calls Decode, and can then
// read from the helper's INI file what was exchanged. The thread's message queue is shared state:
// messages are posted before Decode, so that they already wait when the import starts, and the
// queue must be empty again when the test ends.
class HelperFilterRoad : public CFilterFixture {
protected:
    void SetUp() override {
        CFilterFixture::SetUp();
        // Each test has the helper and its exchange file in a folder of its own.
        fs::copy_file(ModulesDir() / "helper16" / "DOVO16.EXE", helperFolder / "DOVO16.EXE");
        Register(FilterModule("Old"), 1);
    }
    std::u16string Exchange(const char16_t* key) {
        char16_t value[1024] = {};
        // The default "?" tells a missing key or file from a key whose value is "0" or empty.
        GetPrivateProfileStringW(u"DOVO16", key, u"?", value, 1024,
                                 nexa::Utf8ToUtf16((helperFolder / "DOVO16.INI").string()).c_str());
        return value;
    }
};

TEST_F(HelperFilterRoad, TheHelpersMetafileIsDecodedAndDeleted) {
    Draw("");
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 7, 1, 2);
    ASSERT_EQ(Decode(), 0);
    ASSERT_TRUE(conduit.image.IsAttached());
    EXPECT_EQ(conduit.image.GetWidth(), 100);
    EXPECT_EQ(conduit.image.GetHeight(), 50);
    const BYTE* row = nullptr;
    ASSERT_EQ(conduit.image.GetRow(row, 25).Take(), 0);
    // Works for 24 and 32 bits alike: a row of 300 bytes gives 3 and one of 400 gives 4. Pixel 50
    // of row 25 is the centre, and blue comes first, so red is at +2.
    const size_t bytesPerPixel = conduit.image.GetBytesPerRow() / 100;
    EXPECT_EQ(row[50 * bytesPerPixel + 2], 255) << "the red rectangle";
    EXPECT_EQ(row[50 * bytesPerPixel], 0);
    conduit.image.ReleaseRow(25);
    EXPECT_EQ(Exchange(u"Open"), nexa::Utf8ToUtf16(drawingPath.string()));
    EXPECT_EQ(Exchange(u"Filter"), nexa::Utf8ToUtf16(FilterModule("Old").string()));
    EXPECT_EQ(Exchange(u"Options"), u"0");
    EXPECT_EQ(Exchange(u"Hwnd"), u"0");
    EXPECT_EQ(fs::path(nexa::Utf16ToUtf8(Exchange(u"MetaFile"))).parent_path(), temp);
    EXPECT_EQ(TempFiles(), 0u) << "the metafile is deleted";
    EXPECT_EQ(nexa::ToNativePath(request.szPath), drawingPath.string()) << "the request is given back its file";
    MSG left{};
    ASSERT_TRUE(PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) << "other messages stay on the queue";
    EXPECT_EQ(left.message, UINT(WM_USER + 7));
}

struct SHelperCase {
    const char* name;
    const char* script;
    QiroErrorCode code;
};

class HelperFilterAnswers : public HelperFilterRoad, public ::testing::WithParamInterface<SHelperCase> {};

TEST_P(HelperFilterAnswers, EndTheImportWithTheirCode) {
    Draw(GetParam().script);
    EXPECT_EQ(Decode(), GetParam().code);
    EXPECT_FALSE(conduit.image.IsAttached());
    EXPECT_EQ(TempFiles(), 0u) << "the module's metafile is deleted";
}

// The helper's answer is cut to 16 bits: 70000 - 65536 = 4464. Dying and writing no picture both
// end in the same 5202.
INSTANTIATE_TEST_SUITE_P(Cases, HelperFilterAnswers,
                         ::testing::Values(SHelperCase{"RetVal5303", "retval 5303", 5303},
                                           SHelperCase{"RetValLow16Bits", "retval 70000", 70000 & 0xFFFF},
                                           SHelperCase{"DiesWithoutAPicture", "die", 5202},
                                           SHelperCase{"WritesNoPicture", "picture 0", 5202}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HelperFilterRoad, AnotherMetafileNamedIsNeitherOpenedNorDeleted) {
    Draw("other-metafile");
    EXPECT_EQ(Decode(), 5202);
    const fs::path other = nexa::Utf16ToUtf8(Exchange(u"MetaFile"));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_FALSE(conduit.image.IsAttached());
    // The test removes the other file itself, so the count after it shows that the road's own
    // metafile is gone.
    fs::remove(other);
    EXPECT_EQ(TempFiles(), 0u);
}

// Escape's key-up cancels; message 0x402 finishes at once, before the
// helper (still asleep) wrote anything.
TEST_F(HelperFilterRoad, TheWaitEndsOnEscapeOrTheFinishingMessage) {
    Draw("sleep 300");
    PostThreadMessageW(GetCurrentThreadId(), WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_EQ(Decode(), 100);
    EXPECT_EQ(TempFiles(), 0u);
    Draw("sleep 300\npicture 0");
    PostThreadMessageW(GetCurrentThreadId(), 0x402, 0, 0);
    EXPECT_EQ(Decode(), 5202);
    MSG left{};
    // Both posted messages were taken by the waits, so neither can end the wait of a later test.
    EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_NOREMOVE));
    usleep(400 * 1000);  // the helpers end before the folder goes
}

TEST_F(HelperFilterRoad, AnEmptyOrMissingHelperIsRefused) {
    Draw("");
    fs::resize_file(helperFolder / "DOVO16.EXE", 0);
    EXPECT_EQ(Decode(), 201);
    fs::remove(helperFolder / "DOVO16.EXE");
    EXPECT_EQ(Decode(), 201);
    // The helper is still missing here, so 101 instead of 201 shows that the drawing is checked
    // first.
    fs::remove(drawingPath);
    EXPECT_EQ(Decode(), 101) << "no short form of a missing drawing";
    EXPECT_EQ(TempFiles(), 0u);
}

}  // namespace
