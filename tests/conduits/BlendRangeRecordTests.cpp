// The host's blend-range record: layout, neutral state, count and flags, and
// tables built from the points the record carries.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include "conduits/graphicread/BlendRangeRecord.h"

namespace {

TEST(BlendRangeRecord, LayoutAndNeutralState) {
    // The ranges take the last 40 bytes, 2616 - 2576: five channels, each with two sets of four
    // one-byte points.
    static_assert(sizeof(SBlendRanges) == 2616 && offsetof(SBlendRanges, ranges) == 2576);
    auto record = std::make_unique<SBlendRanges>();
    // Filling the record with a non-neutral byte first exposes any checked field that
    // InitBlendRanges fails to write.
    std::memset(record.get(), 0x5A, sizeof(SBlendRanges));
    ASSERT_EQ(InitBlendRanges(record.get()), record.get());
    EXPECT_EQ(record->tables.activeCount, 0);
    for (int k = 0; k < kBlendRangeChannels; ++k) {
        EXPECT_EQ(record->tables.identityThis[k], 1);
        EXPECT_EQ(record->tables.identityUnder[k], 1);
        for (int v = 0; v < 256; ++v) {
            ASSERT_EQ(record->tables.rampsThis[k][v], 255);
            ASSERT_EQ(record->tables.rampsUnder[k][v], 255);
        }
        uint32_t word = 0;
        std::memcpy(&word, &record->ranges[k].layer, 4);
        EXPECT_EQ(word, 0xFFFF0000u) << "(0, 0, 255, 255) as a little-endian word";
        std::memcpy(&word, &record->ranges[k].under, 4);
        EXPECT_EQ(word, 0xFFFF0000u);
    }
}

// One changed group of points and the active count it should give; `under` chooses which of the
// channel's two groups is replaced.
struct CountCase {
    const char* name;
    int channel;
    bool under;
    SBlendRangePoints points;
    int expectedCount;
};

class BlendRangeCount : public ::testing::TestWithParam<CountCase> {};

// One changed group counts once and clears its own flag only.
TEST_P(BlendRangeCount, CountsAndFlags) {
    const CountCase& c = GetParam();
    auto record = std::make_unique<SBlendRanges>();
    InitBlendRanges(record.get());
    (c.under ? record->ranges[c.channel].under : record->ranges[c.channel].layer) = c.points;
    // The flags and the count are derived from the points, so the points must be in place before
    // this call.
    BuildBlendRanges(record.get());
    EXPECT_EQ(record->tables.activeCount, c.expectedCount);
    for (int k = 0; k < kBlendRangeChannels; ++k) {
        // For UnderChannel4 only identityUnder[4] becomes 0, and the other nine flags stay 1. The
        // Identity case expects a count of 0, so no flag changes. All-zero points are not neutral
        // and count as a change.
        const bool changed = c.expectedCount == 1 && k == c.channel;
        EXPECT_EQ(record->tables.identityThis[k], changed && !c.under ? 0 : 1) << k;
        EXPECT_EQ(record->tables.identityUnder[k], changed && c.under ? 0 : 1) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Groups, BlendRangeCount,
    ::testing::Values(CountCase{"Identity", 2, false, {0, 0, 255, 255}, 0},
                      CountCase{"LayerChannel0", 0, false, {50, 100, 150, 200}, 1},
                      CountCase{"UnderChannel4", 4, true, {0, 10, 200, 255}, 1},
                      CountCase{"AllZeroPoints", 3, false, {0, 0, 0, 0}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlendRangeRecord, TablesComeFromTheRecordsPoints) {
    auto record = std::make_unique<SBlendRanges>();
    InitBlendRanges(record.get());
    for (auto& channel : record->ranges) channel = {{50, 100, 150, 200}, {200, 255, 0, 50}};
    BuildBlendRanges(record.get());
    // Both groups differ from neutral in all five channels: 5 * 2 = 10.
    EXPECT_EQ(record->tables.activeCount, 10);
    // The rise from 50 to 100 goes in whole steps of 255 / 50 = 5: entry 50 is 5 and entry 99 is
    // 50 * 5 = 250. The fall after 150 mirrors it, with 255 - 5 = 250 at entry 151.
    const BYTE* rise = record->tables.rampsThis[4];
    EXPECT_EQ(rise[49], 0);
    EXPECT_EQ(rise[50], 5);
    EXPECT_EQ(rise[99], 250);
    EXPECT_EQ(rise[125], 255);
    EXPECT_EQ(rise[151], 250);
    EXPECT_EQ(rise[201], 0);
    // Here the upper pair lies below the lower one, so the ramp is open at both ends and closed in
    // the middle: entry 1 is already down to 250, entry 100 is 0 and entry 255 is full again.
    const BYTE* inverted = record->tables.rampsUnder[0];
    EXPECT_EQ(inverted[0], 255);
    EXPECT_EQ(inverted[1], 250);
    EXPECT_EQ(inverted[100], 0);
    EXPECT_EQ(inverted[255], 255);
}

}  // namespace
