// DecodeGRD: a gradient file read whole, parsed field by field against its
// length, and handed to the request as a block of gradient records.
#include <string>
#include <vector>
#include "GradientFile.h"
#include "GradientFileLayout.h"
#include "QFile.h"

namespace {

using namespace nexa::grd;

// Turns a gradient file into a request's record block in two stages. ReadWholeFile brings in the
// bytes and the Parse functions move one CFieldReader through them into plain vectors; only then
// does MakeRecords build the memory blocks. Damage in the file therefore never leaves a half-built
// record. Gradients parsed before the damage are still handed over, and the result code tells the
// caller that the file was not whole.
struct SParsedGradient {
    std::u16string name;
    std::vector<SGradientColorStop> colorStops;
    std::vector<SGradientTransparencyStop> transparencyStops;
};

// Reads forward through the file's bytes; every take fails past the end.
class CFieldReader {
public:
    explicit CFieldReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    // Subtracting from the size avoids overflow for a large count; it relies on m_at never passing
    // the end.
    bool Has(size_t count) const { return m_bytes.size() - m_at >= count; }
    bool AtEnd() const { return m_at == m_bytes.size(); }
    bool TakeU16(uint16_t& value) {
        if (!Has(2)) return false;
        value = ReadU16(Take(2));
        return true;
    }
    // Makes no check itself, so the caller must know the bytes are there, by Has or by a size
    // test. The pointer leads into the file's bytes and lasts as long as they do.
    const uint8_t* Take(size_t count) {
        const uint8_t* at = m_bytes.data() + m_at;
        m_at += count;
        return at;
    }

private:
    // Held by reference: the vector must outlive the reader and keep its size meanwhile.
    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
};

bool ParseColorStops(CFieldReader& in, std::vector<SGradientColorStop>& stops) {
    uint16_t count = 0;
    // The whole run is checked before the loop, so the takes in it need no check: 3 stops need 36
    // bytes after the count.
    if (!in.TakeU16(count) || !in.Has(count * kColorStopBytes)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* at = in.Take(kColorStopBytes);
        const SGradientColorStop stop{ReadU32(at), ReadU32(at + 4), ReadU16(at + 8), ReadU16(at + 10)};
        // One unknown kind fails the whole gradient, which ends the loop in DecodeGRD.
        if (stop.kind > GRADIENT_STOP_BACKGROUND) return false;
        stops.push_back(stop);
    }
    return true;
}

bool ParseTransparencyStops(CFieldReader& in, std::vector<SGradientTransparencyStop>& stops) {
    uint16_t count = 0;
    if (!in.TakeU16(count) || !in.Has(count * kTransparencyStopBytes)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* at = in.Take(kTransparencyStopBytes);
        stops.push_back({at[0], at[1], ReadU16(at + 2), ReadU16(at + 4)});
    }
    return true;
}

bool ParseGradient(CFieldReader& in, SParsedGradient& gradient) {
    uint16_t length = 0;
    // The length counts 16-bit units, so 5 units take 10 bytes. The limit matters because
    // MakeRecords copies the name into the record's fixed array.
    if (!in.TakeU16(length) || length > kGradientNameMax || !in.Has(length * 2u)) return false;
    const uint8_t* name = in.Take(length * 2u);
    for (uint16_t i = 0; i < length; ++i) gradient.name.push_back(char16_t(ReadU16(name + 2 * i)));
    return ParseColorStops(in, gradient.colorStops) && ParseTransparencyStops(in, gradient.transparencyStops);
}

// A block holding `stops`, or no block for none.
template <class Stop>
CErrorAutoThrow MakeStopBlock(const std::vector<Stop>& stops, IBinAccessor*& block) {
    block = nullptr;
    if (stops.empty()) return QERR::Success;
    QMMBlock made = QMM_ALLOC(QMM_GHND, stops.size() * sizeof(Stop));
    void* bytes = made ? QMM_LOCK(made) : nullptr;
    if (!bytes) return QERR::OutOfMemory;
    std::memcpy(bytes, stops.data(), stops.size() * sizeof(Stop));
    QMM_UNLOCK(made);
    block = made.Detach();
    return QERR::Success;
}

CErrorAutoThrow MakeRecords(const std::vector<SParsedGradient>& gradients, SGradientRequest& request) {
    if (gradients.empty()) return QERR::Success;
    QMMBlock block = QMM_ALLOC(QMM_GHND, gradients.size() * sizeof(SGradientRecord));
    auto* records = block ? static_cast<SGradientRecord*>(QMM_LOCK(block)) : nullptr;
    if (!records) return QERR::OutOfMemory;
    // The request takes the block before any stop block is made, so that DecodeGRD can release a
    // partly filled set through FreeGradientRequest.
    request.records = block.Detach();
    request.recordCount = uint16_t(gradients.size());
    CErrorAutoThrow result = QERR::Success;
    for (size_t i = 0; i < gradients.size() && !result.IsError(); ++i) {
        SGradientRecord& record = records[i];
        std::memcpy(record.name, gradients[i].name.data(), gradients[i].name.size() * 2);
        result = MakeStopBlock(gradients[i].colorStops, record.colorStops);
        // The count follows the block: without a block it is 0, so the two agree even after a
        // failure.
        record.colorStopCount = record.colorStops ? uint16_t(gradients[i].colorStops.size()) : 0;
        if (result.IsError()) break;
        result = MakeStopBlock(gradients[i].transparencyStops, record.transparencyStops);
        record.transparencyStopCount = record.transparencyStops ? uint16_t(gradients[i].transparencyStops.size()) : 0;
    }
    // The loop leaves by break rather than return so that this unlock also runs after a failure.
    QMM_UNLOCK(request.records);
    return result;
}

CErrorAutoThrow ReadWholeFile(vcQFile& file, std::vector<uint8_t>& bytes) {
    if (CErrorAutoThrow opened = file.Open(vcQFile::modeRead); opened.IsError()) return opened;
    ULONGLONG size = 0;
    CErrorAutoThrow result = file.GetSize(size);
    // Read takes a 32-bit count, so a larger file is refused before any memory is set aside.
    if (!result.IsError() && size > 0xFFFFFFFFull) result = QERR::MalformedRecord;
    if (!result.IsError()) {
        bytes.resize(size_t(size));
        DWORD done = 0;
        result = file.Read(bytes.data(), DWORD(size), &done);
        // After a short read only the bytes received remain, and the parser then meets the end
        // early.
        bytes.resize(done);
    }
    file.Close().Take();
    return result;
}

}  // namespace

