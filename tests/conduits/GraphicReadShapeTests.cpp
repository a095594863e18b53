// Vector layers read through the graphic read conduit: shapes of every kind
// with their geometry, paints, line ends and dashes, shape groups, shared
// resources and their use, and the rules case by case.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "GraphicReadTestSupport.h"
#include "HostShapeViews.h"
#include "QFFRelease.h"
#include "conduits/graphicread/shapes/LineEndStyles.h"
#include "conduits/graphicread/shapes/RecordNumbers.h"

namespace {

using graphicread::LineEndName;
using graphicread::MapLineEndStyle;

// A document with one vector layer holding the body's shapes.
std::string VectorDocument(const std::string& body, int version = 12, const std::string& before = "") {
    // The extra records go in after the header and ahead of the layer, because shapes refer to
    // resources by position and those must already have arrived. Each record in the body has to
    // end with a line break, or endshapes would run into the last shape.
    return "nexa-layered " + std::to_string(version) + "\nheader w=20 h=20 bpp=24\n" + before +
           "layer kind=3 name=Vectors rect=0,0,20,20\n" + body + "endshapes\n";
}

// Reads the results back from the host's model. Most helpers answer a missing property with null
// or an empty list, so a test that must tell missing from empty asks HasProperty as well.
class ShapeReadTest : public GraphicReadTest {
protected:
    CComPtr<IQGLGraphicDoc> Resources() {
        CComPtr<IQGLGraphicDoc> resources;
        document->GetResourceCollection(resources.Slot()).Take();
        return resources;
    }
    // The order is that of the collection, which lets a test check the order of creation too. A
    // document without a collection gives the same empty list as one whose collection is empty.
    std::vector<std::u16string> ResourceNames() {
        std::vector<std::u16string> names;
        auto resources = Resources();
        for (int i = 0; resources && i < resources->GetChildCount(); ++i) {
            CComPtr<IQGLGraphicDoc> child;
            resources->GetChild(i, child.Slot()).Take();
            names.push_back(Name(child));
        }
        return names;
    }
    // A null object gives a null reference, so lookups can be chained without a check at each
    // step.
    static CComPtr<IQGLGraphicDoc> Reference(IQGLGraphicDoc* object, EQGLPropertyId id) {
        CComPtr<IQGLGraphicDoc> referred;
        if (object) object->GetObjectReference(id, referred.Slot()).Take();
        return referred;
    }
    // A missing material is recorded as a failure with its property number, and the test goes on
    // with an empty view.
    static SHostMaterialView MaterialOf(IQGLGraphicDoc* object, EQGLPropertyId id) {
        SHostMaterialView view{};
        EXPECT_TRUE(HostMaterialView(Reference(object, id), &view)) << "no material at " << id;
        return view;
    }
    // The nodes are copied out of the view, so the result does not depend on the shape staying as
    // it is. An absent property 5 and an outline without nodes both give an empty list.
    static std::vector<SPathNode> Outline(IQGLGraphicDoc* object) {
        SQGLPathView path{};
        if (!nexa::typed::GetTypedProperty<IQGLValuePath>(object, 5, &path)) return {};
        return std::vector<SPathNode>(path.nodes, path.nodes + path.count);
    }
    // Takes the line-style holder and not the shape, since that is where property 40 with the
    // dashes is kept.
    static std::vector<double> Dashes(IQGLGraphicDoc* holder) {
        SQGLDoublesView view{};
        if (!nexa::typed::GetTypedProperty<IQGLValue38>(holder, 40, &view)) return {};
        return std::vector<double>(view.values, view.values + view.count);
    }
    // Null means that the shape has no holder, as when both ends are plain and alike and their
    // style sits on the shape itself.
    static CComPtr<IQGLGraphicDoc> LineStyle(IQGLGraphicDoc* object) {
        CComPtr<IQGLGraphicDoc> holder;
        nexa::typed::GetTypedProperty<IQGLValue45>(object, 31, &holder.p);
        return holder;
    }
    // The style name and the two scales of one line end of a holder.
    static std::u16string EndName(IQGLGraphicDoc* holder, EQGLPropertyId id, double* width = nullptr,
                                  double* height = nullptr) {
        // A missing holder or end gives a text that matches no style name, so the comparison fails
        // instead of the test crashing. The two scales are then left as the caller set them.
        CComPtr<IQGLGraphicDoc> end;
        if (!holder || !nexa::typed::GetTypedProperty<IQGLValue45>(holder, id, &end.p) || !end) return u"(none)";
        if (width) *width = Property<IQGLValue46>(end, 33);
        if (height) *height = Property<IQGLValue46>(end, 34);
        return Property<IQGLValue49>(end, 32).GetString();
    }
};

// The indexes count within each sort of resource, so fillindex=0 means the first gradient for
// fill=2 but the first texture for fill=8. Outer takes Line and Inner, and Inner takes Fixed,
// whose arrival closes both groups; After and Again therefore land on the layer again. Unknown has
// a kind that yields no object.
const char* const kEveryKind = R"(shape kind=3 name=Box frame=1,2,10,20 transform=1,0,5,0,1,6,0,0,1 fill=1 fillcolor=0x0000FF stroke=4 strokeindex=0 width=3 scale=2 ends=2,2 set=1
shape kind=6 name=Rounded frame=0,0,4,8 values=1.5,2.5 fill=2 fillname=Built fillstops=0,0xFF0000,50,100,0x00FF00,25 fillopacity=0,100,40,100,50,0 stroke=4 strokeindex=0 strokevalues=0.25,0.75 strokeswitches=1,0 ends=2,3,4,5 scale=2 dashes=4,2,6,3 flag42=1
shape kind=7 name=Star frame=5,6,5 points=1,1,2,2 fill=8 fillindex=0 fillvalues=2,3 fillswitches=0,1
shape kind=5 name=Outer children=2
shape kind=2 name=Line points=10,20,30,40 stroke=1 strokecolor=0x112233 visible=0
shape kind=5 name=Inner children=1
shape kind=4 name=Fixed points=1,2
shape kind=9 name=Unknown
shape kind=3 name=After fill=2 fillindex=0
shape kind=3 name=Again stroke=2 strokeindex=0
)";
// Sunset, Canvas and Bricks are each used by a shape above. Spare and Unused are referred to by
// none, so they must be missing from the collection at the end.
const char* const kResources = R"(material name=Sunset type=1 points=100,200,300,400 stops=0,0x0000FF,50,100,0x00FF00,25
material name=Spare stops=0,0,50
resource Canvas 2 2 1,2,3
rasterresource Bricks 2 2 4,5,6 alpha=128
rasterresource Unused 2 2 7,8,9
)";

