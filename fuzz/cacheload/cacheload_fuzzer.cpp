// Any bytes as a thumbnail cache file: no crash or sanitizer report, a failed
// load leaves the cache unloaded, a good one saves and reloads alike, and no
// load holds more heap than its input's bytes allow.
#include <cstdlib>
#include "CacheLoadInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const cacheload::SOutcome outcome = cacheload::LoadCacheFile(data, size);
    if (!outcome.consistent || !outcome.rewritesAlike) std::abort();
    if (!cacheload::WithinHeapBound(outcome, size)) std::abort();
    return 0;
}
