// Canvas expansion: the source placed inside four margins of a fill colour.
// One fill row is made and copied to every margin row; source rows are laid
// at exact pixel positions, shifted bit by bit or nibble by nibble when the
// left margin does not fall on a byte.
#include <algorithm>
#include <cstring>
#include <vector>
#include "DestinationGuard.h"
#include "QImageServices.h"
#include "QPixelAccess.h"
#include "imaging/QDib/QDib.h"
#include "requests/support/OperationGuard.h"

namespace {

// Brings one dimension under the cap, taking the excess from both margins in
// proportion (or all from the first when the second is 0). False when a
// margin would have to become negative.
bool CapDimension(int64_t size, int64_t& first, int64_t& second, int64_t& total) {
    total = size + first + second;
    if (total <= kQDibMaxDimension) return true;
    const int64_t excess = total - kQDibMaxDimension;
    if (second != 0) {
        first -= (excess * first) / (first + second);
        second = kQDibMaxDimension - size - first;
    } else {
        first -= excess;
    }
    total = kQDibMaxDimension;
    return first >= 0 && second >= 0;
}

// One destination row of fill pixels.
std::vector<BYTE> FillRow(const CRowIterator& destination, CColorRef fill) {
    const LONG width = destination.GetWidth();
    const int bits = destination.GetBPP();
    std::vector<BYTE> row(destination.GetBytesPerRow(), 0);
    BYTE red, green, blue;
    fill.GetRGB(red, green, blue);
    WORD r16, g16, b16;
    fill.GetRGB16(r16, g16, b16);
    std::vector<BYTE> pixel;
    switch (bits) {
    case 1: case 4: {
        int value = bits == 1 ? (red != 0) : std::min<int>(red, 15);
        for (LONG x = 0; x < width; ++x) QPutIndex(row.data(), x, bits, value);
        return row;
    }
    case 8: {
        int index = destination.GetPixelFormat() == eQPF_8BitGrey ? red : LocateColorInPal(destination, red, green, blue, false);
        pixel = {BYTE(std::max(index, 0))};
        break;
    }
    case 16: pixel = {BYTE(r16 & 0xFF), BYTE(r16 >> 8)}; break;
    case 24: pixel = {blue, green, red}; break;
    case 32: pixel = {blue, green, red, 0}; break;
    case 48:
        pixel = {BYTE(b16 & 0xFF), BYTE(b16 >> 8), BYTE(g16 & 0xFF), BYTE(g16 >> 8), BYTE(r16 & 0xFF), BYTE(r16 >> 8)};
        break;
    default: return row;
    }
    for (LONG x = 0; x < width; ++x) std::memcpy(row.data() + size_t(x) * pixel.size(), pixel.data(), pixel.size());
    return row;
}

}  // namespace

CErrorAutoThrow ExpandDIBCanvas(CStatusControl* status, const CRowIterator& source, CRowIterator& destination,
                                const LONG margins[4], CColorRef fill) {
    CDestinationGuard guard(destination);
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!source.IsAttached() || !margins || &source == &destination) return QERR::InvalidArgument;
        const EQPixelFormat format = source.GetPixelFormat();
        if (CQPixelFormat(format).HasAlpha() || source.GetBPP() != CQPixelFormat(format).GetBitsPerPixel())
            return QERR::InvalidArgument;
        int64_t left = margins[0], bottom = margins[1], right = margins[2], top = margins[3];
        if (left < 0 || bottom < 0 || right < 0 || top < 0) return QERR::InvalidArgument;
        const int64_t width = source.GetWidth(), height = source.GetHeight();
        int64_t newWidth, newHeight;
        if (!CapDimension(width, left, right, newWidth) || !CapDimension(height, bottom, top, newHeight))
            return QERR::InvalidArgument;

        const RGBQUAD* palette = source.GetPalette();
        CErrorAutoThrow rc = destination.Create(LONG(newWidth), LONG(newHeight), format, nullptr,
                                                reinterpret_cast<const BYTE*>(palette),
                                                palette ? source.GetPaletteCount() : -1);
        if (rc.IsError()) return rc;

        const int bits = destination.GetBPP();
        const std::vector<BYTE> fillRow = FillRow(destination, fill);
        auto report = [&](LONG percent) { return status && status->SetProgress(percent) != 0; };
        auto fillRows = [&](int64_t from, int64_t to) {  // the last row is filled, the rows above copy it
            for (int64_t y = to - 1; y >= from; --y) {
                BYTE* row = nullptr;
                destination.GetRow(row, LONG(y)).Take();
                std::memcpy(row, fillRow.data(), fillRow.size());
            }
        };
        if (status) status->SetProgressRange(100);

        fillRows(newHeight - bottom, newHeight);
        if (report(25)) return QERR::Cancelled;

        const bool byteAligned = (left * bits) % 8 == 0;
        for (int64_t y = 0; y < height; ++y) {
            const BYTE* src = nullptr;
            BYTE* dst = nullptr;
            CErrorAutoThrow rs = source.GetRow(src, LONG(y));
            if (rs.IsError()) return rs;
            destination.GetRow(dst, LONG(y + top)).Take();
            std::memcpy(dst, fillRow.data(), fillRow.size());
            if (bits >= 8 || byteAligned) {
                std::memcpy(dst + (left * bits) / 8, src, size_t((width * bits + 7) / 8));
                // A partial last source byte must not cover fill pixels after it.
                if (bits < 8)
                    for (int64_t x = left + width; x < std::min<int64_t>(newWidth, ((left * bits) / 8 + (width * bits + 7) / 8) * 8 / bits); ++x)
                        QPutIndex(dst, LONG(x), bits, QGetIndex(fillRow.data(), LONG(x), bits));
            } else {
                for (int64_t x = 0; x < width; ++x) QPutIndex(dst, LONG(left + x), bits, QGetIndex(src, LONG(x), bits));
            }
            source.ReleaseRow(LONG(y));
        }
        if (report(75)) return QERR::Cancelled;

        fillRows(0, top);
        if (report(100)) return QERR::Cancelled;
        guard.Keep();
        return QERR::Success;
    });
}
