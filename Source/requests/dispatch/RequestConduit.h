// The request check and the conduit callbacks the dispatcher asks of a
// request's conduit. Each callback is called only when the conduit offers
// it; a missing error callback answers 101.
#pragma once
#include <cstdint>
#include "FileRequest.h"
#include "NexaErrorCodes.h"
#include "SConduit.h"

struct SEncodeParms;
struct SOpenOptions;

namespace requestconduit {

// Any error callback by its index: 101 when the conduit does not offer it.
template <uint32_t I, class... Args>
CErrorAutoThrow Call(SConduit* conduit, Args... args) {
    auto callback = conduit->Callback<I>();
    return callback ? callback(conduit->Handle(), args...) : CErrorAutoThrow(QERR::InvalidArgument);
}
// Any value callback by its index: false when the conduit does not offer it.
template <uint32_t I, class... Args>
bool Ask(SConduit* conduit, Args... args) {
    auto callback = conduit->Callback<I>();
    return callback && callback(conduit->Handle(), args...);
}

// The checks every decode and encode starts with.
inline bool IsWellFormedRequest(const tSFILEREQUEST* request) {
    return request && request->dwSize == kFileRequestSize && request->pFile && request->pConduit &&
           request->pConduit->size == SConduit::kSize;
}

inline bool WantsImage(SConduit* conduit) {
    auto callback = conduit->Callback<CONDUIT_CB_WantsImage>();
    return callback && callback(conduit->Handle());
}
inline bool HasThumbnailTarget(SConduit* conduit) {
    auto callback = conduit->Callback<CONDUIT_CB_HasThumbnailTarget>();
    return callback && callback(conduit->Handle());
}
inline bool WantsVectorImport(SConduit* conduit) {
    auto callback = conduit->Callback<CONDUIT_CB_WantsVectorImport>();
    return callback && callback(conduit->Handle());
}
inline bool WantsFlatImage(SConduit* conduit) {
    auto callback = conduit->Callback<CONDUIT_CB_WantsFlatImage>();
    return callback && callback(conduit->Handle());
}
// Pixels are wanted when the conduit wants an image or has a thumbnail target.
inline bool PixelsWanted(SConduit* conduit) { return WantsImage(conduit) || HasThumbnailTarget(conduit); }

inline CErrorAutoThrow GetEncodeParms(SConduit* conduit, SEncodeParms* parms) {
    auto callback = conduit->Callback<CONDUIT_CB_GetEncodeParms>();
    return callback ? callback(conduit->Handle(), parms) : CErrorAutoThrow(QERR::InvalidArgument);
}
inline CErrorAutoThrow SetEncodeParms(SConduit* conduit, const SEncodeParms* parms) {
    auto callback = conduit->Callback<CONDUIT_CB_SetEncodeParms>();
    return callback ? callback(conduit->Handle(), parms) : CErrorAutoThrow(QERR::InvalidArgument);
}
inline CErrorAutoThrow GetFileFormat(SConduit* conduit, uint32_t* format) {
    auto callback = conduit->Callback<CONDUIT_CB_GetFileFormat>();
    return callback ? callback(conduit->Handle(), format) : CErrorAutoThrow(QERR::InvalidArgument);
}
inline CErrorAutoThrow SetFileFormat(SConduit* conduit, uint32_t format) {
    auto callback = conduit->Callback<CONDUIT_CB_SetFileFormat>();
    return callback ? callback(conduit->Handle(), format) : CErrorAutoThrow(QERR::InvalidArgument);
}

inline CErrorAutoThrow AttachOpenOptions(SConduit* conduit, SOpenOptions* options) {
    auto callback = conduit->Callback<CONDUIT_CB_AttachOpenOptions>();
    return callback ? callback(conduit->Handle(), options) : CErrorAutoThrow(QERR::InvalidArgument);
}

}  // namespace requestconduit
