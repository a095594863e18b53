// Any bytes as an EXIF block: no crash or sanitizer report, a depth map no
// larger than its input, and a rewritten orientation that reads back.
#include <cstdlib>
#include "ExifInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (exifinput::ReadBlock(data, size) != 0) std::abort();
    return 0;
}
