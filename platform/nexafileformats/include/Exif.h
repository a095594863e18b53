// EXIF metadata of an image. An EXIF block is an APP1 EXIF payload ("Exif",
// two zero bytes, then the TIFF structure) in a movable memory block; its
// main part is the whole block.
//
// Depth maps: no standard tag carries one, so this library keeps it in a
// private tag of the first image directory, 0xFDE8 (UNDEFINED): "NXDM", a
// little-endian u16 width and u16 height (each 1 or more), then width x
// height bytes of 8-bit grey, rows from the top. Anything else there is no
// depth map.
#pragma once
#include <memory>
#include "NexaErrorCodes.h"
#include "NexaMemory.h"

class CRowIterator;
class CRowIteratorBands;

class CExif final {
public:
    static constexpr unsigned kDepthTag = 0xFDE8;

    CExif();
    ~CExif();
    CExif(const CExif&) = delete;
    CExif& operator=(const CExif&) = delete;

    // Copies the main EXIF part of source into a new block that copy
    // receives (its previous reference released). 101 for a null, freed or
    // empty source, 102 when memory runs out; copy is left alone on failure.
    static CErrorAutoThrow CopyExifMain(IBinAccessor* source, QMMBlock& copy);
    // A new block with all the bytes of source, as CopyExifMain answers.
    static CErrorAutoThrow DeepCopy(IBinAccessor* source, QMMBlock& copy);

    // Takes the tags of a block; 101 for a null or empty block, 103 when its
    // bytes are no EXIF payload (the tags held before are dropped either way).
    CErrorAutoThrow PutExifMain(IBinAccessor* block);
    // Success only when the orientation tag exists; 110 (missing) otherwise.
    CErrorAutoThrow GetOrientation(int& orientation) const;
    // Sets the orientation (1 to 8, else 101), adding the tag when missing.
    CErrorAutoThrow PutOrientation(int orientation);
    // The held tags as a new block.
    CErrorAutoThrow GetExifMain(QMMBlock& block) const;
    // Whether a depth map is held; when one is, depth receives it as 8-bit grey.
    CErrorAutoThrow HasDepthInfo(bool& present, CRowIteratorBands& depth) const;
    // Stores an 8-bit grey image as the depth map (101 for another format).
    CErrorAutoThrow PutDepthInfo(const CRowIterator& depth);

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};
