// The file-formats library's header of a flat image made from its packed DIB:
// size, depth, planes, colours, greyscale, pixel bytes and resolution.
#pragma once
#include "NexaErrorCodes.h"
#include "NexaMemory.h"
#include "ConduitRecords.h"

// Fills the image fields of an SGraphicAttributes (its size field set to 80,
// the rest cleared first) from the packed DIB in the block: 101 for a null
// record or block, 102 when the block cannot be locked, 103 when it holds no
// valid header. The resolution is the mean of the two pixels-per-metre
// values in pixels per centimetre (unit 2), or 0 with no unit when the DIB gives none.
CErrorAutoThrow SetGraphicAttributesFromDIB(SGraphicAttributes* attributes, IBinAccessor* dib);
