// Encoding: the conduit's composite goes to the platform's encoder through a
// packed DIB, with the JPEG quality or TIFF compression of the request's
// encode parameters. Memory files are written through a "Sav" temporary file.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ConduitRasterRecords.h"
#include "EncodeParms.h"
#include "FileRequest.h"
#include "imaging/codec/GdiplusCodec.h"
#include "imaging/codec/GdiplusCodecConduit.h"
#include "imaging/codec/GdiplusCodecDibMemory.h"
#include "imaging/codec/GdiplusCodecRequest.h"
#include "imaging/codec/GdiplusCodecTempFile.h"
#include "QFile.h"
#include "requests/support/QiroTrace.h"
#include "afxwin.h"
#include "requests/support/MovableBlock.h"
#include "requests/support/OperationGuard.h"

using namespace Gdiplus;
using namespace gdiplus_codec;

namespace {

// TIFF compression field of the encode parameters -> encoder value.
struct STiffCompressionRow {
    uint32_t field;
    ULONG value;
};
// A field missing from this table falls back to no compression in GetEncoderParams: 5 selects
// CCITT4, while 4 matches no row and is saved uncompressed.
constexpr STiffCompressionRow kTiffCompressions[] = {
    {3, EncoderValueCompressionCCITT3},
    {5, EncoderValueCompressionCCITT4},
    {8, EncoderValueCompressionRle},
    {10, EncoderValueCompressionLZW},
};

// The raster's packed DIB, made once per encode in the codec's kept memory.
class CPackedDib final {
public:
    // The constructor reports nothing itself. A zero size, a missing block or a failed copy leaves
    // m_size at 0, and Bits then refuses the DIB, so callers need only that one check.
    CPackedDib(const CRowIterator& image, CDibMemory& memory) : m_memory(memory, image.GetPackedDIBSize()) {
        // The copy writes every byte, padding included, so the block is not cleared first.
        const size_t size = image.GetPackedDIBSize();
        if (size != 0 && m_memory.Get() && image.CopyToPackedDIB(m_memory.Get(), size) == 0) m_size = size;
    }
    // Meaningful only after Bits has returned true, since after a failed copy the block may still
    // hold bytes of an earlier encode.
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(m_memory.Get()); }
    // Where the bits start; false when the block cannot hold them.
    bool Bits(BYTE*& bits);

private:
    // Holds the block until this object goes, then offers it back to the codec's memory. Whatever
    // points into the DIB must be gone by then.
    CDibMemory::CLease m_memory;
    size_t m_size = 0;
};

// The bits follow the header and the colour table (biClrUsed entries, else a
// full table below 9 bits).
bool CPackedDib::Bits(BYTE*& bits) {
    // Also catches the m_size of 0 left by a failed copy, before the header is read from uncleared
    // memory.
    if (m_size < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, m_memory.Get(), sizeof(h));
    // An 8-bit image with biClrUsed 0 has 256 entries, so 1024 bytes; with biClrUsed 16 it has 64
    // bytes; a 24-bit image with biClrUsed 0 has none.
    const size_t table = h.biClrUsed ? size_t(h.biClrUsed) * 4 : h.biBitCount < 9 ? (size_t(1) << h.biBitCount) * 4 : 0;
    const size_t offset = size_t(h.biSize) + table;
    // A negative height marks a top-down DIB. It is widened before the sign is turned, because the
    // lowest 32-bit value has no positive counterpart in 32 bits.
    const uint64_t rows = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // gives 4 words, so 16 bytes. A negative width counts as 0.
    const uint64_t stride = (uint64_t(h.biBitCount) * uint64_t(h.biWidth < 0 ? 0 : h.biWidth) + 31) / 32 * 4;
    // For an 8-bit image of 5 by 3 with a 40-byte header, the offset is 1064 and the bits take 3
    // rows of 8 bytes, so m_size must be at least 1088.
    if (h.biSize < sizeof(h) || offset + stride * rows > m_size) return false;
    bits = m_memory.Get() + offset;
    return true;
}

}  // namespace

// CheckRequest picks the road: a null memoryFile means a disk save to szPath, otherwise the
// encoded bytes end up in the memory file. Exceptions become codes of kSaveFailures.
CErrorAutoThrow CGdiplusCodec::Encode(tSFILEREQUEST* request) {
    return nexa::Guarded(nexa::kSaveFailures, [&]() -> CErrorAutoThrow {
        CQFileMemory* memoryFile = nullptr;
        if (CErrorAutoThrow checked = CheckRequest(request, memoryFile); checked.IsError()) return checked;
        SConduit* conduit = request->pConduit;
        CStatusControl& status = request->statusControl;
        const bool showStatus = StartProgress(*request);
        CEncodeParmsHolder parms;
        Tell<CONDUIT_CB_GetEncodeParms>(conduit, parms.Get());
        CRowIteratorBands image;
        Tell<CONDUIT_CB_GetCompositeImage>(conduit, &image);
        // The conduit attaches the composite during the call above; if it did not, there is
        // nothing to encode.
        if (!image.IsAttached()) return QERR::InvalidArgument;

        if (memoryFile) {
            QMMBlock block;
            UINT size = 0;
            if (!EncodeImageMem(block, size, image, *parms)) return QERR::SaveFailed;
            // A memory file takes a new block only while closed.
            if (memoryFile->IsOpen()) memoryFile->Close();
            // The old content is dropped only once the new block is complete, so a failed encode
            // leaves the memory file as it was.
            memoryFile->Truncate();
            memoryFile->SetMemoryMode(CQFileMemory::memoryBlock, block);
        } else if (!EncodeImage(request->szPath, image, *parms)) {
            return QERR::SaveFailed;
        }
        // Reached only on success; a failed save leaves the progress where StartProgress put it.
        if (showStatus) status.SetProgress(100);
        return CErrorAutoThrow();
    });
}

