// The XMP library's start and shutdown count.
#include "XMPMetadataLib.h"
#include <atomic>

namespace {
std::atomic<int> g_starts{0};
}

void CXMPMetadataLib::Init() { ++g_starts; }

void CXMPMetadataLib::Shutdown() {
    int running = g_starts.load();
    // A failed exchange reloads running, so the test sees the current count; surplus shutdowns
    // leave it at 0 instead of going negative.
    while (running > 0 && !g_starts.compare_exchange_weak(running, running - 1)) {
    }
}

bool CXMPMetadataLib::IsRunning() { return g_starts.load() > 0; }

int CXMPMetadataLib::StartCount() { return g_starts.load(); }
