// Alpha channels and the selection handed out by the graphic write conduit:
// documents read by the graphic read conduit and given back record by
// record (as placed, and fitted to the canvas), the enumeration's index,
// refusals of records past the count, of the wrong size and null, and the
// update bracket closed on every path.
#include <gtest/gtest.h>
#include <cstring>
#include "GraphicWriteReadyTest.h"

namespace {

const char* const kChannels = R"(nexa-layered 15
header w=8 h=6 bpp=24 layers=1
layercount 1
layer kind=1 name=Base rect=0,0,8,6 fill=1,2,3
channel 3 2 77 name=Spot at=2,1
channel 8 6 66 name=Full
selection 1 1 4 3 255
)";

class GraphicWriteChannelTest : public GraphicWriteReadyTest {
protected:
    void TearDown() override {
        EXPECT_EQ(HostModelCounters().changesBegun.load() - m_changesBegun,
                  HostModelCounters().changesEnded.load() - m_changesEnded)
            << "an update bracket stayed open";
        GraphicWriteReadyTest::TearDown();
    }
    // The brackets are counted from after the read.
    void ReadThenReady(const std::string& script) {
        GraphicWriteReadyTest::ReadThenReady(script);
        m_changesBegun = HostModelCounters().changesBegun.load();
        m_changesEnded = HostModelCounters().changesEnded.load();
    }
    static SAlphaChannelData Record() {
        SAlphaChannelData channel{};
        channel.size = SAlphaChannelData::kSize;
        return channel;
    }
    static uint8_t PixelAt(const CRowIteratorBands& raster, LONG x, LONG y) {
        const BYTE* row = nullptr;
        if (raster.GetRow(row, y).Take()) return 0;
        const uint8_t value = row[x];
        raster.ReleaseRow(y);
        return value;
    }
    static CRowIteratorBands* Colour(LONG w, LONG h) {
        auto* raster = new CRowIteratorBands();
        EXPECT_EQ(raster->Create(w, h, eQPF_24BitRGB).Take(), 0);
        return raster;
    }
    static bool SameRect(const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }

private:
    int m_changesBegun = 0, m_changesEnded = 0;
};

// As placed: each channel's name, pixels and rectangle as the script
// delivered them; fitted: the same pixels on a canvas-sized image.
TEST_F(GraphicWriteChannelTest, ChannelsComeBackPlacedAndFitted) {
    ReadThenReady(kChannels);
    uint32_t count = 0;
    ASSERT_EQ(writer->GetAlphaChannelCount(&count).Take(), 0);
    ASSERT_EQ(count, 2u);
    struct SExpected {
        const char* name;
        RECT placed;
        uint8_t value;
        LONG x, y;  // a canvas point inside the channel
    };
    const SExpected expected[] = {{"Spot", {2, 1, 5, 3}, 77, 3, 2}, {"Full", {0, 0, 8, 6}, 66, 7, 5}};
    for (const bool fit : {false, true}) {
        ASSERT_EQ(writer->ResetAlphaChannelEnumeration().Take(), 0);
        for (const SExpected& e : expected) {
            SAlphaChannelData channel = Record();
            channel.flag = 9;
            ASSERT_EQ(writer->GetNextAlphaChannel(fit, &channel).Take(), 0);
            EXPECT_STREQ(channel.name, e.name);
            EXPECT_EQ(channel.flag, 0);
            ASSERT_TRUE(channel.raster.IsAttached()) << e.name;
            EXPECT_EQ(channel.raster.GetPixelFormat(), eQPF_8BitGrey);
            const RECT wanted = fit ? RECT{0, 0, 8, 6} : e.placed;
            EXPECT_TRUE(SameRect(channel.placement, wanted)) << e.name << " fit " << fit;
            EXPECT_EQ(channel.raster.GetWidth(), wanted.right - wanted.left);
            EXPECT_EQ(PixelAt(channel.raster, e.x - wanted.left, e.y - wanted.top), e.value) << e.name;
            if (fit && e.placed.left > 0) {
                EXPECT_EQ(PixelAt(channel.raster, 0, 0), 0) << "new pixels are 0";
            }
            ASSERT_EQ(writer->FreeAlphaChannel(&channel).Take(), 0);
            EXPECT_FALSE(channel.raster.IsAttached());
        }
        SAlphaChannelData past = Record();
        EXPECT_EQ(writer->GetNextAlphaChannel(fit, &past).Take(), QERR::MissingHostInterface);
    }
    // The host's channel is trimmed back after the fitted hand-out.
    SAlphaChannelData again = Record();
    ASSERT_EQ(writer->GetFirstAlphaChannel(false, &again).Take(), 0);
    EXPECT_TRUE(SameRect(again.placement, RECT{2, 1, 5, 3}));
    writer->FreeAlphaChannel(&again).Take();
}

