// The encode's packed-DIB memory, kept from one encode to the next.
#include "imaging/codec/GdiplusCodecDibMemory.h"

#include <sys/mman.h>

namespace gdiplus_codec {

// A large block is aligned to huge pages and backed by them where the system
// allows, so its first copy does not fault once per 4 KiB page.
CDibMemory::Bytes CDibMemory::Allocate(size_t size, size_t& capacity) {
    constexpr size_t kWorthIt = size_t(8) << 20, kHugePage = size_t(2) << 20;
    capacity = size < kWorthIt ? size : (size + kHugePage - 1) / kHugePage * kHugePage;
    Bytes bytes(static_cast<BYTE*>(size < kWorthIt ? std::malloc(size ? size : 1) : std::aligned_alloc(kHugePage, capacity)));
    if (!bytes) {
        capacity = 0;
        return bytes;
    }
    if (size >= kWorthIt) ::madvise(bytes.get(), capacity, MADV_HUGEPAGE);  // a hint; plain pages work too
    return bytes;
}

CDibMemory::CLease::CLease(CDibMemory& owner, size_t size) : m_owner(owner) {
    {
        std::lock_guard<std::mutex> hold(owner.m_lock);
        if (owner.m_kept && owner.m_keptCapacity >= size) {
            m_bytes = std::move(owner.m_kept);
            m_capacity = owner.m_keptCapacity;
            owner.m_keptCapacity = 0;
            return;
        }
    }
    m_bytes = Allocate(size, m_capacity);
}

CDibMemory::CLease::~CLease() {
    if (!m_bytes || m_capacity > kKeepAtMost) return;
    std::lock_guard<std::mutex> hold(m_owner.m_lock);
    // The larger block stays; the other one is freed with its holder.
    if (m_capacity > m_owner.m_keptCapacity || !m_owner.m_kept) {
        std::swap(m_owner.m_kept, m_bytes);
        std::swap(m_owner.m_keptCapacity, m_capacity);
    }
}

}  // namespace gdiplus_codec
