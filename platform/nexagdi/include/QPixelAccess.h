// Reading and writing one index of a packed 1-, 4- or 8-bit row.
#pragma once
#include "wintypes.h"

inline int QGetIndex(const BYTE* row, LONG x, int bits) noexcept {
    switch (bits) {
    // The leftmost pixel is the top bit: x = 10 reads byte 1, bit 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default: return row[x];
    }
}

// Only the low bits of value that fit the depth are stored. At 1 and 4 bits the byte is read,
// masked and rewritten, so neighbouring pixels keep their values.
inline void QPutIndex(BYTE* row, LONG x, int bits, int value) noexcept {
    switch (bits) {
    case 1: {
        BYTE bit = BYTE(0x80 >> (x & 7));
        row[x >> 3] = BYTE((row[x >> 3] & ~bit) | ((value & 1) ? bit : 0));
        break;
    }
    case 4:
        if (x & 1) row[x >> 1] = BYTE((row[x >> 1] & 0xF0) | (value & 0x0F));
        else row[x >> 1] = BYTE((row[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
        break;
    default: row[x] = BYTE(value); break;
    }
}
