// Every seed and every crash the conduit fuzz targets found, run again
// through each fuzz target's own script.
#include "FlatReadScript.h"
#include "FlatWriteScript.h"
#include "GraphicWriteScript.h"
#include "support/FuzzReplay.h"

namespace {

TEST(FlatReadReplay, SeedsAndCrashesRunClean) { fuzzreplay::ReplayFolders("flatread", RunFlatReadScript); }
TEST(FlatWriteReplay, SeedsAndCrashesRunClean) { fuzzreplay::ReplayFolders("flatwrite", RunFlatWriteScript); }
TEST(GraphicWriteReplay, SeedsAndCrashesRunClean) {
    fuzzreplay::ReplayFolders("graphicwrite", RunGraphicWriteScript);
}

}  // namespace
