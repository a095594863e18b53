// HSY and HSL conversions in double precision.
#include "QColorModels.h"
#include <algorithm>
#include <cmath>

namespace {
// The weights sum to 1, so adding the same amount to every channel moves the luma by that amount.
// HSY_Fract_to_RGB relies on this.
constexpr double kWR = 0.30, kWG = 0.59, kWB = 0.11;

double Luma(double r, double g, double b) { return kWR * r + kWG * g + kWB * b; }

BYTE ToByte(double v) {
    // Rounds halves up: 0.5 gives 127.5, stored as 128.
    double x = std::floor(v * 255.0 + 0.5);
    return BYTE(std::clamp(x, 0.0, 255.0));
}

// max must be an unaltered copy of one of the channels, because it is compared for equality. Greys
// have no chroma and get hue 0.
double HueOf(double r, double g, double b, double max, double chroma) {
    if (chroma <= 0) return 0;
    double h;
    if (max == r) h = (g - b) / chroma;
    else if (max == g) h = (b - r) / chroma + 2;
    else h = (r - g) / chroma + 4;
    h /= 6;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6, which wraps to about
    // 0.917.
    if (h < 0) h += 1;
    return h;
}

// The colour of hue h and chroma c whose smallest channel is 0.
void HueChroma(double h, double c, double& r, double& g, double& b) {
    double h6 = h * 6;
    // Hue 1 is the same red as hue 0. HSL_to_RGB reaches this with a hue byte of 255.
    if (h6 >= 6) h6 -= 6;
    int sector = int(h6);
    double x = c * (1 - std::fabs(std::fmod(h6, 2.0) - 1));
    switch (sector) {
    case 0: r = c; g = x; b = 0; break;
    case 1: r = x; g = c; b = 0; break;
    case 2: r = 0; g = c; b = x; break;
    case 3: r = 0; g = x; b = c; break;
    case 4: r = x; g = 0; b = c; break;
    default: r = c; g = 0; b = x; break;
    }
}
}  // namespace

void RGB_to_HSY_Fract(BYTE red, BYTE green, BYTE blue, SQColorFract& out) noexcept {
    double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    double max = std::max({r, g, b}), min = std::min({r, g, b});
    // Saturation here is the plain channel spread, not divided by a lightness term as in HSL.
    out.saturation = max - min;
    out.hue = HueOf(r, g, b, max, max - min);
    out.luma = Luma(r, g, b);
}

void HSY_Fract_to_RGB(const SQColorFract& in, BYTE& red, BYTE& green, BYTE& blue) noexcept {
    double r, g, b;
    HueChroma(in.hue, std::clamp(in.saturation, 0.0, 1.0), r, g, b);
    // Shifts all channels equally to reach the wanted luma; hue and spread stay, but a channel may
    // leave 0 to 1.
    double d = in.luma - Luma(r, g, b);
    r += d; g += d; b += d;
    double l = Luma(r, g, b), n = std::min({r, g, b}), x = std::max({r, g, b});
    // Pulls the channels toward the luma until the lowest is 0, keeping the luma. With l = 0.3 and
    // n = -0.2 the factor is 0.6, and n becomes 0.3 - 0.5 * 0.6 = 0. The spread is at most 1, so
    // this case and the next exclude each other and l and x need no recomputing.
    if (n < 0 && l - n > 0) {
        r = l + (r - l) * l / (l - n); g = l + (g - l) * l / (l - n); b = l + (b - l) * l / (l - n);
    }
    if (x > 1 && x - l > 0) {
        r = l + (r - l) * (1 - l) / (x - l); g = l + (g - l) * (1 - l) / (x - l); b = l + (b - l) * (1 - l) / (x - l);
    }
    red = ToByte(r); green = ToByte(g); blue = ToByte(b);
}

void RGB_to_HSL_Fract(BYTE red, BYTE green, BYTE blue, SQColorFract& out) noexcept {
    double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    double max = std::max({r, g, b}), min = std::min({r, g, b}), c = max - min;
    out.luma = (max + min) / 2;
    // The largest spread possible at this lightness. It is 0 for black and white, hence the test
    // before dividing. (200, 100, 50) has spread 0.588 and limit 0.980, so saturation 0.6.
    double denom = 1 - std::fabs(2 * out.luma - 1);
    out.saturation = (c <= 0 || denom <= 0) ? 0 : std::min(1.0, c / denom);
    out.hue = HueOf(r, g, b, max, c);
}

void HSL_Fract_to_RGB(const SQColorFract& in, BYTE& red, BYTE& green, BYTE& blue) noexcept {
    double l = std::clamp(in.luma, 0.0, 1.0), s = std::clamp(in.saturation, 0.0, 1.0);
    double c = (1 - std::fabs(2 * l - 1)) * s;
    double r, g, b;
    HueChroma(in.hue, c, r, g, b);
    // m is the smallest channel of the result; adding it centres the spread c on the lightness.
    double m = l - c / 2;
    red = ToByte(r + m); green = ToByte(g + m); blue = ToByte(b + m);
}

void RGB_to_HSL(BYTE red, BYTE green, BYTE blue, BYTE& hue, BYTE& saturation, BYTE& lightness) noexcept {
    SQColorFract f;
    RGB_to_HSL_Fract(red, green, blue, f);
    hue = ToByte(f.hue); saturation = ToByte(f.saturation); lightness = ToByte(f.luma);
}

void HSL_to_RGB(BYTE hue, BYTE saturation, BYTE lightness, BYTE& red, BYTE& green, BYTE& blue) noexcept {
    HSL_Fract_to_RGB({hue / 255.0, saturation / 255.0, lightness / 255.0}, red, green, blue);
}

uint32_t QLumaInt(BYTE red, BYTE green, BYTE blue) noexcept {
    // Adding 0.5 before the floor rounds to nearest instead of truncating.
    return uint32_t(std::floor(Luma(red / 255.0, green / 255.0, blue / 255.0) * kQFractIntScale + 0.5));
}
