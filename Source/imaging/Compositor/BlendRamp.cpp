// The ramp rule. All arithmetic is in double precision and goes on with the
// infinities and not-a-numbers that equal points produce; a level that is
// not finite stores 0. Entries are only ever written inside the table.
#include "BlendRamp.h"
#include <cmath>
#include <cstring>

namespace {
// Slope used when the two points of an edge coincide: one step overshoots 100 and MinKeepNaN cuts
// it back, so the edge is a jump. For c == d it also avoids a division by zero.
constexpr double kSteep = 2147483647.0;

BYTE StoreLevel(double v) {
    if (!std::isfinite(v)) return 0;
    // Level 100 gives 255 and level 50 gives 127. The tiny excess over 255 keeps a level summed a
    // hair too low from being truncated to the byte below.
    return static_cast<BYTE>(static_cast<int64_t>(std::trunc(v * 255.00000001 / 100.0)));
}
// min(top, z) and max(0, z) that hand a not-a-number on.
double MinKeepNaN(double top, double z) { return std::isnan(z) ? z : (z < top ? z : top); }
double MaxKeepNaN(double z) { return std::isnan(z) ? z : (z > 0 ? z : 0); }
// A bound as a table position: truncated, kept within 0 to 256.
long Pos(double v) {
    if (std::isnan(v)) return 0;
    double t = std::trunc(v);
    return t < 0 ? 0 : t > 256 ? 256 : static_cast<long>(t);
}

struct Writer {
    BYTE* ramp;
    long i = 0;
    // Advances i even when nothing is stored, so a loop waiting for a position still ends.
    void Put(double v) {
        if (i >= 0 && i < 256) ramp[i] = StoreLevel(v);
        ++i;
    }
};
}  // namespace

void BuildBlendRamp(BYTE* ramp, BYTE a, BYTE b, BYTE c, BYTE d) {
    const bool inverted = a > d;
    double v = inverted ? 100.0 : 0.0;
    // The rise reaches 100 at b itself: a = 0 and b = 9 give a step of 10, so entries 0 to 8 hold
    // levels 10 to 90 and entry 9 holds 100.
    const double s1 = (b == a) ? kSteep : 100.0 / (double(b) + 1.0 - double(a));
    const double s2 = (c == d) ? -kSteep : 100.0 / (double(c) - double(d));
    // The rising line through (a, 0) and the falling line through (d, 0) cross at x, with height
    // y. A height within 0 to 100 means the edges meet before a full plateau, so y becomes the
    // peak.
    const double x = (s1 * a - s2 * d) / (s1 - s2);
    const double y = s1 * x - s1 * a;

    double top, p, q, r, t;
    if (y >= 0 && y <= 100) {
        top = y; p = a; q = std::trunc(x + 0.5); r = q; t = d;
    } else if (!inverted) {
        top = 100; p = a; q = b; r = c; t = d;
    } else {
        // Inverted points swap the order of the edges: full up to c, falling to d, zero until a,
        // then rising to b.
        top = 100; p = c; q = d; r = a; t = b;
    }

    Writer w{ramp};
    const long start = Pos(p);
    while (w.i < start) w.Put(v);
    if (!inverted) {
        for (long end = Pos(q); w.i < end;) { v = MinKeepNaN(top, v + s1); w.Put(v); }
        v = MinKeepNaN(top, v + s1);
    } else {
        const double f = v / (p - q - 1);
        for (long end = Pos(q); w.i <= end && w.i < 256;) { w.Put(v); v = MaxKeepNaN(v + f); }
    }
    if (r > w.i)
        for (long end = Pos(r); w.i < end;) w.Put(v);
    if (!inverted) {
        // Taken before t moves: with r == t the divisor is -1 and the level drops to 0 in one
        // step, while the moved t would give -2 and leave a half-level entry.
        const double f = v / (r - t - 1);
        if (r == t && t < 255) t += 1;
        for (long end = Pos(t); w.i <= end && w.i < 256;) { w.Put(v); v = MaxKeepNaN(v + f); }
    } else {
        for (long end = Pos(t); w.i < end;) { v = MinKeepNaN(top, v + s1); w.Put(v); }
        v = MinKeepNaN(top, v + s1);
    }
    while (w.i < 256) w.Put(v);
}

int BuildBlendRangeTables(const BYTE* record40, SBlendRangeTables* tables) {
    if (!tables) return 0;
    tables->activeCount = 0;
    // Ramps of 255 leave a product unchanged, so identity ranges skipped below, or a null record,
    // still hold usable tables.
    std::memset(tables->rampsThis, 255, sizeof(tables->rampsThis));
    std::memset(tables->rampsUnder, 255, sizeof(tables->rampsUnder));
    std::memset(tables->identityThis, 1, sizeof(tables->identityThis));
    std::memset(tables->identityUnder, 1, sizeof(tables->identityUnder));
    if (!record40) return 0;
    for (int k = 0; k < 5; ++k) {
        for (int side = 0; side < 2; ++side) {
            const BYTE* pt = record40 + 8 * k + 4 * side;
            BYTE* flag = side == 0 ? &tables->identityThis[k] : &tables->identityUnder[k];
            BYTE* ramp = side == 0 ? tables->rampsThis[k] : tables->rampsUnder[k];
            if (pt[0] == 0 && pt[1] == 0 && pt[2] == 255 && pt[3] == 255) {
                *flag = 1;
                continue;
            }
            BuildBlendRamp(ramp, pt[0], pt[1], pt[2], pt[3]);
            *flag = 0;
            ++tables->activeCount;
        }
    }
    return tables->activeCount;
}
