// The compositor with an adjustment descriptor: only the adjustment changes
// the canvas, the layer's pixels are never read, the area follows the
// placement rules, and what is not adjusted stays as it was.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "AdjustLayerParams.h"
#include "imaging/Compositor/Compositor.h"
#include "imaging/RasterFill.h"

namespace {

// Inverts every channel through the master table.
struct Inverting {
    // The descriptor points into this array, so it is valid only while the object lives. A copied
    // object would still point at the first one's table.
    BYTE table[256];
    SAdjustLayerParams params{};
    // The canvas value 10 becomes 245, which Changed looks for. Only the master table is set, so a
    // type that reads channel tables needs them added by the test.
    explicit Inverting(uint32_t type = eAdjustInvert) {
        for (int v = 0; v < 256; ++v) table[v] = BYTE(255 - v);
        params.type = type;
        params.masterTable = table;
    }
};

// Returns the pixel's first byte. Below 8 bits per pixel the division gives 0, so any x reads the
// row's first byte, which is enough to see whether a uniformly filled row changed.
BYTE At(const CRowIterator& img, LONG x, LONG y) {
    const BYTE* row = nullptr;
    img.GetRow(row, y).Take();
    return row[size_t(x) * (img.GetBPP() / 8)];
}

CErrorAutoThrow Adjust(CRowIterator& canvas, CRowIterator* cover, CRowIterator& layer, CRowIterator* mask, LONG left,
                       LONG top, const SAdjustLayerParams& d, EBlendMode mode = eBlendNormal) {
    // Only the corner of this one-pixel rectangle places the adjustment. The tests expect areas
    // larger than one pixel, so its size must not limit them.
    RECT r{left, top, left + 1, top + 1};
    return CompositeLayer(canvas, cover, layer, mask, 255, mode, &r, 0, nullptr, nullptr, 0, &d);
}

// Which canvas pixels were inverted from 10 to 245.
std::vector<std::vector<int>> Changed(const CRowIterator& canvas) {
    // Marks a pixel only when its first byte is exactly 245, so one altered to another value
    // counts as 0, and a grid of zeros fits a canvas still at 10.
    std::vector<std::vector<int>> out(size_t(canvas.GetHeight()), std::vector<int>(size_t(canvas.GetWidth())));
    for (LONG y = 0; y < canvas.GetHeight(); ++y)
        for (LONG x = 0; x < canvas.GetWidth(); ++x) out[size_t(y)][size_t(x)] = At(canvas, x, y) == 245;
    return out;
}
// The spans are half-open and clipped to the grid: x from 5 to 8 sets columns 5, 6 and 7. Equal
// ends give a grid of zeros, used where nothing may change.
std::vector<std::vector<int>> Area(LONG w, LONG h, LONG x0, LONG y0, LONG x1, LONG y1) {
    std::vector<std::vector<int>> out(size_t(h), std::vector<int>(size_t(w), 0));
    for (LONG y = std::max(y0, 0); y < std::min(y1, h); ++y)
        for (LONG x = std::max(x0, 0); x < std::min(x1, w); ++x) out[size_t(y)][size_t(x)] = 1;
    return out;
}

}  // namespace

