// The category reader's fuzz seeds and the crashes it found, replayed: a
// failed read changes nothing, a good one rewrites alike, and (where the
// sanitizer's allocator measures) no read holds more heap than its bytes allow.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "../../fuzz/category/CategoryReadInput.h"

namespace fs = std::filesystem;

TEST(CategorySeeds, EverySeedKeepsTheManagerOrRewritesAlikeWithinItsHeapBound) {
    const char* source = std::getenv("NEXA_TEST_SOURCE_DIR");
    const fs::path folder = fs::path(source ? source : ".") / "fuzz" / "category";
    ASSERT_TRUE(fs::is_directory(folder / "seeds")) << folder;
    int replayed = 0;
    size_t largestPeak = 0;
    for (const char* kind : {"seeds", "crashes"}) {
        if (!fs::is_directory(folder / kind)) continue;
        for (const auto& entry : fs::directory_iterator(folder / kind)) {
            SCOPED_TRACE(entry.path().filename().string());
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const categoryread::SOutcome outcome = categoryread::ReadCategoryFile(bytes.data(), bytes.size());
            EXPECT_TRUE(outcome.keptOnFailure);
            EXPECT_TRUE(outcome.rewritesAlike);
            EXPECT_TRUE(categoryread::WithinHeapBound(outcome, bytes.size())) << outcome.peakHeap << " bytes";
            largestPeak = std::max(largestPeak, outcome.peakHeap);
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
#ifdef NEXA_HEAP_PEAK
    EXPECT_GT(largestPeak, 0u) << "the heap is measured where the sanitizer's allocator runs";
#endif
}
