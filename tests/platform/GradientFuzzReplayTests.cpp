// Every seed and every crash of the gradient fuzz targets, run again through
// each target's own script.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include "GradientFuzzScripts.h"

namespace {

namespace fs = std::filesystem;

void ReplayFolders(const char* corpus, int (*run)(const uint8_t*, size_t)) {
    const char* root = std::getenv("NEXA_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    size_t replayed = 0;
    for (const char* folder : {"seeds", "crashes"}) {
        const fs::path dir = fs::path(root) / "fuzz" / "gradients" / folder / corpus;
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

TEST(GradientReadReplay, SeedsAndCrashesRunClean) { ReplayFolders("read", RunGradientReadInput); }
TEST(ListArchiveReplay, SeedsAndCrashesRunClean) { ReplayFolders("archive", RunListArchiveInput); }

}  // namespace
