// EXIF metadata of an image. Here an EXIF block is the bytes of the file's
// EXIF part in a movable memory block; its main part is the whole block.
#pragma once
#include "NexaErrorCodes.h"
#include "NexaMemory.h"

class CExif final {
public:
    // Copies the main EXIF part of source into a new block that copy
    // receives (its previous reference released). 101 for a null, freed or
    // empty source, 102 when memory runs out; copy is left alone on failure.
    static CErrorAutoThrow CopyExifMain(IBinAccessor* source, QMMBlock& copy);
    // A new block with all the bytes of source, as CopyExifMain answers.
    static CErrorAutoThrow DeepCopy(IBinAccessor* source, QMMBlock& copy);
};
