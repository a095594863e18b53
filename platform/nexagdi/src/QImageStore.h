// The shared pixel store behind every CRowIterator view.
#pragma once
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>
#include "NexaMemory.h"
#include "QPixelFormat.h"
#include "wingdi.h"

struct CQImageStore {
    std::atomic<int> refs{1};
    LONG width = 0;
    LONG height = 0;
    EQPixelFormat format = eQPF_Unknown;
    int bitsPerPixel = 0;
    size_t stride = 0;  // bytes of one row
    // Zeroed by calloc, so large stores come as fresh zero pages without a clearing pass.
    struct FreePixels {
        void operator()(BYTE* p) const noexcept { std::free(p); }
    };
    // Null for pixels in caller memory, which the store never frees.
    std::unique_ptr<BYTE, FreePixels> pixels;
    BYTE* firstRow = nullptr;  // row 0
    int64_t rowStep = 0;       // from one row to the next; negative for bottom-up rows
    QMMBlock owner;            // the caller's block that holds foreign pixels, if any
    RGBQUAD palette[256] = {};
    int paletteCount = 0;
    bool hasPalette = false;

    // Converted rows handed out by GetRow, by (store row, left, width,
    // band selection, shown format), until ReleaseRow.
    using RowKey = std::tuple<LONG, LONG, LONG, int, int>;
    std::mutex rowLock;
    std::map<RowKey, std::vector<BYTE>> convertedRows;

    BYTE* Row(LONG y) const noexcept { return firstRow + int64_t(y) * rowStep; }
    bool OwnsPixels() const noexcept { return pixels != nullptr; }

    static CQImageStore* Make(LONG width, LONG height, EQPixelFormat format);
    void AddRef() noexcept { refs.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
};
