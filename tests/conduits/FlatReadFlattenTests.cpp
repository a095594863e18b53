// A layered file read flat: layers laid onto the canvas, matted onto white
// when their coverage is partial, and the layers a flat image cannot use
// freed unread.
#include <functional>
#include "FlatReadTestSupport.h"

namespace {

using namespace flatread_test;

// RECT's right and bottom edges are exclusive, so this covers x 0 to 3 in a single row.
constexpr RECT kWhole{0, 0, 4, 1};

// The finished row of a 4 x 1 image, blue byte of each pixel.
std::vector<int> Row(const CRowIterator& image) {
    // One byte per pixel is enough because the fills in these tests are grey: blue, green and red
    // are equal.
    std::vector<int> row;
    for (LONG x = 0; x < image.GetWidth(); ++x) row.push_back(ByteAt(image, x, 0));
    return row;
}

// The layer count is what the header announces, not what the case delivers. Announcing 1 makes the
// layer stand for the composite; 2 makes the file layered, even if a single layer follows.
struct FlattenCase {
    const char* name;
    uint32_t layerCount;
    // Delivers the layers; each answer is checked against 0.
    std::function<void(ImageRead&)> deliver;
    std::vector<int> row;
    uint16_t headerBits = 24;
};

// The layer must lose its rasters on success and on refusal alike, so this helper does not suit a
// record that is refused for its size and left untouched.
void Deliver(ImageRead& read, Layer& layer, int expected = 0) {
    EXPECT_EQ(read.module.Call<CONDUIT_CB_AddLayer>(&layer.data), expected);
    EXPECT_FALSE(layer.HoldsRasters());  // freed whatever the answer
}

// An opaque black base covers the canvas completely, so no white can come from matting. A 255 in
// the finished row then proves that the layer above was drawn.
void BlackBase(ImageRead& read) {
    Layer base;
    base.Image(Filled(4, 1, eQPF_24BitRGB, 0), kWhole);
    Deliver(read, base);
}

// The adjustment runs after the rasters and rectangle are set and before delivery, so a case can
// override any of them.
void WhiteOver(ImageRead& read, const std::function<void(Layer&)>& adjust) {
    Layer over;
    over.Image(Filled(4, 1, eQPF_24BitRGB, 255), kWhole);
    adjust(over);
    Deliver(read, over);
}

// A black layer over the whole canvas, its alpha 128.
void HalfCoveredBlack(ImageRead& read) {
    Layer layer;
    layer.Image(Filled(4, 1, eQPF_24BitRGB, 0), kWhole);
    // Black at alpha 128 over white leaves 255 * (255 - 128) / 255 = 127, the value expected in
    // the cases that use this layer.
    layer.data.alpha = Filled(4, 1, eQPF_8BitGrey, 128);
    Deliver(read, layer);
}

TEST(FlatReadFlatten, LayersOntoTheCanvas) {
    const FlattenCase cases[] = {
        {"half-covered black layer is matted to 127", 2,
         HalfCoveredBlack,
         {127, 127, 127, 127}},
        {"a 32-bit header is matted like 24 bits", 2,
         HalfCoveredBlack,
         {127, 127, 127, 127}, 32},
        {"one-layer file: the same layer as the composite", 1,
         HalfCoveredBlack,
         {127, 127, 127, 127}},
        {"two layers: uncovered pixels matte to white", 2,
         [](ImageRead& r) {
             // The two layers overlap at x 1 and leave x 2 and 3 uncovered. Black stays where
             // either layer lies, and the remaining two pixels become white.
             Layer left, right;
             left.Image(Filled(2, 1, eQPF_24BitRGB, 0), {0, 0, 2, 1});
             right.Image(Filled(1, 1, eQPF_24BitRGB, 0), {1, 0, 2, 1});
             Deliver(r, left);
             Deliver(r, right);
         },
         {0, 0, 255, 255}},
        {"one flattened layer without alpha is not matted", 2,
         [](ImageRead& r) {
             // The same uncovered pixels stay 0 here: with a single layer and no alpha there is no
             // partial coverage to matte, so the canvas shows through as it was.
             Layer left;
             left.Image(Filled(2, 1, eQPF_24BitRGB, 0), {0, 0, 2, 1});
             Deliver(r, left);
         },
         {0, 0, 0, 0}},
        {"kinds 3 to 8 leave the canvas", 2,
         [](ImageRead& r) {
             BlackBase(r);
             for (uint32_t kind = 3; kind <= 8; ++kind) WhiteOver(r, [kind](Layer& l) { l.data.kind = kind; });
         },
         {0, 0, 0, 0}},
        {"invisible and empty layers leave the canvas", 2,
         [](ImageRead& r) {
             BlackBase(r);
             WhiteOver(r, [](Layer& l) { l.data.flags = 0; });
             // Left equals right, so the rectangle is empty although the layer still carries a 4 x
             // 1 image.
             WhiteOver(r, [](Layer& l) { l.data.rect = {2, 0, 2, 1}; });
             Layer empty;
             // The opposite of the case above: a full rectangle, but no raster to draw.
             empty.data.rect = kWhole;
             Deliver(r, empty);
         },
         {0, 0, 0, 0}},
        {"kinds 0 to 2 are raster layers", 2,
         [](ImageRead& r) {
             BlackBase(r);
             WhiteOver(r, [](Layer& l) { l.data.kind = 2; });
         },
         {255, 255, 255, 255}},
        {"a mask not to apply keeps a layer without alpha off the canvas", 2,
         [](ImageRead& r) {
             BlackBase(r);
             // The mask is fully open at 255, so its values cannot hide the layer. What keeps it
             // off is a mask that is present while maskOptions[1] is not set.
             WhiteOver(r, [](Layer& l) {
                 l.data.mask = Filled(4, 1, eQPF_8BitGrey, 255);
                 l.data.flags |= kLayerHasMask;
             });
         },
         {0, 0, 0, 0}},
        {"a mask to apply lets it on", 2,
         [](ImageRead& r) {
             BlackBase(r);
             WhiteOver(r, [](Layer& l) {
                 l.data.mask = Filled(4, 1, eQPF_8BitGrey, 255);
                 // This option decides whether the mask is applied. With the same open mask
                 // applied, the white layer is drawn in full.
                 l.data.maskOptions[1] = 1;
             });
         },
         {255, 255, 255, 255}},
        {"a composite first: later layers are freed unread", 2,
         [](ImageRead& r) {
             // The fill value 9 is neither the layer's white nor the canvas's black, so the row
             // shows that the composite stayed.
             CRowIteratorBands composite = Filled(4, 1, eQPF_24BitRGB, 9);
             EXPECT_EQ(r.module.Call<CONDUIT_CB_SetCompositeImage>(&composite), 0);
             WhiteOver(r, [](Layer&) {});
         },
         {9, 9, 9, 9}},
        {"an image with alpha is split", 2,
         [](ImageRead& r) {
             Layer layer;
             // Colour and alpha arrive in one 32-bit raster and have to be separated before
             // drawing. The alpha is 255 throughout, so the result is the plain white colour.
             layer.data.imageWithAlpha = Filled(4, 1, eQPF_32BitRGBA, 255);
             layer.data.rect = kWhole;
             Deliver(r, layer);
         },
         {255, 255, 255, 255}},
    };
    for (const FlattenCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRead read;
        // The header has to come first, since it gives the canvas size and depth that a layer
        // needs. The row is read only after Finish, which does the matting.
        ASSERT_EQ(read.SendHeader(Header(4, 1, c.headerBits, c.layerCount)), 0);
        c.deliver(read);
        ASSERT_EQ(read.conduit.Finish().Take(), 0);
        ASSERT_TRUE(read.image.IsAttached());
        EXPECT_EQ(read.image.GetPixelFormat(), eQPF_24BitRGB);
        EXPECT_EQ(Row(read.image), c.row);
    }
}

// The header is accepted with 0 even when its numbers are unusable; the refusal comes with the
// first layer, when a canvas would be needed. Finish then still succeeds and the image stays
// empty.
TEST(FlatReadFlatten, RefusedLayersAllocateNothing) {
    struct Refusal {
        const char* name;
        bool sendHeader;
        SGraphicAttributes header;
    };
    const Refusal refusals[] = {
        {"before the header", false, {}},
        {"70,000 wide", true, Header(70000, 10, 24, 2)},
        {"no height", true, Header(10, 0, 24, 2)},
        {"over 2^28 pixels", true, Header(65535, 4097, 24, 2)},
        {"no depth", true, Header(10, 10, 0, 2)},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        ImageRead read;
        if (r.sendHeader) { ASSERT_EQ(read.SendHeader(r.header), 0); }
        Layer layer;
        layer.Image(Filled(4, 1, eQPF_24BitRGB, 0), kWhole);
        Deliver(read, layer, 101);
        ASSERT_EQ(read.conduit.Finish().Take(), 0);
        EXPECT_FALSE(read.image.IsAttached());
    }
}

// In a one-layer file the layer is taken as the composite, so a layer with alpha but no colour
// fails like a bad composite: it answers 101 and leaves no image.
TEST(FlatReadFlatten, OneLayerFileAnswersForItsComposite) {
    ImageRead read;
    ASSERT_EQ(read.SendHeader(Header(4, 1, 24, 1)), 0);
    Layer colourless;
    colourless.data.alpha = Filled(4, 1, eQPF_8BitGrey, 128);
    colourless.data.rect = kWhole;
    Deliver(read, colourless, 101);
    ASSERT_EQ(read.conduit.Finish().Take(), 0);
    EXPECT_FALSE(read.image.IsAttached());
}

TEST(FlatReadFlatten, RecordOfAnotherSizeIsLeftAsItCame) {
    ImageRead read;
    ASSERT_EQ(read.SendHeader(Header(4, 1, 24, 2)), 0);
    Layer layer;
    layer.Image(Filled(4, 1, eQPF_24BitRGB, 0), kWhole);
    // With a size that does not match, the other fields cannot be relied on to be where they are
    // expected. The receiver therefore frees nothing, and the raster stays with the module.
    layer.data.size = 3223;
    EXPECT_EQ(read.module.Call<CONDUIT_CB_AddLayer>(&layer.data), 101);
    EXPECT_TRUE(layer.data.image.IsAttached());
    EXPECT_EQ(read.module.Call<CONDUIT_CB_AddLayer>(static_cast<SLayerData*>(nullptr)), 101);
}

TEST(FlatReadFlatten, IndexedCanvasTakesTheDeliveredPaletteWithinItsBlock) {
    // 1,000 colours announced, a block of 4: the canvas gets 4.
    QMMBlock block = QMM_ALLOC(QMM_GHND, 4 * sizeof(RGBQUAD));
    auto* entries = static_cast<RGBQUAD*>(QMM_LOCK(block));
    // Entry 3 becomes blue 30, green 60, red 90. The three factors differ so that swapped channels
    // would show.
    for (int i = 0; i < 4; ++i) entries[i] = {BYTE(10 * i), BYTE(20 * i), BYTE(30 * i), 0};
    QMM_UNLOCK(block);
    SPaletteData palette{};
    palette.size = SPaletteData::kSize;
    palette.block = block;
    palette.count = 1000;

    ImageRead read;
    ASSERT_EQ(read.SendHeader(Header(4, 1, 8, 2)), 0);
    ASSERT_EQ(read.module.Call<CONDUIT_CB_SetPalette>(&palette), 0);
    Layer layer;
    // The layer's pixels are index 3, the last entry the block holds. The index must reach the
    // canvas unchanged, not as a colour.
    layer.Image(Filled(4, 1, eQPF_8BitIndexed, 3), kWhole);
    Deliver(read, layer);
    ASSERT_EQ(read.conduit.Finish().Take(), 0);
    ASSERT_EQ(read.image.GetPixelFormat(), eQPF_8BitIndexed);
    ASSERT_EQ(read.image.GetPaletteCount(), 4);
    EXPECT_EQ(read.image.GetPalette()[3].rgbRed, 90);
    EXPECT_EQ(ByteAt(read.image, 0, 0), 3);
}

}  // namespace
