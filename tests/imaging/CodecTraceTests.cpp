// The trace lines the built-in codec writes (each test is a process of its
// own, so the trace switch is turned on afresh).
#include "CodecTestSupport.h"
#include "requests/support/QiroTrace.h"
#include "nexa_platform.h"

namespace {

using namespace codectest;

class GdiplusCodecTrace : public ::testing::Test {
protected:
    void SetUp() override {
        // Created as a manual-reset event that is already signalled, so a wait on it does not
        // switch it off again.
        m_switch = CreateEventW(nullptr, TRUE, TRUE, u"LUM_OUTPUT_DEBUG_ENABLE");
        // Drops earlier output, so the counts in a test start from zero.
        nexa::ClearDebugOutput();
    }
    void TearDown() override {
        if (m_switch) CloseHandle(m_switch);
    }
    // Counts the lines that contain the text, not its occurrences; a line holding it twice counts
    // once.
    static int Lines(const char16_t* text) {
        int n = 0;
        for (const std::u16string& line : nexa::DebugOutputLines())
            if (line.find(text) != std::u16string::npos) ++n;
        return n;
    }
    HANDLE m_switch = nullptr;
};

TEST_F(GdiplusCodecTrace, UnsupportedFormatsAndQualityAreTraced) {
    if (!IsTraceEnabled()) GTEST_SKIP() << "the trace switch was settled earlier in this process";
    TempDir tmp;
    CGdiplusCodec codec;
    bool read = true, write = true;
    // One call leaves two lines, one for reading and one for writing, yet returns 0. The 45 is how
    // QFF_LUM appears in them.
    EXPECT_EQ(QiroErrorCode(codec.GetSupport(QFF_LUM, read, write)), 0);
    EXPECT_EQ(Lines(u"CGdiplusCodec: Unsupported decode file format 45"), 1);
    EXPECT_EQ(Lines(u"CGdiplusCodec: Unsupported encode file format 45"), 1);
    CRowIteratorBands image = Gradient(16, 16);
    ASSERT_EQ(EncodeTo(codec, image, QFF_JPG, tmp.File("a.jpg"), 15), 0);
    // Covers everything since SetUp, so one more such line from either call breaks this count. The
    // quality given as 15 is traced as 85.
    EXPECT_EQ(Lines(u"[INFO]"), 3);
    EXPECT_EQ(Lines(u"JPG Quality Factor - 85"), 1);
    EXPECT_EQ(QiroErrorCode(codec.UpdateMetadata(tmp.File("a.jpg").c_str(), nullptr, QMMBlock(), nullptr, QFF_JPG)), 0);
    EXPECT_EQ(Lines(u"not written"), 1);
    // The source does not exist; the failure is both returned and traced once.
    EXPECT_EQ(QiroErrorCode(codec.Transform(tmp.File("gone.jpg").c_str(), tmp.File("gone.jpg").c_str(), static_cast<EFileTransform>(5))),
              203);
    EXPECT_EQ(Lines(u"CGdiplusCodec::Transform failed on "), 1);
}

}  // namespace
