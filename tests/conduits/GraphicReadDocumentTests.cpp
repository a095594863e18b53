// Layered documents read through the graphic read conduit into the host's
// model: the tree with its names, kinds, positions, opacity, modes, blend
// ranges, masks, styles and properties, the raster deliveries, alpha
// channels, the selection and the document records.
#include <cmath>
#include "GraphicReadTestSupport.h"

namespace {

// A document of the newer layer model holding every layer kind.
const char* const kModernDocument = R"(nexa-layered 12
header w=8 h=6 bpp=24 layers=12 active=2 res=300 unit=1
grid transparent=-1 spacing=150,150 unit=1 value=7 guides=3:0,5:1
creator Maker
layercount 12
layer kind=1 name=Sky rect=0,0,8,6 fill=10,20,30 opacity=128 mode=3 ranges=0,0,255,255,10,20,200,250,0,0,255,255,0,0,255,255,0,0,255,255,0,0,255,255,0,0,255,255,0,0,255,255,0,0,255,255,0,0,255,255 styles=-2.5 flag151=1 color152=0x00FF00
layer kind=5 name=Folder children=2 flag143=1 opacity=191
layer kind=0 name=Inside rect=1,1,3,3 fill=200,0,0 alpha=128 mode=21
layer kind=8 name=Frame text2=2 children=1
layer kind=3 name=Text rect=2,2,4,4 fill=0,0,255 mode=255 flags=3 maskopt=0,0,5
layer kind=4 name=Levels adjust=1 params=1,2,3 mask=200 rect=0,0,8,6
layer kind=4 name=Hue adjust=5 params=1,0,0,0,9 rect=0,0,8,6
layer kind=4 name=Extended adjust=10 params=4,5,6 rect=0,0,8,6
layer kind=6 name=Lone_mask mask=90 flags=3 rect=0,0,8,6 opacity=128
layer kind=7 name=Seven rect=0,0,4,4 rgba=1,2,3,128 k7=50
layer kind=2 name=Two rect=0,0,4,4 indexed=9 alpha=255
channel 8 6 77 name=Spot
channel 8 6 66
selection 1 1 4 3 255
)";