// The parameters carry pointers, not values. They point at members because Save reads them after
// this method has returned; locals would be gone by then. Formats other than JPEG and TIFF get a
// Count of 0.
void CGdiplusCodec::GetEncoderParams(const SEncodeParms& parms, EncoderParameters& params) {
    params.Count = 0;
    if (parms.formatId == QFF_JPG) {
        // The request's scale runs opposite to the encoder's: 0 gives 100, 30 gives 70, and 120
        // would give -20 and is clamped to 0.
        m_jpegQuality = ULONG(std::clamp(100 - int(parms.quality), 0, 100));
        RTRACE_INFO(u"CGdiplusCodec::GetEncoderParams")(u"JPG Quality Factor - %d\n", int(m_jpegQuality));
        params.Count = 1;
        params.Parameter[0] = EncoderParameter{EncoderQuality, 1, EncoderParameterValueTypeLong, &m_jpegQuality};
    } else if (parms.formatId == QFF_TIF) {
        m_tiffCompression = EncoderValueCompressionNone;
        for (const STiffCompressionRow& row : kTiffCompressions)
            if (row.field == parms.compression) m_tiffCompression = row.value;
        params.Count = 1;
        params.Parameter[0] = EncoderParameter{EncoderCompression, 1, EncoderParameterValueTypeLong, &m_tiffCompression};
    }
}

bool CGdiplusCodec::EncodeImage(const WCHAR* path, CRowIterator& image, const SEncodeParms& parms) {
    CLSID clsid{};
    if (!path || !*path || !image.IsAttached() || !GetEncoderClsid(parms.formatId, &clsid)) return false;
    return nexa::GuardedOr(false, [&]() -> bool {
        EncoderParameters params{};
        GetEncoderParams(parms, params);
        // Must be declared before the bitmap, which uses these bits in place without copying them.
        // Locals go in reverse order, so the bitmap is destroyed before the lease ends.
        CPackedDib dib(image, m_dibMemory);
        BYTE* bits = nullptr;
        if (!dib.Bits(bits)) return false;
        Bitmap bitmap(dib.Info(), bits);
        return bitmap.GetLastStatus() == Ok && bitmap.Save(path, &clsid, &params) == Ok;
    }, [&] { RTRACE_ERROR(u"CGdiplusCodec::EncodeImage")(u"CGdiplusCodec::EncodeImage() failed on %s\n", path); });
}

// Both outputs are emptied first and set only after a complete read, so a caller that gets false
// has no block to free.
bool CGdiplusCodec::EncodeImageMem(QMMBlock& block, UINT& size, CRowIterator& image, const SEncodeParms& parms) {
    block = QMM_NULL;
    size = 0;
    CLSID clsid{};
    if (!image.IsAttached() || !GetEncoderClsid(parms.formatId, &clsid)) return false;
    return nexa::GuardedOr(false, [&]() -> bool {
        EncoderParameters params{};
        GetEncoderParams(parms, params);
        CPackedDib dib(image, m_dibMemory);
        BYTE* bits = nullptr;
        if (!dib.Bits(bits)) return false;
        Bitmap bitmap(dib.Info(), bits);
        // Declared before the CFile below, so the file is closed before its path is unlinked, on
        // early returns too.
        CSavTempFile temp;
        if (!temp.Created() || bitmap.GetLastStatus() != Ok || bitmap.Save(temp.Path(), &clsid, &params) != Ok) return false;
        CFile file;
        if (!file.Open(temp.Path(), CFile::modeRead)) return false;
        const ULONGLONG length = file.GetLength();
        // An empty file is no image, and the length must fit the 32-bit size handed to the caller
        // and to Read; 4294967295 is the largest that passes.
        if (length == 0 || length > 0xFFFFFFFFu) return false;
        // Freed on every road but the one that hands it to the caller.
        nexa::CMovableBlock made{SIZE_T(length)};
        void* target = made.Lock();
        if (!target || file.Read(target, UINT(length)) != length) return false;
        block = made.Release();
        size = UINT(length);
        return true;
    }, [&] { RTRACE_ERROR(u"CGdiplusCodec::EncodeImageMem")(u"CGdiplusCodec::EncodeImageMem() failed \n"); });
}
