// Releasing what conduit records hold once their receiver is done with them.
#pragma once
#include "NexaErrorCodes.h"
#include "NexaMemory.h"

struct SLayerData;
struct SShapeData;

// Detaches the four rasters of a layer record (image, alpha, image with
// alpha, mask). A null record or one of another size is left alone.
CErrorAutoThrow FreeLayer(SLayerData* layer);
// Releases the blocks a vector object record holds: path points, dashes,
// text runs (with the blocks of their character styles) and the gradient
// stops of fills and strokes, clearing each reference and its count.
// A null record is ignored; the record has no size field to check.
CErrorAutoThrow FreeShape(SShapeData* shape);
// Frees the bytes of an EXIF block now, whoever else still refers to it;
// the caller empties its own reference. A null block is ignored.
void FreePrimary(IBinAccessor* block);
