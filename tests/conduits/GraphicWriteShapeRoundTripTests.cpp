// Vector layers read from layered scripts by the graphic read conduit and
// handed back through the SConduit by raw offsets: every shape kind with its
// paints, line ends, dashes and geometry, the materials and named resources,
// each record passing the encode player's checker.
#include <gtest/gtest.h>
#include <cstring>
#include "GraphicReadTestSupport.h"
#include "support/LayerReadyConduit.h"
#include "support/LayeredEncode.h"

namespace {

// One resource of each sort, so index 0 in a shape's paint finds Sunset, Canvas or Bricks
// depending on which list the paint kind uses. The stops run in threes of position, colour and
// midpoint: 0, 0x0000FF, 50 and then 100, 0x00FF00, 25.
const char* const kResources = R"(material name=Sunset type=1 points=100,200,300,400 stops=0,0x0000FF,50,100,0x00FF00,25
resource Canvas 2 2 1,2,3
rasterresource Bricks 2 2 4,5,6 alpha=128
)";
// The fill and stroke numbers pick the paint: 1 solid, 2 gradient, 4 pattern, 8 texture. An index
// of 0 therefore leads Rounded's fill to Sunset, Box's stroke to Bricks and Star's fill to Canvas.
// Line is the one child of Outer, yet it is expected as a fifth record of its own after the
// group's.
const char* const kShapes = R"(shape kind=3 name=Box frame=1,2,10,20 transform=1,0,5,0,1,6,0,0,1 fill=1 fillcolor=0x0000FF stroke=4 strokeindex=0 width=3 scale=2 ends=2,2 set=1
shape kind=6 name=Rounded frame=0,0,4,8 values=1.5,2.5 fill=2 fillindex=0 stroke=1 strokecolor=0x00FF00 ends=2,3,4,5 scale=2 dashes=4,2,6,3 flag42=1
shape kind=7 name=Star frame=5,6,5 points=1,1,2,2 fill=8 fillindex=0 fillvalues=2,3 fillswitches=0,1
shape kind=5 name=Outer children=1
shape kind=2 name=Line points=10,20,30,40 stroke=1 strokecolor=0x112233 visible=0
)";

// The resources stand before the layer whose shapes refer to them by index. The version goes into
// the script's first line, and HandOut gives the same number to the writer, so both directions
// work at one version.
std::string VectorDocument(int version) {
    return "nexa-layered " + std::to_string(version) + "\nheader w=20 h=20 bpp=24\n" + kResources +
           "layer kind=3 name=Vectors rect=0,0,20,20\n" + kShapes + "endshapes\n";
}

// Reads a script into the fixture's document, hands it out again through a separate writer, and
// checks that the pair leaves as many live blocks as there were at the start.
class ShapeRoundTripTest : public GraphicReadTest {
protected:
    void SetUp() override {
        GraphicReadTest::SetUp();
        // Counted after the base fixture is set up, so that only blocks made by the test itself
        // count as left over.
        m_blocksBefore = QMM_GetStats().liveBlocks;
    }
    void TearDown() override {
        // The writer was made ready on the fixture's document, so it goes before the base fixture
        // is torn down. The blocks are compared last, when both have let go.
        writer.reset();
        GraphicReadTest::TearDown();
        EXPECT_EQ(QMM_GetStats().liveBlocks, m_blocksBefore) << "a block outlived the test";
    }
    // Read, make ready, collect, then play: the writer needs a filled document, and the script's
    // calls need the collected lists. Call it once in a test, since the base fixture keeps one
    // document. The checks are EXPECT because a function that returns a value cannot use ASSERT.
    // An empty problem list means that each record passed the player's checker.
    SEncodeLog HandOut(int version, const char* script) {
        EXPECT_EQ(Read(VectorDocument(version)), 0);
        // The read conduit goes first, so what is handed out comes from the document alone.
        conduit.reset();
        writer = std::make_unique<CLayerReadyConduit>();
        parms->formatId = QFF_LUM;
        CLayerReadyConduit::SState state;
        state.nativeVersion = uint16_t(version);
        EXPECT_EQ(writer->Ready(document, factories.Objects(), parms.Get(), state).Take(), 0);
        EXPECT_EQ(writer->Collect().Take(), 0);
        SEncodeLog log;
        PlayEncodeScript(script, writer->GetConduit(), log);
        EXPECT_EQ(log.Problems(), "");
        return log;
    }
    // Keeps the records of successful calls and drops refused ones, ending when the log has no
    // further call. An index into the result matches the call's index in the log only while no
    // refusal came earlier, which holds here because the refusal is the last call.
    static std::vector<SShapeData> Shapes(const SEncodeLog& log) {
        std::vector<SShapeData> shapes;
        for (size_t i = 0; const SRecordedCall* call = log.Find(CONDUIT_CB_GetShape, i); ++i)
            if (call->result == 0) shapes.push_back(call->As<SShapeData>());
        return shapes;
    }

    CEncodeParmsHolder parms;
    std::unique_ptr<CLayerReadyConduit> writer;

private:
    size_t m_blocksBefore = 0;
};

