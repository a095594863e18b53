// The bridges between a request's conduit and the plug-in coder for formats
// that the host's plug-in commands serve: decode, encode and information.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include "EncodeParms.h"
#include "FileFormat.h"
#include "GraphicAttributes.h"
#include "QFile.h"
#include "QRowIterator.h"
#include "records/ConduitRasterRecords.h"
#include "records/ConduitRecords.h"
#include "records/ExternalImageInfo.h"
#include "requests/dispatch/RequestConduit.h"
#include "requests/plugins/PluginCoder.h"
#include "requests/support/MovableBlock.h"
#include "requests/support/OperationGuard.h"

namespace {

using namespace requestconduit;

// Set for the whole of one plug-in decode; a second decode meanwhile is refused.
std::atomic<bool> g_externalDecodeRunning{false};

class CExternalDecodeMark {
public:
    CExternalDecodeMark() : m_held(!g_externalDecodeRunning.exchange(true)) {}
    ~CExternalDecodeMark() {
        if (m_held) g_externalDecodeRunning.store(false);
    }
    CExternalDecodeMark(const CExternalDecodeMark&) = delete;
    CExternalDecodeMark& operator=(const CExternalDecodeMark&) = delete;
    bool Held() const { return m_held; }

private:
    bool m_held;
};

bool IsUsableRequest(const tSFILEREQUEST* request, const FMTDATA_LIST* format) {
    return IsWellFormedRequest(request) && format && format->handle && format->handle[0];
}

// A block of pointers to alpha rasters: every raster it holds is destroyed
// and the block freed when it goes.
class CAlphaRasterBlock {
public:
    CAlphaRasterBlock() = default;
    explicit CAlphaRasterBlock(QMMBlock block) : m_block(std::move(block)) {}
    ~CAlphaRasterBlock() { DestroyRasters(); }
    CAlphaRasterBlock(const CAlphaRasterBlock&) = delete;
    CAlphaRasterBlock& operator=(const CAlphaRasterBlock&) = delete;

    QMMBlock& Block() { return m_block; }
    size_t Capacity() const { return m_block ? _QMM_GlobalSize(m_block) / sizeof(CRowIteratorBands*) : 0; }
    // Entries are valid until Unlock; null when the block cannot be locked.
    CRowIteratorBands** Lock() {
        if (!m_entries && m_block) m_entries = static_cast<CRowIteratorBands**>(QMM_LOCK(m_block));
        return m_entries;
    }
    void Unlock() {
        if (m_entries) QMM_UNLOCK(m_block);
        m_entries = nullptr;
    }

private:
    void DestroyRasters() noexcept {
        if (!m_block) return;
        if (CRowIteratorBands** entries = Lock()) {
            for (size_t i = 0, count = Capacity(); i < count; ++i) {
                if (!entries[i]) continue;
                entries[i]->Detach();
                delete entries[i];
                entries[i] = nullptr;
            }
        }
        Unlock();
        QMM_FREE(m_block);
        m_block.Release();
    }

