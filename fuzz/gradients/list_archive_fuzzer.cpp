// Any bytes as the archive of a stop list: only the end-of-file exception
// may come out, and what loaded stores and loads back unchanged.
#include "GradientFuzzScripts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return RunListArchiveInput(data, size); }
