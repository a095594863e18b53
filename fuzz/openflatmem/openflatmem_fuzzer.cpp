// Any bytes as a memory file through the facade's flat open with format 0:
// no crash, leak or sanitizer report, and a failed open hands back no raster.
#include <cstdlib>
#include "OpenFlatMemInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!openflatmem::OpenBytes(data, size).rasterEmptyOnFailure) std::abort();
    return 0;
}
