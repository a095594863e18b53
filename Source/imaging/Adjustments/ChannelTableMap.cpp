// The channel-table map: one byte at a time, or 64 at a time with the byte
// permutes of processors that have them (checked once, at run time), where
// each table is four registers and every channel is looked up across the
// whole vector and kept on its own lanes.
#include "ChannelTableMap.h"
#include <immintrin.h>
#include <cstddef>

namespace {

void MapScalar(BYTE* p, size_t bytes, int px, const BYTE* const tables[3]) {
    if (px == 1) {
        for (size_t i = 0; i < bytes; ++i) p[i] = tables[0][p[i]];
        return;
    }
    for (size_t i = 0; i + 3 <= bytes; i += 3) {
        p[i] = tables[0][p[i]];
        p[i + 1] = tables[1][p[i + 1]];
        p[i + 2] = tables[2][p[i + 2]];
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define NEXA_TARGET_BYTE_PERMUTES __attribute__((target("avx512f,avx512bw,avx512vbmi")))

struct Table64 {
    __m512i quarter[4];
};

NEXA_TARGET_BYTE_PERMUTES inline __m512i Look(const Table64& t, __m512i x) {
    const __m512i low = _mm512_permutex2var_epi8(t.quarter[0], x, t.quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(t.quarter[2], x, t.quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

// Maps whole blocks of 192 bytes (three vectors, so a block starts on a
// pixel) and returns the bytes done; the caller finishes one at a time.
NEXA_TARGET_BYTE_PERMUTES size_t MapByPermutes(BYTE* p, size_t bytes, int px, const BYTE* const tables[3]) {
    Table64 t[3];
    for (int k = 0; k < px; ++k)
        for (int q = 0; q < 4; ++q) t[k].quarter[q] = _mm512_loadu_si512(tables[k] + 64 * q);
    // The vector at byte 64 * s of a block starts on channel s; its lanes of
    // channel k are those with (s + i) % 3 == k.
    __mmask64 lanes[3][3] = {};
    for (int s = 0; s < 3; ++s)
        for (int k = 1; k < 3; ++k) {
            uint64_t m = 0;
            for (int i = 0; i < 64; ++i) m |= uint64_t((s + i) % 3 == k) << i;
            lanes[s][k] = m;
        }
    size_t i = 0;
    for (; i + 192 <= bytes; i += 192)
        for (int s = 0; s < 3; ++s) {
            BYTE* at = p + i + 64 * s;
            const __m512i x = _mm512_loadu_si512(at);
            __m512i out = Look(t[0], x);  // every lane, then channels 1 and 2 over their own
            if (px == 3) {
                out = _mm512_mask_mov_epi8(out, lanes[s][1], Look(t[1], x));
                out = _mm512_mask_mov_epi8(out, lanes[s][2], Look(t[2], x));
            }
            _mm512_storeu_si512(at, out);
        }
    return i;
}

bool HasBytePermutes() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
}
#endif

}  // namespace

void MapChannelTables(BYTE* pixels, int32_t count, int bytesPerPixel, const BYTE* const tables[3]) {
    if (count < 1) return;
    const size_t bytes = size_t(count) * size_t(bytesPerPixel);
    size_t done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasBytePermutes()) done = MapByPermutes(pixels, bytes, bytesPerPixel, tables);
#endif
    MapScalar(pixels + done, bytes - done, bytesPerPixel, tables);
}
