// A file object over a movable memory block of the memory library.
#include <algorithm>
#include <cstring>
#include "NexaMemory.h"
#include "QFile.h"

namespace {
// Largest capacity Reserve will allocate, 2 GB less one byte.
constexpr ULONGLONG kMaxMemoryFile = 0x7FFFFFFFull;
}

CQFileMemory::CQFileMemory() = default;

CQFileMemory::~CQFileMemory() {
    Unmap();
    if (m_block) m_block->Release();
}

// Pairs with the lock taken in Open or Reserve. Clearing the pointer makes a second call do
// nothing, and it must run before the block is released.
void CQFileMemory::Unmap() {
    if (m_mapped && m_block) _QMM_GlobalUnlock(m_block, __FILE__, __LINE__);
    m_mapped = nullptr;
}

IBinAccessor* CQFileMemory::GetBlock() const { return m_block; }

CErrorAutoThrow CQFileMemory::SetMemoryMode(UINT mode, IBinAccessor* block) {
    if (IsOpen()) return QERR::InvalidArgument;
    if (mode == memoryBlock) {
        if (!block || block->IsFreed()) return QERR::InvalidArgument;
        // The new reference is taken before the old one is dropped, so setting the same block
        // again cannot free it in between.
        block->AddRef();
        if (m_block) m_block->Release();
        m_block = block;
        // The whole block counts as content, so its allocated size becomes the file's size.
        m_size = _QMM_GlobalSize(block);
    } else if (mode == memoryNone) {
        if (m_block) m_block->Release();
        m_block = nullptr;
        m_size = 0;
    } else {
        return QERR::InvalidArgument;
    }
    m_position = 0;
    return QERR::Success;
}

CErrorAutoThrow CQFileMemory::Open(UINT mode) {
    if (IsOpen() || (mode != modeRead && mode != modeWrite && mode != modeReadWrite)) return QERR::InvalidArgument;
    // Without a block the file still opens, with a null mapping; the first write creates the block
    // through Reserve.
    if (m_block) {
        m_mapped = static_cast<BYTE*>(_QMM_GlobalLock(m_block, __FILE__, __LINE__));
        if (!m_mapped) return mode == modeRead ? QERR::OpenFailed : QERR::SaveFailed;
    }
    // Only the length is reset. The old block stays as capacity for the new content until Close
    // trims it.
    if (mode == modeWrite) m_size = 0;
    m_position = 0;
    m_mode = mode;
    return QERR::Success;
}

CErrorAutoThrow CQFileMemory::Close() {
    const bool written = m_mode == modeWrite || m_mode == modeReadWrite;
    // Fitting copies from the mapping, so it comes before Unmap. Its error is returned only after
    // the state is reset, so the file is closed either way.
    CErrorAutoThrow fitted = written ? FitBlock() : CErrorAutoThrow();
    Unmap();
    m_mode = 0;
    m_position = 0;
    return fitted;
}

// The block that a closed file hands out holds the content and nothing more:
// writing grows it ahead, and a file opened for writing may have shrunk.
CErrorAutoThrow CQFileMemory::FitBlock() {
    const ULONGLONG capacity = m_block ? _QMM_GlobalSize(m_block) : 0;
    if (capacity == m_size) return QERR::Success;
    // Capacity differs from 0 here, so a block exists. Empty content is represented by no block at
    // all.
    if (m_size == 0) {
        Unmap();
        m_block->Release();
        m_block = nullptr;
        return QERR::Success;
    }
    QMMBlock fitted = _QMM_GlobalAlloc(QMM_GHND, SIZE_T(m_size), __FILE__, __LINE__);
    BYTE* target = fitted ? static_cast<BYTE*>(_QMM_GlobalLock(fitted, __FILE__, __LINE__)) : nullptr;
    // Without memory for the copy the larger block stays; the content is intact.
    if (!target) return QERR::OutOfMemory;
    std::memcpy(target, m_mapped, size_t(m_size));
    _QMM_GlobalUnlock(fitted, __FILE__, __LINE__);
    Unmap();
    m_block->Release();
    // The object takes over the reference that the local handle held.
    m_block = fitted.Detach();
    return QERR::Success;
}

