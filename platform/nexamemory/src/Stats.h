// Counters shared by the blocks and the statistics calls.
#pragma once
#include <cstddef>

namespace nexa::memory {
void CountAlloc(size_t bytes);
void CountFree(size_t bytes);
void CountRelocation();
}  // namespace nexa::memory
