// The editor's memory library: global memory blocks behind IBinAccessor.
//
// A block is allocated with _QMM_GlobalAlloc and held through counted
// references (CComQIPtr<IBinAccessor>); the last reference frees it. While a
// block is locked its bytes stay at one address; locks nest, and the first
// level maps the block. _QMM_GlobalFree frees the bytes at once, whoever still
// holds a reference: later locks answer null and a second free does nothing.
//
// In relocation mode (QMM_SetRelocationMode, or NEXA_MEMORY_RELOCATE=1 in the
// environment) every first-level lock of a movable block moves its bytes to a
// new address and returns the old ones to the system, so a pointer kept past
// its Unlock reads freed memory, which the sanitizer build reports.
//
// Every call carries the caller's source name and line, kept with the block
// for the statistics.
#pragma once
#include <cstddef>
#include "atlbase.h"
#include "guiddef.h"
#include "wintypes.h"

// Allocation flags, with the values of the Windows global heap.
constexpr UINT QMM_FIXED = 0x0000;
constexpr UINT QMM_MOVEABLE = 0x0002;
constexpr UINT QMM_ZEROINIT = 0x0040;
constexpr UINT QMM_GHND = QMM_MOVEABLE | QMM_ZEROINIT;

struct IBinAccessor : IUnknown {
    // Maps the block (first level) and counts one more lock; null when the
    // block was freed or holds no bytes.
    virtual void* Lock(const char* source, int line) = 0;
    // Counts one lock less. Answers whether the block is still locked; an
    // unlock of a block that is not locked changes nothing and answers FALSE.
    virtual BOOL Unlock(const char* source, int line) = 0;
    // Frees the bytes now. FALSE when they were already freed.
    virtual BOOL Free(const char* source, int line) = 0;
    virtual SIZE_T GetSize() const = 0;
    virtual UINT GetFlags() const = 0;
    virtual UINT GetLockCount() const = 0;
    virtual BOOL IsFreed() const = 0;
};

template <>
struct nexa::InterfaceId<IBinAccessor> {
    static constexpr IID value = MakeGuid("{5B0E6A31-8C2D-4F17-9E4A-2D61C0B7A9E3}");
};

typedef CComQIPtr<IBinAccessor> QMMBlock;

// The null block: "no block". Compares equal to an empty reference.
constexpr std::nullptr_t QMM_NULL = nullptr;

// A new block of `bytes` bytes with one reference; QMM_NULL when `bytes` is 0
// or memory runs out. Without QMM_ZEROINIT the bytes are filled with 0xCD.
QMMBlock _QMM_GlobalAlloc(UINT flags, SIZE_T bytes, const char* source, int line);
void* _QMM_GlobalLock(IBinAccessor* block, const char* source, int line);
BOOL _QMM_GlobalUnlock(IBinAccessor* block, const char* source, int line);
// Frees the bytes of the block. Answers null on success (also for a block
// freed before through another reference), the block itself when it is null.
IBinAccessor* _QMM_GlobalFree(IBinAccessor* block, const char* source, int line);
// Bytes of the block; 0 for a null or freed block.
SIZE_T _QMM_GlobalSize(IBinAccessor* block);

// Relocation mode; the previous setting is answered.
bool QMM_SetRelocationMode(bool on);
bool QMM_GetRelocationMode();

// Live blocks and their bytes, for leak checks.
struct SQMMStats {
    size_t liveBlocks;
    size_t liveBytes;
    size_t relocations;
};
SQMMStats QMM_GetStats();

// Brackets a long operation in the statistics: Push marks its start with an
// action code, Pop its end with a name.
class CQMemStats final {
public:
    static void Push(int action);
    static void Pop(const WCHAR* name);
    // Open brackets (Push without Pop).
    static int Depth();
};

#define QMM_ALLOC(flags, bytes) _QMM_GlobalAlloc((flags), (bytes), __FILE__, __LINE__)
#define QMM_LOCK(block) _QMM_GlobalLock((block), __FILE__, __LINE__)
#define QMM_UNLOCK(block) _QMM_GlobalUnlock((block), __FILE__, __LINE__)
#define QMM_FREE(block) _QMM_GlobalFree((block), __FILE__, __LINE__)
