#include "BuiltInCodec.h"
#include <atomic>

namespace {
std::atomic<PFNNewBuiltInCodec> g_maker{nullptr};
}

IImageCodec* NewBuiltInCodec() {
    const PFNNewBuiltInCodec maker = g_maker.load();
    return maker ? maker() : nullptr;
}

extern "C" PFNNewBuiltInCodec SetBuiltInCodecMaker(PFNNewBuiltInCodec maker) { return g_maker.exchange(maker); }
