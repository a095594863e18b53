// The five ways an adjustment layer computes the adjusted value of a canvas
// pixel (channel tables, master table, luma, hue/saturation/lightness tables,
// channel mix), with the look-up and percentage functions they use. Each
// source reads its tables from the descriptor once per row; descriptor
// values outside their ranges are clamped here, so no pixel can index past a
// table or leave 0 to 255.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include "AdjustLayerParams.h"
#include "QColorModels.h"
#include "wintypes.h"

typedef BYTE (*AdjustLookupFn)(BYTE value, const BYTE* table);
typedef BYTE (*AdjustPercentFn)(BYTE value, const int32_t* percents, int32_t index);

// table[value].
BYTE TableLookup(BYTE value, const BYTE* table);
// value + value * percent / 100 and value + (255 - value) * percent / 100,
// truncated toward zero, the percentage taken as -100 to 100.
BYTE PercentTowardBlack(BYTE value, const int32_t* percents, int32_t index);
BYTE PercentTowardWhite(BYTE value, const int32_t* percents, int32_t index);

namespace adjust {

inline int32_t ClampPercent(int32_t p) { return std::clamp(p, -100, 100); }
inline BYTE ClampByte(int64_t v) { return BYTE(std::clamp<int64_t>(v, 0, 255)); }
inline int32_t Degrees(int64_t sum) { return int32_t(((sum % 360) + 360) % 360); }
inline uint32_t LumaOf(const BYTE* p) { return (30u * p[2] + 59u * p[1] + 11u * p[0]) / 100u; }

inline BYTE TowardBlack(BYTE v, int32_t p) { return ClampByte(int32_t(v) + int32_t(v) * p / 100); }
inline BYTE TowardWhite(BYTE v, int32_t p) { return ClampByte(int32_t(v) + (255 - int32_t(v)) * p / 100); }

// One output channel of the mix, in 64 bits so no weight can overflow it.
inline BYTE MixChannel(const SAdjustMixWeights& w, const BYTE* p) {
    const int64_t sum = int64_t(w.red) * p[2] + int64_t(w.green) * p[1] + int64_t(w.blue) * p[0] + int64_t(w.constant) * 255;
    return ClampByte(sum / 100);
}
// The same in 32 bits, for weights whose sums cannot leave that range.
inline BYTE MixChannel32(const SAdjustMixWeights& w, const BYTE* p) {
    const int32_t sum = w.red * int32_t(p[2]) + w.green * int32_t(p[1]) + w.blue * int32_t(p[0]) + w.constant * 255;
    return BYTE(std::clamp(sum / 100, 0, 255));
}
inline bool MixFits32(const SAdjustMixWeights& w) {
    auto magnitude = [](int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); };
    return (magnitude(w.red) + magnitude(w.green) + magnitude(w.blue) + magnitude(w.constant)) * 255 <= INT32_MAX;
}

// A source fills A (one entry per channel, in byte order) from the pixel p
// of Px bytes; A may be p itself. PerChannel sources give each channel from
// that channel alone.
template <int Px, class Source>
void AdjustEach(const Source& src, BYTE* p, int32_t count) {
    for (int32_t i = 0; i < count; ++i, p += Px) src.template Adjust<Px>(p, p);
}

struct ChannelTables {
    static constexpr bool kPerChannel = true;
    const BYTE* table[3];
    explicit ChannelTables(const SAdjustLayerParams& d)
        : table{d.channelTables[0], d.channelTables[1], d.channelTables[2]} {}
    // The table of channel k on pixels of Px bytes.
    template <int Px>
    const BYTE* TableOf(int k) const { return Px == 3 ? table[k] : table[2]; }
    template <int Px>
    void Adjust(const BYTE* p, BYTE* A) const {
        if constexpr (Px == 3) {
            for (int k = 0; k < 3; ++k) A[k] = table[k][p[k]];
        } else {
            A[0] = table[2][p[0]];  // grey takes the red channel's table
        }
    }
};

struct MasterTable {
    static constexpr bool kPerChannel = true;
    const BYTE* table;
    explicit MasterTable(const SAdjustLayerParams& d) : table(d.masterTable) {}
    template <int Px>
    const BYTE* TableOf(int) const { return table; }
    template <int Px>
    void Adjust(const BYTE* p, BYTE* A) const {
        for (int k = 0; k < Px; ++k) A[k] = table[p[k]];
    }
};

