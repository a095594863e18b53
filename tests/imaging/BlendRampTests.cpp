// Blend-range ramps and tables, pinned by the documented points.
#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <vector>
#include "imaging/Compositor/BlendRamp.h"

namespace {
using Ramp = std::array<BYTE, 256>;

Ramp Build(BYTE a, BYTE b, BYTE c, BYTE d) {
    Ramp r;
    // The filler makes an entry the builder skips read as 171 instead of a plausible 0 or 255.
    r.fill(0xAB);
    BuildBlendRamp(r.data(), a, b, c, d);
    return r;
}

struct Span { int from, to, value; };  // entries from..to inclusive equal value
struct Point { int at, value; };
// The four points handed to the builder and what to expect of the table: spans for flat stretches,
// points for single entries on the slopes. Entries named in neither are not compared.
struct RampCase {
    BYTE a, b, c, d;
    std::vector<Span> spans;
    std::vector<Point> points;
};
}  // namespace

TEST(BlendRamp, DocumentedRamps) {
    // A slope counts both its ends and rounds down. Rising from 0 to 10 has 11 steps, so entry 0
    // is 255 / 11 = 23 and entry 9 is 2550 / 11 = 231. Falling from 200 to 255 has 56, so entry
    // 255 is 255 / 56 = 4. When the second pair lies below the first, both ends of the range pass
    // and the middle is 0. Four equal points give an empty table, even at the point itself.
    const RampCase cases[] = {
        {0, 0, 255, 255, {{0, 255, 255}}, {}},
        {50, 100, 150, 200, {{0, 49, 0}, {100, 150, 255}, {201, 255, 0}}, {{50, 5}, {99, 250}, {151, 250}, {200, 5}}},
        {0, 10, 200, 255, {{10, 200, 255}}, {{0, 23}, {9, 231}, {201, 250}, {254, 9}, {255, 4}}},
        {0, 0, 128, 128, {{0, 128, 255}, {129, 255, 0}}, {}},
        {0, 255, 255, 255, {}, {{255, 254}}},
        {1, 1, 255, 255, {{1, 255, 255}}, {{0, 0}}},
        {200, 255, 0, 50, {{51, 199, 0}}, {{0, 255}, {1, 250}, {50, 5}, {200, 4}, {254, 250}, {255, 255}}},
        {100, 110, 90, 95, {{0, 90, 255}, {96, 99, 0}, {110, 255, 255}},
         {{91, 212}, {92, 170}, {93, 127}, {94, 85}, {95, 42}, {100, 23}, {101, 46}, {102, 69}, {103, 92}, {104, 115},
          {105, 139}, {106, 162}, {107, 185}, {108, 208}, {109, 231}}},
        {100, 100, 100, 100, {{0, 255, 0}}, {}},
        {0, 0, 0, 0, {{0, 255, 0}}, {}},
        {255, 255, 255, 255, {{0, 255, 0}}, {}},
        {255, 255, 0, 0, {{1, 254, 0}}, {{0, 255}, {255, 255}}},
        // The compositor's own examples.
        {20, 60, 180, 240, {{0, 19, 0}, {60, 180, 255}, {241, 255, 0}}, {{20, 6}, {59, 248}, {181, 250}, {240, 4}}},
        {200, 250, 10, 50, {{0, 10, 255}, {51, 199, 0}, {250, 255, 255}}, {{50, 6}, {200, 5}}},
        {50, 50, 255, 255, {{0, 49, 0}, {50, 255, 255}}, {}},
        {0, 0, 250, 255, {{0, 250, 255}}, {{251, 212}, {252, 170}, {253, 127}, {254, 85}, {255, 42}}},
        {0, 0, 200, 200, {{0, 200, 255}, {201, 255, 0}}, {}},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.a) << "," << int(c.b) << "," << int(c.c) << "," << int(c.d));
        Ramp r = Build(c.a, c.b, c.c, c.d);
        for (const Span& s : c.spans)
            for (int v = s.from; v <= s.to; ++v) ASSERT_EQ(r[v], s.value) << "entry " << v;
        for (const Point& p : c.points) EXPECT_EQ(r[p.at], p.value) << "entry " << p.at;
    }
}

TEST(BlendRamp, RisesAndFallsByEvenSteps) {
    // Both slopes span 51 entries, and 255 / 51 is exactly 5, so no rounding hides an uneven step.
    Ramp r = Build(50, 100, 150, 200);
    for (int v = 50; v < 100; ++v) EXPECT_EQ(r[v], 5 * (v - 49)) << v;
    for (int v = 151; v <= 200; ++v) EXPECT_EQ(r[v], 5 * (201 - v)) << v;
    Ramp inv = Build(200, 255, 0, 50);
    for (int v = 1; v <= 50; ++v) EXPECT_EQ(inv[v], 5 * (51 - v)) << v;
    // The slope over the whole range gives each entry its own number. The loop stops before 255,
    // whose value of 254 is listed among the ramps above.
    Ramp lin = Build(0, 255, 255, 255);
    for (int v = 0; v < 255; ++v) EXPECT_EQ(lin[v], v) << v;
}

TEST(BlendRamp, EveryPointSetWritesOnlyTheTable) {
    // Any four points write all 256 entries and nothing around them.
    std::array<BYTE, 260> guarded;
    // Steps of 51 and 85 both reach 0 and 255 exactly, and the loops do not sort the points, so
    // reversed and equal ones occur too.
    for (int a = 0; a < 256; a += 51)
        for (int b = 0; b < 256; b += 85)
            for (int c = 0; c < 256; c += 51)
                for (int d = 0; d < 256; d += 85) {
                    guarded.fill(0xCD);
                    // The table occupies bytes 2 to 257, leaving two guard bytes on each side.
                    BuildBlendRamp(guarded.data() + 2, BYTE(a), BYTE(b), BYTE(c), BYTE(d));
                    ASSERT_EQ(guarded[0], 0xCD);
                    ASSERT_EQ(guarded[1], 0xCD);
                    ASSERT_EQ(guarded[258], 0xCD);
                    ASSERT_EQ(guarded[259], 0xCD);
                }
}

TEST(BlendRangeTables, CountsFlagsAndRamps) {
    BYTE record[40];
    for (int w = 0; w < 10; ++w) {
        record[4 * w] = 0; record[4 * w + 1] = 0; record[4 * w + 2] = 255; record[4 * w + 3] = 255;
    }
    SBlendRangeTables t;
    EXPECT_EQ(BuildBlendRangeTables(record, &t), 0);
    EXPECT_EQ(t.activeCount, 0);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(t.identityThis[k], 1);
        EXPECT_EQ(t.identityUnder[k], 1);
        for (int v = 0; v < 256; ++v) ASSERT_EQ(t.rampsThis[k][v], 255);
    }
    // One changed fifth-channel word (the underlying side of channel 4).
    const BYTE under4[4] = {50, 100, 150, 200};
    // Each channel takes eight bytes, the layer side and then the underlying side, so the second
    // word of channel 4 starts at 4 * 8 + 4 = 36.
    std::memcpy(record + 36, under4, 4);
    // The same t is built again, so the count, flags and ramps of the first build must be replaced
    // where the record changed.
    EXPECT_EQ(BuildBlendRangeTables(record, &t), 1);
    EXPECT_EQ(t.identityUnder[4], 0);
    EXPECT_EQ(t.identityThis[4], 1);
    EXPECT_EQ(t.rampsUnder[4][50], 5);
    EXPECT_EQ(t.rampsUnder[4][0], 0);
    EXPECT_EQ(t.rampsThis[4][0], 255);
}
