// Byte buffers for whole files and encoded output, kept after use: the next
// large load or save then writes into memory the system has already backed
// instead of fresh pages it must clear first.
#pragma once
#include <vector>

#include "gdiplustypes.h"

namespace gdip {

// An empty buffer, with the kept capacity that best fits the size when any.
std::vector<BYTE> TakeBytes(size_t wanted);
// Gives a buffer back; its bytes are dropped and its capacity may be kept.
void KeepBytes(std::vector<BYTE>&& bytes) noexcept;

// A buffer taken for one scope and given back when it ends.
struct ScopedBytes {
    std::vector<BYTE> bytes;
    explicit ScopedBytes(size_t wanted = 0) : bytes(TakeBytes(wanted)) {}
    ~ScopedBytes() { KeepBytes(std::move(bytes)); }
    ScopedBytes(const ScopedBytes&) = delete;
    ScopedBytes& operator=(const ScopedBytes&) = delete;
};

}  // namespace gdip