TEST_F(GraphicReadTest, NewerModelDocumentReadsBackWhole) {
    ASSERT_EQ(Read(kModernDocument), 0);
    EXPECT_EQ(document->GetWidth(), 8);
    EXPECT_EQ(document->GetHeight(), 6);
    SQGLResolution resolution{};
    document->GetResolution(&resolution).Take();
    EXPECT_EQ(resolution.resolution, 300.0);

    // The kind-8 container is the group's second child; its only child
    // closes both in one delivery.
    const std::vector<std::u16string> top = {u"Sky",      u"Folder",    u"Levels", u"Hue",
                                             u"Extended", u"Lone mask", u"Seven",  u"Two"};
    ASSERT_EQ(documentObject->GetChildCount(), int(top.size()));
    for (size_t i = 0; i < top.size(); ++i) EXPECT_EQ(Name(At({int(i)})), top[i]) << i;
    EXPECT_EQ(Name(At({1, 0})), u"Inside");
    EXPECT_EQ(Name(At({1, 1})), u"Frame");
    EXPECT_EQ(Name(At({1, 1, 0})), u"Text");
    EXPECT_EQ(At({1})->GetObjectType(), eQOT_LayerGroup);
    EXPECT_EQ(At({1, 1})->GetObjectType(), eQOT_LayerKind8);
    EXPECT_EQ(At({2})->GetObjectType(), EQGLObjectType(23));
    EXPECT_EQ(At({3})->GetObjectType(), EQGLObjectType(27));
    EXPECT_EQ(At({4})->GetObjectType(), eQOT_Adjustment10);

    auto sky = Layer(At({0}));
    ASSERT_TRUE(sky);
    EXPECT_EQ(sky->GetOpacity(), 0.5);
    EXPECT_EQ(Property<IQGLValue06>(At({0}), 124), 3);
    EXPECT_EQ(Property<IQGLValue26>(At({0}), 152), 0x00FF00u);
    const SBlendRanges* ranges = sky->GetBlendRanges();
    ASSERT_NE(ranges, nullptr);
    EXPECT_EQ(ranges->ranges[0].under.a, 10);
    EXPECT_EQ(ranges->ranges[0].under.d, 250);
    EXPECT_GT(ranges->tables.activeCount, 0);

    CComPtr<IQGLStyleObject> style;
    sky->GetStyleObject(style.Slot()).Take();
    ASSERT_TRUE(style);
    CComPtr<IQGLStyleEntry> entry;
    style->GetStyleEntry(0, entry.Slot()).Take();
    ASSERT_TRUE(entry);
    SQGLLiveStyleData data;
    entry->GetLiveStyleData(&data).Take();
    EXPECT_EQ(data.byte13, 7);
    EXPECT_EQ(data.float152, 1.5f);
    EXPECT_EQ(data.value8, SQGLLiveStyleData::kNegatedLast);

    auto inside = Layer(At({1, 0}));
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->GetOffset().x, 1);
    EXPECT_EQ(Property<IQGLValue06>(At({1, 0}), 124), 0);  // 21 is no mode
    CRowIteratorBands pixels;
    inside->GetRaster(&pixels).Take();
    ASSERT_TRUE(pixels.IsAttached());
    EXPECT_EQ(pixels.GetWidth(), 2);
    EXPECT_TRUE(CQPixelFormat(pixels.GetPixelFormat()).IsAlphaChannelPresent());

    EXPECT_EQ(Layer(At({1}))->GetOpacity(), 0.75);
    EXPECT_TRUE(Property<IQGLValue24>(At({1}), 143));
    EXPECT_EQ(Property<IQGLValue06>(At({1, 1, 0}), 124), 255);
    CComQIPtr<IQGLFrame> frame(At({1, 1}).p);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetFrameType(), 2);

    CComQIPtr<IQGLAdjustment> levels(At({2}).p);
    ASSERT_TRUE(levels);
    SAdjustmentSettings settings{};
    levels->GetAdjustmentSettings(&settings).Take();
    EXPECT_EQ(settings.type, 0);
    EXPECT_EQ(settings.levels[0], 1);
    EXPECT_EQ(settings.levels[2], 3);
    CComQIPtr<IQGLAdjustment> hue(At({3}).p);
    ASSERT_TRUE(hue);
    hue->GetAdjustmentSettings(&settings).Take();
    EXPECT_EQ(settings.type, 4);
    EXPECT_EQ(settings.kind5Flag, 1u);
    EXPECT_EQ(settings.kind5[0], 9u);

    auto lone = Layer(At({5}));
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->GetOpacity(), 128 / 255.0);

    auto seven = At({6});
    EXPECT_EQ(Property<IQGLValue33>(seven, 119), 119);
    EXPECT_EQ(Property<IQGLValue33>(seven, 122), 122);
    EXPECT_EQ(Property<IQGLValue26>(seven, 118), 0x112233u);
    EXPECT_EQ(std::u16string(Property<IQGLValue49>(seven, 121).GetString()), u"kind seven");
    EXPECT_EQ(Property<IQGLValue21>(seven, 126).bytes[0], 126);
    CRowIteratorBands raster120;
    EXPECT_TRUE(nexa::typed::GetTypedProperty<IQGLValue13>(seven, 120, &raster120));
    EXPECT_TRUE(raster120.IsAttached());

    CRowIteratorBands two;
    Layer(At({7}))->GetRaster(&two).Take();
    ASSERT_TRUE(two.IsAttached());
    EXPECT_EQ(two.GetPixelFormat(), eQPF_8BitIndexedAlpha);

    ASSERT_EQ(document->GetAlphaChannelCount(), 2);
    CComPtr<IQGLGraphicDoc> spot, unnamed;
    document->GetAlphaChannel(0, spot.Slot()).Take();
    document->GetAlphaChannel(1, unnamed.Slot()).Take();
    EXPECT_EQ(Name(spot), u"Spot");
    EXPECT_EQ(Name(unnamed), u"Alpha 2");
    EXPECT_TRUE(document->HasSelection());

    CComPtr<IQGLGuides> guides;
    document->GetGuides(guides.Slot()).Take();
    ASSERT_TRUE(guides);
    EXPECT_EQ(guides->GetGuideCount(), 2);
    CComPtr<IQGLGrid> grid;
    document->GetGrid(grid.Slot()).Take();
    EXPECT_DOUBLE_EQ(grid->GetHorizontalSpacing(), 0.015);
    EXPECT_EQ(Property<IQGLValue09>(documentObject, 133).text1, std::string("Maker"));

    CComPtr<IQGLGraphicDoc> active;
    document->GetActiveLayer(active.Slot()).Take();
    // The header's index counts every layer record, a group's members included.
    EXPECT_EQ(Name(active), u"Inside");
}

