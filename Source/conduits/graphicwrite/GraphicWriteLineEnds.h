// The line-end codes of a stroke record, by the host's style names.
#pragma once
#include <cstdint>
#include "conduits/graphicread/shapes/LineEndStyles.h"

enum ELineEnd : uint32_t {
    eLE_Butt = 0,
    eLE_Round = 1,
    eLE_Square = 2,
    eLE_Arrow = 3,
    eLE_CadArrow = 4,
    eLE_CadCurvedTipArrow = 5,
    eLE_RingBaseArrow = 6,
    eLE_FluerDelis = 7,
    eLE_Football = 8,
    eLE_XR71Arrow = 9,
    eLE_Lilly = 10,
    eLE_Pineapple = 11,
    eLE_Ball = 12,
    eLE_Tulip = 13,
    eLE_Diamond = 14,
    eLE_Count = 15,
};
static_assert(eLE_Count == graphicread::kLineEndStyleCount);

// The host's cap values swap round and square against the record's codes
// (the same swap the names table carries); unknown values are butt ends.
constexpr ELineEnd LineEndOfCap(int32_t cap) noexcept {
    return cap < 0 ? eLE_Butt : ELineEnd(graphicread::MapLineEndStyle(uint32_t(cap)));
}
