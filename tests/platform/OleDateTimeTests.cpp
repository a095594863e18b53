// Dates as days since 30 December 1899, the time of day as the fraction.
#include <gtest/gtest.h>

#include "atlcomtime.h"

namespace {

// Builds dates from their parts, compares the stored day number and reads the same parts back, so
// both directions of the conversion are checked. Impossible dates must be marked invalid.
TEST(OleDateTime, DaysCountFromTheEpochBothWays) {
    struct Case {
        int y, mo, d, h, mi, s;
        // Before the epoch the fraction still counts forward from midnight: 6:00 on 29 December
        // 1899 is day -1 with 0.25 appended, thus -1.25 and not -0.75.
        double value;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},      {1900, 1, 1, 0, 0, 0, 2.0},     {2000, 1, 1, 12, 0, 0, 36526.5},
        {1899, 12, 29, 6, 0, 0, -1.25},    {2024, 2, 29, 18, 30, 0, 45351.770833333336},
    };
    for (const Case& c : cases) {
        COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(t.GetStatus(), COleDateTime::valid);
        EXPECT_NEAR(t.m_dt, c.value, 1e-9) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(t.GetYear(), c.y);
        EXPECT_EQ(t.GetMonth(), c.mo);
        EXPECT_EQ(t.GetDay(), c.d);
        EXPECT_EQ(t.GetHour(), c.h);
        EXPECT_EQ(t.GetMinute(), c.mi);
        EXPECT_EQ(t.GetSecond(), c.s);
    }
    for (auto bad : {COleDateTime(2023, 2, 29, 0, 0, 0), COleDateTime(2023, 13, 1, 0, 0, 0), COleDateTime(2023, 1, 1, 24, 0, 0)})
        EXPECT_EQ(bad.GetStatus(), COleDateTime::invalid);
}

}  // namespace
