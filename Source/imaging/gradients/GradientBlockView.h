// A locked view of a movable block that another record owns: locked once,
// unlocked when the view goes, never freed. Counts of entries are taken
// from the block's size, so a record's count can never read past it.
#pragma once
#include <algorithm>
#include "NexaMemory.h"

namespace nexa {

template <class Entry>
class CBlockView final {
public:
    explicit CBlockView(IBinAccessor* block) noexcept
        : m_block(block), m_entries(block ? static_cast<Entry*>(_QMM_GlobalLock(block, __FILE__, __LINE__)) : nullptr) {}
    ~CBlockView() {
        if (m_entries) _QMM_GlobalUnlock(m_block, __FILE__, __LINE__);
    }
    CBlockView(const CBlockView&) = delete;
    CBlockView& operator=(const CBlockView&) = delete;

    // False for a block that exists and cannot be locked.
    bool Readable() const noexcept { return !m_block || m_entries; }
    Entry* Entries() const noexcept { return m_entries; }
    // At most `count` entries, and no more than the block holds.
    size_t Bounded(size_t count) const noexcept {
        return m_entries ? std::min(count, _QMM_GlobalSize(m_block) / sizeof(Entry)) : 0;
    }

private:
    IBinAccessor* m_block;
    Entry* m_entries;
};

}  // namespace nexa
