// The seed replay every fuzz target's test shares: each file in the seed and
// crash folders under fuzz/<target> (with an optional sub-folder per corpus)
// is run again through the target's own script, which must answer 0.
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fuzzreplay {

inline void ReplayFolders(const char* target, int (*run)(const uint8_t*, size_t), const char* corpus = "") {
    namespace fs = std::filesystem;
    const char* root = std::getenv("NEXA_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    size_t replayed = 0;
    for (const char* folder : {"seeds", "crashes"}) {
        const fs::path dir = fs::path(root) / "fuzz" / target / folder / corpus;
        if (!fs::is_directory(dir)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            SCOPED_TRACE(entry.path().string());
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            EXPECT_EQ(run(bytes.data(), bytes.size()), 0);
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0u);
}

}  // namespace fuzzreplay
