// Every seed and every crash of the gradient fuzz targets, run again through
// each target's own script.
#include "GradientFuzzScripts.h"
#include "support/FuzzReplay.h"

namespace {

TEST(GradientReadReplay, SeedsAndCrashesRunClean) {
    fuzzreplay::ReplayFolders("gradients", RunGradientReadInput, "read");
}
TEST(ListArchiveReplay, SeedsAndCrashesRunClean) {
    fuzzreplay::ReplayFolders("gradients", RunListArchiveInput, "archive");
}

}  // namespace
