// Nearest-neighbour resize: one step per destination column, precomputed,
// so each row is a walk of additions; a row whose source row repeats the
// previous one is copied whole. The first row is always built.
#include <cstring>
#include "DestinationGuard.h"
#include "QPixelAccess.h"
#include "imaging/QDib/QDib.h"
#include "requests/support/MovableBlock.h"
#include "requests/support/OperationGuard.h"

namespace {

// trunc((new / old in single precision) * 10000 in double precision).
uint32_t Ratio(uint32_t newSize, uint32_t oldSize) {
    // Single precision rounds the quotient before it is scaled, which can move the result: 7 from
    // 10 gives 6999 here, not 7000. Shrinking by more than 10000 to 1 gives 0, which SourceOf
    // reads as the sign to use whole sizes.
    float quotient = float(newSize) / float(oldSize);
    return uint32_t(double(quotient) * 10000.0);
}

// Source position of destination position i; exact integers when the ratio is 0.
uint32_t SourceOf(uint32_t i, uint32_t ratio, uint32_t newSize, uint32_t oldSize) {
    // The truncated ratio can push a position past the end, hence the limit. For 3 from 20000 the
    // ratio is 1, so position 2 lands on 20000 and is held at 19999.
    uint64_t s = ratio ? (uint64_t(i) * 10000u) / ratio : (uint64_t(i) * oldSize) / newSize;
    return s >= oldSize ? oldSize - 1 : uint32_t(s);
}

// Steps are byte distances from the previous source pixel, added before each copy. A step of 0
// repeats the pixel, so enlarging needs no case of its own.
template <size_t Bytes>
void WalkRow(const BYTE* src, BYTE* dst, const uint32_t* steps, uint32_t width) {
    const BYTE* s = src;
    for (uint32_t x = 0; x < width; ++x, dst += Bytes) {
        s += steps[x];
        std::memcpy(dst, s, Bytes);
    }
}

void BuildRow(EQPixelFormat format, int bits, const BYTE* src, BYTE* dst, const uint32_t* steps, uint32_t width) {
    // Below 8 bits pixels share bytes, so here the steps count pixels and each index is unpacked
    // and packed again.
    if (format == eQPF_1Bit || format == eQPF_4Bit) {
        uint64_t pos = 0;
        for (uint32_t x = 0; x < width; ++x) {
            pos += steps[x];
            QPutIndex(dst, LONG(x), bits, QGetIndex(src, LONG(pos), bits));
        }
        return;
    }
    switch (bits) {
    case 8: WalkRow<1>(src, dst, steps, width); break;
    case 16: WalkRow<2>(src, dst, steps, width); break;
    case 24: WalkRow<3>(src, dst, steps, width); break;
    case 32: WalkRow<4>(src, dst, steps, width); break;
    default: break;  // other depths leave the row as made
    }
}

}  // namespace

CErrorAutoThrow ResizeDIBNearest(CStatusControl* status, const CRowIterator& source, CRowIterator& destination,
                                 const UINT& newWidth, const UINT& newHeight) {
    // The guard stands outside the guarded call and is told to keep the destination only after the
    // last row. Refusal, failure and cancelling all leave without that.
    CDestinationGuard guard(destination);
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        // Zero sizes must stop here, because SourceOf can divide by the new size.
        if (newWidth > UINT(kQDibMaxDimension) || newHeight > UINT(kQDibMaxDimension) || newWidth == 0 || newHeight == 0)
            return QERR::InvalidArgument;
        // Create sets up the destination before any source row is read, so the two must be
        // different objects.
        if (!source.IsAttached() || &source == &destination) return QERR::InvalidArgument;
        const EQPixelFormat format = source.GetPixelFormat();
        if (format == eQPF_8BitIndexedAlpha || format > eQPF_32BitOther || format < eQPF_1Bit) return QERR::InvalidArgument;
        const int bits = source.GetBPP();
        if (bits != CQPixelFormat(format).GetBitsPerPixel()) return QERR::InvalidArgument;  // a band view
        const uint32_t srcW = uint32_t(source.GetWidth()), srcH = uint32_t(source.GetHeight());

        CErrorAutoThrow rc = destination.Create(LONG(newWidth), LONG(newHeight), format);
        if (rc.IsError()) return rc;
        if (destination.HasWritablePalette() && source.GetPaletteCount() > 0)
            destination.SetPalette(source.GetPalette(), source.GetPaletteCount()).Take();

        const uint32_t ratioX = Ratio(newWidth, srcW), ratioY = Ratio(newHeight, srcH);
        // Steps are 32-bit so a wide source cannot overflow them.
        nexa::CMovableBlock stepBlock(size_t(newWidth) * sizeof(uint32_t));
        auto* steps = stepBlock.LockAs<uint32_t>();
        if (!steps) return QERR::OutOfMemory;
        const uint32_t unit = bits > 8 ? uint32_t(bits / 8) : 1;
        // For 4 pixels from 2 at 24 bits the sources are 0, 0, 1, 1 and the steps 0, 0, 3, 0.
        // Sources never go backwards, so the unsigned difference cannot wrap.
        for (uint32_t x = 0, previous = 0; x < newWidth; ++x) {
            uint32_t sx = SourceOf(x, ratioX, newWidth, srcW);
            steps[x] = (sx - previous) * unit;
            previous = sx;
        }

        if (status) status->SetProgressRange(LONG(newHeight));
        CErrorAutoThrow result = QERR::Success;
        int64_t previousY = -1;
        for (uint32_t i = 0; i < newHeight; ++i) {
            if (status && status->SetProgress(LONG(i))) { result = QERR::Cancelled; break; }
            const uint32_t sy = SourceOf(i, ratioY, newHeight, srcH);
            BYTE* dst = nullptr;
            destination.GetRow(dst, LONG(i)).Take();
            // Equal source rows are always neighbours, so looking one row back is enough. For 4
            // rows from 2, rows 1 and 3 are copies.
            if (int64_t(sy) == previousY) {
                const BYTE* above = nullptr;
                destination.GetRow(above, LONG(i - 1)).Take();
                std::memcpy(dst, above, destination.GetBytesPerRow());
            } else {
                const BYTE* src = nullptr;
                CErrorAutoThrow rs = source.GetRow(src, LONG(sy));
                if (rs.IsError()) { result = rs; break; }
                BuildRow(format, bits, src, dst, steps, newWidth);
                source.ReleaseRow(LONG(sy));
            }
            previousY = sy;
        }
        if (result.IsError()) return result;
        guard.Keep();
        return QERR::Success;
    });
}