CErrorAutoThrow DecodeGRD(SGradientRequest* request) {
    if (!request || request->size != kGradientRequestSize || !request->file) return QERR::InvalidArgument;
    // Earlier records go first, so a failure to read or parse leaves the request without any.
    FreeGradientRequest(request).Take();
    std::vector<uint8_t> bytes;
    if (CErrorAutoThrow read = ReadWholeFile(*request->file, bytes); read.IsError()) return read;

    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0)
        return QERR::WrongFileType;
    CFieldReader in(bytes);
    in.Take(sizeof kSignature);
    uint16_t version = 0;
    uint16_t count = 0;
    if (!in.TakeU16(version)) return QERR::MalformedRecord;
    if (version != kVersion) return QERR::WrongFileType;
    bool whole = in.TakeU16(count);

    std::vector<SParsedGradient> gradients;
    while (whole && gradients.size() < count) {
        SParsedGradient gradient;
        // The first bad gradient ends the loop: with a count of 5 and damage in the third, two are
        // kept and the result is TruncatedFile.
        if (!(whole = ParseGradient(in, gradient))) break;
        gradients.push_back(std::move(gradient));
    }
    // Bytes left over after the last gradient also make the file not whole. With no gradient to
    // hand over, that is MalformedRecord.
    whole = whole && in.AtEnd();
    if (!whole && gradients.empty()) return QERR::MalformedRecord;

    if (CErrorAutoThrow made = MakeRecords(gradients, *request); made.IsError()) {
        FreeGradientRequest(request).Take();
        return made;
    }
    return whole ? QERR::Success : QERR::TruncatedFile;
}
