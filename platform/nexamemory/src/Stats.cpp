// Block statistics, the relocation switch and the operation brackets.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include "NexaMemory.h"
#include "Stats.h"

namespace {
// Keeps process-wide tallies and the relocation switch in atomics, so blocks can report without a
// shared lock. A block must be counted off with the size it was counted on with, or the byte tally
// drifts. QMM_GetStats loads the counters one by one, so its figures may come from slightly
// different moments.
std::atomic<size_t> g_liveBlocks{0};
std::atomic<size_t> g_liveBytes{0};
std::atomic<size_t> g_relocations{0};
std::atomic<int> g_depth{0};

bool RelocationFromEnvironment() {
    const char* value = std::getenv("NEXA_MEMORY_RELOCATE");
    return value && std::strcmp(value, "0") != 0 && *value != '\0';
}

std::atomic<bool>& RelocationMode() {
    // The environment is read once, at the first call.
    static std::atomic<bool> mode{RelocationFromEnvironment()};
    return mode;
}
}  // namespace

namespace nexa::memory {
void CountAlloc(size_t bytes) {
    ++g_liveBlocks;
    g_liveBytes += bytes;
}
void CountFree(size_t bytes) {
    --g_liveBlocks;
    g_liveBytes -= bytes;
}
void CountRelocation() { ++g_relocations; }
}  // namespace nexa::memory

bool QMM_SetRelocationMode(bool on) { return RelocationMode().exchange(on); }
bool QMM_GetRelocationMode() { return RelocationMode().load(); }

SQMMStats QMM_GetStats() { return {g_liveBlocks.load(), g_liveBytes.load(), g_relocations.load()}; }

void CQMemStats::Push(int) { ++g_depth; }
void CQMemStats::Pop(const WCHAR*) {
    int depth = g_depth.load();
    // A Pop without a Push leaves 0; a failed exchange reloads depth and tests it again.
    while (depth > 0 && !g_depth.compare_exchange_weak(depth, depth - 1)) {
    }
}
int CQMemStats::Depth() { return g_depth.load(); }
