// The filter-answers fuzz target's seeds and crashes, run again through its
// own input, which must pass every check.
#include "../../../fuzz/filters/FilterAnswersInput.h"
#include "support/FuzzReplay.h"

namespace {

int RunFilterAnswers(const uint8_t* data, size_t size) { return filteranswers::Run(data, size) ? 0 : 1; }

TEST(FilterAnswersReplay, SeedsAndCrashesRunClean) { fuzzreplay::ReplayFolders("filters", RunFilterAnswers); }

}  // namespace
