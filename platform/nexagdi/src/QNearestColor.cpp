// Exact nearest-colour search with a per-cell candidate cache.
#include "QNearestColor.h"
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {
// Finds the palette entry with the smallest squared RGB distance, either by scanning the table or
// through a cache. The cache divides the colour cube into 16 x 16 x 16 cells and keeps for each a
// short list of entries that could win there, built when the cell is first asked for.
// LocateNearestColor chooses the path, binds the cache to the table and falls back to the scan
// when memory runs out. Both paths return the same index, so the cache changes only speed.
constexpr int kCellShift = 4;
constexpr int kCellsPerAxis = 256 >> kCellShift;
constexpr int kCellCount = kCellsPerAxis * kCellsPerAxis * kCellsPerAxis;

inline int Distance(int r, int g, int b, const int* e) {
    int dr = r - e[2], dg = g - e[1], db = b - e[0];
    return dr * dr + dg * dg + db * db;
}

int BruteForce(int r, int g, int b, const BYTE* table, int count, int entrySize) {
    int best = 0, bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < count; ++i) {
        const BYTE* e = table + size_t(i) * entrySize;
        int dr = r - e[2], dg = g - e[1], db = b - e[0];
        int d = dr * dr + dg * dg + db * db;
        // The strict comparison gives ties to the lowest index; Find has to keep the same rule.
        if (d < bestDistance) { bestDistance = d; best = i; }
    }
    return best;
}

// Squared distance from v to the span [lo, hi] of one axis, and to its far end.
inline int Near(int v, int lo, int hi) { return v < lo ? lo - v : v > hi ? v - hi : 0; }
inline int Far(int v, int lo, int hi) { return std::max(v - lo, hi - v); }
}  // namespace

// Holds its own copy of the colours. LocateNearestColor binds it again only when table address,
// count or entry size differs. A lookup may build a cell, so even searching writes to the cache.
struct SQColorLookupCache {
    int capacity = 0;
    const BYTE* table = nullptr;
    int count = 0;
    int entrySize = 0;
    std::vector<int> entries;       // blue, green, red per entry
    std::vector<int32_t> cellStart; // -1 until built
    std::vector<uint16_t> cellLength;
    std::vector<uint8_t> pool;      // candidate indices, ascending per cell

    void Bind(const BYTE* t, int n, int size) {
        table = t; count = n; entrySize = size;
        entries.resize(size_t(n) * 3);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) entries[size_t(i) * 3 + c] = t[size_t(i) * size + c];
        cellStart.assign(kCellCount, -1);
        cellLength.assign(kCellCount, 0);
        pool.clear();
    }

    // The threshold is the smallest worst-case distance of any entry, so no point of the cell is
    // farther than that from its nearest colour. Entries whose best case is beyond it can never
    // win. In cell 0, black is at most 3 * 15 * 15 = 675 away while white is at least 3 * 240 *
    // 240 = 172800, so white is dropped.
    void BuildCell(int cell) {
        int rc = cell / (kCellsPerAxis * kCellsPerAxis), gc = (cell / kCellsPerAxis) % kCellsPerAxis, bc = cell % kCellsPerAxis;
        int rlo = rc << kCellShift, glo = gc << kCellShift, blo = bc << kCellShift, w = (1 << kCellShift) - 1;
        int threshold = 0x7FFFFFFF;
        for (int i = 0; i < count; ++i) {
            const int* e = &entries[size_t(i) * 3];
            int fr = Far(e[2], rlo, rlo + w), fg = Far(e[1], glo, glo + w), fb = Far(e[0], blo, blo + w);
            threshold = std::min(threshold, fr * fr + fg * fg + fb * fb);
        }
        size_t start = pool.size();
        for (int i = 0; i < count; ++i) {
            const int* e = &entries[size_t(i) * 3];
            int nr = Near(e[2], rlo, rlo + w), ng = Near(e[1], glo, glo + w), nb = Near(e[0], blo, blo + w);
            // Equality must stay in, or a tied entry with a lower index could be lost. It also
            // guarantees one candidate, as the entry that set the threshold passes.
            if (nr * nr + ng * ng + nb * nb <= threshold) pool.push_back(uint8_t(i));
        }
        cellLength[cell] = uint16_t(pool.size() - start);
        // Set last, so if the pool fails to grow the cell still counts as unbuilt and the next
        // lookup tries again.
        cellStart[cell] = int32_t(start);
    }

    int Find(int r, int g, int b) {
        // The high four bits of each channel select the cell: (200, 17, 3) gives (12 * 16 + 1) *
        // 16 + 0 = 3088.
        int cell = ((r >> kCellShift) * kCellsPerAxis + (g >> kCellShift)) * kCellsPerAxis + (b >> kCellShift);
        if (cellStart[cell] < 0) BuildCell(cell);
        const uint8_t* c = pool.data() + cellStart[cell];
        int n = cellLength[cell], best = c[0], bestDistance = Distance(r, g, b, &entries[size_t(c[0]) * 3]);
        for (int k = 1; k < n; ++k) {
            int d = Distance(r, g, b, &entries[size_t(c[k]) * 3]);
            if (d < bestDistance) { bestDistance = d; best = c[k]; }
        }
        return best;
    }
};

// Returns null for a count below 1 or when memory is short; the search accepts a null cache and
// scans instead.
HQCOLORCACHE CreateColorLookupCache(int count) noexcept {
    if (count < 1) return nullptr;
    auto* cache = new (std::nothrow) SQColorLookupCache;
    if (cache) cache->capacity = count;
    return cache;
}

SQColorLookupCache* LockColorLookupCache(HQCOLORCACHE cache) noexcept { return cache; }
void UnlockColorLookupCache(HQCOLORCACHE) noexcept {}
void FreeColorLookupCache(HQCOLORCACHE cache) noexcept { delete cache; }

int LocateNearestColor(BYTE red, BYTE green, BYTE blue, const BYTE* table, int count, int entrySize,
                       SQColorLookupCache* cache) noexcept {
    // Unusable arguments give 0, which a caller cannot tell from a match on entry 0.
    if (!table || count < 1 || entrySize < 3) return 0;
    // Candidate indices are bytes, so only tables of up to 256 entries are cached.
    if (!cache || count > 256) return BruteForce(red, green, blue, table, count, entrySize);
    if (cache->table != table || cache->count != count || cache->entrySize != entrySize) {
        try {
            cache->Bind(table, count, entrySize);
        } catch (const std::bad_alloc&) {
            // Forgets the half-made binding so that the next call binds afresh.
            cache->table = nullptr;
            return BruteForce(red, green, blue, table, count, entrySize);
        }
    }
    try {
        return cache->Find(red, green, blue);
    } catch (const std::bad_alloc&) {
        return BruteForce(red, green, blue, table, count, entrySize);
    }
}
