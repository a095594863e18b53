// Every seed and every crash the conduit fuzz targets found, run again
// through each fuzz target's own script.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include "FlatReadScript.h"
#include "FlatWriteScript.h"

namespace {

namespace fs = std::filesystem;

void ReplayFolders(const char* target, int (*run)(const uint8_t*, size_t)) {
    const char* root = std::getenv("NEXA_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    size_t replayed = 0;
    for (const char* folder : {"seeds", "crashes"}) {
        const fs::path dir = fs::path(root) / "fuzz" / target / folder;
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

TEST(FlatReadReplay, SeedsAndCrashesRunClean) { ReplayFolders("flatread", RunFlatReadScript); }
TEST(FlatWriteReplay, SeedsAndCrashesRunClean) { ReplayFolders("flatwrite", RunFlatWriteScript); }

}  // namespace
