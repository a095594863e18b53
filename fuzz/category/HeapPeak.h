// The heap a scope takes at its peak, measured through the sanitizer's
// allocator hooks (address sanitizer builds); elsewhere it reads 0.
#pragma once
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define NEXA_HEAP_PEAK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NEXA_HEAP_PEAK 1
#endif
#endif

#ifdef NEXA_HEAP_PEAK
// The sanitizer runtime's own calls (gcc ships no header for them).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#endif

namespace heappeak {

#ifdef NEXA_HEAP_PEAK
struct SCounter {
    bool on = false;
    long long current = 0;
    long long peak = 0;
};
inline SCounter& Counter() {
    static SCounter counter;
    return counter;
}
inline void OnMalloc(const volatile void*, size_t size) {
    SCounter& c = Counter();
    if (!c.on) return;
    c.current += (long long)size;
    if (c.current > c.peak) c.peak = c.current;
}
inline void OnFree(const volatile void* pointer) {
    SCounter& c = Counter();
    if (c.on && pointer) c.current -= (long long)__sanitizer_get_allocated_size(pointer);
}

class CScope {
public:
    CScope() {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        (void)installed;
        Counter() = SCounter{true, 0, 0};
    }
    ~CScope() { Counter().on = false; }
    size_t Peak() const { return size_t(Counter().peak); }
};
#else
class CScope {
public:
    size_t Peak() const { return 0; }
};
#endif

}  // namespace heappeak
