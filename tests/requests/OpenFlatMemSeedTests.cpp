// The memory-open fuzz target's seeds and the crashes it found, replayed:
// each answers a code and a failed open hands back no raster; the sample
// pictures open.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "../../fuzz/openflatmem/OpenFlatMemInput.h"

namespace {

namespace fs = std::filesystem;

// Reads the file whole and unchanged. A file that cannot be opened gives an empty vector, not an
// error.
std::vector<uint8_t> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The source tree comes from the environment; without the variable the tests must run from its
// root.
fs::path SourceDir() {
    const char* dir = std::getenv("NEXA_TEST_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path(".");
}

}  // namespace

TEST(OpenFlatMemSeeds, EverySeedAnswersACodeAndAFailureHandsBackNoRaster) {
    const fs::path seeds = SourceDir() / "fuzz" / "openflatmem" / "seeds";
    ASSERT_TRUE(fs::is_directory(seeds)) << seeds;
    int replayed = 0;
    for (const auto& entry : fs::directory_iterator(seeds)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<uint8_t> bytes = Bytes(entry.path());
        const openflatmem::SOutcome outcome = openflatmem::OpenBytes(bytes.data(), bytes.size());
        // The code itself may be any value here; what counts is that a failed open leaves the
        // raster empty.
        EXPECT_TRUE(outcome.rasterEmptyOnFailure);
        ++replayed;
    }
    // An empty folder would run the loop no times and check nothing, so at least one seed must
    // have been replayed.
    EXPECT_GT(replayed, 0);
}

TEST(OpenFlatMemSeeds, TheSamplePicturesOpenFromMemory) {
    for (const char* name : {"sample.jpg", "sample.png"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = Bytes(SourceDir() / "resources" / "samples" / name);
        // Tells a sample that is missing or unreadable from one the decoder refuses.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(openflatmem::OpenBytes(bytes.data(), bytes.size()).code, 0);
    }
}
