// Small services on 8-bit masks and alpha images: where a mask is not fully
// opaque, and flattening an image onto white by its alpha.
#include <cstring>
#include "Compositor.h"
#include "requests/support/OperationGuard.h"

namespace {
// First and last byte other than 255 in a row, compared eight bytes at a time.
bool FindNonOpaque(const BYTE* row, LONG width, LONG& first, LONG& last) {
    // Two scans close in from the ends. The forward one skips words of eight 255s, then steps by
    // byte to the first other value, so x is exact. With 20 bytes of which only byte 3 is not 255,
    // x stops at 3, y goes 20, 12, 4, and both first and last come out as 3.
    LONG x = 0;
    constexpr uint64_t kOpaque = ~uint64_t(0);
    for (; x + 8 <= width; x += 8) {
        uint64_t word;
        // The copy lets the word start at any address, and all-ones compares equal in either byte
        // order.
        std::memcpy(&word, row + x, 8);
        if (word != kOpaque) break;
    }
    for (; x < width && row[x] == 255; ++x) {}
    if (x >= width) return false;
    first = x;
    // Going back, a word is read only while it starts at or after x. The byte loop that follows
    // needs no bounds test, since row[x] is known not to be 255 and stops it.
    LONG y = width;
    for (; y - 8 >= x; y -= 8) {
        uint64_t word;
        std::memcpy(&word, row + y - 8, 8);
        if (word != kOpaque) break;
    }
    while (row[y - 1] == 255) --y;
    last = y - 1;
    return true;
}
}  // namespace

namespace {
CErrorAutoThrow FindBounds(const CRowIterator& mask, RECT* bounds) {
    if (!mask.IsAttached() || mask.GetBPP() != 8 || !bounds) return QERR::InvalidArgument;
    // This stays all zero for a fully opaque or zero-height mask. The caller's rectangle is
    // written only after the last row, so a failed row leaves it untouched.
    RECT r{0, 0, 0, 0};
    bool any = false;
    for (LONG y = 0; y < mask.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        CErrorAutoThrow rc = mask.GetRow(row, y);
        if (rc.IsError()) return rc;
        LONG first, last;
        if (FindNonOpaque(row, mask.GetWidth(), first, last)) {
            // Rows come in rising order, so the first hit fixes top for good. Columns 4-6 in row 2
            // and 1-3 in row 5 give (4, 2, 7, 3), then (1, 2, 7, 6).
            if (!any) { r = {first, y, last + 1, y + 1}; any = true; }
            r.left = std::min(r.left, first);
            r.right = std::max(r.right, last + 1);
            r.bottom = y + 1;
        }
        mask.ReleaseRow(y);
    }
    *bounds = r;
    return QERR::Success;
}

CErrorAutoThrow Matte(CRowIterator& image, const CRowIterator& alpha) {
    if (!image.IsAttached() || !alpha.IsAttached()) return QERR::InvalidArgument;
    if (alpha.GetWidth() != image.GetWidth() || alpha.GetHeight() != image.GetHeight()) return QERR::InvalidArgument;
    int channels, sampleBits;
    switch (image.GetPixelFormat()) {
    case eQPF_8BitGrey: channels = 1; sampleBits = 8; break;
    case eQPF_24BitRGB: channels = 3; sampleBits = 8; break;
    case eQPF_16BitGrey: channels = 1; sampleBits = 16; break;
    case eQPF_48BitRGB: channels = 3; sampleBits = 16; break;
    default: return QERR::Success;  // other formats are left as they are
    }
    // The loops index alpha by the image's sample width, so a different depth would misread the
    // row.
    if (alpha.GetBPP() != sampleBits) return QERR::InvalidArgument;
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        BYTE* row = nullptr;
        const BYTE* a = nullptr;
        CErrorAutoThrow ri = image.GetRow(row, y);
        if (ri.IsError()) return ri;
        CErrorAutoThrow ra = alpha.GetRow(a, y);
        if (ra.IsError()) { image.ReleaseRow(y); return ra; }
        for (LONG x = 0; x < image.GetWidth(); ++x) {
            if (sampleBits == 8) {
                uint32_t av = a[x];
                if (av == 255) continue;
                for (int k = 0; k < channels; ++k) {
                    BYTE& p = row[size_t(x) * channels + k];
                    // Adding 128 and folding the high byte back in divides by 255 with rounding,
                    // without a division. Sample 100 at alpha 128 gives t = 45313 and the result
                    // 177; alpha 0 gives 255.
                    uint32_t t = p * av + 255 * (255 - av) + 128;
                    p = BYTE(((t >> 8) + t) >> 8);
                }
            } else {
                uint32_t av = uint32_t(a[2 * x]) | (uint32_t(a[2 * x + 1]) << 8);
                if (av == 65535) continue;
                for (int k = 0; k < channels; ++k) {
                    BYTE* s = row + (size_t(x) * channels + k) * 2;
                    uint32_t p = uint32_t(s[0]) | (uint32_t(s[1]) << 8);
                    // The sum just fits 32 unsigned bits: at most 65535 * 65535 + 32768 =
                    // 4294868993, and adding t >> 16 still stays below 2^32. A larger rounding
                    // term could wrap.
                    uint32_t t = p * av + 65535u * (65535u - av) + 32768u;
                    uint32_t v = ((t >> 16) + t) >> 16;
                    s[0] = BYTE(v & 0xFF);
                    s[1] = BYTE(v >> 8);
                }
            }
        }
        alpha.ReleaseRow(y);
        image.ReleaseRow(y);
    }
    return QERR::Success;
}
}  // namespace

CErrorAutoThrow GetMaskNonOpaqueBounds(const CRowIterator& mask, RECT* bounds) {
    return nexa::Guarded(nexa::kRequestFailures, [&] { return FindBounds(mask, bounds); });
}

// The flag follows from the rectangle: one byte below 255 makes right at least left + 1, while an
// opaque mask leaves both at 0. On failure nonOpaque is not written.
CErrorAutoThrow GetMaskNonOpaqueBounds(const CRowIterator& mask, RECT* bounds, BOOL* nonOpaque) {
    if (!nonOpaque || !bounds) return QERR::InvalidArgument;
    CErrorAutoThrow rc = GetMaskNonOpaqueBounds(mask, bounds);
    if (rc.IsError()) return rc;
    *nonOpaque = bounds->right > bounds->left ? TRUE : FALSE;
    return QERR::Success;
}

CErrorAutoThrow MatteOntoWhite(CRowIterator& image, const CRowIterator& alpha) {
    return nexa::Guarded(nexa::kRequestFailures, [&] { return Matte(image, alpha); });
}
