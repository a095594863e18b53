// The RAW edit list's fuzz seeds and findings, replayed.
#include "../../fuzz/rawedit/RawEditInput.h"
#include "support/FuzzReplay.h"

TEST(RawEditReplay, SeedsAndCrashesRunClean) { fuzzreplay::ReplayFolders("rawedit", &rawedit::LookUp); }
