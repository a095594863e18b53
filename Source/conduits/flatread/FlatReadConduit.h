// TEMPORARY local compile stand-in, never committed.
#pragma once
#include "NexaErrorCodes.h"
#include "SConduit.h"
class CRowIterator; struct SImageInfo; struct SEncodeParms; struct SThumbnailSpecs;
class CFlatReadConduit {
public:
    CFlatReadConduit() { rec.size = SConduit::kSize; }
    SConduit* GetConduit() { return &rec; }
    CErrorAutoThrow SetUpForImage(SImageInfo*, CRowIterator*, bool, bool) { return 0; }
    CErrorAutoThrow SetUpForInfo(SEncodeParms*, SImageInfo*, bool, bool) { return 0; }
    CErrorAutoThrow SetUpForVornelInfoThumb(SEncodeParms*, SThumbnailSpecs*, CRowIterator*, SImageInfo*) { return 0; }
    CErrorAutoThrow Finish() { return 0; }
    void Reset() {}
    SConduit rec{};
};
