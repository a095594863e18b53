// The plug-in coder fuzz target's seeds and crashes, run again through its
// own input: every request answers as it may and leaves no block behind.
#include "../../fuzz/external/ExternalInput.h"
#include "support/FuzzReplay.h"

namespace {

int RunExternal(const uint8_t* data, size_t size) { return externalinput::Run(data, size) ? 0 : 1; }

TEST(ExternalCoderReplay, SeedsAndCrashesRunClean) { fuzzreplay::ReplayFolders("external", RunExternal); }

}  // namespace
