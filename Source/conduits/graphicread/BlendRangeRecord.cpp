// The host's blend-range record, built by the compositor's own ramp rule.
#include "conduits/graphicread/BlendRangeRecord.h"
#include "imaging/Compositor/BlendRamp.h"

namespace {
constexpr SBlendRangePoints kIdentityPoints{0, 0, 255, 255};
}

SBlendRanges* InitBlendRanges(SBlendRanges* ranges) {
    if (!ranges) return nullptr;
    for (SBlendRangeChannel& channel : ranges->ranges) channel = {kIdentityPoints, kIdentityPoints};
    // The points must be in place first, because the build reads them to make the tables.
    BuildBlendRanges(ranges);
    return ranges;
}

void BuildBlendRanges(SBlendRanges* ranges) {
    if (!ranges) return;
    // The points go over as raw bytes, so a changed record size has to stop compilation here
    // instead of shifting the fields.
    static_assert(sizeof(ranges->ranges) == 40, "the compositor reads the 40-byte point record");
    BuildBlendRangeTables(reinterpret_cast<const BYTE*>(ranges->ranges), &ranges->tables);
}
