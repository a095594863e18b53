// The adjustment selector: tables of row functions by source of the adjusted
// value and blend mode, and of per-pixel operations by mode and variant.
#include "AdjustmentSelect.h"
#include <array>
#include <type_traits>
#include "AdjustmentOps.h"
#include "AdjustmentRows.h"

namespace {

using namespace adjust;
using namespace blendop;

// The value indexes kRows, so the order here must match the order of the RowsOfSource entries
// there. eSourceCount stays last because it sizes that array.
enum ESource { eChannelTables, eMasterTable, eLuma, eHslTables, eChannelMix, eSourceCount };
// How an operation obtains the adjusted value: by the type's source.
enum EVariant { eTableVariant, eHslVariant, eMixVariant };

// Indexed by the numeric value of EAdjustLayerType, so the entries follow that enum's order. Type
// 4, for example, reads the hue tables and type 7 goes through the luma. An entry left out would
// become zero, which is eChannelTables.
constexpr ESource kSourceOfType[kAdjustLayerTypeCount] = {
    eChannelTables, eChannelTables, eMasterTable, eChannelTables, eHslTables,
    eChannelMix,    eMasterTable,   eLuma,        eMasterTable,
};

// Channel, master and luma sources all end in one byte look-up, so they share the table variant.
// The result indexes SModeOps::variant.
constexpr EVariant VariantOf(ESource source) {
    return source == eHslTables ? eHslVariant : source == eChannelMix ? eMixVariant : eTableVariant;
}

// A null member means that the source and mode have no row at that pixel size, and the selector
// passes that null on to its caller.
struct SAdjustRows {
    BlendRowFunction row3 = nullptr;
    BlendRowFunction row1 = nullptr;
};

// Grey pixels: the luma of a grey value is the value, so luma rows are the
// master table's; the hue and mix sources have no grey rows.
template <class Source>
using GreySource = std::conditional_t<std::is_same_v<Source, Luma>, MasterTable, Source>;
// Tested with if constexpr in BothSizes, so the one-byte rows of these two sources are never
// instantiated.
template <class Source>
constexpr bool kServesGrey = !std::is_same_v<Source, HslTables> && !std::is_same_v<Source, ChannelMix>;

template <class Family, class Source>
constexpr SAdjustRows BothSizes() {
    if constexpr (kServesGrey<Source>) return {AdjustRow<Family, Source, 3>, AdjustRow<Family, GreySource<Source>, 1>};
    else return {AdjustRow<Family, Source, 3>, nullptr};
}
// Color and Luminance assert three-byte pixels at compile time, so merely naming a one-byte row of
// theirs would stop the build.
template <class Family, class Source>
constexpr SAdjustRows ColourOnly() {
    return {AdjustRow<Family, Source, 3>, nullptr};
}

// The array starts out all null, so a mode without an assignment selects no row. The family chosen
// here has to agree with ModeOps: Separable modes take ValueOps there and InPlace modes take
// InPlaceOps, because the two operation forms have different parameters.
template <class S>
constexpr std::array<SAdjustRows, kBlendModeCount> RowsOfSource() {
    std::array<SAdjustRows, kBlendModeCount> rows{};
    rows[eBlendNormal] = BothSizes<Normal, S>();
    rows[eBlendDarken] = BothSizes<Separable<Darken>, S>();
    rows[eBlendLighten] = BothSizes<Separable<Lighten>, S>();
    rows[eBlendHue] = ColourOnly<Color<false, HueHSY>, S>();
    rows[eBlendSaturation] = ColourOnly<Color<false, SaturationHSY>, S>();
    rows[eBlendColor] = ColourOnly<Color<false, ColorHSY>, S>();
    rows[eBlendLuminance] = ColourOnly<Luminance<false>, S>();
    rows[eBlendMultiply] = BothSizes<Separable<Multiply>, S>();
    rows[eBlendScreen] = BothSizes<Separable<Screen>, S>();
    rows[eBlendDissolve] = BothSizes<Dissolve, S>();
    rows[eBlendOverlay] = BothSizes<Separable<Overlay>, S>();
    rows[eBlendHardLight] = BothSizes<Separable<HardLight>, S>();
    rows[eBlendSoftLight] = BothSizes<InPlace<SoftLight>, S>();
    rows[eBlendDifference] = BothSizes<Separable<Difference>, S>();
    rows[eBlendDodge] = BothSizes<InPlace<Dodge>, S>();
    rows[eBlendBurn] = BothSizes<InPlace<Burn>, S>();
    rows[eBlendExclusion] = BothSizes<Separable<Exclusion>, S>();
    rows[eBlendHueHSL] = ColourOnly<Color<true, HueHSL>, S>();
    rows[eBlendSaturationHSL] = ColourOnly<Color<true, SaturationHSL>, S>();
    rows[eBlendColorHSL] = ColourOnly<Color<true, ColorHSL>, S>();
    rows[eBlendLuminanceHSL] = ColourOnly<Luminance<true>, S>();
    return rows;
}

constexpr std::array<std::array<SAdjustRows, kBlendModeCount>, eSourceCount> kRows = {
    RowsOfSource<ChannelTables>(), RowsOfSource<MasterTable>(), RowsOfSource<Luma>(),
    RowsOfSource<HslTables>(),     RowsOfSource<ChannelMix>(),
};

// A mode's operation in each variant, or its colour combiner.
struct SModeOps {
    // Each entry is a function that returns the operation's address, not the address itself.
    // Casting a function pointer to void* is not allowed in a constant expression, so the cast
    // waits inside AddressOf until run time and kModeOps can stay constexpr.
    const void* (*variant[3])() = {nullptr, nullptr, nullptr};
};
template <auto Function>
const void* AddressOf() {
    return reinterpret_cast<const void*>(Function);
}
// The three addresses stand in EVariant order: table, hue, mix.
template <class Op>
constexpr SModeOps ValueOps() {
    return {{AddressOf<&TableValue<Op>>, AddressOf<&HslValue<Op>>, AddressOf<&MixValue<Op>>}};
}
template <class Op>
constexpr SModeOps InPlaceOps() {
    return {{AddressOf<&TableInPlace<Op>>, AddressOf<&HslInPlace<Op>>, AddressOf<&MixInPlace<Op>>}};
}
// A combiner takes two colours already in the model, however the adjusted one was obtained, so the
// same function fills all three variants.
template <BlendColorOp Combiner>
constexpr SModeOps CombinerOps() {
    return {{AddressOf<Combiner>, AddressOf<Combiner>, AddressOf<Combiner>}};
}

constexpr std::array<SModeOps, kBlendModeCount> ModeOps() {
    std::array<SModeOps, kBlendModeCount> ops{};  // Normal, Luminance, Dissolve and LuminanceHSL: none
    ops[eBlendDarken] = ValueOps<Darken>();
    ops[eBlendLighten] = ValueOps<Lighten>();
    ops[eBlendHue] = CombinerOps<CombineHueHSY>();
    ops[eBlendSaturation] = CombinerOps<CombineSaturationHSY>();
    ops[eBlendColor] = CombinerOps<CombineColorHSY>();
    ops[eBlendMultiply] = ValueOps<Multiply>();
    ops[eBlendScreen] = ValueOps<Screen>();
    ops[eBlendOverlay] = ValueOps<Overlay>();
    ops[eBlendHardLight] = ValueOps<HardLight>();
    ops[eBlendSoftLight] = InPlaceOps<SoftLight>();
    ops[eBlendDifference] = ValueOps<Difference>();
    ops[eBlendDodge] = InPlaceOps<Dodge>();
    ops[eBlendBurn] = InPlaceOps<Burn>();
    ops[eBlendExclusion] = ValueOps<Exclusion>();
    ops[eBlendHueHSL] = CombinerOps<CombineHueHSL>();
    ops[eBlendSaturationHSL] = CombinerOps<CombineSaturationHSL>();
    ops[eBlendColorHSL] = CombinerOps<CombineColorHSL>();
    return ops;
}
constexpr std::array<SModeOps, kBlendModeCount> kModeOps = ModeOps();

const void* OperationOf(EBlendMode mode, EVariant variant) {
    // The unsigned cast turns a negative mode into a large number, so one comparison guards both
    // ends of the array.
    if (unsigned(mode) >= unsigned(kBlendModeCount)) return nullptr;
    const auto address = kModeOps[mode].variant[variant];
    return address ? address() : nullptr;
}

// Whether the descriptor holds every table the source reads at this size.
bool HasTables(const SAdjustLayerParams* d, ESource source, bool colour) {
    if (!d) return false;
    switch (source) {
    case eChannelTables:
        // A grey canvas needs only the table at index 2, while colour needs all three.
        return d->channelTables[2] && (!colour || (d->channelTables[0] && d->channelTables[1]));
    case eMasterTable:
    case eLuma:
        return d->masterTable != nullptr;
    case eHslTables:
        return d->hueShifts && d->lightnessPercents && d->saturationShifts;
    default:
        // The channel mix needs no table, but the null test above still applies to it, since
        // AdjustRow dereferences the descriptor for every source.
        return true;
    }
}

}  // namespace

