// The graphics library's whole-image conversions for the save preparation.
// Depth raising, grey forms, statistics, padding and thumbnails are the
// library's own. Dithering and palette building are the module's: the module
// registers them here when it loads (QSetImagingProvider), so there is one
// implementation of each; without a provider those calls answer 124.
#pragma once
#include "NexaErrorCodes.h"
#include "NexaMemory.h"
#include "QRowIterator.h"
#include "QStatusControl.h"

struct SBlendRangeTables;

struct SQImagingProvider {
    CErrorAutoThrow (*ditherToPalette)(CStatusControl* status, const CRowIterator& source, CRowIterator& destination,
                                       int targetBits, int preQuantise, const BYTE* palette, BYTE kind,
                                       BYTE reduceStrength, WORD colorCount, DWORD strengthPercent);
    // Builds an octree palette of up to colorCount colours for the image; answers the count or -1.
    int32_t (*octreePalette)(const CRowIterator& image, WORD colorCount, RGBQUAD* palette);
    // Lays layer (with its 8-bit mask) onto canvas in place, updating the canvas coverage.
    CErrorAutoThrow (*compositeLayer)(CRowIterator& canvas, CRowIterator* canvasMask, CRowIterator& layer,
                                      CRowIterator* layerMask, int opacity, int mode, const RECT* layerRect,
                                      int keepCanvasMask, const SBlendRangeTables* tables);
};
void QSetImagingProvider(const SQImagingProvider* provider) noexcept;
const SQImagingProvider* QGetImagingProvider() noexcept;

// The module's layer compositor (same arguments); 124 without a provider.
CErrorAutoThrow QCompositeLayer(CRowIterator& canvas, CRowIterator* canvasMask, CRowIterator& layer,
                                CRowIterator* layerMask, int opacity, int mode, const RECT* layerRect,
                                int keepCanvasMask, const SBlendRangeTables* tables);

// Raises a 1-, 4- or 8-bit image to 4 bits (format 2), 8 bits (format 3, the
// palette kept) or 24 bits (format 7). 101 for another depth or a lower one.
CErrorAutoThrow IncreaseMaxColors(CStatusControl* status, const CRowIterator& input, CRowIterator& output, int bits);
// The same to a pixel format: 2 (4 bits), 3 (8-bit indexed, the palette kept) or 7.
CErrorAutoThrow IncreaseMaxColors(CStatusControl* status, const CRowIterator& input, CRowIterator& output,
                                  EQPixelFormat format);

// Dithers to a palette (the module's dither; same arguments).
CErrorAutoThrow DitherDIB(CStatusControl* status, const CRowIterator& input, CRowIterator& output, int bits,
                          int preQuantise, const BYTE* palette, BYTE kind, BYTE reduceStrength, WORD colorCount,
                          DWORD strengthPercent);
// Dithers to black and white (bits 1) by the kind; a source below 24 bits is raised first.
CErrorAutoThrow Dither2(CStatusControl* status, const CRowIterator& input, CRowIterator& output, int bits,
                        int preQuantise, BYTE kind);
// An optimised palette of colorCount colours (octree), then the dither of that kind to bits.
// The rectangle, the flags and the texts are accepted and not read; strength in percent.
CErrorAutoThrow Odither(CStatusControl* status, const CRowIterator& input, CRowIterator& output, int colorCount,
                        BYTE kind, int bits, const RECT* area, int flagA, int flagB, int flagC, const WCHAR* text1,
                        const WCHAR* text2, const WCHAR* text3, const WCHAR* text4, DWORD strengthPercent);

// Makes the image 8-bit grey of pixel format 5: indexed images through their
// palette, colour images by GreyScaleDIB; grey images stay. An image with an
// alpha band keeps it: indexed with alpha (4) becomes grey with alpha (6).
CErrorAutoThrow GreyScaleToQiroGreyScale(CRowIterator& image);

struct SQDibStats {
    LONG width;
    LONG height;
    WORD bitsPerPixel;
    BOOL greyscale;
};
CErrorAutoThrow GetDIBStats(const CRowIterator& image, SQDibStats& stats);
// The same through pointers, each may be null.
CErrorAutoThrow GetDIBStats(const CRowIterator& image, LONG* width, LONG* height, WORD* bitsPerPixel, BOOL* greyscale);

// Pads (white, by the palette entry nearest white) or crops a 1-bit DIB to
// 576 x 720, the image at the top left. output receives a new block.
CErrorAutoThrow PadDIBforMAC(IBinAccessor* input, QMMBlock& output);

// A thumbnail that fits width x height, keeping the aspect ratio (never
// enlarged), by area averaging; bits 24 (or 32, with opaque alpha) or 8
// (grey). width, height and bits receive what was made. The palette block
// and buffer are accepted for callers and not read.
CErrorAutoThrow MakeThumbnail(const CRowIterator& source, CRowIterator& thumbnail, WORD* bits, LONG* width,
                              LONG* height, IBinAccessor* paletteBlock = nullptr, void* buffer = nullptr);
