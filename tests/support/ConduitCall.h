// A conduit callback by its index, called as a module calls it: only when
// the conduit offers it; an absent one answers its type's empty value.
#pragma once
#include <cstdint>
#include "SConduit.h"

namespace conduitcall {

template <uint32_t I, class... Args>
auto Call(SConduit* conduit, Args... args) {
    auto callback = conduit->Callback<I>();
    using Result = decltype(callback(conduit->Handle(), args...));
    if (!callback) return Result{};
    return callback(conduit->Handle(), args...);
}

}  // namespace conduitcall
