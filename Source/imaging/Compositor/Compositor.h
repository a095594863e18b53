// The layer compositor and its mask services, as the conduits call them.
#pragma once
#include "BlendRamp.h"
#include "BlendTypes.h"
#include "NexaErrorCodes.h"
#include "QImageServices.h"
#include "QRowIterator.h"

// Lays layer onto canvas in place at the rectangle's left and top, with the
// opacity (clamped to 0-255), mode, layer mask, blend ranges and canvas
// coverage (both masks 8-bit, either may be null or unattached). Answers 101
// for an unattached canvas or layer, a null rectangle, or masks that do not
// fit; a layer of another depth than the canvas, a depth or mode without a
// row function, or an area outside the canvas composite nothing and succeed.
// With an adjustment descriptor the layer's pixels are not read (it may be
// unattached): the canvas itself is adjusted under the layer's mode,
// opacity and masks, on 8-bit grey and 24-bit canvases only, and the canvas
// mask is left as it is.
CErrorAutoThrow CompositeLayer(CRowIterator& canvas, CRowIterator* canvasMask, CRowIterator& layer,
                               CRowIterator* layerMask, int opacity, EBlendMode mode, const RECT* layerRect,
                               int keepCanvasMask, const SBlendRangeTables* tables, const SColorSpecRGB* colorSpec,
                               int unused, const SAdjustLayerParams* adjustment);

// The bounding rectangle (right and bottom exclusive) of the bytes other
// than 255 of an 8-bit image; (0, 0, 0, 0) when every byte is 255.
CErrorAutoThrow GetMaskNonOpaqueBounds(const CRowIterator& mask, RECT* bounds);
// The same, also telling through nonOpaque whether any byte is below 255;
// both out arguments are required (101 otherwise).
CErrorAutoThrow GetMaskNonOpaqueBounds(const CRowIterator& mask, RECT* bounds, BOOL* nonOpaque);

// Flattens an 8-bit grey, 24-bit, 16-bit grey or 48-bit image onto white
// where its alpha (one sample of the image's sample width per pixel) is
// below full coverage.
CErrorAutoThrow MatteOntoWhite(CRowIterator& image, const CRowIterator& alpha);
