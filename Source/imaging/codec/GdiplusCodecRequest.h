// The request checks and progress start that decoding and encoding share.
#pragma once
#include "NexaErrorCodes.h"

struct tSFILEREQUEST;
class CQFileMemory;

namespace gdiplus_codec {

// A whole request with its file object and conduit; disk requests need a
// path (211), memory requests a memory file object. `memoryFile` is that
// object, or null for a disk request.
CErrorAutoThrow CheckRequest(tSFILEREQUEST* request, CQFileMemory*& memoryFile);

// Puts the request's progress at 0 of 100 when it shows status, and says
// whether it does.
bool StartProgress(tSFILEREQUEST& request);

}  // namespace gdiplus_codec
