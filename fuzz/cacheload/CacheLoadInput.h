// One input of the cache-loader fuzz target and of its seed replay: the
// bytes as a thumbnail cache file, loaded (mapped, or through a memory block
// for inputs of odd length) by a manager of library type 0. A file that loads
// must save to bytes that load and save alike; any that fails must leave an
// unloaded cache. Where the sanitizer's allocator runs, the heap the load
// takes at its peak is measured too.
#pragma once
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "../category/HeapPeak.h"
#include "CacheMgr.h"
#include "CacheableFileEnumerator.h"
#include "winmapping.h"

namespace cacheload {

// Sources read back without a file utility: the loader never makes thumbnails.
class CLoaderEnumerator final : public CCacheableThumbnailEnumerator {
public:
    CLoaderEnumerator() {
        m_params.height = 96;
        m_params.width = 96;
    }
    CErrorAutoThrow SerializeInSource(CFile* file, ICacheableObjectSource** out) override {
        CComPtr<CCacheableThumbnailFile> source(new CCacheableThumbnailFile(&m_params, this));
        source->SerializeInSource(file).Take();
        *out = source.Detach();
        return 0;
    }

private:
    SCacheableThumbParams m_params;
};

inline std::string TempPath(const char* tag) {
    return "/tmp/nexa-cacheload-" + std::to_string(::getpid()) + "-" + tag + ".LumCache";
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct SOutcome {
    QiroErrorCode load = 0;
    bool consistent = true;     // a failed load left the cache unloaded; a good one loaded
    bool rewritesAlike = true;  // a loaded file saves to bytes that load and save alike
    size_t peakHeap = 0;        // bytes the load held at most (0 where not measured)
};

// Saves a manager over its own file and answers the bytes written (empty
// when the save failed).
inline std::vector<uint8_t> SavedBytes(CCacheMgr& cache, const std::string& path) {
    cache.MakeDirty(true);
    return cache.Save(nullptr).Take() == 0 ? ReadFile(path) : std::vector<uint8_t>();
}

inline SOutcome LoadCacheFile(const uint8_t* data, size_t size) {
    const std::string path = TempPath("in");
    WriteFile(path, data, size);
    CComPtr<CLoaderEnumerator> enumerator(new CLoaderEnumerator);
    const std::u16string wide(path.begin(), path.end());
    SOutcome outcome;
    nexa::SetFileMappingFails(size % 2 == 1);
    {
        CCacheMgr cache(CCacheMgr::eVornels, nullptr, enumerator, wide.c_str());
        {
            heappeak::CScope scope;
            outcome.load = cache.Load(nullptr).Take();
            outcome.peakHeap = scope.Peak();
        }
        outcome.consistent = cache.IsLoaded() == (outcome.load == 0);
        if (outcome.load == 0) {
            // Saved, reloaded and saved again: from the second save on the bytes stay alike.
            const std::vector<uint8_t> first = SavedBytes(cache, path);
            CCacheMgr again(CCacheMgr::eVornels, nullptr, enumerator, wide.c_str());
            const std::vector<uint8_t> second =
                !first.empty() && again.Load(nullptr).Take() == 0 ? SavedBytes(again, path) : std::vector<uint8_t>();
            CCacheMgr last(CCacheMgr::eVornels, nullptr, enumerator, wide.c_str());
            const std::vector<uint8_t> third =
                !second.empty() && last.Load(nullptr).Take() == 0 ? SavedBytes(last, path) : std::vector<uint8_t>();
            outcome.rewritesAlike = !second.empty() && second == third;
        }
    }
    nexa::SetFileMappingFails(false);
    std::remove(path.c_str());
    return outcome;
}

// What a load may hold: it grows with the records read, never with a length
// or count the file claims. An entry of a few record bytes makes a source or
// object, an entry and its index nodes; their share per input byte is this.
constexpr size_t kHeapPerInputByte = 256;
constexpr size_t kHeapFloor = 16384;
inline bool WithinHeapBound(const SOutcome& outcome, size_t size) {
    return outcome.peakHeap <= kHeapFloor + kHeapPerInputByte * size;
}

}  // namespace cacheload