TEST(AdjustmentComposite, TheAreaFollowsThePlacementAndTheLayerIsNeverRead) {
    const Inverting d;
    // Never created, so it stands for a missing layer while still giving the compositor an object
    // to refer to.
    CRowIteratorBands none;
    // Filled with 77, which would invert to 178. If the layer's pixels were used in place of the
    // canvas's, Changed would not find 245.
    CRowIteratorBands small24 = Filled(4, 3, eQPF_24BitRGB, 77), small32 = Filled(4, 3, eQPF_32BitRGBA, 77);
    CRowIteratorBands smallGrey = Filled(4, 3, eQPF_8BitGrey, 77);
    CRowIteratorBands mask = Filled(3, 2, eQPF_8BitGrey, 255);
    struct Case {
        const char* name; EQPixelFormat canvas; CRowIterator* layer; CRowIterator* mask; LONG left, top;
        // Canvas-sized at (-1, -2) on the 8 by 5 canvas, the area ends at -1 + 8 = 7 and -2 + 5 =
        // 3. On grey, the 4 by 3 layer at (2, 1) ends at 6 and 4 instead.
        LONG x0, y0, x1, y1;  // the canvas span adjusted
    };
    const Case cases[] = {
        {"colour, no layer: canvas-sized at the place", eQPF_24BitRGB, &none, nullptr, 2, 1, 2, 1, 8, 5},
        {"colour, a small layer counts as canvas-sized", eQPF_24BitRGB, &small24, nullptr, 2, 1, 2, 1, 8, 5},
        {"colour, a layer of another depth is not read", eQPF_24BitRGB, &small32, nullptr, -1, -2, 0, 0, 7, 3},
        {"colour, a mask gives its own area at canvas pixels", eQPF_24BitRGB, &none, &mask, 5, 4, 5, 4, 8, 5},
        {"grey, no layer: canvas-sized", eQPF_8BitGrey, &none, nullptr, 1, 0, 1, 0, 8, 5},
        {"grey, a layer places by its own size", eQPF_8BitGrey, &small24, nullptr, 2, 1, 2, 1, 6, 4},
        {"grey, a grey layer likewise", eQPF_8BitGrey, &smallGrey, nullptr, 6, 3, 6, 3, 8, 5},
        {"grey, no layer with a mask", eQPF_8BitGrey, &none, &mask, 0, 0, 0, 0, 3, 2},
        {"outside the canvas", eQPF_24BitRGB, &none, nullptr, 8, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A new canvas for each case, because the adjustment works in place and a second inversion
        // would turn 245 back into 10.
        CRowIteratorBands canvas = Filled(8, 5, c.canvas, 10);
        CRowIteratorBands cover = Filled(8, 5, eQPF_8BitGrey, 255);
        ASSERT_EQ(Adjust(canvas, &cover, *c.layer, c.mask, c.left, c.top, d.params).Take(), 0) << c.name;
        EXPECT_EQ(Changed(canvas), Area(8, 5, c.x0, c.y0, c.x1, c.y1)) << c.name;
        EXPECT_EQ(Changed(cover), Area(8, 5, 0, 0, 0, 0)) << c.name << ": the canvas mask is not written";
        // The missing layer has no rows to read, so only real layers are checked.
        if (c.layer != &none) {
            EXPECT_EQ(At(*c.layer, 0, 0), 77) << c.name << ": the layer is left as it was";
        }
    }
}

TEST(AdjustmentComposite, WhatIsNotAdjustedStaysAndSucceeds) {
    CRowIteratorBands none;
    CRowIteratorBands layer = Filled(8, 5, eQPF_24BitRGB, 77);
    // The nullMaster flag is applied after the descriptor is built, since its constructor always
    // sets the table.
    struct Case { const char* name; EQPixelFormat canvas; uint32_t type; EBlendMode mode; bool nullMaster; };
    const Case cases[] = {
        {"type 9", eQPF_24BitRGB, 9, eBlendNormal, false},
        {"a large type", eQPF_24BitRGB, 0xFFFFFFFFu, eBlendNormal, false},
        {"a mode above 20", eQPF_24BitRGB, eAdjustInvert, EBlendMode(25), false},
        {"the mix on grey", eQPF_8BitGrey, eAdjustChannelMixer, eBlendNormal, false},
        {"hue and saturation on grey", eQPF_8BitGrey, eAdjustHueSaturation, eBlendNormal, false},
        {"colour balance on grey by Multiply", eQPF_8BitGrey, eAdjustColorBalance, eBlendMultiply, false},
        {"a colour mode on grey", eQPF_8BitGrey, eAdjustInvert, eBlendLuminance, false},
        {"no master table", eQPF_24BitRGB, eAdjustInvert, eBlendNormal, true},
        {"a 32-bit canvas", eQPF_32BitRGBA, eAdjustInvert, eBlendNormal, false},
        {"a 16-bit grey canvas", eQPF_16BitGrey, eAdjustInvert, eBlendNormal, false},
        {"an indexed canvas", eQPF_8BitIndexed, eAdjustInvert, eBlendNormal, false},
        {"a 4-bit canvas", eQPF_4Bit, eAdjustInvert, eBlendNormal, false},
        {"a 1-bit canvas", eQPF_1Bit, eAdjustInvert, eBlendNormal, false},
    };
    // Each case must report success and still leave the canvas at 10: an adjustment that does not
    // apply is not an error.
    for (const Case& c : cases) {
        Inverting d(c.type);
        if (c.nullMaster) d.params.masterTable = nullptr;
        CRowIteratorBands canvas = Filled(8, 5, c.canvas, 10);
        // Gives the palette a colour entry, so that the canvas cannot pass for a grey one with the
        // same 8 bits per pixel.
        if (c.canvas == eQPF_8BitIndexed) canvas.GetWritablePalette()[3] = {1, 2, 3, 0};  // not grey
        CRowIteratorBands cover = Filled(8, 5, eQPF_8BitGrey, 99);
        // Runs with and without a layer on the same canvas, so a change made by either call shows
        // up.
        for (CRowIterator* l : {static_cast<CRowIterator*>(&none), static_cast<CRowIterator*>(&layer)}) {
            ASSERT_EQ(Adjust(canvas, &cover, *l, nullptr, 0, 0, d.params, c.mode).Take(), 0) << c.name;
            EXPECT_EQ(At(canvas, 0, 0), 10) << c.name;
            // The corner opposite the first, to catch a change that covers only part of the area.
            EXPECT_EQ(At(canvas, 7, 4), 10) << c.name;
            EXPECT_EQ(At(cover, 3, 3), 99) << c.name;
        }
    }
    // Colour balance on grey still adjusts by Normal and Dissolve.
    const Inverting balance(eAdjustColorBalance);
    // On grey pixels this type reads the red table, index 2, which Inverting leaves unset. The
    // copy borrows the table held by balance, so balance has to outlive it.
    SAdjustLayerParams withRed = balance.params;
    withRed.channelTables[2] = balance.table;
    for (EBlendMode mode : {eBlendNormal, eBlendDissolve}) {
        CRowIteratorBands grey = Filled(8, 5, eQPF_8BitGrey, 10);
        ASSERT_EQ(Adjust(grey, nullptr, none, nullptr, 0, 0, withRed, mode).Take(), 0);
        EXPECT_EQ(At(grey, 4, 2), 245) << int(mode);
    }
}

TEST(AdjustmentComposite, Refusals) {
    const Inverting d;
    CRowIteratorBands none;
    CRowIteratorBands canvas = Filled(8, 5, eQPF_8BitGrey, 10);
    CRowIteratorBands layer = Filled(4, 3, eQPF_8BitGrey, 10);
    // At 2 by 2 it matches neither the 4 by 3 layer nor the 8 by 5 canvas.
    CRowIteratorBands oddMask = Filled(2, 2, eQPF_8BitGrey, 255);
    CRowIteratorBands colourMask = Filled(8, 5, eQPF_24BitRGB, 255);
    struct Case { const char* name; CRowIterator* canvas; CRowIterator* layer; CRowIterator* mask; bool rect; };
    const Case cases[] = {
        {"unattached canvas", &none, &none, nullptr, true},
        {"no rectangle", &canvas, &none, nullptr, false},
        {"a mask fitting neither the layer nor the canvas", &canvas, &layer, &oddMask, true},
        {"a mask not 8-bit", &canvas, &none, &colourMask, true},
    };
    for (const Case& c : cases) {
        RECT r{0, 0, 1, 1};
        // Called directly, because Adjust always passes a rectangle and one case needs none.
        EXPECT_EQ(CompositeLayer(*c.canvas, nullptr, *c.layer, c.mask, 255, eBlendNormal, c.rect ? &r : nullptr, 0,
                                 nullptr, nullptr, 0, &d.params).Take(), QERR::InvalidArgument) << c.name;
        // Looks at the real canvas even in the unattached case, whose own canvas has no pixels to
        // read.
        EXPECT_EQ(At(canvas, 0, 0), 10) << c.name;
    }
}