BlendRowFunction SelectAdjustmentRowFunction(SBlendRowContext* context, EAdjustLayerType type, EBlendMode mode,
                                             uint8_t bytesPerPixel) {
    if (uint32_t(type) >= kAdjustLayerTypeCount) return nullptr;
    const ESource source = kSourceOfType[type];
    const EVariant variant = VariantOf(source);
    // From here on the context is written even if a later test returns null; only a type out of
    // range leaves it untouched. Hue and mix types clear the look-up, as their operations take
    // none.
    context->lookupFn = variant == eTableVariant ? reinterpret_cast<const void*>(&TableLookup) : nullptr;
    // A mode without an operation, such as Normal, stores null here. The void pointer carries no
    // signature, so the code that calls it must cast by the same mode and type.
    context->pixelOp = OperationOf(mode, variant);
    if (unsigned(mode) >= unsigned(kBlendModeCount)) return nullptr;
    const bool colour = bytesPerPixel == 3;
    // On grey, this type adjusts by Normal and Dissolve only.
    if (type == eAdjustColorBalance && !colour && mode != eBlendNormal && mode != eBlendDissolve) return nullptr;
    // The rows do not test the descriptor pointer themselves, so this must come before a row is
    // handed out.
    if (!HasTables(context->adjustment, source, colour)) return nullptr;
    // The entry itself may be null. Type 4 with Multiply on a one-byte canvas passes every test
    // and has HslValue<Multiply> stored as its operation, yet row1 is null because the hue source
    // has no grey rows.
    return colour ? kRows[source][mode].row3 : kRows[source][mode].row1;
}

// The type is not consulted. After a selection for a hue or mix type, this call replaces a value
// or in-place operation with its table form, which has other parameters, and leaves lookupFn as it
// was. A mode without an operation keeps the earlier pixelOp, where the row selector would store
// null.
void SelectAdjustmentPixelOp(SBlendRowContext* context, EBlendMode mode) {
    if (const void* op = OperationOf(mode, eTableVariant)) context->pixelOp = op;
}
