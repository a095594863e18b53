// Copying a rectangle of one image (or its selected bands) into another.
#include <algorithm>
#include <cstring>
#include "QPixelAccess.h"
#include "QRowIterator.h"

// Copies a rectangle of pixels between two images of equal depth, clipping it to both first. Only
// the depth must match: palettes and formats are not compared, so indices arrive unchanged and
// take their meaning from the target's palette. Rows are fetched, copied and released one at a
// time, so an error midway leaves the earlier rows already written.
CErrorAutoThrow RowIterator_CopyRect(const CRowIterator& source, CRowIterator& target, const RECT* sourceRect,
                                     LONG targetX, LONG targetY) {
    if (!source.IsAttached() || !target.IsAttached()) return QERR::InvalidArgument;
    int bits = source.GetBPP();
    if (bits != target.GetBPP() || bits == 0) return QERR::InvalidArgument;
    RECT r = sourceRect ? *sourceRect : RECT{0, 0, source.GetWidth(), source.GetHeight()};
    // Clipping is done in 64 bits so that extreme rectangle or target coordinates cannot overflow.
    int64_t left = std::max<int64_t>(r.left, 0), top = std::max<int64_t>(r.top, 0);
    int64_t right = std::min<int64_t>(r.right, source.GetWidth()), bottom = std::min<int64_t>(r.bottom, source.GetHeight());
    // What is cut off at the left or top moves the target equally: left = -5 with targetX = 10
    // starts at source 0 and target 15.
    int64_t tx = targetX + (left - r.left), ty = targetY + (top - r.top);
    // A negative target position skips source pixels instead: tx = -3 adds 3 to left.
    if (tx < 0) { left -= tx; tx = 0; }
    if (ty < 0) { top -= ty; ty = 0; }
    right = std::min<int64_t>(right, left + (target.GetWidth() - tx));
    bottom = std::min<int64_t>(bottom, top + (target.GetHeight() - ty));
    // Nothing left to copy counts as success.
    if (right <= left || bottom <= top) return QERR::Success;
    LONG count = LONG(right - left);
    for (int64_t y = top; y < bottom; ++y) {
        const BYTE* src = nullptr;
        BYTE* dst = nullptr;
        CErrorAutoThrow rs = source.GetRow(src, LONG(y), 0);
        if (rs.IsError()) return rs;
        CErrorAutoThrow rt = target.GetRow(dst, LONG(ty + (y - top)), 0);
        if (rt.IsError()) { source.ReleaseRow(LONG(y)); return rt; }
        if (bits >= 8) {
            size_t bytes = size_t(bits / 8);
            std::memmove(dst + size_t(tx) * bytes, src + size_t(left) * bytes, size_t(count) * bytes);
        } else {
            // Pixels smaller than a byte may start mid-byte on either side, so they move one by
            // one.
            for (LONG x = 0; x < count; ++x)
                QPutIndex(dst, LONG(tx) + x, bits, QGetIndex(src, LONG(left) + x, bits));
        }
        target.ReleaseRow(LONG(ty + (y - top)));
        source.ReleaseRow(LONG(y));
    }
    return QERR::Success;
}

CErrorAutoThrow PixelIterator_CopyRect(const CRowIterator& source, CRowIterator& target, const RECT* sourceRect,
                                       LONG targetX, LONG targetY) {
    return RowIterator_CopyRect(source, target, sourceRect, targetX, targetY);
}
