// Two services of the write list that no road of the module calls: a
// thumbnail in the host's thumbnail form, and the resolution written into a
// bitmap block.
#include <cmath>
#include <cstring>
#include "FileFormat.h"
#include "NexaGDI.h"
#include "requests/support/AppHook.h"
#include "requests/support/OperationGuard.h"

namespace {
constexpr size_t kBitmapHeaderSize = 40;
// These are the byte offsets of biXPelsPerMeter and biYPelsPerMeter in a BITMAPINFOHEADER, which
// takes 40 bytes.
constexpr size_t kHorizontalMetricOffset = 24;
constexpr size_t kVerticalMetricOffset = 28;
constexpr double kCentimetresPerInch = 2.54;
constexpr double kCentimetresPerMetre = 100.0;
}  // namespace

// bits, width and height go in as the wanted form and come out as the form that was made. All
// three must be non-zero, bits must be 8 or 24, and result must not be attached yet.
CErrorAutoThrow CFileFormat::MakeThumbnail(const CRowIterator& source, CRowIterator& result, unsigned short* bits,
                                           LONG* width, LONG* height) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!source.IsAttached() || result.IsAttached() || !bits || !width || !height) return QERR::InvalidArgument;
        if (*bits == 0 || *width == 0 || *height == 0) return QERR::InvalidArgument;
        CComPtr<IBinAccessor> palette;
        BYTE* buffer = nullptr;
        if (*bits == 8) {
            if (!m_pAppHook) return QERR::InvalidArgument;
            // The palette is asked for only once the table has been obtained. Failing to get
            // either does not end the call: the thumbnail is then made with whatever was obtained.
            if (apphook::GetThumbnailTable(m_pAppHook, &buffer) == QERR::Success)
                apphook::GetThumbnailPalette(m_pAppHook, &palette.p).Take();
        } else if (*bits != 24) {
            return QERR::InvalidArgument;
        }
        CRowIteratorBands thumbnail;
        // Working copies keep the caller's three values unchanged when the thumbnail cannot be
        // made.
        WORD madeBits = *bits;
        LONG madeWidth = *width, madeHeight = *height;
        if (CErrorAutoThrow made = ::MakeThumbnail(source, thumbnail, &madeBits, &madeWidth, &madeHeight, palette, buffer);
            made.IsError())
            return made;
        result = thumbnail;
        SQDibStats stats{};
        GetDIBStats(result, stats).ThrowIfError();
        *width = stats.width;
        *height = stats.height;
        *bits = stats.bitsPerPixel;
        return QERR::Success;
    });
}

CErrorAutoThrow CFileFormat::SetDIBPixelMetrics(CComQIPtr<IBinAccessor>& dib, EMetricLabel unit, double value) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (dib == QMM_NULL) return QERR::InvalidArgument;
        double perMetre = 0;
        switch (unit) {
        case eMetricPerInch: perMetre = value / kCentimetresPerInch * kCentimetresPerMetre; break;
        case eMetricPerCentimetre: perMetre = value * kCentimetresPerMetre; break;
        default: return QERR::InvalidArgument;
        }
        // A block too short for a bitmap header has no metric fields to write.
        if (_QMM_GlobalSize(dib) < kBitmapHeaderSize) return QERR::InvalidArgument;
        // Adding 0.5 before the cut rounds a positive value to the nearest whole number: 72 per
        // inch is 2834.65 per metre and is stored as 2835.
        const int32_t pixelsPerMetre = int32_t(std::trunc(perMetre + 0.5));
        auto* header = static_cast<BYTE*>(QMM_LOCK(dib));
        if (!header) return QERR::OutOfMemory;
        // Both axes get the same value, so the pixels count as square. memcpy asks nothing of the
        // alignment of the block's address.
        std::memcpy(header + kHorizontalMetricOffset, &pixelsPerMetre, sizeof pixelsPerMetre);
        std::memcpy(header + kVerticalMetricOffset, &pixelsPerMetre, sizeof pixelsPerMetre);
        QMM_UNLOCK(dib);
        return QERR::Success;
    });
}
