// Resampling one row-iterator image into another of the same pixel format.
#include "QResample.h"
#include <algorithm>
#include <cstring>
#include "QPixelAccess.h"

// Scales the source to the target's size, one target row at a time, by blending four neighbours
// for 8-bit channels and by taking the nearest pixel for the rest. Both views must agree in format
// and in bits per pixel, since a band selection changes only the latter. Rows are borrowed through
// GetRow and handed back at the end of each pass, which is when a converted target row reaches its
// store.
CErrorAutoThrow CIoResample::Apply(CRowIterator& target, const CRowIterator& source) const {
    if (!target.IsAttached() || !source.IsAttached() || target.GetPixelFormat() != source.GetPixelFormat() ||
        target.GetBPP() != source.GetBPP())
        return QERR::InvalidArgument;
    const CQPixelFormat pf(source.GetPixelFormat());
    const int bits = source.GetBPP();
    // Palette indices are not quantities, so blending 3 and 5 into 4 could give an unrelated
    // colour. Channels of 16 bits also take the nearest path, because the blend works on single
    // bytes.
    const bool bilinear = !pf.IsIndexedColor() && pf.GetBitsPerChannel() == 8 && bits >= 8;
    const LONG sw = source.GetWidth(), sh = source.GetHeight(), tw = target.GetWidth(), th = target.GetHeight();
    const int bytes = bits / 8;
    for (LONG y = 0; y < th; ++y) {
        // Pixel centres map onto pixel centres.
        const double fy = std::clamp((y + 0.5) * sh / th - 0.5, 0.0, double(sh - 1));
        // Halving 4 rows puts target row 0 at 0.5, an equal mix of rows 0 and 1. At the last row
        // y1 stays equal to y0.
        const LONG y0 = LONG(fy), y1 = std::min(y0 + 1, sh - 1);
        const double wy = fy - y0;
        BYTE* dst = nullptr;
        const BYTE *r0 = nullptr, *r1 = nullptr;
        CErrorAutoThrow rt = target.GetRow(dst, y);
        if (rt.IsError()) return rt;
        // The product is formed in 64 bits, as row number times height can exceed a LONG.
        const LONG ny = LONG(std::min<int64_t>(sh - 1, int64_t(y) * sh / th));
        const BYTE* nearestRow = nullptr;
        source.GetRow(r0, y0).Take();
        source.GetRow(r1, y1).Take();
        source.GetRow(nearestRow, ny).Take();
        for (LONG x = 0; x < tw; ++x) {
            const double fx = std::clamp((x + 0.5) * sw / tw - 0.5, 0.0, double(sw - 1));
            const LONG x0 = LONG(fx), x1 = std::min(x0 + 1, sw - 1);
            if (!bilinear) {
                const LONG nx = LONG(std::min<int64_t>(sw - 1, int64_t(x) * sw / tw));
                const BYTE* row = nearestRow;
                if (bits < 8) QPutIndex(dst, x, bits, QGetIndex(row, nx, bits));
                else std::memcpy(dst + size_t(x) * bytes, row + size_t(nx) * bytes, size_t(bytes));
                continue;
            }
            const double wx = fx - x0;
            for (int k = 0; k < bytes; ++k) {
                const double top = r0[size_t(x0) * bytes + k] * (1 - wx) + r0[size_t(x1) * bytes + k] * wx;
                const double bottom = r1[size_t(x0) * bytes + k] * (1 - wx) + r1[size_t(x1) * bytes + k] * wx;
                // Adding 0.5 turns the truncating cast into rounding.
                dst[size_t(x) * bytes + k] = BYTE(std::clamp(top * (1 - wy) + bottom * wy + 0.5, 0.0, 255.0));
            }
        }
        // The three numbers may name the same row; releasing a converted row again finds no buffer
        // and does nothing.
        source.ReleaseRow(ny);
        source.ReleaseRow(y1);
        source.ReleaseRow(y0);
        target.ReleaseRow(y);
    }
    return QERR::Success;
}
