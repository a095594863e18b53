// C run-time number formatting (_gcvt) as the original run time writes it.
#include "crtnum.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Drops trailing zeros of a mantissa, keeping the decimal point.
void TrimZeros(char* text) {
    char* dot = std::strchr(text, '.');
    if (!dot) {
        std::strcat(text, ".");
        return;
    }
    char* end = text + std::strlen(text);
    while (end > dot + 1 && end[-1] == '0') --end;
    *end = '\0';
}

}  // namespace

char* _gcvt(double value, int digits, char* buffer) {
    if (digits < 1) digits = 1;
    if (digits > 17) digits = 17;
    if (!std::isfinite(value)) {
        std::snprintf(buffer, size_t(digits) + 10, "%s", std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf");
        return buffer;
    }
    // The exponent after rounding to `digits` digits decides the notation.
    char scratch[40];
    std::snprintf(scratch, sizeof scratch, "%.*e", digits - 1, value);
    const char* e = std::strchr(scratch, 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;
    if (value == 0.0 || (exponent >= -1 && exponent < digits)) {
        std::snprintf(buffer, size_t(digits) + 10, "%.*f", value == 0.0 ? 0 : digits - 1 - exponent, value);
        TrimZeros(buffer);
        return buffer;
    }
    char mantissa[32];
    std::snprintf(mantissa, sizeof mantissa, "%.*s", int(e - scratch), scratch);
    TrimZeros(mantissa);
    char text[64];
    std::snprintf(text, sizeof text, "%se%c%03d", mantissa, exponent < 0 ? '-' : '+', std::abs(exponent));
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return buffer;
}
