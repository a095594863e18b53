// Metafile handles over metafile bytes, nominal device contexts and global
// memory blocks: tables of live handles, so a stale or foreign handle is
// refused instead of followed.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>
#include "nexa_platform.h"
#include "windows.h"

namespace {

// Keeps metafile bytes and device-context map modes in two tables that hand out numbers as
// handles. The Set calls check the header, reading little-endian bytes one at a time so alignment
// does not matter, and store a copy; the Get calls copy it out and the Delete calls drop it. Both
// metafile kinds share one table, so CopyOut, KeepIf and Delete serve both. Each table locks
// itself, and the exported functions turn a missed lookup into a zero or false result.
uint32_t Le32(const BYTE* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }
uint32_t Le16(const BYTE* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8; }

// A Windows metafile's 18-byte header: memory or disk type, 9 header words.
bool StartsAsWmf(const BYTE* data, UINT size) {
    return data && size >= 18 && (Le16(data) == 1 || Le16(data) == 2) && Le16(data + 2) == 9;
}
// An enhanced metafile's first record is its header, with " EMF" at byte 40.
bool StartsAsEmf(const BYTE* data, UINT size) {
    return data && size >= 88 && Le32(data) == 1 && Le32(data + 40) == 0x464D4520u;
}

// Handles are small distinct numbers; the table owns what each stands for.
template <class T>
class CHandleTable {
public:
    explicit CHandleTable(uintptr_t base) : m_next(base) {}
    uintptr_t Add(T value) {
        std::lock_guard guard(m_lock);
        // Steps before use: a base of 0x44430000 gives 0x44430008, then 0x44430010. Remove does
        // not return a number for reuse, so a deleted handle stays unknown.
        m_next += 8;
        m_items.emplace(m_next, std::move(value));
        return m_next;
    }
    template <class F>
    bool With(uintptr_t handle, F&& use) {
        // Held while `use` runs, so the item cannot be removed under it. `use` must not call the
        // same table, as the mutex is not recursive.
        std::lock_guard guard(m_lock);
        auto found = m_items.find(handle);
        if (found == m_items.end()) return false;
        use(found->second);
        return true;
    }
    bool Remove(uintptr_t handle) {
        std::lock_guard guard(m_lock);
        return m_items.erase(handle) == 1;
    }
    size_t Size() {
        std::lock_guard guard(m_lock);
        return m_items.size();
    }

private:
    std::mutex m_lock;
    std::map<uintptr_t, T> m_items;
    uintptr_t m_next;
};

using Bytes = std::vector<BYTE>;
CHandleTable<Bytes>& Metafiles() {
    static auto* table = new CHandleTable<Bytes>(0x4D460000);
    return *table;
}
CHandleTable<int>& DeviceContexts() {
    static auto* table = new CHandleTable<int>(0x44430000);
    return *table;
}

UINT CopyOut(uintptr_t handle, UINT size, void* data) {
    UINT answer = 0;
    // With 100 bytes stored, null data returns 100 as the size needed, a size of 100 or more
    // copies and returns 100, and a size of 64 copies nothing, returns 0 and sets
    // ERROR_INSUFFICIENT_BUFFER.
    const bool live = Metafiles().With(handle, [&](const Bytes& bytes) {
        if (!data) {
            answer = UINT(bytes.size());
        } else if (size >= bytes.size()) {
            std::memcpy(data, bytes.data(), bytes.size());
            answer = UINT(bytes.size());
        } else {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        }
    });
    if (!live) SetLastError(ERROR_INVALID_HANDLE);
    return answer;
}

// A new handle over a copy of the bytes when they start as the kind asked for, else 0.
uintptr_t KeepIf(bool startsAsKind, const BYTE* data, UINT size) {
    if (!startsAsKind) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The header check has passed, so data is not null and the range is valid to form.
    return Metafiles().Add(Bytes(data, data + size));
}

BOOL Delete(uintptr_t handle) {
    if (Metafiles().Remove(handle)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

}  // namespace

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) {
    return reinterpret_cast<HMETAFILE>(KeepIf(StartsAsWmf(data, size), data, size));
}
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID data) {
    return CopyOut(reinterpret_cast<uintptr_t>(metafile), size, data);
}
BOOL DeleteMetaFile(HMETAFILE metafile) { return Delete(reinterpret_cast<uintptr_t>(metafile)); }

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
    return reinterpret_cast<HENHMETAFILE>(KeepIf(StartsAsEmf(data, size), data, size));
}
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, LPBYTE data) {
    return CopyOut(reinterpret_cast<uintptr_t>(metafile), size, data);
}
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) { return Delete(reinterpret_cast<uintptr_t>(metafile)); }

size_t nexa::LiveMetafileCount() { return Metafiles().Size(); }

// Adds a new context on each call, so each needs its own ReleaseDC or its entry stays in the
// table.
HDC GetDC(HWND) { return reinterpret_cast<HDC>(DeviceContexts().Add(MM_TEXT)); }
bool nexa::IsDeviceContext(HDC dc) {
    return DeviceContexts().With(reinterpret_cast<uintptr_t>(dc), [](int) {});
}
int ReleaseDC(HWND, HDC dc) { return DeviceContexts().Remove(reinterpret_cast<uintptr_t>(dc)) ? 1 : 0; }
int SetMapMode(HDC dc, int mode) {
    // 0 lies outside the valid modes, so it can mean failure, both for a bad mode and for an
    // unknown handle, where `previous` stays 0.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    int previous = 0;
    DeviceContexts().With(reinterpret_cast<uintptr_t>(dc), [&](int& kept) {
        previous = kept;
        kept = mode;
    });
    return previous;
}
int GetMapMode(HDC dc) {
    int mode = 0;
    DeviceContexts().With(reinterpret_cast<uintptr_t>(dc), [&](int kept) { mode = kept; });
    return mode;
}