TEST_F(ShapeRoundTripTest, EveryKindComesBackWithItsGeometryPaintsAndEnds) {
    const SEncodeLog log = HandOut(12, "layer keep\nshapes\n");
    const std::vector<SShapeData> shapes = Shapes(log);
    ASSERT_EQ(shapes.size(), 5u);
    // Five objects take calls 0 to 4, and the sixth call is the one that ends the list.
    EXPECT_EQ(log.Find(CONDUIT_CB_GetShape, 5)->result, 148) << "past the objects";
    const char* names[] = {"Box", "Rounded", "Star", "Outer", "Line"};
    const uint32_t kinds[] = {SHAPE_FRAMED, SHAPE_FRAMED_TWO_VALUES, SHAPE_POINT_COUNT, SHAPE_GROUP, SHAPE_PATH};
    for (size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_STREQ(shapes[i].name, names[i]);
        EXPECT_EQ(shapes[i].kind, kinds[i]) << names[i];
        // Ordinals start at 1 and run through the group and its child without a gap.
        EXPECT_EQ(shapes[i].ordinal, uint32_t(i + 1));
    }
    const SShapeData& box = shapes[0];
    EXPECT_EQ(box.flag260, 1) << "in the object set";
    const SStrokeFill& boxArea = box.path.strokeFill;
    EXPECT_EQ(boxArea.frame[0], 1.0);
    EXPECT_EQ(boxArea.frame[1], 2.0);
    EXPECT_EQ(boxArea.frame[2], 10.0);
    EXPECT_EQ(boxArea.frame[3], 20.0);
    // The transform is nine values row by row, so the offsets 5 and 6 of the script sit at places
    // 2 and 5.
    EXPECT_EQ(box.path.transform[2], 5.0);
    EXPECT_EQ(box.path.transform[5], 6.0);
    EXPECT_EQ(boxArea.hasFill, 1);
    EXPECT_EQ(boxArea.fill.paintFlags, PAINT_SOLID);
    EXPECT_EQ(boxArea.fill.color, 0x0000FFu);
    EXPECT_EQ(boxArea.stroke.paintFlags, PAINT_PATTERN);
    EXPECT_STREQ(boxArea.stroke.patternName, "Bricks");
    EXPECT_EQ(boxArea.stroke.patternIndex, 0);
    EXPECT_EQ(boxArea.value56, 3.0);
    EXPECT_EQ(boxArea.value66, 2.0);
    EXPECT_EQ(boxArea.lineEnd1.style, 2u);
    EXPECT_EQ(boxArea.lineEnd2.style, 2u);
    // Two scripted ends leave the mode at 0. Rounded below gives four ends and gets mode 1.
    EXPECT_EQ(boxArea.lineEndMode, 0);

    const SStrokeFill& rounded = shapes[1].path.strokeFill;
    EXPECT_EQ(rounded.frameValues[0], 1.5);
    EXPECT_EQ(rounded.frameValues[1], 2.5);
    EXPECT_EQ(rounded.fill.paintFlags, PAINT_GRADIENT);
    EXPECT_EQ(rounded.fill.gradientIndex, 0) << "the delivered material's place";
    EXPECT_EQ(rounded.lineEndMode, 1);
    EXPECT_EQ(rounded.lineEnd1.style, 2u);
    EXPECT_EQ(rounded.lineEnd2.style, 3u);
    EXPECT_EQ(rounded.lineEnd3.style, 4u);
    EXPECT_EQ(rounded.lineEnd4.style, 5u);
    EXPECT_EQ(rounded.flag42, 1);
    ASSERT_EQ(rounded.dashCount, 4u);
    const SRecordedCall* roundedCall = log.Find(CONDUIT_CB_GetShape, 1);
    // Blocks: nodes, dashes, then the stops of fill and stroke.
    std::vector<int32_t> dashes(4);
    ASSERT_GE(roundedCall->blocks[1].size(), 16u);
    std::memcpy(dashes.data(), roundedCall->blocks[1].data(), 16);
    // The scripted lengths must come back unchanged even though the shape has scale=2.
    EXPECT_EQ(dashes, (std::vector<int32_t>{4, 2, 6, 3}));

    const SShapeData& star = shapes[2];
    EXPECT_EQ(star.path.strokeFill.frame[0], 5.0);
    EXPECT_EQ(star.path.strokeFill.frame[1], 6.0);
    EXPECT_EQ(star.path.strokeFill.frame[2], 5.0);
    // Masked, so the test asks for the texture bit alone and leaves other bits open.
    EXPECT_EQ(star.path.strokeFill.fill.paintFlags & PAINT_TEXTURE, PAINT_TEXTURE);
    EXPECT_STREQ(star.path.strokeFill.fill.textureName, "Canvas");
    EXPECT_EQ(star.path.strokeFill.fill.textureValues[0], 2.0);
    EXPECT_EQ(star.path.strokeFill.fill.textureValues[1], 3.0);
    EXPECT_EQ(star.path.strokeFill.fill.textureFlags[1], 1);
    EXPECT_EQ(star.path.pointCount, 2u);

    EXPECT_EQ(shapes[3].group.size, SGroupData::kSize);
    const SShapeData& line = shapes[4];
    EXPECT_EQ(line.visible, 0);
    ASSERT_EQ(line.path.pointCount, 2u);
    SPathNode nodes[2];
    // The nodes are copied from the bytes the log kept for the call. Two pairs, 10,20 and 30,40,
    // make two nodes.
    ASSERT_GE(log.Find(CONDUIT_CB_GetShape, 4)->blocks[0].size(), sizeof nodes);
    std::memcpy(nodes, log.Find(CONDUIT_CB_GetShape, 4)->blocks[0].data(), sizeof nodes);
    EXPECT_EQ(nodes[0].x, 10.0);
    EXPECT_EQ(nodes[1].y, 40.0);
    EXPECT_EQ(line.path.strokeFill.stroke.color, 0x112233u);
}

