// Calls into the request's conduit: a callback is called only when the
// conduit offers it, an absent query answers false, and the code of every
// answer is read and dropped (a conduit that refuses a record does not fail
// the codec's request).
#pragma once
#include "SConduit.h"

namespace gdiplus_codec {

template <uint32_t I>
bool Ask(SConduit* conduit) {
    auto callback = conduit->Callback<I>();
    return callback && callback(conduit->Handle());
}

template <uint32_t I, class... Args>
void Tell(SConduit* conduit, Args... args) {
    auto callback = conduit->Callback<I>();
    if (!callback) return;
    const QiroErrorCode dropped = callback(conduit->Handle(), args...);
    (void)dropped;
}

}  // namespace gdiplus_codec