// The older layer model: a masked raster layer becomes a group holding the
// layer and its mask; the active index above the count rises by 2.
TEST_F(GraphicReadTest, OlderModelMaskedLayerBecomesAGroup) {
    ASSERT_EQ(Read(R"(nexa-layered 5
header w=4 h=4 bpp=24
layer kind=1 name=Pic rect=0,0,4,4 fill=5,5,5 opacity=128 mode=4 flags=3 mask=100 maskopt=0,1,3
)"),
              0);
    ASSERT_EQ(documentObject->GetChildCount(), 1);
    auto group = At({0});
    EXPECT_EQ(group->GetObjectType(), eQOT_LayerGroup);
    EXPECT_EQ(Name(group), u"Pic Group");
    EXPECT_EQ(Layer(group)->GetOpacity(), 0.5);
    EXPECT_EQ(Property<IQGLValue06>(group, 124), 4);
    auto inner = At({0, 0});
    EXPECT_EQ(Name(inner), u"Pic");
    EXPECT_EQ(Layer(inner)->GetOpacity(), 1.0);
    EXPECT_EQ(Property<IQGLValue06>(inner, 124), 0);
    auto mask = At({0, 1});
    EXPECT_EQ(mask->GetObjectType(), eQOT_MaskLayer);
    EXPECT_EQ(Name(mask), u"Pic Mask");
    EXPECT_FALSE(Layer(mask)->IsVisible());  // second mask option byte set
}

// Rasters without layer records: each goes to the top of the tree.
TEST_F(GraphicReadTest, RasterDeliveriesBecomeNumberedLayers) {
    ASSERT_EQ(Read(R"(nexa-layered 12
header w=4 h=3 bpp=24
rasterimage 4 3 1,2,3
rasterdib 4 3 4,5,6
rasterdibalpha 4 3 7,8,9 alpha=128
)"),
              0);
    ASSERT_EQ(documentObject->GetChildCount(), 3);
    EXPECT_EQ(Name(At({0})), u"Background");
    EXPECT_EQ(Name(At({1})), u"Background");
    EXPECT_EQ(Name(At({2})), u"Layer 3");
}

// A flat file read into a document: the composite becomes one layer whose
// transparency marks the grid record's transparent colour.
TEST_F(GraphicReadTest, CompositeOfAFlatFileBecomesOneLayer) {
    ASSERT_EQ(Read(R"(nexa-layered 12
header w=4 h=3 bpp=24
grid transparent=0x030201
composite 4 3 1,2,3
)"),
              0);
    ASSERT_EQ(documentObject->GetChildCount(), 1);
    CRowIteratorBands raster;
    Layer(At({0}))->GetRaster(&raster).Take();
    ASSERT_TRUE(raster.IsAttached());
    EXPECT_TRUE(CQPixelFormat(raster.GetPixelFormat()).IsAlphaChannelPresent());
}

}  // namespace

namespace {

// An indexed file: the grid record's colour is the transparent index, and a
// kind-3 layer as the first layer gets an indexed background below it.
TEST_F(GraphicReadTest, IndexedFileGetsItsTransparentIndexAndBackground) {
    ASSERT_EQ(Read(R"(nexa-layered 12
header w=4 h=3 bpp=8
palette 16
grid transparent=5
layer kind=3 name=Words rect=0,0,4,3 fill=9,9,9
)"),
              0);
    EXPECT_EQ(document->GetTransparentIndex(), 5);
    ASSERT_EQ(documentObject->GetChildCount(), 2);
    EXPECT_EQ(At({0})->GetObjectType(), eQOT_RasterLayer);
    EXPECT_EQ(Name(At({1})), u"Words");
}

}  // namespace