CErrorAutoThrow CQFileMemory::Truncate() {
    // While open, the block and its mapping are kept for further writing; when closed, the block
    // is let go.
    if (IsOpen()) {
        m_size = 0;
        m_position = 0;
        return QERR::Success;
    }
    return SetMemoryMode(memoryNone, nullptr);
}

// Makes the block hold at least this many bytes, moving the content to a new block when needed.
// The old block is untouched until the new one is locked, so a failure loses nothing.
CErrorAutoThrow CQFileMemory::Reserve(ULONGLONG bytes) {
    const ULONGLONG capacity = m_block ? _QMM_GlobalSize(m_block) : 0;
    if (bytes <= capacity) return QERR::Success;
    if (bytes > kMaxMemoryFile) return QERR::OutOfMemory;
    // Doubling keeps repeated small writes from copying each time. With no block, 10 bytes reserve
    // 4096; from 4096, a need of 5000 reserves 12288.
    const ULONGLONG grown = std::min(kMaxMemoryFile, std::max(bytes, capacity * 2 + 4096));
    QMMBlock fresh = _QMM_GlobalAlloc(QMM_GHND, SIZE_T(grown), __FILE__, __LINE__);
    if (!fresh) return QERR::OutOfMemory;
    BYTE* target = static_cast<BYTE*>(_QMM_GlobalLock(fresh, __FILE__, __LINE__));
    if (!target) return QERR::OutOfMemory;
    if (m_mapped && m_size) std::memcpy(target, m_mapped, size_t(m_size));
    Unmap();
    if (m_block) m_block->Release();
    m_block = fresh.Detach();
    // The new block stays locked, and Unmap releases that lock later.
    m_mapped = target;
    return QERR::Success;
}

CErrorAutoThrow CQFileMemory::Read(void* buffer, DWORD count, DWORD* done) {
    if (done) *done = 0;
    if (!IsOpen() || m_mode == modeWrite || (!buffer && count)) return QERR::InvalidArgument;
    // A position past the end leaves 0 bytes to read, which succeeds with done at 0.
    const ULONGLONG left = m_position < m_size ? m_size - m_position : 0;
    const DWORD take = DWORD(std::min<ULONGLONG>(left, count));
    if (take) std::memcpy(buffer, m_mapped + m_position, take);
    m_position += take;
    if (done) *done = take;
    return QERR::Success;
}

CErrorAutoThrow CQFileMemory::Write(const void* buffer, DWORD count, DWORD* done) {
    if (done) *done = 0;
    if (!IsOpen() || m_mode == modeRead || (!buffer && count)) return QERR::InvalidArgument;
    // Returns before the gap is filled, so an empty write past the end does not lengthen the file.
    if (!count) return QERR::Success;
    // Reserve may move the content, so m_mapped is used only after it. Bytes beyond m_size can be
    // leftovers from before a truncation, which is why the gap needs clearing.
    if (CErrorAutoThrow grown = Reserve(m_position + count); grown.IsError()) return grown;
    // A write past the end leaves zero bytes in the gap.
    if (m_position > m_size) std::memset(m_mapped + m_size, 0, size_t(m_position - m_size));
    std::memcpy(m_mapped + m_position, buffer, count);
    m_position += count;
    m_size = std::max(m_size, m_position);
    if (done) *done = count;
    return QERR::Success;
}

CErrorAutoThrow CQFileMemory::Seek(LONGLONG offset, UINT origin, ULONGLONG* position) {
    if (!IsOpen()) return QERR::InvalidArgument;
    // -1 marks an unknown origin. With 10 bytes of content, an offset of -4 from the end gives
    // position 6.
    const LONGLONG base = origin == begin ? 0 : origin == current ? LONGLONG(m_position) : origin == end ? LONGLONG(m_size) : -1;
    LONGLONG target = 0;
    // An offset that would run past the largest position is refused, as one before the start.
    if (base < 0 || __builtin_add_overflow(base, offset, &target) || target < 0) return QERR::InvalidArgument;
    // Positions past the end are accepted without growing the block; Write deals with the gap.
    m_position = ULONGLONG(target);
    if (position) *position = m_position;
    return QERR::Success;
}

CErrorAutoThrow CQFileMemory::GetSize(ULONGLONG& size) {
    size = m_size;
    return QERR::Success;
}
