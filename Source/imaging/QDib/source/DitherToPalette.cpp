// Dither to a palette: makes a 1-, 4-, 8- or 24-bit image from a source by
// plain nearest colour, ordered dithering with a 16 x 16 threshold matrix,
// or error diffusion with an adjustable strength; a 24-bit target is instead
// reduced to 5-6-5 or 5-5-5 levels. Ordered results against a caller's
// palette become its nearest entries, so the indices match the palette. Rows are worked from the last to the
// first, so the error of row y reaches row y - 1. Each path is one row
// producer, picked from a table by kind, source depth and target depth;
// combinations the table does not list are refused (101), as are a colour
// count of 0 and unattached or unreadable sources. The destination is
// destroyed on every failure. The caller's source is read through a view of
// its own, so its band selection is never touched.
#include <algorithm>
#include <cstring>
#include <memory>
#include "DestinationGuard.h"
#include "DitherTables.h"
#include "QNearestColor.h"
#include "QPixelAccess.h"
#include "imaging/QDib/QDib.h"
#include "requests/support/MovableBlock.h"
#include "requests/support/OperationGuard.h"

namespace {
using namespace dither;

// Turns source rows into rows of palette indices or reduced 24-bit pixels. DitherDIBToPalette
// checks the request, creates the destination, fills one SDitherState with matching colours,
// tables and error rows, then calls the producer that FindPath chose once per row. The palette
// producers read pixels through SourceColour, pick an index by nearest match or by threshold, and
// store it with Put. The diffusion producers also leave error for the next row in the shared
// state, so the state must be complete before the first row and the rows must keep their fixed
// order.
struct SDitherState {
    LONG width = 0;
    int targetBits = 0;
    int preQuantise = 0;
    int colorCount = 0;
    BYTE match[256 * 3] = {};  // blue, green, red
    SQColorLookupCache* cache = nullptr;
    // Source palette for indexed sources, widened to 256 entries, black past its count.
    RGBQUAD sourcePalette[256] = {};
    bool sourceIsGrey = false;
    std::array<BYTE, 256> threshold{};
    Levels levels;
    ErrorSplit split;
    uint32_t eff = 100, factor = 256;
    // Both rows hold width + 2 pixels of three channels, blue first. Pixel x sits at slot x + 1,
    // so slot 0 takes the error that falls left of the row and the last slot the error that falls
    // right of it.
    int16_t* errFirst = nullptr;
    int16_t* errSecond = nullptr;
    // With a caller's palette, an ordered result (a cube or 16-colour index)
    // becomes the caller's entry nearest to that index's colour.
    bool remapOrdered = false;
    std::array<BYTE, 256> orderedToCaller{};

