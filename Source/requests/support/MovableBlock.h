// A movable memory block owned by one scope: freed when the scope ends,
// on every road, unless it was handed on with Release. It locks the block
// at most once and unlocks before freeing or handing on.
#pragma once
#include <utility>
#include "NexaMemory.h"

namespace nexa {

class CMovableBlock final {
public:
    CMovableBlock() noexcept = default;
    // A new block, tagged with the caller's file and line; empty when bytes
    // is 0 or memory runs out. (The builtins, not std::source_location, so
    // that every compiler the fuzz targets use takes it.)
    explicit CMovableBlock(SIZE_T bytes, UINT flags = QMM_GHND, const char* file = __builtin_FILE(),
                           int line = __builtin_LINE())
        : m_block(_QMM_GlobalAlloc(flags, bytes, file, line)) {}
    ~CMovableBlock() { Free(); }
    CMovableBlock(CMovableBlock&& other) noexcept
        : m_block(std::move(other.m_block)), m_bytes(std::exchange(other.m_bytes, nullptr)) {}
    CMovableBlock& operator=(CMovableBlock&& other) noexcept {
        if (this != &other) {
            Free();
            m_block = std::move(other.m_block);
            m_bytes = std::exchange(other.m_bytes, nullptr);
        }
        return *this;
    }
    CMovableBlock(const CMovableBlock&) = delete;
    CMovableBlock& operator=(const CMovableBlock&) = delete;

    explicit operator bool() const noexcept { return m_block != QMM_NULL; }
    IBinAccessor* Get() const noexcept { return m_block; }
    SIZE_T Size() const noexcept { return _QMM_GlobalSize(m_block); }

    // The block's bytes, locked until Unlock, Release or Free; null when the
    // block is empty or cannot be locked. Later calls answer the same address.
    void* Lock() noexcept {
        if (!m_bytes && m_block) m_bytes = _QMM_GlobalLock(m_block, __FILE__, __LINE__);
        return m_bytes;
    }
    template <class T>
    T* LockAs() noexcept {
        return static_cast<T*>(Lock());
    }
    void Unlock() noexcept {
        if (m_bytes) _QMM_GlobalUnlock(m_block, __FILE__, __LINE__);
        m_bytes = nullptr;
    }
    // Hands the block on, unlocked; this holder no longer frees it.
    QMMBlock Release() noexcept {
        Unlock();
        QMMBlock handed;
        handed.Attach(m_block.Detach());
        return handed;
    }
    // Frees the bytes now, whoever else holds a reference.
    void Free() noexcept {
        Unlock();
        if (m_block) _QMM_GlobalFree(m_block, __FILE__, __LINE__);
        m_block.Release();
    }

private:
    QMMBlock m_block;
    void* m_bytes = nullptr;
};

}  // namespace nexa
