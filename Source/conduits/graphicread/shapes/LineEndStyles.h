// The line-end styles the host names, and the file's style codes mapped
// onto them.
#pragma once
#include <cstdint>
#include "wintypes.h"

namespace graphicread {

// Indexed by MapLineEndStyle's answer.
inline constexpr const WCHAR* kLineEndNames[] = {
    u"Butt",       u"Square",    u"Round",         u"Arrow",      u"CadArrow",
    u"CadCurvedTipArrow", u"RingBaseArrow", u"FluerDelis", u"Football", u"XR71Arrow",
    u"Lilly",      u"Pineapple", u"Ball",          u"Tulip",      u"Diamond",
};
inline constexpr uint32_t kLineEndStyleCount = sizeof(kLineEndNames) / sizeof(kLineEndNames[0]);
static_assert(kLineEndStyleCount == 15);

// The file swaps the codes of the square and round ends; codes the table
// does not hold become the butt end.
constexpr uint32_t MapLineEndStyle(uint32_t code) noexcept {
    if (code == 1) return 2;
    if (code == 2) return 1;
    return code < kLineEndStyleCount ? code : 0;
}

constexpr const WCHAR* LineEndName(uint32_t code) noexcept { return kLineEndNames[MapLineEndStyle(code)]; }

}  // namespace graphicread
