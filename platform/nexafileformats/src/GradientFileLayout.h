// What the gradient file's reader and writer share: its signature, version
// and the width of each field.
#pragma once
#include <cstdint>
#include <cstring>

namespace nexa::grd {

constexpr char kSignature[4] = {'Q', 'G', 'R', 'D'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderBytes = 8;
constexpr size_t kColorStopBytes = 12;
constexpr size_t kTransparencyStopBytes = 6;

inline uint16_t ReadU16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }
inline uint32_t ReadU32(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

}  // namespace nexa::grd
