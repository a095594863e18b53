// Any bytes as a gradient file: no crash, leak or sanitizer report, and what
// is read writes and reads back unchanged.
#include "GradientFuzzScripts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return RunGradientReadInput(data, size); }
