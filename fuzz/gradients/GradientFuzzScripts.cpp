// The gradient reader and the stop-list archive loader driven by bytes.
#include "GradientFuzzScripts.h"
#include <cstring>
#include <vector>
#include "GradientData.h"
#include "GradientFile.h"
#include "QFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The argument is evaluated in every build, and callers rely on that: EncodeGRD is run inside a
// Check.
void Check(bool kept) {
    if (!kept) __builtin_trap();
}

Bytes Content(CQFileMemory& file) {
    Bytes bytes;
    ULONGLONG size = 0;
    // An empty result stands for a failed size query or open as well as for an empty file.
    if (file.GetSize(size).Take() != 0 || file.Open(vcQFile::modeRead).Take() != 0) return bytes;
    bytes.resize(size_t(size));
    DWORD done = 0;
    file.Read(bytes.data(), DWORD(size), &done).Take();
    file.Close().Take();
    bytes.resize(done);
    return bytes;
}

void Fill(CQFileMemory& file, const uint8_t* data, size_t size) {
    file.Open(vcQFile::modeWrite).Take();
    DWORD done = 0;
    if (size) file.Write(data, DWORD(size), &done).Take();
    file.Close().Take();
}

// Decodes `file` and writes what it read into `out`; the decode's code.
QiroErrorCode ReadAndWrite(CQFileMemory& file, CQFileMemory& out) {
    SGradientRequest request;
    request.file = &file;
    // A truncated file counts as kept, with the gradients before the break. Any other failure must
    // leave no records behind.
    const QiroErrorCode read = DecodeGRD(&request).Take();
    const bool kept = read == QERR::Success || read == QERR::TruncatedFile;
    Check(kept || request.records == nullptr);
    // The block may be larger than the records need, but never smaller.
    Check(!request.records || _QMM_GlobalSize(request.records) >= request.recordCount * sizeof(SGradientRecord));
    if (kept) {
        // Only the file is swapped, so the encoder gets exactly the records that the decoder left
        // in the request.
        request.file = &out;
        Check(EncodeGRD(&request).Take() == QERR::Success);
    }
    // Run after failed decodes too, and it must leave the pointer null.
    FreeGradientRequest(&request).Take();
    Check(request.records == nullptr);
    return read;
}

template <class Element>
std::vector<Element> Elements(const CList<Element, Element&>& list) {
    std::vector<Element> elements;
    for (POSITION at = list.GetHeadPosition(); at;) elements.push_back(list.GetNext(at));
    return elements;
}

template <class Element>
void LoadStoreLoad(const uint8_t* data, size_t size) {
    // CMemFile wants a writable buffer and doesn't own the one it is given, so the copy is
    // declared first and outlives it.
    Bytes copy(data, data + size);
    CMemFile file(copy.data(), UINT(copy.size()));
    CArchive load(&file, CArchive::load);
    CList<Element, Element&> list;
    try {
        list.Serialize(load);
    } catch (CArchiveException* e) {
        // Elements loaded before the archive ran out stay in the list and go through the round
        // trip below.
        Check(e->m_cause == CArchiveException::endOfFile);
        e->Delete();
    }
    CMemFile stored;
    CArchive store(&stored, CArchive::store);
    list.Serialize(store);
    stored.SeekToBegin();
    CArchive again(&stored, CArchive::load);
    CList<Element, Element&> reloaded;
    // Outside the try, because an archive just stored has no reason to run short.
    reloaded.Serialize(again);
    const std::vector<Element> before = Elements(list);
    const std::vector<Element> after = Elements(reloaded);
    // The counts are compared first, as memcmp would otherwise read past the shorter vector.
    Check(before.size() == after.size() &&
          (before.empty() || std::memcmp(before.data(), after.data(), before.size() * sizeof(Element)) == 0));
}

}  // namespace

int RunGradientReadInput(const uint8_t* data, size_t size) {
    CQFileMemory input;
    Fill(input, data, size);
    CQFileMemory written;
    const QiroErrorCode read = ReadAndWrite(input, written);
    if (read != QERR::Success && read != QERR::TruncatedFile) return 0;
    // What was written reads whole, and writes the same bytes again.
    CQFileMemory rewritten;
    const QiroErrorCode reread = ReadAndWrite(written, rewritten);
    // Even a truncated input must give a whole file once written. The bytes compared next are
    // those of the two written files, since the input itself may be cut short.
    Check(reread == QERR::Success);
    Check(Content(written) == Content(rewritten));
    return 0;
}

int RunListArchiveInput(const uint8_t* data, size_t size) {
    if (!size) return 0;
    // Bit 0 picks the element: 3 loads transparency stops, 2 colours. A single byte leaves an
    // empty archive.
    if (data[0] & 1) LoadStoreLoad<STransparency>(data + 1, size - 1);
    else LoadStoreLoad<SColor>(data + 1, size - 1);
    return 0;
}