    // The search is given the first colorCount entries of match, so both must be set before the
    // first call. r, g and b have to lie within 0 to 255 already, because the cast to BYTE would
    // wrap them.
    int Nearest(int r, int g, int b) const {
        return LocateNearestColor(BYTE(r), BYTE(g), BYTE(b), match, colorCount, 3, cache);
    }
    int Ordered(int index) const { return remapOrdered ? orderedToCaller[size_t(index)] : index; }
};

typedef void (*RowProducer)(SDitherState& s, const BYTE* src, BYTE* out, LONG y);

// The colour of source pixel x, by source depth.
template <int SourceBits>
inline void SourceColour(const SDitherState& s, const BYTE* src, LONG x, int& r, int& g, int& b) {
    if constexpr (SourceBits == 24) {
        b = src[3 * x]; g = src[3 * x + 1]; r = src[3 * x + 2];
    } else {
        int index = SourceBits == 8 ? src[x] : QGetIndex(src, x, 4);
        // Without a palette an 8-bit sample is the grey level itself, and there are no palette
        // colours to look up.
        if (s.sourceIsGrey && SourceBits == 8) { r = g = b = index; return; }
        const RGBQUAD& e = s.sourcePalette[index];
        r = e.rgbRed; g = e.rgbGreen; b = e.rgbBlue;
    }
}

// Places index v of pixel x; a byte's first pixel clears the byte.
inline void Put(BYTE* out, LONG x, int bits, int v) {
    // The row buffer is reused, so a byte must lose the previous row's bits before its first index
    // goes in. At 4 bits, x = 6 clears byte 3 and x = 7 leaves it alone. This needs pixels written
    // in rising x.
    if (bits < 8 && x % (8 / bits) == 0) out[x / (8 / bits)] = 0;
    QPutIndex(out, x, bits, v);
}

template <int SourceBits>
void NearestRow(SDitherState& s, const BYTE* src, BYTE* out, LONG) {
    for (LONG x = 0; x < s.width; ++x) {
        int r, g, b;
        SourceColour<SourceBits>(s, src, x, r, g, b);
        Put(out, x, s.targetBits, s.Nearest(r, g, b));
    }
}

void PreQuantiseRow(SDitherState& s, const BYTE* src, BYTE* out, LONG) {
    // FindPath lets only 15 and 16 through to this producer; 16 gives green the extra bit.
    const bool sixGreen = s.preQuantise == 16;
    for (LONG x = 0; x < s.width; ++x) {
        out[3 * x] = Quantise5(src[3 * x]);
        out[3 * x + 1] = sixGreen ? Quantise6(src[3 * x + 1]) : Quantise5(src[3 * x + 1]);
        out[3 * x + 2] = Quantise5(src[3 * x + 2]);
    }
}

template <int SourceBits>
void OrderedCubeRow(SDitherState& s, const BYTE* src, BYTE* out, LONG y) {
    for (LONG x = 0; x < s.width; ++x) {
        int c[3];
        SourceColour<SourceBits>(s, src, x, c[0], c[1], c[2]);  // red, green, blue
        // The matrix repeats every 16 pixels both ways and is indexed column first: x = 18, y = 5
        // reads entry 16 * 2 + 5 = 37.
        const int t = s.threshold[size_t(16 * (x % 16) + (y % 16))];
        int level[3];
        // A channel goes up one level where its remainder beats the threshold, so over a flat area
        // the share of raised pixels grows with the remainder.
        for (int k = 0; k < 3; ++k)
            level[k] = s.levels.level[size_t(c[k])] + (s.levels.remainder[size_t(c[k])] > t ? 1 : 0);
        // Red counts ones, green sixes and blue thirty-sixes: levels 1, 2 and 3 give 1 + 12 + 108
        // = 121, and 5, 5, 5 gives 215, the last cube index.
        Put(out, x, 8, s.Ordered(level[0] + 6 * level[1] + 36 * level[2]));
    }
}

template <int SourceBits>
void OrderedSixteenRow(SDitherState& s, const BYTE* src, BYTE* out, LONG y) {
    for (LONG x = 0; x < s.width; ++x) {
        int r, g, b;
        SourceColour<SourceBits>(s, src, x, r, g, b);
        const int t = s.threshold[size_t(16 * (x % 16) + (y % 16))];
        int index;
        // Greys use only indices 0, 8, 7 and 15, in rising order of v, so a grey area picks up no
        // colour. v = 100 gives 8 at t = 150, as 75 < 100, but 0 at t = 220, as 110 is not. v =
        // 150 gives 8 at t = 100 (limit 153) and 7 at t = 40 (limit 138).
        if (r == g && g == b) {
            const int v = r;
            if (v < 128) index = (t >> 1) < v ? 8 : 0;
            else if (v < 192) index = v <= 128 + (t >> 2) ? 8 : 7;
            else index = v >= 192 + (t >> 2) ? 15 : 7;
        } else {
            // The low three bits tell which of red, green and blue beat the threshold. The fourth
            // is set when a channel is above 128, whatever the threshold. Red 200, green 50, blue
            // 50 at t = 100 gives 1 + 8 = 9.
            index = (r > t ? 1 : 0) + (g > t ? 2 : 0) + (b > t ? 4 : 0) + ((r > 128 || g > 128 || b > 128) ? 8 : 0);
        }
        Put(out, x, 4, s.Ordered(index));
    }
}

void StartErrorRow(SDitherState& s) {
    const size_t slots = size_t(s.width + 2) * 3;
    // What the previous row gathered for this one becomes the row to read, and errSecond is free
    // to collect for the next.
    std::memcpy(s.errFirst, s.errSecond, slots * sizeof(int16_t));
    // Only slot 1 needs clearing. Each later slot is first assigned by the below-right share of
    // the pixel before it, which overwrites the old value, but pixel 0 has no pixel before it.
    // Slot 0 is added to and not read.
    s.errSecond[3] = s.errSecond[4] = s.errSecond[5] = 0;
}

// The error coming into a pixel is the share carried from its left neighbour plus what the row
// before left in its slot. After the match, the new error is split by table into right, below
// left, below and below right.
template <int SourceBits>
void DiffusionRow(SDitherState& s, const BYTE* src, BYTE* out, LONG) {
    StartErrorRow(s);
    int carried[3] = {0, 0, 0};  // blue, green, red
    const bool scale = s.eff != 100;
    for (LONG x = 0; x < s.width; ++x) {
        int c[3];
        SourceColour<SourceBits>(s, src, x, c[2], c[1], c[0]);
        int value[3];
        for (int k = 0; k < 3; ++k) {
            int sum = carried[k] + s.errFirst[size_t(x + 1) * 3 + size_t(k)];
            // factor counts in 256ths and scales the incoming error, not the source colour: a sum
            // of 20 with factor 128 becomes 10.
            if (scale) sum = int16_t((sum * int(s.factor)) >> 8);
            // Clamping comes before both the match and the new error, which keeps that error
            // within -255 to 255.
            value[k] = std::clamp(c[k] + sum, 0, 255);
        }
        const int index = s.Nearest(value[2], value[1], value[0]);
        Put(out, x, s.targetBits, index);
        for (int k = 0; k < 3; ++k) {
            // Adding 255 turns the error into a table index from 0 to 510: value 200 matched to
            // 192 gives 263.
            const size_t e = size_t(value[k] - s.match[size_t(index) * 3 + size_t(k)] + 255);
            carried[k] = s.split.right[e];
            int16_t* second = s.errSecond + size_t(x) * 3 + size_t(k);
            second[0] = int16_t(second[0] + s.split.belowLeft[e]);
            second[3] = int16_t(second[3] + s.split.below[e]);
            second[6] = s.split.belowRight[e];
        }
    }
}

// The 24-bit counterpart of DiffusionRow: each channel is rounded on its own instead of matched to
// a palette, and the strength in eff and factor has no effect here.
void HalvedDiffusionRow(SDitherState& s, const BYTE* src, BYTE* out, LONG) {
    StartErrorRow(s);
    int carried[3] = {0, 0, 0};
    for (LONG x = 0; x < s.width; ++x) {
        for (int k = 0; k < 3; ++k) {
            const int value = std::clamp(src[3 * x + k] + carried[k] + s.errFirst[size_t(x + 1) * 3 + size_t(k)], 0, 255);
            const int qv = (k == 1 && s.preQuantise == 16) ? Quantise6(value) : Quantise5(value);
            out[3 * x + k] = BYTE(qv);
            // Half the error goes to right and below right, the other half to below and below
            // left. An error of 7 gives h = 3, c5 = 1 and c7 = 2, so right gets 2, below right 1,
            // below 1 and below left 2; the odd unit is dropped.
            const int h = (value - qv) >> 1, c5 = (5 * h) >> 3, c7 = (7 * h) >> 3;
            int16_t* second = s.errSecond + size_t(x) * 3 + size_t(k);
            second[0] = int16_t(second[0] + h - c5);
            second[3] = int16_t(second[3] + c5);
            second[6] = int16_t(h - c7);
            carried[k] = c7;
        }
    }
}

struct Path {
    int kind;  // -1: any kind above 2
    int sourceBits;
    int targetBits;
    bool needsPreQuantise;
    RowProducer producer;
};

// Kind 1 has no row for a 24-bit target, and kinds above 2 have one only for 24 bits to 1. Going
// from 24 bits to 1 uses NearestRow under every kind, so no dither pattern appears there.
const Path kPaths[] = {
    {0, 24, 24, true, PreQuantiseRow},
    {0, 24, 8, false, NearestRow<24>}, {0, 24, 4, false, NearestRow<24>}, {0, 24, 1, false, NearestRow<24>},
    {0, 8, 8, false, NearestRow<8>}, {0, 8, 4, false, NearestRow<8>}, {0, 4, 4, false, NearestRow<4>},
    {1, 24, 8, false, OrderedCubeRow<24>}, {1, 24, 4, false, OrderedSixteenRow<24>}, {1, 24, 1, false, NearestRow<24>},
    {1, 8, 8, false, OrderedCubeRow<8>}, {1, 8, 4, false, OrderedSixteenRow<8>}, {1, 4, 4, false, OrderedSixteenRow<4>},
    {2, 24, 24, true, HalvedDiffusionRow},
    {2, 24, 8, false, DiffusionRow<24>}, {2, 24, 4, false, DiffusionRow<24>}, {2, 24, 1, false, NearestRow<24>},
    {2, 8, 8, false, DiffusionRow<8>}, {2, 8, 4, false, DiffusionRow<8>}, {2, 4, 4, false, DiffusionRow<4>},
    {-1, 24, 1, false, NearestRow<24>},
};

const Path* FindPath(int kind, int sourceBits, int targetBits, int preQuantise) {
    const int k = kind > 2 ? -1 : kind;
    for (const Path& p : kPaths)
        if (p.kind == k && p.sourceBits == sourceBits && p.targetBits == targetBits) {
            // preQuantise is checked only for the 24-bit targets that use it; on the other paths
            // its value is ignored.
            if (p.needsPreQuantise && preQuantise != 15 && preQuantise != 16) return nullptr;
            return &p;
        }
    return nullptr;
}

class CCacheHold final {
public:
    explicit CCacheHold(int count) : m_cache(CreateColorLookupCache(count)) {}
    ~CCacheHold() {
        if (m_cache) { UnlockColorLookupCache(m_cache); FreeColorLookupCache(m_cache); }
    }
    SQColorLookupCache* Locked() const noexcept { return m_cache ? LockColorLookupCache(m_cache) : nullptr; }

private:
    HQCOLORCACHE m_cache;
};

// Blue comes first, as in a 24-bit pixel, so DiffusionRow can use one channel number for both its
// value and the matched colour.
void SetMatch(SDitherState& s, int i, BYTE r, BYTE g, BYTE b) {
    s.match[3 * i] = b; s.match[3 * i + 1] = g; s.match[3 * i + 2] = r;
}

// The colour each ordered index stands for: the 6 x 6 x 6 cube for an 8-bit
// target, the 16-colour output palette for a 4-bit one.
void MapOrderedToCallerPalette(SDitherState& s) {
    // One search per index here saves one per pixel later. Nearest is used, so match, colorCount
    // and cache must be set before this runs.
    s.remapOrdered = true;
    if (s.targetBits == 8) {
        for (int i = 0; i < 216; ++i) {
            const Rgb c = CubeEntry(i, true);
            s.orderedToCaller[size_t(i)] = BYTE(s.Nearest(c.r, c.g, c.b));
        }
    } else {
        for (int i = 0; i < 16; ++i)
            s.orderedToCaller[size_t(i)] = BYTE(s.Nearest(kFourBitOutput[i].r, kFourBitOutput[i].g, kFourBitOutput[i].b));
    }
}

}  // namespace

