// Choosing an adjustment's row function and operations: which (type, mode,
// pixel size) is served, what the context's slots receive, which rows are
// shared, and the missing tables that select nothing.
#include <gtest/gtest.h>
#include <functional>
#include "imaging/Adjustments/AdjustedValues.h"
#include "imaging/Adjustments/AdjustmentSelect.h"
#include "imaging/Compositor/BlendOps.h"

namespace {

// Every pointer is set, so a missing row comes from the type, mode and pixel size and not from an
// absent table. The pointers lead into the object itself, so it is used in place and not copied.
struct FullDescriptor {
    SAdjustLayerParams params{};
    BYTE tables[4][256] = {};
    int32_t lists[3][360] = {};
    FullDescriptor() {
        for (int k = 0; k < 3; ++k) params.channelTables[k] = tables[k];
        params.masterTable = tables[3];
        params.hueShifts = lists[0];
        params.lightnessPercents = lists[1];
        params.saturationShifts = lists[2];
    }
};

// Both ranges are closed, since the loops below run to 25 and modes above 20 must not count as
// colour modes.
bool IsColourMode(uint32_t mode) { return (mode >= 3 && mode <= 6) || (mode >= 17 && mode <= 20); }
// Types 0 to 3 and 6 to 8 get their adjusted values by table lookup; 4 and 5 calculate them.
bool UsesTables(uint32_t type) { return type <= 8 && type != 4 && type != 5; }

// The served cells: colour pixels take every mode up to 20; grey pixels no
// colour mode, no hue or mix type, and the colour-balance type only Normal
// and Dissolve.
bool Served(uint32_t type, uint32_t mode, int px) {
    if (type > 8 || mode > 20) return false;
    if (px == 3) return true;
    if (IsColourMode(mode) || type == 4 || type == 5) return false;
    return type != 3 || mode == 0 || mode == 9;
}

// Returns the address as an untyped pointer, because the context's slot is untyped too. Null means
// the mode has no combiner, which includes 6 and 20.
const void* Combiner(uint32_t mode) {
    switch (mode) {
    case 3: return reinterpret_cast<const void*>(&CombineHueHSY);
    case 4: return reinterpret_cast<const void*>(&CombineSaturationHSY);
    case 5: return reinterpret_cast<const void*>(&CombineColorHSY);
    case 17: return reinterpret_cast<const void*>(&CombineHueHSL);
    case 18: return reinterpret_cast<const void*>(&CombineSaturationHSL);
    case 19: return reinterpret_cast<const void*>(&CombineColorHSL);
    }
    return nullptr;
}

// Keeps the context beside the returned row, since the selector reports through both.
struct Selection {
    BlendRowFunction row;
    SBlendRowContext ctx;
};
// An address that is only compared and never followed. It differs from null, so a slot that was
// cleared can be told from one that was not written.
const void* const kUntouched = reinterpret_cast<const void*>(uintptr_t(1));

Selection Select(const SAdjustLayerParams* d, uint32_t type, uint32_t mode, int px) {
    Selection s{nullptr, {}};
    s.ctx.adjustment = d;
    // Both slots are marked before the call, so the tests can see whether the selector wrote to
    // them.
    s.ctx.pixelOp = kUntouched;
    s.ctx.lookupFn = kUntouched;
    s.row = SelectAdjustmentRowFunction(&s.ctx, EAdjustLayerType(type), EBlendMode(mode), uint8_t(px));
    return s;
}

}  // namespace

TEST(AdjustmentSelection, EveryCellGetsItsRowAndSlots) {
    const FullDescriptor d;
    for (uint32_t type : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 100u, 0xFFFFFFFFu})
        for (uint32_t mode = 0; mode <= 25; ++mode)
            for (int px : {1, 3}) {
                SCOPED_TRACE(testing::Message() << "type " << type << " mode " << mode << " px " << px);
                const Selection s = Select(&d.params, type, mode, px);
                // Checked for each cell, including the types above 8, which must give no row.
                EXPECT_EQ(s.row != nullptr, Served(type, mode, px));
                if (type > 8) {
                    // An unknown type is turned away before either slot is written.
                    EXPECT_EQ(s.ctx.pixelOp, kUntouched);
                    EXPECT_EQ(s.ctx.lookupFn, kUntouched);
                    continue;
                }
                // For a known type the lookup slot is written even when no row is served, and
                // types 4 and 5 get null there.
                EXPECT_EQ(s.ctx.lookupFn, UsesTables(type) ? reinterpret_cast<const void*>(&TableLookup) : nullptr);
                // These modes have no per-pixel operation, so the slot must be cleared and not
                // left with the marker.
                const bool noOperation = mode == 0 || mode == 6 || mode == 9 || mode >= 20;
                if (noOperation) {
                    EXPECT_EQ(s.ctx.pixelOp, nullptr);
                } else if (Combiner(mode)) {
                    // The combiner depends on the mode alone, so it is the same for table types
                    // and calculated types.
                    EXPECT_EQ(s.ctx.pixelOp, Combiner(mode));
                } else {
                    EXPECT_NE(s.ctx.pixelOp, nullptr);
                    SBlendRowContext tableVariant{};
                    // Fetches the table variant on its own, as the reference for the comparison
                    // below.
                    SelectAdjustmentPixelOp(&tableVariant, EBlendMode(mode));
                    // Table types carry the table variant; hue and mix types a variant of their own.
                    EXPECT_EQ(s.ctx.pixelOp == tableVariant.pixelOp, UsesTables(type));
                }
            }
}

