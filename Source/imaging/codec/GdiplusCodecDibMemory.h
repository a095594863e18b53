// Memory for the packed DIB an encode makes, kept for the next encode: a
// large save then copies into pages the system has already backed instead
// of fresh ones it must clear first.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "wintypes.h"

namespace gdiplus_codec {

class CDibMemory {
    struct SFree {
        void operator()(BYTE* p) const noexcept { std::free(p); }
    };
    using Bytes = std::unique_ptr<BYTE, SFree>;

public:
    // Blocks above this size go back to the system after their encode.
    static constexpr size_t kKeepAtMost = size_t(256) << 20;

    // At least the asked bytes, uncleared, for the life of the lease; an
    // encode running meanwhile gets a block of its own.
    class CLease {
    public:
        CLease(CDibMemory& owner, size_t size);
        ~CLease();
        CLease(const CLease&) = delete;
        CLease& operator=(const CLease&) = delete;
        BYTE* Get() const noexcept { return m_bytes.get(); }

    private:
        CDibMemory& m_owner;
        Bytes m_bytes;
        size_t m_capacity = 0;
    };

private:
    static Bytes Allocate(size_t size, size_t& capacity);

    std::mutex m_lock;
    Bytes m_kept;
    size_t m_keptCapacity = 0;
};

}  // namespace gdiplus_codec
