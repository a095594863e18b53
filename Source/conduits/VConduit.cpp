// The conduit protocol: builds a conduit's SConduit record and forwards each
// of its 84 callbacks to the owning conduit's operation.
//
// A value callback answers false for a bad handle and otherwise the
// operation's answer. An error callback answers 101 for a bad handle and
// otherwise a fresh result holding only the operation's code: nothing thrown
// and no exception record crosses to the format module.
#include "VConduit.h"
#include "requests/support/OperationGuard.h"
#include <cstring>
#include <type_traits>

namespace {

// The forwarder of one operation. Its calls are not noexcept, so that their
// type is exactly the declared callback type; nothing escapes them anyway.
template <class Operation>
struct Forward;

template <class... Args>
struct Forward<bool (VConduit::*)(Args...)> {
    template <bool (VConduit::*Op)(Args...)>
    static bool Call(CONDUIT_HANDLE handle, Args... args) {
        VConduit* owner = VConduit::FromHandle(handle);
        if (!owner) return false;
        return nexa::GuardedOr(false, [&] { return (owner->*Op)(args...); });
    }
};

template <class... Args>
struct Forward<CErrorAutoThrow (VConduit::*)(Args...)> {
    template <CErrorAutoThrow (VConduit::*Op)(Args...)>
    static CErrorAutoThrow Call(CONDUIT_HANDLE handle, Args... args) {
        VConduit* owner = VConduit::FromHandle(handle);
        if (!owner) return CErrorAutoThrow(QERR::InvalidArgument);
        return CErrorAutoThrow(
            nexa::Guarded(nexa::kRequestFailures, [&] { return (owner->*Op)(args...); }).Take());
    }
};

#define NEXA_CONDUIT_CALLBACK(name) &Forward<decltype(&VConduit::name)>::template Call<&VConduit::name>

// Each forwarder must have exactly the declared callback type of its index.
#define NEXA_CONDUIT_CHECK(index, name, result, params) \
    static_assert(std::is_same_v<decltype(NEXA_CONDUIT_CALLBACK(name)), PFNConduitCallback##name>);
NEXA_CONDUIT_OPERATIONS(NEXA_CONDUIT_CHECK)
#undef NEXA_CONDUIT_CHECK

}  // namespace

VConduit::VConduit() noexcept {
    size = SConduit::kSize;
    std::memset(reinterpret_cast<uint8_t*>(static_cast<SConduit*>(this)) + 8, 0, SConduit::kSize - 8);
    magic = kConduitMagic;
    owner = static_cast<void*>(this);
    FillConduitCallbacks();
}

VConduit::~VConduit() {
    // Volatile stores: stores into an object that is ending its life are
    // otherwise dropped by the optimiser, and the point is that they stay.
    *reinterpret_cast<volatile uint32_t*>(&magic) = 0;
    *reinterpret_cast<void* volatile*>(&owner) = nullptr;
}

void VConduit::FillConduitCallbacks() noexcept {
#define NEXA_CONDUIT_FILL(index, name, result, params) \
    callbacks[index] = reinterpret_cast<PFNConduitCallback>(NEXA_CONDUIT_CALLBACK(name));
    NEXA_CONDUIT_OPERATIONS(NEXA_CONDUIT_FILL)
#undef NEXA_CONDUIT_FILL
}

VConduit* VConduit::FromHandle(CONDUIT_HANDLE handle) noexcept {
    if (!handle) return nullptr;
    SConduit* record = reinterpret_cast<SConduit*>(static_cast<uint8_t*>(handle) - offsetof(SConduit, magic));
    if (record->magic != kConduitMagic || !record->owner) return nullptr;
    return static_cast<VConduit*>(record->owner);
}