// The master table on the pixel's luma; on grey pixels it is MasterTable.
struct Luma {
    static constexpr bool kPerChannel = false;
    const BYTE* table;
    explicit Luma(const SAdjustLayerParams& d) : table(d.masterTable) {}
    template <int Px>
    void Adjust(const BYTE* p, BYTE* A) const {
        static_assert(Px == 3, "grey pixels use MasterTable");
        A[0] = A[1] = A[2] = table[LumaOf(p)];
    }
};

struct HslTables {
    static constexpr bool kPerChannel = false;
    const int32_t* hueShifts;
    const int32_t* lightness;
    const int32_t* saturationShifts;
    bool colorize;
    explicit HslTables(const SAdjustLayerParams& d)
        : hueShifts(d.hueShifts), lightness(d.lightnessPercents), saturationShifts(d.saturationShifts),
          colorize(d.colorize != 0) {}

    // The pixel with the new hue and saturation (before the lightness step)
    // and the hue index of its tables.
    int32_t Shifted(const BYTE* p, BYTE* shifted) const {
        BYTE h, s, l;
        RGB_to_HSL(p[2], p[1], p[0], h, s, l);
        int32_t index;
        BYTE hue, saturation;
        if (!colorize) {
            index = int32_t(h) * 359 / 255;
            hue = BYTE(Degrees(int64_t(hueShifts[index]) + 360 + index) * 255 / 359);
            saturation = ClampByte(int64_t(s) + saturationShifts[index]);
        } else {
            index = Degrees(int64_t(hueShifts[0]) + 360);
            hue = BYTE(index * 255 / 359);
            saturation = ClampByte(saturationShifts[index]);
        }
        HSL_to_RGB(hue, saturation, l, shifted[2], shifted[1], shifted[0]);
        return index;
    }
    template <int Px>
    void Adjust(const BYTE* p, BYTE* A) const {
        static_assert(Px == 3, "colour pixels only");
        BYTE shifted[3];
        const int32_t percent = ClampPercent(lightness[Shifted(p, shifted)]);
        for (int k = 0; k < 3; ++k) A[k] = percent < 0 ? TowardBlack(shifted[k], percent) : TowardWhite(shifted[k], percent);
    }
};

struct ChannelMix {
    static constexpr bool kPerChannel = false;
    SAdjustMixWeights weights[3];
    bool fits32;
    explicit ChannelMix(const SAdjustLayerParams& d)
        : weights{d.mixWeights[d.mixMonochrome ? 2 : 0], d.mixWeights[d.mixMonochrome ? 2 : 1], d.mixWeights[2]},
          fits32(MixFits32(weights[0]) && MixFits32(weights[1]) && MixFits32(weights[2])) {}
    template <int Px>
    void Adjust(const BYTE* p, BYTE* A) const {
        static_assert(Px == 3, "colour pixels only");
        BYTE out[3];
        for (int k = 0; k < 3; ++k) out[k] = fits32 ? MixChannel32(weights[k], p) : MixChannel(weights[k], p);
        std::memcpy(A, out, 3);
    }
    // A run of pixels replaced by their adjusted values, the weights held in
    // locals (stores through a byte pointer would otherwise reload them).
    template <int Px>
    void AdjustRun(BYTE* p, int32_t count) const {
        if (!fits32) return AdjustEach<Px>(*this, p, count);
        const int32_t r0 = weights[0].red, g0 = weights[0].green, b0 = weights[0].blue, c0 = weights[0].constant * 255;
        const int32_t r1 = weights[1].red, g1 = weights[1].green, b1 = weights[1].blue, c1 = weights[1].constant * 255;
        const int32_t r2 = weights[2].red, g2 = weights[2].green, b2 = weights[2].blue, c2 = weights[2].constant * 255;
        for (int32_t i = 0; i < count; ++i, p += 3) {
            const int32_t B = p[0], G = p[1], R = p[2];
            p[0] = BYTE(std::clamp((r0 * R + g0 * G + b0 * B + c0) / 100, 0, 255));
            p[1] = BYTE(std::clamp((r1 * R + g1 * G + b1 * B + c1) / 100, 0, 255));
            p[2] = BYTE(std::clamp((r2 * R + g2 * G + b2 * B + c2) / 100, 0, 255));
        }
    }
};

// A run of pixels replaced by their adjusted values.
template <int Px, class Source>
void AdjustRun(const Source& src, BYTE* p, int32_t count) {
    if constexpr (requires { src.template AdjustRun<Px>(p, count); }) src.template AdjustRun<Px>(p, count);
    else AdjustEach<Px>(src, p, count);
}

}  // namespace adjust
