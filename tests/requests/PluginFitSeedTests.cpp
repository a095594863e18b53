// The plug-in fitting fuzz target's seeds and the crashes it found, replayed:
// each answers only what registration and fitting may answer and lets every
// command go; a plug-in that takes 8-bit grey up to 4 x 3 gets such an image.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include "../../fuzz/pluginfit/PluginFitInput.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path Seeds() {
    const char* dir = std::getenv("NEXA_TEST_SOURCE_DIR");
    return (dir ? fs::path(dir) : fs::path(".")) / "fuzz" / "pluginfit" / "seeds";
}

}  // namespace

TEST(PluginFitSeeds, EverySeedAnswersOnlyWhatItMay) {
    ASSERT_TRUE(fs::is_directory(Seeds())) << Seeds();
    for (const auto& entry : fs::directory_iterator(Seeds())) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<uint8_t> bytes = Bytes(entry.path());
        EXPECT_TRUE(pluginfit::Run(bytes.data(), bytes.size()).sound);
    }
}

TEST(PluginFitSeeds, TheirAnswers) {
    struct SCase {
        const char* seed;
        QiroErrorCode registered, fitted;
    };
    for (const SCase& c : {SCase{"grey-only-largest-4x3", 0, 0}, SCase{"grey-only-answered-no", 0, QERR::Cancelled},
                           SCase{"nothing-accepted", 0, QERR::InvalidArgument},
                           SCase{"largest-below-smallest", 0, QERR::InvalidArgument},
                           SCase{"bad-name", QERR::InvalidArgument, 0}}) {
        SCOPED_TRACE(c.seed);
        const std::vector<uint8_t> bytes = Bytes(Seeds() / c.seed);
        const pluginfit::SOutcome outcome = pluginfit::Run(bytes.data(), bytes.size());
        EXPECT_EQ(outcome.registered, c.registered);
        EXPECT_EQ(outcome.fitted, c.fitted);
    }
}