// Each gradient, texture or pattern in use gets a material of its own, numbered as it is made:
// Box's stroke is 0, Rounded's fill and stroke 1 and 2, Star's fill 3, After's fill 4 and Again's
// stroke 5. Plain colours get none. The gradient Built is made just before the material that
// refers to it, hence its place between Material 0 and Material 1.
TEST_F(ShapeReadTest, EveryKindLandsWithItsGeometryPaintsAndGroups) {
    ASSERT_EQ(Read(VectorDocument(kEveryKind, 12, kResources)), 0);
    auto layer = At({0});
    // Box, Rounded, Star, Outer, After and Again; the record of kind 9 adds nothing.
    ASSERT_EQ(layer->GetChildCount(), 6);
    const std::vector<std::pair<std::u16string, EQGLObjectType>> expected{
        {u"Box", eQOT_FramedShape}, {u"Rounded", eQOT_FramedShape2}, {u"Star", eQOT_PointShape},
        {u"Outer", eQOT_ShapeGroup}, {u"After", eQOT_FramedShape}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Name(At({0, i})), expected[size_t(i)].first);
        EXPECT_EQ(At({0, i})->GetObjectType(), expected[size_t(i)].second);
    }
    // Box: the frame (x, y, height, width), its transform, a plain fill, a
    // pattern stroke, both ends in one cap style, and the object set.
    auto box = At({0, 0});
    // The frame 1,2,10,20 gives the height before the width, so the right edge is 1 + 20 = 21 and
    // the bottom edge 2 + 10 = 12.
    const SQGLRectD rect = CComQIPtr<IQGLBox>(box.p)->GetBox();
    EXPECT_EQ((std::vector<double>{rect.x1, rect.y1, rect.x2, rect.y2}), (std::vector<double>{1, 2, 21, 12}));
    const CQMatrix3x3 matrix = CComQIPtr<IQGLTransform>(box.p)->GetTransform();
    // The nine transform values run row by row, which puts the third, 5, in cell (0, 2) and the
    // sixth, 6, in cell (1, 2): the shift in x and y.
    EXPECT_EQ(matrix.GetCell(0, 2), 5.0);
    EXPECT_EQ(matrix.GetCell(1, 2), 6.0);
    EXPECT_EQ(Property<IQGLValue26>(box, 53), 0x0000FFu);
    // Both ends carry the file's code 2, which is the host's style 1. Since they agree, the style
    // goes straight to property 54 and no holder is made at 31.
    EXPECT_EQ(Property<IQGLValue30>(box, 54), 1);
    EXPECT_FALSE(box->HasProperty(31, 2));
    EXPECT_EQ(Property<IQGLValue46>(box, 56), 3.0);
    EXPECT_EQ(Property<IQGLValue46>(box, 66), 2.0);
    EXPECT_TRUE(Property<IQGLValue24>(box, 2));
    EXPECT_EQ(Property<IQGLValue56>(box, 72), 2);
    CComPtr<IQGLGraphicDoc> set;
    documentObject->GetObjectSet(set.Slot()).Take();
    EXPECT_GE(set->FindChild(box), 0);
    const SHostMaterialView boxStroke = MaterialOf(box, 12);
    EXPECT_EQ(Name(boxStroke.paint), u"Bricks");
    // Rounded: corner values swapped, a gradient built from the record, the
    // line-style holder with four ends and dashes divided by the scale.
    auto rounded = At({0, 1});
    double first = 0, second = 0;
    // The frame gives a height of 4 and a width of 8, hence 8 and 4 for the far corner. The
    // record's corner values 1.5 and 2.5 come back in the opposite order.
    const SQGLRectD corner = CComQIPtr<IQGLCornerBox>(rounded.p)->GetCornerBox(&first, &second);
    EXPECT_EQ((std::vector<double>{corner.x2, corner.y2, first, second}), (std::vector<double>{8, 4, 2.5, 1.5}));
    const SHostMaterialView fill = MaterialOf(rounded, 53);
    EXPECT_EQ(Name(fill.paint), u"Built");
    // The record gives each stop as position, value and midpoint, with positions, midpoints and
    // opacities in percent. The model keeps a midpoint on the stop after it: the first stop's 50
    // appears as 0.5 on the second, the first stop itself has -1, and the last stop's 25 has no
    // stop to go to.
    std::vector<SHostStop> colours, opacities;
    ASSERT_TRUE(HostPaintStops(fill.paint, &colours, &opacities));
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[1].position, 1.0);
    EXPECT_EQ(colours[1].value, double(0x00FF00));
    EXPECT_EQ(colours[0].previousMidpoint, -1.0);
    EXPECT_EQ(colours[1].previousMidpoint, 0.5);
    ASSERT_EQ(opacities.size(), 2u);
    EXPECT_EQ(opacities[0].value, 1.0);
    EXPECT_EQ(opacities[1].value, 0.5);
    EXPECT_EQ(opacities[1].previousMidpoint, 0.4);
    EXPECT_EQ(Property<IQGLValue12>(fill.paint, 140), 1);
    EXPECT_EQ(Property<IQGLValue46>(rounded, 18), 0.25);
    EXPECT_EQ(Property<IQGLValue46>(rounded, 21), 0.75);
    EXPECT_TRUE(Property<IQGLValue24>(rounded, 19));
    // A switch of 0 is left unset rather than stored as false, so the test asks whether the
    // property exists.
    EXPECT_FALSE(rounded->HasProperty(20, 2));
    auto holder = LineStyle(rounded);
    ASSERT_TRUE(holder);
    EXPECT_EQ(EndName(holder, 35), u"Square");
    EXPECT_EQ(EndName(holder, 36), u"Arrow");
    EXPECT_EQ(EndName(holder, 37), u"CadArrow");
    EXPECT_EQ(EndName(holder, 38), u"CadCurvedTipArrow");
    EXPECT_TRUE(Property<IQGLValue24>(holder, 42));
    // The dashes 4 and 6 stay as they are, while the gaps 2 and 3 are divided by the scale of 2.
    EXPECT_EQ(Dashes(holder), (std::vector<double>{4.0, 1.0, 6.0, 1.5}));
    // Star: centre, count and its outline; a texture as the second paint.
    auto star = At({0, 2});
    // For this kind the frame values 5,6,5 are not a box but the centre's x and y followed by the
    // number of points.
    CComQIPtr<IQGLCentredShape> centred(star.p);
    EXPECT_EQ(centred->GetCentre().x, 5.0);
    EXPECT_EQ(centred->GetPointCount(), 5);
    EXPECT_EQ(Outline(star).size(), 2u);
    const SHostMaterialView texture = MaterialOf(star, 53);
    // A texture sits in the material's second paint and leaves the first one null, unlike
    // gradients and patterns.
    EXPECT_EQ(texture.paint, nullptr);
    EXPECT_EQ(Name(texture.secondPaint), u"Canvas");
    EXPECT_EQ(Property<IQGLValue46>(star, 58), 2.0);
    EXPECT_TRUE(Property<IQGLValue24>(star, 60));
    EXPECT_FALSE(star->HasProperty(59, 2));
    // Groups: the outer holds the line and the inner group, which holds one path.
    EXPECT_EQ(At({0, 3})->GetChildCount(), 2);
    // The path runs from the layer through Outer and Inner, the second child of Outer, down to
    // Fixed.
    EXPECT_EQ(Name(At({0, 3, 1, 0})), u"Fixed");
    auto line = At({0, 3, 0});
    EXPECT_FALSE(Property<IQGLValue24>(line, 2));
    EXPECT_EQ(Property<IQGLValue26>(line, 12), 0x112233u);
    EXPECT_EQ(Outline(line).size(), 2u);
    // After and Again: the delivered gradient at position 0, used twice and
    // in the collection once.
    EXPECT_EQ(Name(MaterialOf(At({0, 4}), 53).paint), u"Sunset");
    // This compares the objects and not their names: two materials share one gradient instead of
    // each holding a copy.
    EXPECT_EQ(MaterialOf(At({0, 5}), 12).paint, MaterialOf(At({0, 4}), 53).paint);
    // Resources no shape used are gone; materials are numbered from 0.
    EXPECT_EQ(ResourceNames(), (std::vector<std::u16string>{u"Sunset", u"Canvas", u"Bricks", u"Material 0", u"Built",
                                                           u"Material 1", u"Material 2", u"Material 3",
                                                           u"Material 4", u"Material 5"}));
    // The pattern with its alpha arrived as one raster with alpha.
    CRowIteratorBands bricks;
    ASSERT_TRUE(nexa::typed::GetTypedProperty<IQGLValue13>(boxStroke.paint, 150, &bricks));
    EXPECT_EQ(int(bricks.GetPixelFormat()), 8);
}

