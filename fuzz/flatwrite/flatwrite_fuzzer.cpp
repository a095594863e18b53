// Any bytes as a format module's calls into a flat write conduit: no crash,
// leak or sanitizer report, the caller's image byte for byte as it was, and
// every block the conduit made freed once.
#include "FlatWriteScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return RunFlatWriteScript(data, size); }