TEST(AdjustmentSelection, PixelOpSelectorStoresOnlyForItsModes) {
    for (uint32_t mode = 0; mode <= 25; ++mode) {
        SBlendRowContext ctx{};
        ctx.pixelOp = kUntouched;
        SelectAdjustmentPixelOp(&ctx, EBlendMode(mode));
        // Left out are 0, 6, 9 and everything from 20 up. There this selector leaves the slot as
        // it was, whereas the row selection above ends with null.
        const bool stores = mode == 1 || mode == 2 || mode == 7 || mode == 8 || (mode >= 10 && mode <= 16) ||
                            Combiner(mode) != nullptr;
        EXPECT_EQ(ctx.pixelOp != kUntouched, stores) << mode;
        if (Combiner(mode)) {
            EXPECT_EQ(ctx.pixelOp, Combiner(mode)) << mode;
        }
    }
}

// Types with the same source of the adjusted value share their rows, and on
// grey pixels the luma of a value is the value.
TEST(AdjustmentSelection, TypesOfOneSourceShareRows) {
    const FullDescriptor d;
    struct Case { uint32_t type, sameAs; int px; bool same; };
    // Type 7 shows why pixel size matters: it shares type 2's row on grey pixels but not on colour
    // ones, where the luma has to be worked out from three channels.
    const Case cases[] = {
        {1, 0, 3, true}, {1, 0, 1, true}, {3, 0, 3, true}, {6, 2, 3, true}, {8, 2, 1, true},
        {7, 2, 1, true}, {7, 2, 3, false}, {4, 0, 3, false}, {5, 4, 3, false},
    };
    for (const Case& c : cases)
        for (uint32_t mode : {0u, 1u, 9u, 12u}) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " against " << c.sameAs << " px " << c.px << " mode " << mode);
            EXPECT_EQ(Select(&d.params, c.type, mode, c.px).row == Select(&d.params, c.sameAs, mode, c.px).row, c.same);
        }
}

TEST(AdjustmentSelection, AMissingTableSelectsNoRow) {
    // The clear function edits a complete descriptor, so each case lacks just what it names. Cases
    // marked as served show which pointers a type does not need.
    struct Case { const char* name; uint32_t type; int px; std::function<void(SAdjustLayerParams&)> clear; bool served; };
    const Case cases[] = {
        {"blue table, colour", 0, 3, [](SAdjustLayerParams& p) { p.channelTables[0] = nullptr; }, false},
        {"green table, colour", 1, 3, [](SAdjustLayerParams& p) { p.channelTables[1] = nullptr; }, false},
        {"blue table, grey reads red only", 0, 1, [](SAdjustLayerParams& p) { p.channelTables[0] = nullptr; }, true},
        {"red table, grey", 3, 1, [](SAdjustLayerParams& p) { p.channelTables[2] = nullptr; }, false},
        {"master table", 2, 3, [](SAdjustLayerParams& p) { p.masterTable = nullptr; }, false},
        {"master table, luma", 7, 3, [](SAdjustLayerParams& p) { p.masterTable = nullptr; }, false},
        {"master table unread by channel tables", 0, 3, [](SAdjustLayerParams& p) { p.masterTable = nullptr; }, true},
        {"hue shifts", 4, 3, [](SAdjustLayerParams& p) { p.hueShifts = nullptr; }, false},
        {"lightness", 4, 3, [](SAdjustLayerParams& p) { p.lightnessPercents = nullptr; }, false},
        {"saturation", 4, 3, [](SAdjustLayerParams& p) { p.saturationShifts = nullptr; }, false},
        {"the mix needs no table", 5, 3,
         [](SAdjustLayerParams& p) { p = SAdjustLayerParams{}; p.type = 5; }, true},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so a pointer cleared by one does not affect the next.
        FullDescriptor d;
        c.clear(d.params);
        // Mode 0 is served for every type and pixel size listed, so a null row can only come from
        // the cleared pointer.
        EXPECT_EQ(Select(&d.params, c.type, 0, c.px).row != nullptr, c.served) << c.name;
    }
    // Type 5 needs no table, so the missing descriptor alone must be the reason that no row is
    // selected.
    EXPECT_EQ(Select(nullptr, 5, 0, 3).row, nullptr) << "no descriptor";
}
