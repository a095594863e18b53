// Any bytes as what an office import filter hands back, through the
// module's checks of its answers, its picture and the file record's path.
#include <cstdlib>
#include "FilterAnswersInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!filteranswers::Run(data, size)) std::abort();
    return 0;
}