// The body may hold several top-level shapes and groups; what is expected is the shape of the
// tree, without names.
struct SGroupCase {
    const char* name;
    const char* body;
    std::vector<int> layerChildren;  // the layer's children's child counts, -1 for a shape
};
class ShapeGroups : public ShapeReadTest, public ::testing::WithParamInterface<SGroupCase> {};
TEST_P(ShapeGroups, CloseWhenTheirAnnouncedChildrenArrive) {
    ASSERT_EQ(Read(VectorDocument(GetParam().body)), 0);
    auto layer = At({0});
    std::vector<int> counts;
    for (int i = 0; i < layer->GetChildCount(); ++i) {
        auto child = At({0, i});
        counts.push_back(child->GetObjectType() == eQOT_ShapeGroup ? child->GetChildCount() : -1);
    }
    EXPECT_EQ(counts, GetParam().layerChildren);
}
// In LastChildAGroupClosesBoth the inner group is the outer's second child, so the shape that
// fills the inner one completes the outer too, and the last shape goes to the layer. In
// UnknownKindCountsAsAChild the record of kind 9 uses up one of the two announced places without
// giving an object, so the group closes holding one shape.
INSTANTIATE_TEST_SUITE_P(
    GraphicRead, ShapeGroups,
    ::testing::Values(
        SGroupCase{"ThreeChildrenThenTheContainer",
                   "shape kind=5 children=3\nshape kind=2\nshape kind=2\nshape kind=2\nshape kind=2\n", {3, -1}},
        SGroupCase{"NoChildrenTakesOne", "shape kind=5 children=0\nshape kind=2\nshape kind=2\n", {1, -1}},
        SGroupCase{"LastChildAGroupClosesBoth",
                   "shape kind=5 children=2\nshape kind=2\nshape kind=5 children=1\nshape kind=2\nshape kind=2\n",
                   {2, -1}},
        SGroupCase{"UnknownKindCountsAsAChild", "shape kind=5 children=2\nshape kind=9\nshape kind=2\nshape kind=2\n",
                   {1, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The code is the file's number for a line end, the index the host's number for the same style.
struct SEndCase {
    uint32_t code;
    uint32_t index;
    const char16_t* name;
};
class LineEndStyles : public ::testing::TestWithParam<SEndCase> {};
// Code 1 becomes index 2 and code 2 becomes index 1. The other codes up to 14 that are tried here
// keep their number, while 15 and 0xFFFFFFFF fall back to 0 and Butt, so a damaged code cannot
// index past the names.
TEST_P(LineEndStyles, SwapSquareAndRoundAndNameTheRestOrButt) {
    EXPECT_EQ(MapLineEndStyle(GetParam().code), GetParam().index);
    EXPECT_EQ(std::u16string(LineEndName(GetParam().code)), GetParam().name);
}
INSTANTIATE_TEST_SUITE_P(GraphicRead, LineEndStyles,
                         ::testing::Values(SEndCase{0, 0, u"Butt"}, SEndCase{1, 2, u"Round"},
                                           SEndCase{2, 1, u"Square"}, SEndCase{3, 3, u"Arrow"},
                                           SEndCase{7, 7, u"FluerDelis"}, SEndCase{14, 14, u"Diamond"},
                                           SEndCase{15, 0, u"Butt"}, SEndCase{0xFFFFFFFF, 0, u"Butt"}),
                         [](const auto& info) { return "Code" + std::to_string(info.index); });

// The colour is the pixel format delivered, alpha says whether a separate grey raster comes with
// it, and arrives is the format the host must end up with.
struct SPatternCase {
    const char* name;
    EQPixelFormat colour;
    bool alpha;
    EQPixelFormat arrives;
};
class PatternRasters : public ShapeReadTest, public ::testing::WithParamInterface<SPatternCase> {};
// A pattern's separate alpha joins its colour in one raster; a colour the
// two cannot combine with keeps its own pixels rather than arrive blank.
TEST_P(PatternRasters, CombineColourAndAlpha) {
    const SPatternCase c = GetParam();
    ASSERT_EQ(SetUpConduit().Take(), 0);
    auto resource = std::make_unique<SNamedRasterResourceData>();
    resource->size = SNamedRasterResourceData::kSize;
    std::strcpy(resource->name, "Pattern");
    const CColorRef colour(10, 20, 30);
    ASSERT_EQ(resource->colour.Create(2, 2, c.colour, &colour).Take(), 0);
    // 77 is the alpha value and differs from the colour's 10, 20 and 30, so a channel in the wrong
    // place would show below.
    const CColorRef half(77, 77, 77);
    if (c.alpha) {
        ASSERT_EQ(resource->alpha.CreateGreyscale(2, 2, &half).Take(), 0);
    }
    resource->hasRaster = 1;
    ASSERT_EQ(conduit->AddNamedRasterResource(resource.get()).Take(), 0);
    // The conduit empties the record even when the alpha could not be combined with the colour, so
    // the caller has nothing left to release.
    EXPECT_FALSE(resource->colour.IsAttached());
    EXPECT_FALSE(resource->alpha.IsAttached());
    EXPECT_EQ(resource->hasRaster, 0);
    // The pattern is read before Finish because no shape refers to it, and a resource without a
    // user does not outlast a whole read.
    CComPtr<IQGLGraphicDoc> pattern;
    Resources()->GetChild(0, pattern.Slot()).Take();
    CRowIteratorBands arrived;
    ASSERT_TRUE(nexa::typed::GetTypedProperty<IQGLValue13>(pattern, 150, &arrived));
    EXPECT_EQ(arrived.GetPixelFormat(), c.arrives);
    // The alpha byte is checked only where a separate alpha has joined an RGB colour. A colour
    // that already had alpha keeps its own, which need not be 77.
    if (c.arrives == eQPF_32BitRGBA && c.colour != eQPF_32BitRGBA) {
        const BYTE* row = nullptr;
        ASSERT_EQ(arrived.GetRow(row, 1, 1).Take(), 0);
        EXPECT_EQ(row[3], 77);
        arrived.ReleaseRow(1);
    }
    EXPECT_EQ(conduit->Finish().Take(), 0);
}
// Indexed and grey colours get the alpha variant of their own format instead of being turned into
// RGBA. The last two rows are the formats that cannot be combined: they come through unchanged and
// the separate alpha is not used.
INSTANTIATE_TEST_SUITE_P(
    GraphicRead, PatternRasters,
    ::testing::Values(SPatternCase{"RgbWithAlpha", eQPF_24BitRGB, true, eQPF_32BitRGBA},
                      SPatternCase{"RgbAlone", eQPF_24BitRGB, false, eQPF_24BitRGB},
                      SPatternCase{"GreyWithAlpha", eQPF_8BitGrey, true, eQPF_8BitGreyAlpha},
                      SPatternCase{"IndexedWithAlpha", eQPF_8BitIndexed, true, eQPF_8BitIndexedAlpha},
                      SPatternCase{"AlreadyWithAlpha", eQPF_32BitRGBA, true, eQPF_32BitRGBA},
                      SPatternCase{"UnusedByteKeptWhole", eQPF_32BitOther, true, eQPF_32BitOther},
                      SPatternCase{"DeepGreyKeptWhole", eQPF_16BitGrey, true, eQPF_16BitGrey}),
    [](const auto& info) { return std::string(info.param.name); });

// The holder road: plain ends of different styles, a custom end (its own
// scales) and a mode that asks for the holder although both ends agree.
TEST_F(ShapeReadTest, LineEndsGoToTheHolderUnlessBothArePlainAndAlike) {
    // A's ends differ, B's agree but are custom, and C's agree but its mode asks for the holder.
    // Box in the test of every kind is the counterpart, with two ends alike and no holder.
    ASSERT_EQ(Read(VectorDocument("shape kind=2 name=A ends=2,3 endsize=7,9\n"
                                  "shape kind=2 name=B ends=1,1 custom=2.5,3.5\n"
                                  "shape kind=2 name=C ends=1,1 endmode=1\n")),
              0);
    double width = 0, height = 0;
    auto a = LineStyle(At({0, 0}));
    EXPECT_EQ(EndName(a, 35, &width, &height), u"Square");
    // The endsize of 7 and 9 has no effect on plain ends, which keep the scale 1. B shows that
    // custom ends take their scales from the record.
    EXPECT_EQ(width, 1.0);
    EXPECT_EQ(height, 1.0);
    EXPECT_EQ(EndName(a, 36), u"Arrow");
    EXPECT_EQ(EndName(a, 37), u"Butt");
    // With a holder in use property 54 stays unset, so the line ends are described in one place.
    EXPECT_FALSE(At({0, 0})->HasProperty(54, 2));
    EXPECT_EQ(EndName(LineStyle(At({0, 1})), 35, &width, &height), u"Round");
    EXPECT_EQ(width, 2.5);
    EXPECT_EQ(height, 3.5);
    EXPECT_EQ(EndName(LineStyle(At({0, 2})), 36), u"Round");
}

// The fields are the script's settings for the dashes, the scale and a count that may disagree
// with the values given.
struct SDashCase {
    const char* name;
    const char* fields;
    std::vector<double> dashes;
};
class DashPatterns : public ShapeReadTest, public ::testing::WithParamInterface<SDashCase> {};
TEST_P(DashPatterns, DivideTheGapsByTheScale) {
    // The two ends differ on purpose, because that gives the shape a holder for the dashes to be
    // read from.
    ASSERT_EQ(Read(VectorDocument(std::string("shape kind=2 ends=0,3 ") + GetParam().fields + "\n")), 0);
    EXPECT_EQ(Dashes(LineStyle(At({0, 0}))), GetParam().dashes);
}
// With scale 2 the gaps 2 and 3 become 1 and 1.5. Scale 0 leaves them unchanged, since there is
// nothing to divide by. A count of 100000 over two values reads just those two, and a count of 1
// over three values reads one: the smaller of count and block decides.
INSTANTIATE_TEST_SUITE_P(
    GraphicRead, DashPatterns,
    ::testing::Values(SDashCase{"ScaleTwo", "dashes=4,2,6,3 scale=2", {4.0, 1.0, 6.0, 1.5}},
                      SDashCase{"ScaleZero", "dashes=4,2,6,3 scale=0", {4.0, 2.0, 6.0, 3.0}},
                      SDashCase{"CountBeyondTheBlock", "dashes=4,2 dashcount=100000 scale=1", {4.0, 2.0}},
                      SDashCase{"CountBelowTheBlock", "dashes=4,2,6 dashcount=1", {4.0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SPointCase {
    const char* name;
    int version;
    const char* shape;
    std::vector<double> xy;  // x and y of each outline point
};
class OutlinePoints : public ShapeReadTest, public ::testing::WithParamInterface<SPointCase> {};
// Version 5 moves 10,20 to 10.5,20.5. The case named Version6 uses file version 10, which is
// native level 6, and its points stay put.
TEST_P(OutlinePoints, MoveByHalfAPixelOnlyInOlderFiles) {
    ASSERT_EQ(Read(VectorDocument(std::string(GetParam().shape) + "\n", GetParam().version)), 0);
    std::vector<double> xy;
    for (const SPathNode& node : Outline(At({0, 0}))) {
        xy.push_back(node.x);
        xy.push_back(node.y);
        // The control point has to move together with its node; otherwise a straight line in an
        // older file would turn into a slightly bent one.
        EXPECT_EQ(node.control2X, node.x);
    }
    EXPECT_EQ(xy, GetParam().xy);
}
INSTANTIATE_TEST_SUITE_P(
    GraphicRead, OutlinePoints,
    ::testing::Values(SPointCase{"Version5", 5, "shape kind=2 points=10,20", {10.5, 20.5}},
                      SPointCase{"Version6", 10, "shape kind=2 points=10,20", {10.0, 20.0}},
                      SPointCase{"CountBeyondTheBlock", 12, "shape kind=4 points=1,2,3,4 pointcount=9999999",
                                 {1, 2, 3, 4}},
                      SPointCase{"CentredShapeOfAnOlderFileIsEmpty", 5, "shape kind=7 frame=1,2,6 points=1,2", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The older file's centred shape keeps its centre and count; a count far
// out of range saturates and NaN gives 0.
TEST_F(ShapeReadTest, CentredShapeCountsSaturate) {
    // The third frame value is the point count, stored as a floating-point number. 1e30 and -1e30
    // do not fit into 32 bits, and converting them directly would be undefined in C++, so they
    // stop at the largest and the smallest integer.
    ASSERT_EQ(Read(VectorDocument("shape kind=7 frame=3,4,7 points=1,2\nshape kind=7 frame=0,0,1e30\nshape kind=7 frame=0,0,-1e30\n",
                                  5)),
              0);
    CComQIPtr<IQGLCentredShape> old(At({0, 0}).p);
    EXPECT_EQ(old->GetCentre().y, 4.0);
    EXPECT_EQ(old->GetPointCount(), 7);
    // The outline property exists but holds no nodes. Outline alone could not tell this from a
    // property that was never set.
    EXPECT_TRUE(At({0, 0})->HasProperty(5, 2));
    EXPECT_TRUE(Outline(At({0, 0})).empty());
    EXPECT_EQ(CComQIPtr<IQGLCentredShape>(At({0, 1}).p)->GetPointCount(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(CComQIPtr<IQGLCentredShape>(At({0, 2}).p)->GetPointCount(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(graphicread::SaturatedInt32(std::nan("")), 0);
    // Halves round away from zero: -2.5 gives -3, not -2.
    EXPECT_EQ(graphicread::NearestInt32(-2.5), -3);
    EXPECT_EQ(graphicread::NearestInt32(1e300), std::numeric_limits<int32_t>::max());
}

// Fill on with no paint flag leaves property 53 unset; fill off sets a
// reference to no paint; a gradient without stops gets no material.
TEST_F(ShapeReadTest, FillsWithoutAPaint) {
    ASSERT_EQ(Read(VectorDocument("shape kind=2 name=On fill=0\nshape kind=2 name=Off\n"
                                  "shape kind=2 name=Stopless fill=2 fillstops=0,0,0 fillcount=0\n")),
              0);
    EXPECT_FALSE(At({0, 0})->HasProperty(53, 2));
    // The pointer starts with a value that is not null and is never followed, so finding null
    // afterwards proves that the getter wrote it.
    IQGLGraphicDoc* none = reinterpret_cast<IQGLGraphicDoc*>(1);
    EXPECT_TRUE(nexa::typed::GetTypedProperty<IQGLValue40>(At({0, 1}), 53, &none));
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(Reference(At({0, 2}), 53));
    // The gradient without stops must not leave a paint or a material behind in the collection
    // either.
    EXPECT_EQ(ResourceNames(), std::vector<std::u16string>{});
}

// Older files mark the foreground and background in their stops; newer
// ones pass the markers on.
struct SMarkerCase {
    // The two values are what the stops marked as foreground and background must hold after the
    // read.
    int version;
    uint32_t foreground, background;
};
class StopMarkers : public ShapeReadTest, public ::testing::WithParamInterface<SMarkerCase> {};
// The stop values -1 and -2 are markers and not colours. Version 5 turns them into 0x000000 and
// 0xFFFFFF, while version 12 hands them on as the unsigned numbers 0xFFFFFFFF and 0xFFFFFFFE.
TEST_P(StopMarkers, BecomeBlackAndWhiteInOlderFiles) {
    ASSERT_EQ(Read(VectorDocument("shape kind=2 fill=2 fillstops=0,-1,50,100,-2,50\n", GetParam().version)), 0);
    std::vector<SHostStop> colours;
    ASSERT_TRUE(HostPaintStops(MaterialOf(At({0, 0}), 53).paint, &colours, nullptr));
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0].value, double(GetParam().foreground));
    EXPECT_EQ(colours[1].value, double(GetParam().background));
}
INSTANTIATE_TEST_SUITE_P(GraphicRead, StopMarkers,
                         ::testing::Values(SMarkerCase{5, 0x000000u, 0xFFFFFFu},
                                           SMarkerCase{12, 0xFFFFFFFFu, 0xFFFFFFFEu}),
                         [](const auto& info) { return "Version" + std::to_string(info.param.version); });

// Stop counts beyond their blocks read no further than the blocks hold,
// for a delivered material and for a fill's own gradient alike.
TEST_F(ShapeReadTest, StopCountsAreClampedToTheirBlocks) {
    // The material claims 40000 stops but brings two, and its opacity count of 0 hides the one
    // opacity stop it does bring. The second shape claims 65535 and 9 with one stop in each block,
    // so one of each is read.
    ASSERT_EQ(Read(VectorDocument("shape kind=2 fill=2 fillindex=0\nshape kind=2 fill=2 fillstops=0,0xFF,50 "
                                  "fillcount=65535 fillopacity=0,100,50 fillopcount=9\n",
                                  12, "material name=M stops=0,1,50,100,2,50 count=40000 opacity=0,50,50 opcount=0\n")),
              0);
    std::vector<SHostStop> colours, opacities;
    ASSERT_TRUE(HostPaintStops(MaterialOf(At({0, 0}), 53).paint, &colours, &opacities));
    EXPECT_EQ(colours.size(), 2u);
    EXPECT_EQ(opacities.size(), 0u);
    // The same lists are filled again, and the sizes below hold only because the helper replaces
    // their contents instead of adding to them.
    ASSERT_TRUE(HostPaintStops(MaterialOf(At({0, 1}), 53).paint, &colours, &opacities));
    EXPECT_EQ(colours.size(), 1u);
    EXPECT_EQ(opacities.size(), 1u);
}

// In a file below native level 2 a text follows the vector object its
// number counts over the vector layers as they stand.
TEST_F(ShapeReadTest, OlderTextFollowsTheVectorObjectItsNumberCounts) {
    // Version 5 is native level 1. The link number counts from 1, so link=2 means Second, and 99
    // lies past the last object and leaves the text without a reference.
    ASSERT_EQ(Read(VectorDocument("shape kind=2 name=First\nshape kind=2 name=Second\nshape kind=1 name=Words link=2\n"
                                  "shape kind=1 name=Lost link=99\n",
                                  5)),
              0);
    auto text = At({0, 2});
    EXPECT_EQ(Name(Reference(text, 156)), u"Second");
    EXPECT_EQ(Property<IQGLValue18>(text, 187), 1);
    EXPECT_FALSE(Reference(At({0, 3}), 156));
}

// The script is a whole document and the code what reading it must answer; 0 marks input that is
// odd but accepted.
struct SRefusalCase {
    const char* name;
    std::string script;
    int code;
};
class ShapeRefusals : public ShapeReadTest, public ::testing::WithParamInterface<SRefusalCase> {};
TEST_P(ShapeRefusals, AnswerTheirCode) { EXPECT_EQ(Read(GetParam().script), GetParam().code); }
// A shape needs an open vector layer, so one before any layer or after endshapes answers 101. A
// path record of the wrong size and shapes of unknown kinds do not fail the read. A material
// record must have exactly its size, as 327 and 329 are both refused with 101, while one of the
// right size without stops answers 102.
INSTANTIATE_TEST_SUITE_P(
    GraphicRead, ShapeRefusals,
    ::testing::Values(
        SRefusalCase{"ShapeOutsideAVectorLayer", "nexa-layered 12\nshape kind=2 points=1,2\n", 101},
        SRefusalCase{"ShapeAfterTheLayerEnded", VectorDocument("") + "shape kind=2\n", 101},
        SRefusalCase{"PathOfTheWrongSizeStillGoesIn", VectorDocument("shape kind=2 size=3335 points=1,2\n"), 0},
        SRefusalCase{"UnknownKind", VectorDocument("shape kind=0\nshape kind=8\n"), 0},
        SRefusalCase{"MaterialWithoutStops", VectorDocument("", 12, "material name=Empty\n"), 102},
        SRefusalCase{"MaterialRecordOneShort", VectorDocument("", 12, "material recordsize=327 stops=0,0,0\n"), 101},
        SRefusalCase{"MaterialRecordOneLong", VectorDocument("", 12, "material recordsize=329 stops=0,0,0\n"), 101}),
    [](const auto& info) { return std::string(info.param.name); });

// Null records and missing host objects: 101, and a shape record is still freed.
TEST_F(ShapeReadTest, NullRecordsAndReadsWithoutADocumentAreRefused) {
    ASSERT_EQ(SetUpConduit().Take(), 0);
    EXPECT_EQ(conduit->AddShape(nullptr).Take(), 101);
    EXPECT_EQ(conduit->AddMaterialResource(nullptr).Take(), 101);
    EXPECT_EQ(conduit->AddNamedResource(nullptr).Take(), 101);
    EXPECT_EQ(conduit->AddNamedRasterResource(nullptr).Take(), 101);
    SNamedResourceData wrong{};
    wrong.size = SNamedResourceData::kSize + 1;
    EXPECT_EQ(conduit->AddNamedResource(&wrong).Take(), 101);
    // This record is valid in itself and is refused because no vector layer is open.
    auto shape = std::make_unique<SShapeData>();
    shape->kind = SHAPE_PATH;
    shape->path.size = SPathData::kSize;
    // Detach hands the block over to the record, so the conduit is the one that has to release it.
    // The null pointer after the refusal shows that it did.
    shape->path.points = QMM_ALLOC(QMM_GHND, sizeof(SPathNode)).Detach();
    shape->path.pointCount = 1;
    EXPECT_EQ(conduit->AddShape(shape.get()).Take(), 101);
    EXPECT_EQ(shape->path.points, nullptr);
    // Ending a shape layer when none is open is not an error.
    EXPECT_EQ(conduit->EndShapeLayer().Take(), 0);
    EXPECT_EQ(conduit->Finish().Take(), 0);
}

// Groups nested far deeper than the model allows: the model refuses the
// deepest, every later shape of the layer is refused, nothing recurses, and
// the next layer reads again.
TEST_F(ShapeReadTest, GroupsAHundredThousandDeepEndCleanly) {
    std::string body;
    // Each group announces one child, which is the next group, so none of them can close before
    // the innermost shape arrives.
    for (int i = 0; i < 100000; ++i) body += "shape kind=5 children=1\n";
    body += "shape kind=2 name=Deepest\n";
    // The second layer comes after endshapes and has to start clean, without the open groups and
    // the refusal of the first. It is not ended by the script itself.
    const std::string script = VectorDocument(body) + "layer kind=3 name=Next rect=0,0,20,20\nshape kind=2 name=Fine\n";
    // The answer is 101 although the layer after the refusals reads well, so one refusal does not
    // stop the script and a later success does not hide it.
    EXPECT_EQ(Read(script), 101);
    EXPECT_EQ(Name(At({1, 0})), u"Fine");
    EXPECT_LE(FirstChildDepth(At({0})), kHostMaxContainerLevels);
}

}  // namespace
