// Any bytes as plug-in commands and a capability block through registration
// and the fitting of a small image: only the expected answers, every command
// released, no sanitizer report.
#include <cstdlib>
#include "PluginFitInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!pluginfit::Run(data, size).sound) std::abort();
    return 0;
}
