// Any bytes as a category file: no crash or sanitizer report, a failed read
// changes nothing, a good one rewrites alike, and no read holds more heap
// than its input's bytes allow.
#include <cstdlib>
#include "CategoryReadInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const categoryread::SOutcome outcome = categoryread::ReadCategoryFile(data, size);
    if (!outcome.keptOnFailure || !outcome.rewritesAlike) std::abort();
    if (!categoryread::WithinHeapBound(outcome, size)) std::abort();
    return 0;
}
