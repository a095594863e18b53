// Any bytes as the RAW application's list: no crash or sanitizer report.
#include <cstdlib>
#include "RawEditInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (rawedit::LookUp(data, size) != 0) std::abort();
    return 0;
}