    QMMBlock m_block;
    CRowIteratorBands** m_entries = nullptr;
};

CStatusControl* StatusOf(tSFILEREQUEST* request) {
    return RequestShowsStatus(*request) ? &request->statusControl : nullptr;
}

// Hands each alpha raster to the conduit as a view in its own record.
void DeliverAlphaChannels(SConduit* conduit, CAlphaRasterBlock& alphas, size_t count) {
    CRowIteratorBands** entries = alphas.Lock();
    if (!entries) return;
    for (size_t i = 0; i < count; ++i) {
        if (!entries[i]) continue;
        SAlphaChannelData channel{};
        channel.size = SAlphaChannelData::kSize;
        channel.raster = *entries[i];
        Call<CONDUIT_CB_AddAlphaChannel>(conduit, &channel).Take();
    }
    alphas.Unlock();
}

// The header's resolution in dots per inch, truncated; 0 when it has no whole form.
int32_t DotsPerInch(const SGraphicAttributes& header) {
    const double dpi = header.unit == 2 ? header.resolution * 2.54 : header.resolution;
    constexpr double kLimit = 2147483648.0;
    if (!std::isfinite(dpi) || dpi <= -kLimit - 1.0 || dpi >= kLimit) return 0;
    return int32_t(dpi);
}

// Takes each alpha channel from the conduit into a raster object of its own.
CErrorAutoThrow TakeAlphaChannels(SConduit* conduit, CAlphaRasterBlock& alphas, uint16_t count) {
    nexa::CMovableBlock made(SIZE_T(count) * sizeof(CRowIteratorBands*));
    if (!made) return QERR::OutOfMemory;
    alphas.Block() = made.Release();
    CRowIteratorBands** entries = alphas.Lock();
    if (!entries) return QERR::OutOfMemory;
    for (uint16_t i = 0; i < count; ++i) {
        SAlphaChannelData channel{};
        channel.size = SAlphaChannelData::kSize;
        Call<CONDUIT_CB_GetNextAlphaChannel>(conduit, true, &channel).Take();
        entries[i] = new (std::nothrow) CRowIteratorBands(channel.raster);
        if (!entries[i]) return QERR::OutOfMemory;
    }
    alphas.Unlock();
    return QERR::Success;
}

// Delivers what the coder decoded: the header and composite, the alpha
// channels when there are any, then the format and its parameters.
void DeliverDecoded(SConduit* conduit, const FMTDATA_LIST& format, QMMBlock& dib, int32_t resolution,
                    CAlphaRasterBlock& alphas, uint16_t alphaCount) {
    SGraphicAttributes header{};
    SetGraphicAttributesFromDIB(&header, dib).ThrowIfError();
    if (resolution > 0) {
        header.resolution = resolution;
        header.unit = 1;
    }
    Call<CONDUIT_CB_SetGraphicAttributes>(conduit, static_cast<const SGraphicAttributes*>(&header)).Take();
    Call<CONDUIT_CB_SetCompositeDib>(conduit, &dib).Take();
    const size_t channels = std::min<size_t>(alphaCount, alphas.Capacity());
    if (channels > 0) {
        Call<CONDUIT_CB_SetImageInfoValue>(conduit, uint32_t(channels)).Take();
        if (Ask<CONDUIT_CB_WantsAlphaChannels>(conduit)) DeliverAlphaChannels(conduit, alphas, channels);
    }
    CEncodeParmsHolder parms;
    GetEncodeParms(conduit, parms.Get()).Take();
    parms->formatId = EQiroFileFormats(format.formatId);
    SetFileFormat(conduit, format.formatId).Take();
    SetEncodeParms(conduit, parms.Get()).Take();
}

// The file's size from its file object, opened for reading and closed again.
uint64_t FileObjectSize(vcQFile& file) {
    file.Open(vcQFile::modeRead).ThrowIfError();
    ULONGLONG size = 0;
    CErrorAutoThrow sized = file.GetSize(size);
    file.Close().Take();
    sized.ThrowIfError();
    return size;
}

// The header and parameters of an information request from what the plug-in gave.
void MapExternalInfo(const SExternalImageInfo& info, vcQFile& file, SGraphicAttributes& header,
                     SEncodeParms& parms) {
    header.fileSize = info.fileSizeGiven ? info.fileSize : FileObjectSize(file);
    if (info.compressionGiven) parms.compression = info.compression;
    if (info.bitsGiven) header.bitsPerPixel = header.bitsPerPixel2 = info.bitsPerPixel;
    if (info.planesGiven) header.planes = header.planes2 = info.planes;
    if (info.colorCountGiven) header.colorCount = info.colorCount;
    if (info.greyscaleGiven) header.greyscale = info.greyscale;
    if (info.imageSizeGiven) header.imageSize = info.imageSize;
    if (info.dimensionsGiven) {
        header.width = info.width;
        header.height = info.height;
    }
    if (info.resolutionGiven) {
        // Resolution, unit and the four bytes after them travel as one block.
        static_assert(offsetof(SExternalImageInfo, resolution) + 16 == sizeof(SExternalImageInfo));
        static_assert(offsetof(SGraphicAttributes, resolution) + 16 == offsetof(SGraphicAttributes, bitsPerPixel));
        std::memcpy(&header.resolution, &info.resolution, 16);
    }
}

}  // namespace