// GetFirst leaves the index, GetAlphaChannelCount resets it; a document
// without channels answers success with the record untouched but +464.
TEST_F(GraphicWriteChannelTest, EnumerationIndex) {
    ReadThenReady(kChannels);
    SAlphaChannelData channel = Record();
    ASSERT_EQ(writer->GetNextAlphaChannel(false, &channel).Take(), 0);
    ASSERT_EQ(writer->GetFirstAlphaChannel(false, &channel).Take(), 0);
    EXPECT_STREQ(channel.name, "Spot");
    ASSERT_EQ(writer->GetNextAlphaChannel(false, &channel).Take(), 0);
    EXPECT_STREQ(channel.name, "Full") << "GetFirst left the index at 1";
    uint32_t count = 0;
    ASSERT_EQ(writer->GetAlphaChannelCount(&count).Take(), 0);
    ASSERT_EQ(writer->GetNextAlphaChannel(false, &channel).Take(), 0);
    EXPECT_STREQ(channel.name, "Spot");
    writer->FreeAlphaChannel(&channel).Take();
}

TEST_F(GraphicWriteChannelTest, NoChannelsNoSelection) {
    ReadThenReady("nexa-layered 15\nheader w=4 h=4\nlayercount 1\nlayer kind=1 name=B rect=0,0,4,4 fill=1,1,1\n");
    SAlphaChannelData channel = Record();
    std::strcpy(channel.name, "kept");
    channel.flag = 3;
    ASSERT_EQ(writer->GetFirstAlphaChannel(true, &channel).Take(), 0);
    EXPECT_STREQ(channel.name, "kept");
    EXPECT_EQ(channel.flag, 0);
    SSelectionMaskData selection{};
    selection.size = SSelectionMaskData::kSize;
    selection.placement = RECT{1, 2, 3, 4};
    ASSERT_EQ(writer->GetSelectionMask(&selection).Take(), 0);
    EXPECT_FALSE(selection.mask.IsAttached());
    EXPECT_TRUE(SameRect(selection.placement, RECT{0, 0, 0, 0}));
}

TEST_F(GraphicWriteChannelTest, SelectionComesBack) {
    ReadThenReady(kChannels);
    SSelectionMaskData selection{};
    selection.size = SSelectionMaskData::kSize;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(writer->GetSelectionMask(&selection).Take(), 0);
        ASSERT_TRUE(selection.mask.IsAttached());
        EXPECT_TRUE(SameRect(selection.placement, RECT{1, 1, 5, 4}));
        EXPECT_EQ(PixelAt(selection.mask, 3, 2), 255);
    }
    EXPECT_EQ(writer->FreeSelectionMask(&selection).Take(), 0);
    selection.mask.Detach();
}

// Wrong sizes and null records 101; a channel of another pixel format 148
// inside the filler (dropped by the callback, the record cleared, the
// bracket closed); an index past the count 101 inside the filler.
TEST_F(GraphicWriteChannelTest, Refusals) {
    ReadThenReady(kChannels);
    SAlphaChannelData wrong = Record();
    wrong.size = SSelectionMaskData::kSize;
    EXPECT_EQ(writer->GetNextAlphaChannel(false, &wrong).Take(), QERR::InvalidArgument);
    EXPECT_EQ(writer->GetFirstAlphaChannel(false, &wrong).Take(), QERR::InvalidArgument);
    EXPECT_EQ(writer->FreeAlphaChannel(&wrong).Take(), QERR::InvalidArgument);
    EXPECT_EQ(writer->GetNextAlphaChannel(false, nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(writer->GetFirstAlphaChannel(false, nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(writer->FreeAlphaChannel(nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(writer->GetAlphaChannelCount(nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(writer->GetSelectionMask(nullptr).Take(), QERR::InvalidArgument);
    SSelectionMaskData selection{};
    selection.size = SAlphaChannelData::kSize;
    EXPECT_EQ(writer->GetSelectionMask(&selection).Take(), QERR::InvalidArgument);

    SAlphaChannelData channel = Record();
    EXPECT_EQ(writer->FillAlphaChannel(2, false, &channel).Take(), QERR::InvalidArgument);
    EXPECT_EQ(writer->FillAlphaChannel(-1, false, &channel).Take(), QERR::InvalidArgument);

    // Channel 1 becomes 24-bit: refused after channel 0's pixels were in the record.
    ASSERT_EQ(writer->FillAlphaChannel(0, false, &channel).Take(), 0);
    ASSERT_TRUE(channel.raster.IsAttached());
    CComPtr<IQGLGraphicDoc> second;
    document->GetAlphaChannel(1, second.Slot()).Take();
    CComQIPtr<IQGLLayer>(second.p)->SetRaster(Colour(8, 6)).Take();
    for (const bool fit : {false, true}) {
        EXPECT_EQ(writer->FillAlphaChannel(1, fit, &channel).Take(), QERR::MissingHostInterface);
        EXPECT_FALSE(channel.raster.IsAttached()) << "no pixels of channel 0 stay";
        EXPECT_STREQ(channel.name, "Full");
    }
    writer->ResetAlphaChannelEnumeration().Take();
    ASSERT_EQ(writer->GetNextAlphaChannel(true, &channel).Take(), 0);
    ASSERT_EQ(writer->GetNextAlphaChannel(true, &channel).Take(), 0) << "the filler's 148 is dropped";
    EXPECT_FALSE(channel.raster.IsAttached());
}

}  // namespace