// One document a test: the fixture reads into the same document each time.
class ResourceRoundTripTest : public ShapeRoundTripTest, public ::testing::WithParamInterface<int> {};

TEST_P(ResourceRoundTripTest, ResourcesComeBackByVersion) {
    {
        const int version = GetParam();
        const SEncodeLog log = HandOut(version, "materials\nnamed\nnamedraster\n");
        const size_t materials = version >= 7 ? 1 : 0;
        // The script keeps asking until it is refused, so there is one call more than there are
        // materials: two at version 12, one at version 6. The refused call is thus found at index
        // materials.
        ASSERT_EQ(log.Count(CONDUIT_CB_GetMaterialResource), materials + 1) << version;
        if (materials) {
            const SRecordedCall* sunset = log.Find(CONDUIT_CB_GetMaterialResource, 0);
            ASSERT_EQ(sunset->result, 0);
            const SMaterialData record = sunset->As<SMaterialData>();
            EXPECT_STREQ(record.paint.name, "Sunset");
            EXPECT_EQ(record.paint.gradientType, 1);
            EXPECT_EQ(record.paint.points[0], 100);
            EXPECT_EQ(record.paint.points[3], 400);
            EXPECT_EQ(record.paint.colorStopCount, 2u);
            ASSERT_GE(sunset->blocks[0].size(), 2 * sizeof(SColorStop));
            SColorStop stops[2];
            std::memcpy(stops, sunset->blocks[0].data(), sizeof stops);
            EXPECT_EQ(stops[0].color, 0x0000FFu);
            EXPECT_EQ(stops[1].position, 100);
            EXPECT_EQ(stops[0].midpoint, 50);
        }
        EXPECT_EQ(log.Find(CONDUIT_CB_GetMaterialResource, materials)->result, 101) << "past the count";
        const SRecordedCall* canvas = log.Find(CONDUIT_CB_GetNamedResource, 0);
        ASSERT_EQ(canvas->result, 0);
        EXPECT_STREQ(canvas->As<SNamedResourceData>().name, "Canvas");
        // The resource is scripted with three colour values but goes out as a single grey band.
        EXPECT_EQ(canvas->bands[0].format, uint32_t(eQPF_8BitGrey));
        EXPECT_EQ(log.Find(CONDUIT_CB_GetNamedResource, 1)->result, 101);
        const SRecordedCall* bricks = log.Find(CONDUIT_CB_GetNamedRasterResource, 0);
        ASSERT_EQ(bricks->result, 0);
        EXPECT_STREQ(bricks->As<SNamedRasterResourceData>().name, "Bricks");
        EXPECT_TRUE(bricks->bands[1].attached) << "its alpha apart";
        EXPECT_EQ(log.Find(CONDUIT_CB_GetNamedRasterResource, 1)->result, 101);
    }
}

// Versions 6 and 12 lie on either side of the step at 7. The name generator may return only
// letters, digits and underscores, which gives Version6 and Version12.
INSTANTIATE_TEST_SUITE_P(Versions, ResourceRoundTripTest, ::testing::Values(6, 12),
                         [](const ::testing::TestParamInfo<int>& info) { return "Version" + std::to_string(info.param); });

// Before version 7 a material goes in place in the paint that uses it.
TEST_F(ShapeRoundTripTest, MaterialsGoInPlaceBeforeVersionSeven) {
    const SEncodeLog log = HandOut(6, "layer keep\nshapes\n");
    const std::vector<SShapeData> shapes = Shapes(log);
    ASSERT_GE(shapes.size(), 2u);
    const SShapePaint& fill = shapes[1].path.strokeFill.fill;
    EXPECT_EQ(fill.paintFlags, PAINT_GRADIENT);
    // An index of -1 says that the gradient is in the record itself, where version 12 gives 0 as a
    // place in the delivered list.
    EXPECT_EQ(fill.gradientIndex, -1);
    EXPECT_STREQ(fill.gradient.name, "Sunset");
    EXPECT_EQ(fill.gradient.colorStopCount, 2u);
    EXPECT_EQ(fill.gradient.points[0], 100);
}

}  // namespace
