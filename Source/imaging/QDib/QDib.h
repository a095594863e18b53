// Raster operations of the save preparation: canvas expansion,
// nearest-neighbour resize, palette building and dithering to a palette.
#pragma once
#include "NexaErrorCodes.h"
#include "QColorRef.h"
#include "QRowIterator.h"
#include "QStatusControl.h"

// Each dimension of a result is capped at this many pixels.
constexpr LONG kQDibMaxDimension = 32767;

// Makes destination the source placed inside margins (left, bottom, right,
// top) of the fill colour. 101: source unattached or with alpha, a negative
// margin, or caps that would make a margin negative; 100: cancelled. The
// destination is destroyed on every failure.
CErrorAutoThrow ExpandDIBCanvas(CStatusControl* status, const CRowIterator& source, CRowIterator& destination,
                                const LONG margins[4], CColorRef fill);

// Makes destination newWidth x newHeight by pixel replication. 101: a size
// above 32767 or of 0, source unattached, or a pixel format without a path
// (4, and above 9); 102: no step table; 100: cancelled. The destination is
// destroyed on every failure.
CErrorAutoThrow ResizeDIBNearest(CStatusControl* status, const CRowIterator& source, CRowIterator& destination,
                                 const UINT& newWidth, const UINT& newHeight);

enum EPaletteMethod : uint8_t {
    ePaletteMedianCut = 0,
    ePaletteOctree = 1,
    ePaletteColorCube = 2,
};

// The palette builder. Its state is kept per thread: one build at a time on
// each thread. Palette entries are 4 bytes: blue, green, red, 0.
CErrorAutoThrow PaletteBuilderInit(EPaletteMethod method, WORD colorCount, BYTE octreeDepth);
CErrorAutoThrow PaletteBuilderAddImage(const CRowIterator& image);
int32_t PaletteBuilderGetPalette(RGBQUAD* palette, bool addSystemColours);
CErrorAutoThrow AddSystemColours(RGBQUAD* palette, int count);

enum EDitherKind : uint8_t {
    eDitherNearest = 0,
    eDitherOrdered = 1,
    eDitherErrorDiffusion = 2,
};

// Makes destination an image of targetBits (1, 4, 8 or 24) from source,
// matched against the palette (4-byte entries) or a built-in one.
CErrorAutoThrow DitherDIBToPalette(CStatusControl* status, const CRowIterator& source, CRowIterator& destination,
                                   int targetBits, int preQuantise, const BYTE* palette, EDitherKind kind,
                                   BYTE reduceStrength, WORD colorCount, DWORD strengthPercent);
