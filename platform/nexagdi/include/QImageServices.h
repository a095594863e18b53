// Whole-image services of the graphics library.
#pragma once
#include "NexaErrorCodes.h"
#include "QRowIterator.h"
#include "QStatusControl.h"

// The colour manager's RGB colour description; the grey conversion here uses
// fixed weights and does not read it.
struct SColorSpecRGB;

// Grey of a blue-green-red pixel: (30 red + 59 green + 11 blue) / 100.
inline BYTE QGreyOf(BYTE red, BYTE green, BYTE blue) noexcept {
    return BYTE((30u * red + 59u * green + 11u * blue) / 100u);
}

// True for the grey formats (5, 6, 10, 11), and for an 8-bit indexed image
// whose palette is the 256-step grey ramp.
bool IsDIBGreyScaled(const CRowIterator& image) noexcept;

// Makes output an 8-bit grey (format 5) copy of input.
CErrorAutoThrow GreyScaleDIB(CStatusControl* status, const CRowIterator& input, CRowIterator& output,
                             const SColorSpecRGB* spec);

// Index of (red, green, blue) in the image's palette: the exact entry when
// exactOnly is set (-1 when there is none), else the nearest entry; -1 when
// the image has no palette.
int LocateColorInPal(const CRowIterator& image, BYTE red, BYTE green, BYTE blue, bool exactOnly) noexcept;

// The blue, green, red of pixel x of a row in any 8-bit-a-channel or indexed
// format, through the palette (indices past its count read as black).
void QReadBGR(const CRowIterator& image, const BYTE* row, LONG x, BYTE& blue, BYTE& green, BYTE& red) noexcept;

// Sets to 0 the alpha byte of every pixel of image whose colour is the
// given colour (grey images compare their value with the red byte). alpha
// is an 8-bit image of the image's size; 101 otherwise.
CErrorAutoThrow SetColorToTransparent(CRowIterator& alpha, const CRowIterator& image, const CColorRef& colour);

// Flattens an image with an alpha band onto the background colour (a
// COLORREF, red in the low byte) through the product table lut, leaving the
// format without alpha (6 -> 5, 8 -> 7; an indexed image drops its band;
// 16-bit formats take the alpha's high byte). Images without alpha stay.
CErrorAutoThrow DeleteAlphaChannel(CRowIterator& image, const BYTE* lut, COLORREF background);