CErrorAutoThrow CFileFormat::DecodeExternalFormat(tSFILEREQUEST* request, FMTDATA_LIST* format) {
    if (!IsUsableRequest(request, format)) return QERR::InvalidArgument;
    CExternalDecodeMark running;
    if (!running.Held()) return QERR::Cancelled;
    return nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        SConduit* conduit = request->pConduit;
        CAlphaRasterBlock alphas;
        SDibSpecs specs{};
        specs.size = SDibSpecs::kSize;
        const SDibSpecs* thumbnail = nullptr;
        if (HasThumbnailTarget(conduit)) {
            Call<CONDUIT_CB_GetThumbnailSpecs>(conduit, &specs).Take();
            thumbnail = &specs;
        }
        CStatusControl* status = StatusOf(request);
        if (status) {
            status->SetProgressRange(100);
            status->SetProgress(0);
        }
        CRowIteratorBands image;
        uint16_t alphaCount = 0;
        int32_t resolution = -1;
        GetPluginCoder()
            ->Decode(format->handle, request->szPath, image, alphaCount, alphas.Block(), resolution, thumbnail, status)
            .ThrowIfError();
        QMMBlock dib;
        if (image.IsAttached()) image.CopyToDIB(dib).ThrowIfError();
        if (!dib) return QERR::NoPluginImage;
        DeliverDecoded(conduit, *format, dib, resolution, alphas, alphaCount);
        if (status) status->SetProgress(100);
        return QERR::Success;
    });
}

CErrorAutoThrow CFileFormat::EncodeExternalFormat(tSFILEREQUEST* request, FMTDATA_LIST* format) {
    if (!IsUsableRequest(request, format)) return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kSaveFailures, [&]() -> CErrorAutoThrow {
        SConduit* conduit = request->pConduit;
        SGraphicAttributes header{};
        header.size = SGraphicAttributes::kSize;
        Call<CONDUIT_CB_GetGraphicAttributes>(conduit, &header).ThrowIfError();
        const int32_t dpi = DotsPerInch(header);
        QMMBlock dib;
        Call<CONDUIT_CB_GetCompositeDib>(conduit, &dib).ThrowIfError();
        CRowIteratorBands image;
        image.CreateFromDIB(dib).ThrowIfError();
        uint32_t answer = 0;
        Call<CONDUIT_CB_GetAlphaChannelCount>(conduit, &answer).Take();
        const uint16_t count = uint16_t(answer & 0xFFFF);
        CAlphaRasterBlock alphas;
        if (count > 0) TakeAlphaChannels(conduit, alphas, count).ThrowIfError();
        GetPluginCoder()
            ->Encode(format->handle, request->szPath, image, count, alphas.Block(), dpi, StatusOf(request))
            .ThrowIfError();
        return QERR::Success;
    });
}

CErrorAutoThrow CFileFormat::GetInfoExternalFormat(tSFILEREQUEST* request, FMTDATA_LIST* format) {
    if (!IsUsableRequest(request, format)) return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        SExternalImageInfo info{};
        GetPluginCoder()->GetInfo(format->handle, request->szPath, &info).ThrowIfError();
        SGraphicAttributes header{};
        header.size = SGraphicAttributes::kSize;
        header.layerCount = 1;
        CEncodeParmsHolder parms(EQiroFileFormats(format->formatId));
        MapExternalInfo(info, *request->pFile, header, *parms);
        SetEncodeParms(request->pConduit, parms.Get()).Take();
        Call<CONDUIT_CB_SetGraphicAttributes>(request->pConduit, static_cast<const SGraphicAttributes*>(&header)).Take();
        return QERR::Success;
    });
}
