// Any bytes as what a plug-in format's coder hands back, through the
// facade's flat open and information request of the plug-in format.
#include <cstdlib>
#include "ExternalInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!externalinput::Run(data, size)) std::abort();
    return 0;
}
