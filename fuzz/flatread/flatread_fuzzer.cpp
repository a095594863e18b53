// Any bytes as a format module's calls into a flat read conduit: no crash,
// leak or sanitizer report, and every refused delivery leaves the target
// as it was or empty.
#include "FlatReadScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return RunFlatReadScript(data, size); }
