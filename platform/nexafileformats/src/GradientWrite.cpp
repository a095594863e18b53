// EncodeGRD: a request's records laid out as a gradient file in memory, then
// put in place of the target in one step (or written into a memory file).
#include <vector>
#include "GradientFile.h"
#include "GradientFileLayout.h"
#include "QFile.h"
#include "nexa_replace.h"

namespace {

using namespace nexa::grd;

// Builds the complete gradient file in memory before any target is touched, so a bad record leaves
// the target as it was. LayOut writes the signature, version and count and then calls
// WriteGradient for each record, which adds the name and both stop lists through WriteStops.
// EncodeGRD sends the finished bytes to ReplaceDiskFile when the file has a path and to
// WriteMemoryFile when it has none. The field order must stay in step with DecodeGRD.
class CFieldWriter {
public:
    void Bytes(const void* data, size_t count) {
        const auto* at = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), at, at + count);
    }
    void U16(uint16_t value) { Bytes(&value, 2); }
    const std::vector<uint8_t>& Content() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;  // little-endian, as the machine lays it
};

// A locked view of one block, unlocked on every exit.
class CLockedBlock {
public:
    explicit CLockedBlock(IBinAccessor* block) : m_block(block), m_bytes(block ? QMM_LOCK(block) : nullptr) {}
    ~CLockedBlock() {
        if (m_bytes) QMM_UNLOCK(m_block);
    }
    CLockedBlock(const CLockedBlock&) = delete;
    CLockedBlock& operator=(const CLockedBlock&) = delete;
    const void* Bytes() const { return m_bytes; }
    size_t Size() const { return _QMM_GlobalSize(m_block); }

private:
    IBinAccessor* m_block;
    void* m_bytes;
};

// `count` stops of `width` bytes from `block` (none without a block).
CErrorAutoThrow WriteStops(CFieldWriter& out, IBinAccessor* block, uint16_t count, size_t width) {
    // A zero count is written even without stops, because the reader expects a count for both
    // lists.
    if (!block || !count) {
        out.U16(0);
        return QERR::Success;
    }
    CLockedBlock stops(block);
    if (!stops.Bytes()) return QERR::OutOfMemory;
    // Only a block that is too small is refused; spare bytes are allowed. For example, 30 bytes at
    // width 12 hold 2 stops, so a count of 3 fails.
    if (stops.Size() / width < count) return QERR::MalformedRecord;
    out.U16(count);
    // Stops are copied just as they lie in memory, so their structures must match the file's
    // layout: 4 + 4 + 2 + 2 bytes for a color stop and 1 + 1 + 2 + 2 for a transparency stop.
    out.Bytes(stops.Bytes(), count * width);
    return QERR::Success;
}

CErrorAutoThrow WriteGradient(CFieldWriter& out, const SGradientRecord& record) {
    // The name ends at its first zero or at the limit, so one that fills the array is still read
    // within bounds and is never longer than ParseGradient accepts.
    uint16_t length = 0;
    while (length < kGradientNameMax && record.name[length]) ++length;
    out.U16(length);
    out.Bytes(record.name, length * 2u);
    if (CErrorAutoThrow colors = WriteStops(out, record.colorStops, record.colorStopCount, kColorStopBytes);
        colors.IsError())
        return colors;
    return WriteStops(out, record.transparencyStops, record.transparencyStopCount, kTransparencyStopBytes);
}

CErrorAutoThrow LayOut(const SGradientRequest& request, CFieldWriter& out) {
    out.Bytes(kSignature, sizeof kSignature);
    out.U16(kVersion);
    if (!request.records || !request.recordCount) {
        out.U16(0);
        return QERR::Success;
    }
    CLockedBlock block(request.records);
    if (!block.Bytes()) return QERR::OutOfMemory;
    // The count must fit the block before the loop indexes into it, since each record is read in
    // place.
    if (block.Size() / sizeof(SGradientRecord) < request.recordCount) return QERR::MalformedRecord;
    out.U16(request.recordCount);
    const auto* records = static_cast<const SGradientRecord*>(block.Bytes());
    for (uint16_t i = 0; i < request.recordCount; ++i)
        if (CErrorAutoThrow written = WriteGradient(out, records[i]); written.IsError()) return written;
    return QERR::Success;
}

// Only the first step refuses a read-only target; a failure after it is a
// failed write (the replacement then removes its temporary file).
CErrorAutoThrow ReplaceDiskFile(const WCHAR* path, const std::vector<uint8_t>& bytes) {
    nexa::CFileReplacement replacement(path, "QGR");
    if (const DWORD begun = replacement.Begin(); begun != ERROR_SUCCESS)
        return begun == ERROR_ACCESS_DENIED ? QERR::ReadOnlyTarget : QERR::SaveFailed;
    if (replacement.Write(bytes.data(), bytes.size()) != ERROR_SUCCESS) return QERR::WriteFailed;
    // Reached only when every byte was written; an earlier failure returns without a commit.
    return replacement.Commit() == ERROR_SUCCESS ? QERR::Success : QERR::WriteFailed;
}

CErrorAutoThrow WriteMemoryFile(vcQFile& file, const std::vector<uint8_t>& bytes) {
    if (CErrorAutoThrow opened = file.Open(vcQFile::modeWrite); opened.IsError()) return opened;
    DWORD done = 0;
    CErrorAutoThrow result = file.Write(bytes.data(), DWORD(bytes.size()), &done);
    // A write that stops short without an error still counts as failed.
    if (!result.IsError() && done != bytes.size()) result = QERR::WriteFailed;
    // The file is closed whatever the write gave. If both fail, the write's error is the one
    // returned, being the earlier cause.
    CErrorAutoThrow closed = file.Close();
    return result.IsError() ? std::move(result) : std::move(closed);
}

}  // namespace

CErrorAutoThrow EncodeGRD(SGradientRequest* request) {
    if (!request || request->size != kGradientRequestSize || !request->file) return QERR::InvalidArgument;
    CFieldWriter out;
    if (CErrorAutoThrow laid = LayOut(*request, out); laid.IsError()) return laid;
    const WCHAR* path = request->file->GetFilePath();
    // An empty path marks a memory file. For a disk file only the path is used, and the file
    // object itself is not opened here.
    if (!path || !*path) return WriteMemoryFile(*request->file, out.Content());
    return ReplaceDiskFile(path, out.Content());
}
