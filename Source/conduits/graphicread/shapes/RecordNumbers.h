// Doubles of the module's records made into integers without overflow:
// out-of-range values saturate and NaN gives 0.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace graphicread {

// Toward zero, saturated to the 32-bit range.
inline int32_t SaturatedInt32(double value) noexcept {
    if (std::isnan(value)) return 0;
    constexpr double kLow = double(std::numeric_limits<int32_t>::min());
    constexpr double kHigh = double(std::numeric_limits<int32_t>::max());
    if (value <= kLow) return std::numeric_limits<int32_t>::min();
    if (value >= kHigh) return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// Half away from zero (0.5 added to a value of zero or more, taken from a
// negative one, then toward zero), saturated.
inline int32_t NearestInt32(double value) noexcept {
    return SaturatedInt32(value >= 0.0 ? value + 0.5 : value - 0.5);
}

}  // namespace graphicread
