// One global memory block: counted references, nested locks, and the move
// on a first-level lock in relocation mode.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include "NexaMemory.h"
#include "Stats.h"

namespace {

// Owns the bytes of one allocation and hands out their address under a lock count. Two lifetimes
// run side by side: references keep the object, while Free may give up the bytes earlier, after
// which m_data is null and the other calls answer from that. m_mutex guards m_data and m_locks
// together; the reference count is atomic by itself. The functions after the class forward to it
// and add the check for a null block.
class CBlock final : public IBinAccessor {
public:
    CBlock(UINT flags, SIZE_T bytes, void* data) : m_flags(flags), m_size(bytes), m_data(data) {}
    ~CBlock() { FreeBytes(); }
    CBlock(const CBlock&) = delete;
    CBlock& operator=(const CBlock&) = delete;

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == nexa::InterfaceId<IBinAccessor>::value) {
            *out = static_cast<IBinAccessor*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    void* Lock(const char*, int) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_data) return nullptr;
        // At one or more locks a caller already holds the address, so only the step from 0 may
        // move the bytes.
        if (m_locks == 0 && (m_flags & QMM_MOVEABLE) && QMM_GetRelocationMode()) Move();
        ++m_locks;
        return m_data;
    }
    BOOL Unlock(const char*, int) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_locks == 0) return FALSE;
        --m_locks;
        // After two locks the first unlock answers TRUE and the second FALSE.
        return m_locks > 0;
    }
    BOOL Free(const char*, int) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_data) return FALSE;
        FreeBytes();
        return TRUE;
    }
    SIZE_T GetSize() const override {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_data ? m_size : 0;
    }
    UINT GetFlags() const override { return m_flags; }
    UINT GetLockCount() const override {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_locks;
    }
    BOOL IsFreed() const override {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_data == nullptr;
    }

private:
    // The old bytes go back to the system at once, so a stale pointer faults
    // under the sanitizer instead of reading what looks like valid data.
    void Move() {
        // Allocated while the old bytes are still held, so the new address is sure to differ from
        // the old one.
        void* moved = std::malloc(m_size);
        if (!moved) return;  // staying put is still correct
        std::memcpy(moved, m_data, m_size);
        std::memset(m_data, 0xDD, m_size);
        std::free(m_data);
        m_data = moved;
        nexa::memory::CountRelocation();
    }
    void FreeBytes() {
        // Both Free and the destructor come here; this test keeps a block that was freed early
        // from being counted off again with its last reference. Free holds m_mutex, while the
        // destructor runs when no reference is left.
        if (!m_data) return;
        std::free(m_data);
        m_data = nullptr;
        m_locks = 0;
        nexa::memory::CountFree(m_size);
    }

    std::atomic<ULONG> m_refs{1};
    mutable std::mutex m_mutex;
    const UINT m_flags;
    const SIZE_T m_size;
    void* m_data;
    UINT m_locks = 0;
};

}  // namespace

QMMBlock _QMM_GlobalAlloc(UINT flags, SIZE_T bytes, const char*, int) {
    if (bytes == 0) return QMM_NULL;
    void* data = (flags & QMM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!data) return QMM_NULL;
    if (!(flags & QMM_ZEROINIT)) std::memset(data, 0xCD, bytes);
    // Until the block exists the bytes belong to this function, so a failed allocation must come
    // back as null and free them below.
    CBlock* block = new (std::nothrow) CBlock(flags, bytes, data);
    if (!block) {
        std::free(data);
        return QMM_NULL;
    }
    nexa::memory::CountAlloc(bytes);
    QMMBlock result;
    // Attach takes over the reference the block starts with (m_refs is 1); adding another would
    // keep the block from ever being deleted.
    result.Attach(block);
    return result;
}

void* _QMM_GlobalLock(IBinAccessor* block, const char* source, int line) {
    return block ? block->Lock(source, line) : nullptr;
}

BOOL _QMM_GlobalUnlock(IBinAccessor* block, const char* source, int line) {
    return block ? block->Unlock(source, line) : FALSE;
}

IBinAccessor* _QMM_GlobalFree(IBinAccessor* block, const char* source, int line) {
    if (!block) return block;
    block->Free(source, line);
    return nullptr;
}

SIZE_T _QMM_GlobalSize(IBinAccessor* block) { return block ? block->GetSize() : 0; }