CErrorAutoThrow DitherDIBToPalette(CStatusControl* status, const CRowIterator& source, CRowIterator& destination,
                                   int targetBits, int preQuantise, const BYTE* palette, EDitherKind kind,
                                   BYTE reduceStrength, WORD colorCount, DWORD strengthPercent) {
    // Lives outside the guarded body, so an early return in there gives up the destination unless
    // Keep was reached.
    CDestinationGuard guard(destination);
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!source.IsAttached() || &source == &destination) return QERR::InvalidArgument;
        if (targetBits != 1 && targetBits != 4 && targetBits != 8 && targetBits != 24) return QERR::InvalidArgument;
        if (targetBits <= 8 && colorCount == 0) return QERR::InvalidArgument;

        // Read a source with an alpha band through its colour or index band only.
        CRowIteratorBands view(source);
        const EQPixelFormat sourceFormat = source.GetPixelFormat();
        if (sourceFormat == eQPF_8BitGreyAlpha) view.SetChannelAccess(kQChannelGrey, kQAccessRead).Take();
        else if (sourceFormat == eQPF_32BitRGBA || sourceFormat == eQPF_32BitOther)
            view.SetChannelAccess(kQChannelColor, kQAccessRead).Take();
        else if (sourceFormat == eQPF_8BitIndexedAlpha) view.SetChannelAccess(eQCS_Color, kQAccessRead).Take();
        // Read from the view after the bands are chosen, so it is the depth the producers will see
        // and not that of the whole pixel.
        const int sourceBits = view.GetBPP();
        if (sourceBits < 4) return QERR::InvalidArgument;
        const Path* path = FindPath(kind, sourceBits, targetBits, preQuantise);
        if (!path) return QERR::InvalidArgument;
        const bool keepsAlpha = sourceFormat == eQPF_8BitIndexedAlpha;
        // The alpha band travels in an indexed format with 8-bit indices, so the other target
        // depths have no place for it.
        if (keepsAlpha && targetBits != 8) return QERR::InvalidArgument;

        const EQPixelFormat targetFormat = keepsAlpha ? eQPF_8BitIndexedAlpha
                                           : targetBits == 1 ? eQPF_1Bit
                                           : targetBits == 4 ? eQPF_4Bit
                                           : targetBits == 8 ? eQPF_8BitIndexed
                                                             : eQPF_24BitRGB;
        const LONG width = source.GetWidth(), height = source.GetHeight();
        CErrorAutoThrow rc = destination.Create(width, height, targetFormat);
        if (rc.IsError()) return rc;
        CRowIteratorBands out(destination);
        if (keepsAlpha) out.SetChannelAccess(eQCS_Color, kQAccessWrite).Take();

        auto state = std::make_unique<SDitherState>();
        SDitherState& s = *state;
        s.width = width;
        s.targetBits = targetBits;
        s.preQuantise = preQuantise;
        const int indexable = targetBits <= 8 ? (1 << targetBits) : 256;
        // A count of 300 for a 4-bit target becomes 16, so a nearest match cannot give an index
        // too large for the pixel.
        s.colorCount = std::min<int>({int(colorCount), 256, indexable});
        view.GetPalette(s.sourcePalette, 256);
        s.sourceIsGrey = view.GetPaletteCount() == 0;

        // The matching table and the destination's palette.
        for (int i = 0; i < 16; ++i) SetMatch(s, i, kFourBitMatching[i].r, kFourBitMatching[i].g, kFourBitMatching[i].b);
        RGBQUAD* destPalette = destination.GetWritablePalette();
        if (palette && targetBits <= 8) {
            // 2, 16 or 256 entries are read whatever colorCount says, so the caller's table must
            // be that long, at four bytes an entry with blue first.
            for (int i = 0; i < indexable; ++i) {
                const BYTE* e = palette + 4 * i;
                SetMatch(s, i, e[2], e[1], e[0]);
                if (destPalette) destPalette[i] = {e[0], e[1], e[2], 0};
            }
        } else if (targetBits == 4) {
            // Matching still runs on kFourBitMatching while the image shows kFourBitOutput, so the
            // two tables must keep the same index order.
            for (int i = 0; i < 16; ++i)
                if (destPalette) destPalette[i] = {kFourBitOutput[i].b, kFourBitOutput[i].g, kFourBitOutput[i].r, 0};
        } else if (targetBits == 8) {
            for (int i = 0; i < 256; ++i) {
                // Ordered dithering needs the cube in the index order that OrderedCubeRow writes,
                // the same variant MapOrderedToCallerPalette asks for.
                Rgb c = CubeEntry(i, kind == eDitherOrdered);
                SetMatch(s, i, c.r, c.g, c.b);
                if (destPalette) destPalette[i] = {c.b, c.g, c.r, 0};
            }
        }
        if (destination.HasWritablePalette()) destination.SetPaletteCount(s.colorCount).Take();

        if (kind == eDitherOrdered) s.threshold = ThresholdMatrix(targetBits == 8 ? 3.125 : 15.875);
        const Strength strength = StrengthOf(strengthPercent, reduceStrength != 0);
        s.eff = strength.eff;
        s.factor = strength.factor;

        // A width of 10 takes 12 * 3 * 2 = 72 bytes. The spare pixel at each end lets the first
        // and last pixels spread error sideways without a bounds test.
        const size_t errorBytes = size_t(width + 2) * 3 * sizeof(int16_t);
        nexa::CMovableBlock errFirst(errorBytes), errSecond(errorBytes), rowCopyBlock(view.GetBytesPerRow()),
            rowOutBlock(out.GetBytesPerRow());
        s.errFirst = errFirst.LockAs<int16_t>();
        s.errSecond = errSecond.LockAs<int16_t>();
        BYTE* const rowCopy = rowCopyBlock.LockAs<BYTE>();
        BYTE* const rowOut = rowOutBlock.LockAs<BYTE>();
        if (!s.errFirst || !s.errSecond || !rowCopy || !rowOut) return QERR::OutOfMemory;

        CStatusControl progress(status);
        if (status) progress.SetProgressRange(height);
        CCacheHold cache(s.colorCount);
        s.cache = s.colorCount ? cache.Locked() : nullptr;
        // Ordered paths write cube or 16-colour indices (a 1-bit target takes nearest colours).
        if (palette && kind == eDitherOrdered && targetBits != 1) MapOrderedToCallerPalette(s);

        for (LONG y = height - 1; y >= 0; --y) {
            // The reported value climbs from 1 to height as y falls, and a nonzero answer stops
            // the work.
            if (status && progress.SetProgress(height - y)) return QERR::Cancelled;
            const BYTE* src = nullptr;
            CErrorAutoThrow rs = view.GetRow(src, y);
            if (rs.IsError()) return rs;
            std::memcpy(rowCopy, src, view.GetBytesPerRow());
            // Working from a copy lets the source row go before the destination row is asked for.
            view.ReleaseRow(y);
            path->producer(s, rowCopy, rowOut, y);
            BYTE* dst = nullptr;
            CErrorAutoThrow rd = out.GetRow(dst, y);
            if (rd.IsError()) return rd;
            std::memcpy(dst, rowOut, out.GetBytesPerRow());
            out.ReleaseRow(y);
        }

        if (keepsAlpha) {
            // The row loop wrote only the indices. New views with the alpha band selected fill in
            // the rest, and a failure here still costs the whole destination.
            CRowIteratorBands alphaIn(source), alphaOut(destination);
            alphaIn.SetChannelAccess(eQCS_Alpha, kQAccessRead).Take();
            alphaOut.SetChannelAccess(kQChannelAlpha, kQAccessWrite).Take();
            CErrorAutoThrow ra = RowIterator_CopyRect(alphaIn, alphaOut);
            if (ra.IsError()) return ra;
        }
        guard.Keep();
        return QERR::Success;
    });
}
