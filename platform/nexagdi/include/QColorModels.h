// Colour models of the graphics library.
// Fractions are doubles from 0 to 1: hue in turns (0 red, 1/3 green, 2/3
// blue), saturation and luma or lightness as shares of full scale. Where a
// caller needs lumas as integers they are taken at kQFractIntScale.
// HSY: luma y = 0.30 red + 0.59 green + 0.11 blue, saturation is the chroma
// (max - min); converting back puts the chroma on the hue and then moves the
// colour to the luma, pulling it into the cube toward its luma when needed.
// HSL: the usual hexcone lightness model. Converting a colour to either
// model's fractions and back gives the same bytes.
#pragma once
#include "wintypes.h"

constexpr double kQFractIntScale = 65535.0;

struct SQColorFract {
    double hue;
    double saturation;
    double luma;  // luma (HSY) or lightness (HSL)
};

void RGB_to_HSY_Fract(BYTE red, BYTE green, BYTE blue, SQColorFract& out) noexcept;
void HSY_Fract_to_RGB(const SQColorFract& in, BYTE& red, BYTE& green, BYTE& blue) noexcept;
void RGB_to_HSL_Fract(BYTE red, BYTE green, BYTE blue, SQColorFract& out) noexcept;
void HSL_Fract_to_RGB(const SQColorFract& in, BYTE& red, BYTE& green, BYTE& blue) noexcept;
// Byte forms: hue, saturation and lightness each 0 to 255 (rounded).
void RGB_to_HSL(BYTE red, BYTE green, BYTE blue, BYTE& hue, BYTE& saturation, BYTE& lightness) noexcept;
void HSL_to_RGB(BYTE hue, BYTE saturation, BYTE lightness, BYTE& red, BYTE& green, BYTE& blue) noexcept;
// The HSY luma of a colour as an integer at kQFractIntScale.
uint32_t QLumaInt(BYTE red, BYTE green, BYTE blue) noexcept;
