// The kept byte buffers: two slots, so a load and a save can each keep one.
#include "ByteStore.h"

#include <mutex>

namespace gdip {

namespace {

// Larger buffers go back to the system.
constexpr size_t kKeepAtMost = size_t(256) << 20;

struct Store {
    std::mutex lock;
    std::vector<BYTE> slots[2];
};

// Never destroyed: images released during exit may still give bytes back.
Store& TheStore() {
    static Store* store = new Store;
    return *store;
}

}  // namespace

std::vector<BYTE> TakeBytes(size_t wanted) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    // The smallest slot that holds the size, else the largest one.
    std::vector<BYTE>* best = nullptr;
    for (std::vector<BYTE>& slot : store.slots) {
        if (slot.capacity() == 0) continue;
        const bool fits = slot.capacity() >= wanted;
        if (!best || (fits && (best->capacity() < wanted || slot.capacity() < best->capacity())) ||
            (!fits && best->capacity() < wanted && slot.capacity() > best->capacity()))
            best = &slot;
    }
    std::vector<BYTE> taken;
    if (best) taken.swap(*best);
    return taken;
}

void KeepBytes(std::vector<BYTE>&& bytes) noexcept {
    if (bytes.capacity() == 0 || bytes.capacity() > kKeepAtMost) return;
    std::vector<BYTE> kept = std::move(bytes);
    kept.clear();
    Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.lock);
    std::vector<BYTE>* smallest = &store.slots[0];
    for (std::vector<BYTE>& slot : store.slots)
        if (slot.capacity() < smallest->capacity()) smallest = &slot;
    if (kept.capacity() > smallest->capacity()) std::swap(*smallest, kept);
}

}  // namespace gdip
