// The cache loader's fuzz seeds and the crashes it found, replayed: a failed
// load leaves the cache unloaded, a good one saves and reloads alike, and
// (where the sanitizer's allocator measures) no load holds more heap than
// its bytes allow.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include "../../fuzz/cacheload/CacheLoadInput.h"

namespace fs = std::filesystem;

TEST(CacheLoadSeeds, EverySeedLoadsConsistentlyAndRewritesAlikeWithinItsHeapBound) {
    const char* source = std::getenv("NEXA_TEST_SOURCE_DIR");
    const fs::path folder = fs::path(source ? source : ".") / "fuzz" / "cacheload";
    ASSERT_TRUE(fs::is_directory(folder / "seeds")) << folder;
    int replayed = 0, loaded = 0;
    size_t largestPeak = 0;
    for (const char* kind : {"seeds", "crashes"}) {
        if (!fs::is_directory(folder / kind)) continue;
        for (const auto& entry : fs::directory_iterator(folder / kind)) {
            SCOPED_TRACE(entry.path().filename().string());
            const std::vector<uint8_t> bytes = cacheload::ReadFile(entry.path().string());
            const cacheload::SOutcome outcome = cacheload::LoadCacheFile(bytes.data(), bytes.size());
            EXPECT_TRUE(outcome.consistent);
            EXPECT_TRUE(outcome.rewritesAlike);
            EXPECT_TRUE(cacheload::WithinHeapBound(outcome, bytes.size())) << outcome.peakHeap << " bytes";
            largestPeak = std::max(largestPeak, outcome.peakHeap);
            loaded += outcome.load == 0;
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
    EXPECT_GT(loaded, 0);
#ifdef NEXA_HEAP_PEAK
    EXPECT_GT(largestPeak, 0u) << "the heap is measured where the sanitizer's allocator runs";
#endif
}
