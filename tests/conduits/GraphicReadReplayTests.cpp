// Every seed and every crash the graphic read fuzz target found, run again
// through its own script; and groups nested far deeper than the model holds,
// each refused layer's change ended all the same.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include "GraphicReadScript.h"
#include "GraphicReadTestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(GraphicReadReplay, SeedsAndCrashesRunClean) {
    const char* root = std::getenv("NEXA_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    size_t replayed = 0;
    for (const char* folder : {"seeds", "crashes"}) {
        const fs::path dir = fs::path(root) / "fuzz" / "graphicread" / folder;
        if (!fs::is_directory(dir)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            SCOPED_TRACE(entry.path().string());
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            EXPECT_EQ(RunGraphicReadScript(bytes.data(), bytes.size()), 0);
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0u);
}

// 100,000 groups each opening the next: the model refuses inserts past its
// depth, the read goes on, and nothing is left behind.
TEST_F(GraphicReadTest, GroupsFarDeeperThanTheModelEndCleanly) {
    const int begun = HostModelCounters().changesBegun, ended = HostModelCounters().changesEnded;
    ASSERT_EQ(SetUpConduit().Take(), 0);
    SLayerData group{};
    group.size = SLayerData::kSize;
    group.kind = LAYER_GROUP;
    group.childCount = 1;
    int refused = 0;
    for (int i = 0; i < 100000; ++i) refused += conduit->AddLayer(&group).Take() != 0;
    EXPECT_GT(refused, 0);
    EXPECT_EQ(conduit->Finish().Take(), 0);
    // A refused layer's change is ended too.
    EXPECT_EQ(HostModelCounters().changesBegun - begun, HostModelCounters().changesEnded - ended);
    EXPECT_LE(FirstChildDepth(At({0})), kHostMaxContainerLevels);
}

}  // namespace
