// What fitting an image to a plug-in format changes: the depth by the
// format's order of preference for the image's depth, and the size into the
// format's largest and smallest image, keeping the aspect ratio.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include "FileFormat.h"
#include "imaging/QDib/QDib.h"

namespace {

using Op = CFileFormatVirtualList::BPPAdjustOp;
using Capability = uint8_t FormatBPPCapabilities::*;

// One choice: the flag the format must have set, and the operation that gets the image there.
struct SPreference {
    Capability capability;
    Op op;
};

// The choices for one image depth, tried from first to last. Each row lists all five capabilities,
// so a format with at least one depth flag set always gets an answer for a depth in the table.
struct SDepthRow {
    unsigned short bits;
    int grey;  // 1 grey, 0 not grey, -1 either
    std::array<SPreference, 5> order;
};

constexpr Capability k1 = &FormatBPPCapabilities::bits1;
constexpr Capability k4 = &FormatBPPCapabilities::bits4;
constexpr Capability kPalette = &FormatBPPCapabilities::bits8Palette;
constexpr Capability kGrey = &FormatBPPCapabilities::bits8Grey;
constexpr Capability k24 = &FormatBPPCapabilities::bits24;

using L = CFileFormatVirtualList;
// A grey 8-bit image and a format that takes only 24 and 1 bit: grey and palette are passed over,
// and 24 bits wins before 1 bit is reached. At most one row matches an image, since only the 8-bit
// depth has two and they differ in grey.
constexpr SDepthRow kDepthRows[] = {
    {1, -1, {{{k1, L::eAdjustNone}, {k4, L::eAdjust1To4Bits}, {kGrey, L::eAdjustToGrey},
              {kPalette, L::eAdjustToPalette}, {k24, L::eAdjustTo24Bits}}}},
    {4, -1, {{{k4, L::eAdjustNone}, {kPalette, L::eAdjustToPalette}, {k24, L::eAdjustTo24Bits},
              {kGrey, L::eAdjustToGrey}, {k1, L::eAdjustTo1Bit}}}},
    {8, 1, {{{kGrey, L::eAdjustNone}, {kPalette, L::eAdjustNone}, {k24, L::eAdjustTo24Bits},
             {k4, L::eAdjustTo4Bits}, {k1, L::eAdjustTo1Bit}}}},
    {8, 0, {{{kPalette, L::eAdjustNone}, {k24, L::eAdjustTo24Bits}, {kGrey, L::eAdjustPaletteToGrey},
             {k4, L::eAdjustTo4Bits}, {k1, L::eAdjustTo1Bit}}}},
    {24, -1, {{{k24, L::eAdjustNone}, {kPalette, L::eAdjust24ToPalette}, {kGrey, L::eAdjust24ToGrey},
               {k4, L::eAdjustTo4Bits}, {k1, L::eAdjustTo1Bit}}}},
};

// A side of a capability size limits only when it is above 0.
double Limit(uint8_t set, int32_t side, double none) { return set && side > 0 ? double(side) : none; }

}  // namespace

CErrorAutoThrow CFileFormat::DetermineDIBBitDepthChanges(const FormatBPPCapabilities& caps, unsigned short bits,
                                                         bool grey, BPPAdjustOp& op) {
    for (const SDepthRow& row : kDepthRows) {
        if (row.bits != bits || (row.grey >= 0 && bool(row.grey) != grey)) continue;
        for (const SPreference& preference : row.order) {
            if (caps.*preference.capability) {
                op = preference.op;
                return QERR::Success;
            }
        }
        // The depth is known but the format set no depth flag, as when its command leaves the
        // preset block alone. The operation is not written.
        return QERR::InvalidArgument;
    }
    return QERR::InvalidArgument;
}

CErrorAutoThrow CFileFormat::DetermineDIBSizeChanges(const FormatSizeCapabilities& caps, const SIZE& size,
                                                     bool& changed, SIZE& newSize) {
    constexpr double kNone = std::numeric_limits<double>::infinity();
    const bool largest = caps.largestSet, smallest = caps.smallestSet;
    if (!largest && !smallest) return QERR::InvalidArgument;
    // Infinity and 0 stand for a side without a limit, so the comparisons below need no special
    // case for it.
    const double maxW = Limit(caps.largestSet, caps.largestWidth, kNone);
    const double maxH = Limit(caps.largestSet, caps.largestHeight, kNone);
    const double minW = Limit(caps.smallestSet, caps.smallestWidth, 0);
    const double minH = Limit(caps.smallestSet, caps.smallestHeight, 0);
    if (largest && smallest && (maxW < minW || maxH < minH)) return QERR::InvalidArgument;

    changed = false;
    // A side of 0 would make the division meaningless, so such an image counts as square.
    const double ratio = size.cx == 0 || size.cy == 0 ? 1.0 : double(size.cx) / double(size.cy);
    double w = size.cx, h = size.cy;
    // The width is fitted first, then the height, each time recomputing the other side. For 4000
    // by 2000 within 1000 by 400, the width gives 1000 by 500, and the height then gives 800 by
    // 400.
    if (largest) {
        if (maxW < w) {
            w = maxW;
            h = std::trunc(maxW / ratio);
        }
        if (maxH < h) {
            h = maxH;
            w = std::trunc(maxH * ratio);
        }
        w = std::min(w, maxW);
        h = std::min(h, maxH);
        // Here each side is lifted on its own and the ratio may be lost: 4000 by 100 within 1000
        // by 1000 shrinks to 1000 by 25, and a smallest height of 50 makes it 1000 by 50. The
        // earlier check that the limits do not cross keeps this from exceeding the largest size.
        if (smallest) {
            w = std::max(w, minW);
            h = std::max(h, minH);
        }
    } else {
        // With only a smallest size the image grows in proportion: 10 by 20 against 40 by 40
        // becomes 40 by 80.
        if (minW > w) {
            w = minW;
            h = std::trunc(minW / ratio);
        }
        if (minH > h) {
            h = minH;
            w = std::trunc(minH * ratio);
        }
        w = std::max(w, minW);
        h = std::max(h, minH);
    }
    // A side the ratio rounds to nothing keeps one pixel.
    w = std::max(w, 1.0);
    h = std::max(h, 1.0);
    if (w == double(size.cx) && h == double(size.cy)) return QERR::Success;
    // Only a changed size is held to this bound, and it must be checked before the conversion to
    // LONG.
    if (w > double(kQDibMaxDimension) || h > double(kQDibMaxDimension)) return QERR::InvalidArgument;
    changed = true;
    newSize = SIZE{LONG(w), LONG(h)};
    return QERR::Success;
}
