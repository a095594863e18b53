// One input of the category-reader fuzz target and of its seed replay: the
// bytes as a category file read into a manager that already holds an
// assignment. A good file must write back to bytes that read and write
// alike (from the second write on); a bad one must leave the manager as it
// was. Where the sanitizer's allocator runs, the heap the read takes at its
// peak is measured too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>
#include "CategoryMgr.h"
#include "HeapPeak.h"

namespace categoryread {

// Read and Write are the host's through a class of its own.
class CTestCategoryMgr : public CCategoryMgr {
public:
    using CCategoryMgr::Read;
    using CCategoryMgr::Write;
};

inline std::vector<uint8_t> WrittenBytes(const CTestCategoryMgr& manager) {
    std::vector<uint8_t> bytes;
    FILE* stream = std::tmpfile();
    if (!stream) return bytes;
    if (manager.Write(stream)) {
        bytes.resize(size_t(std::ftell(stream)));
        std::rewind(stream);
        if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size()) bytes.clear();
    }
    std::fclose(stream);
    return bytes;
}

// The stream is filled before the measured read, so only the reader's own
// allocations count.
inline bool ReadBytes(CTestCategoryMgr& manager, const uint8_t* data, size_t size, size_t* peak = nullptr) {
    FILE* stream = std::tmpfile();
    if (!stream) return false;
    if (size) std::fwrite(data, 1, size, stream);
    std::rewind(stream);
    std::getc(stream);  // the stream's buffer is allocated here, not inside the read
    std::rewind(stream);
    heappeak::CScope scope;
    const bool ok = manager.Read(stream);
    if (peak) *peak = scope.Peak();
    std::fclose(stream);
    return ok;
}

struct SOutcome {
    bool read = false;
    bool keptOnFailure = true;  // a false read changed nothing
    bool rewritesAlike = true;  // a true read writes bytes that read back to the same bytes
    size_t peakHeap = 0;        // bytes the read held at most (0 where not measured)
};

inline SOutcome ReadCategoryFile(const uint8_t* data, size_t size) {
    CTestCategoryMgr manager;
    manager.Add(u"D:\\Lib", u"Oak.dat", u"", u"Trees");
    const std::vector<uint8_t> before = WrittenBytes(manager);
    SOutcome outcome;
    outcome.read = ReadBytes(manager, data, size, &outcome.peakHeap);
    const std::vector<uint8_t> after = WrittenBytes(manager);
    if (!outcome.read) {
        outcome.keptOnFailure = after == before;
        return outcome;
    }
    // Records follow the in-memory keys, whose order comes from the pools'
    // order in the file read; a written file has sorted pools, so from the
    // second write on the bytes stay alike.
    CTestCategoryMgr second, third;
    const bool readSecond = ReadBytes(second, after.data(), after.size());
    const std::vector<uint8_t> secondBytes = WrittenBytes(second);
    outcome.rewritesAlike = readSecond && secondBytes.size() == after.size() &&
                            ReadBytes(third, secondBytes.data(), secondBytes.size()) &&
                            WrittenBytes(third) == secondBytes;
    return outcome;
}

// What a read may hold: it grows with the bytes read, never with a count or
// length the file claims. A pool slot, a widened character, a record and
// their containers' growth fit in this many bytes per byte of input.
constexpr size_t kHeapPerInputByte = 64;
constexpr size_t kHeapFloor = 4096;
inline bool WithinHeapBound(const SOutcome& outcome, size_t size) {
    return outcome.peakHeap <= kHeapFloor + kHeapPerInputByte * size;
}

}  // namespace categoryread
