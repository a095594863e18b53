// Number text as the run time writes it.
#include <gtest/gtest.h>
#include <string>
#include "crtnum.h"

// Formats the values into a stack buffer through _gcvt and compares the text exactly: whole
// numbers keep a bare point, and exponents take three digits, so 0.01 with ten digits gives
// "1.e-002".
TEST(Gcvt, RunTimeForm) {
    struct Case {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {11.0, 10, "11."},           {8.5, 10, "8.5"},           {0.0, 10, "0."},
        {-2.25, 10, "-2.25"},        {0.5, 10, "0.5"},           {1234567890.0, 10, "1234567890."},
        {12345678901.0, 10, "1.23456789e+010"}, {0.01, 10, "1.e-002"}, {72.0, 10, "72."},
        {3.14159265358979, 4, "3.142"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        EXPECT_STREQ(_gcvt(c.value, c.digits, buffer), c.text) << c.value;
    }
}
