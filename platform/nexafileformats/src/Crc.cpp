// CRC-32 over a byte run, table-driven.
#include <array>
#include "QFFCrc.h"

namespace {
// Computes CRC-32 by table: MakeTable runs the reflected polynomial over each byte value at
// compile time, so CalculateCrc needs one lookup per byte.
constexpr std::array<DWORD, 256> MakeTable() {
    std::array<DWORD, 256> table{};
    for (DWORD i = 0; i < 256; ++i) {
        DWORD c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<DWORD, 256> kTable = MakeTable();
}  // namespace

DWORD CalculateCrc(const void* data, size_t bytes) {
    // The loop would also give 0 for no bytes, since 0xFFFFFFFF ^ 0xFFFFFFFF is 0.
    if (!data || bytes == 0) return 0;
    const auto* p = static_cast<const BYTE*>(data);
    DWORD crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < bytes; ++i) crc = kTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
