// Rasters a format module delivers, turned into the forms the host takes as
// layer rasters: 8-bit indexed with the conduit's palette, the library's
// greyscale, and colour with its alpha in the pixel.
#pragma once
#include "ConduitRecords.h"
#include "QGLDocument.h"

// What the conversions read of the graphic read conduit: its document (is it
// greyscale?) and the palette the module delivered (held when it has a block
// and a count).
struct SHostRasterContext {
    IQGLGraphic* document = nullptr;
    const SPaletteData* palette = nullptr;
};

// A colour image with a separate alpha: a new heap raster in *out, or 101
// (no image, out or document; a zero size; a depth other than 1, 4, 8, 16,
// 24, 32, 48, 64) or 102, with *out null and nothing left allocated. When the
// two do not combine, the image goes without its alpha.
CErrorAutoThrow ConvertRasterForHost(const SHostRasterContext& context, const CRowIteratorBands& image,
                                     const CRowIteratorBands& alpha, CRowIteratorBands** out);
// An image that carries its own transparency: a new heap raster in *out (an
// empty one for a depth it does not know), or 102.
CErrorAutoThrow ConvertSingleRasterForHost(const SHostRasterContext& context, const CRowIteratorBands& image,
                                           CRowIteratorBands** out);
// Interleaves colour and alpha (unattached: opaque) into destination, of the
// colour's size, for the format pairs (3, 4), (5, 6), (7, 8), (10, 11),
// (12, 13); 101 and nothing written otherwise.
CErrorAutoThrow CombineColourAndAlpha(const CRowIteratorBands& colour, const CRowIteratorBands& alpha,
                                      CRowIteratorBands& destination);
