// Vector shapes, their strokes, fills and line ends, and the materials and
// named resources they use, as the graphic write conduit hands them out.
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "GraphicWriteTestSupport.h"
#include "QGLPaintQueries.h"
#include "conduits/graphicwrite/GraphicWriteLineEnds.h"
#include "conduits/typed/TypedGetters.h"
#include "support/ShapeRecordCheck.h"

using namespace gwtest;
using nexa::typed::MakeTypedProperty;
using nexa::typed::SetTypedProperty;

namespace {

// A conduit set straight onto a document and one vector layer.
class CShapeConduit final : public CGraphicWriteConduit {
public:
    // Sets the state that the getters work from directly, without the conduit's own way of being
    // made ready. The parameters are kept by address and must outlive the conduit's use. It may be
    // called again for another document or version, but it does not restart the count of shapes
    // handed out.
    void Attach(SEncodeParms* parms, IQGLGraphic* document, VQGLObjectFactory* factory, uint16_t version) {
        parms->formatId = QFF_LUM;
        parms->version = version;
        m_encodeParms = parms;
        m_document = document;
        m_factory = factory;
        m_documentObject = CComQIPtr<IQGLGraphicDoc>(document);
        // Both ends count: versions 6 and 15 have the new modes, 5 and 16 do not.
        m_newBlendModes = version >= 6 && version <= 15;
        // The file version trails the conduit version by four: 5 gives 1, 6 gives 2, 15 gives 11.
        // The rule for group links turns on file version 2, which is conduit version 6.
        m_nativeFileVersion = version >= 5 ? version - 4 : 0;
        // A second Attach must let the earlier object set go before its slot is filled again.
        m_shapeSide.Release();
        m_documentObject->GetObjectSet(m_shapeSide.Slot()).Take();
    }
    // Starts a layer from its beginning: the index goes to -1, before the first shape, and the
    // enumerator of the layer before is destroyed. The layer is set first because
    // MakeChildEnumerator takes no argument to tell it which one to walk. GetShape gives 101 until
    // this has been called.
    void TakeLayer(IQGLGraphicDoc* layer) {
        m_currentLayer = layer;
        m_shapeIndex = -1;
        DestroyEnumerator(m_childEnumerator);
        MakeChildEnumerator();
    }
    using CGraphicWriteConduit::CollectResources;
};

// Takes the pointer by reference and clears it, so a record that is freed and then filled or freed
// again does not release the same block twice. Null is allowed, which lets the callers below free
// records without asking what they hold.
void Release(IBinAccessor*& block) {
    if (block) block->Release();
    block = nullptr;
}

// A paint owns stop blocks only when its gradient is in the record. For a solid, pattern or
// delivered material both pointers are null and nothing happens.
void FreePaint(SShapePaint& paint) {
    Release(paint.gradient.colorStops);
    Release(paint.gradient.opacityStops);
}

void FreeStrokeFill(SStrokeFill& block) {
    Release(block.dashes);
    FreePaint(block.fill);
    FreePaint(block.stroke);
}

// What a module would free, after the record checker has passed it.
void FreeShape(SShapeData& shape) {
    EXPECT_EQ(CheckShapeRecord(shape), std::vector<std::string>{}) << shape.name;
    if (shape.kind != SHAPE_GROUP && shape.kind != SHAPE_TEXT && shape.kind != SHAPE_NONE) {
        Release(shape.path.points);
        FreeStrokeFill(shape.path.strokeFill);
    }
}

// Copies the entries out under the lock, so the result stays valid after the block is freed. A
// null block gives an empty vector, which then fails a comparison with the expected values. The
// block may be larger than asked for, hence at least and not equal.
template <class Entry>
std::vector<Entry> Entries(IBinAccessor* block, size_t count) {
    std::vector<Entry> out(count);
    if (!block) return {};
    EXPECT_GE(_QMM_GlobalSize(block), count * sizeof(Entry)) << "block smaller than its entries";
    const void* bytes = _QMM_GlobalLock(block, __FILE__, __LINE__);
    std::memcpy(out.data(), bytes, count * sizeof(Entry));
    _QMM_GlobalUnlock(block, __FILE__, __LINE__);
    return out;
}

class GraphicWriteShapeTest : public GraphicWriteTest {
protected:
    // Creates an object, names it and, if a parent is given, inserts it as a child. The order of
    // calls is therefore the order in which the conduit meets the objects. Without a parent the
    // object lives only as long as the returned pointer and whatever refers to it.
    CComPtr<IQGLGraphicDoc> Make(EQGLObjectType type, IQGLGraphicDoc* parent = nullptr, const char16_t* name = u"") {
        CComPtr<IQGLGraphicDoc> made;
        EXPECT_EQ(factories.CreateObject(type, made.Slot()).Take(), 0);
        made->SetName(name).Take();
        if (parent) {
            EXPECT_EQ(parent->InsertChild(made, false).Take(), 0);
        }
        return made;
    }
    CComPtr<IQGLGraphicDoc> VectorLayer(DocumentBuilder& doc) { return doc.Add(eQOT_LayerKind3); }
    template <class I, class V>
    void Put(IQGLGraphicDoc* object, EQGLPropertyId id, const V& value) {
        EXPECT_EQ((SetTypedProperty<I>(nullptr, nullptr, object, id, value, 0).Take()), 0);
    }
    // The path is property 5, and the nodes keep the order given.
    void PutPath(IQGLGraphicDoc* object, const std::vector<SPathNode>& nodes) {
        EXPECT_EQ(MakeTypedProperty<IQGLValuePath>(factories.Properties(), factories.Values(), object, 5,
                                                   [&](IQGLValuePath& path) {
                                                       for (const SPathNode& node : nodes) path.AddPathPoint(node);
                                                   })
                      .Take(),
                  0);
    }
    // A line-end holder under property id of the line style.
    void PutLineEnd(IQGLGraphicDoc* style, EQGLPropertyId id, const char16_t* name, double w, double h) {
        EXPECT_EQ(MakeTypedProperty<IQGLValue45>(factories.Properties(), factories.Values(), style, id,
                                                 [&](IQGLValue45& value) {
                                                     CComPtr<IQGLGraphicDoc> end;
                                                     factories.CreatePropertyHolder(end.Slot()).Take();
                                                     Put<IQGLValue49>(end, 32, name);
                                                     Put<IQGLValue46>(end, 33, w);
                                                     Put<IQGLValue46>(end, 34, h);
                                                     value.SetHolder(end.p).Take();
                                                 })
                      .Take(),
                  0);
    }
    // Attaches the holder while it is still empty and returns it for the test to fill. This works
    // because the object keeps this same holder, so properties put later are seen by
    // FillStrokeFill.
    CComPtr<IQGLGraphicDoc> LineStyle(IQGLGraphicDoc* object) {
        CComPtr<IQGLGraphicDoc> style;
        factories.CreatePropertyHolder(style.Slot()).Take();
        // The inner parentheses are needed: without them the comma between the template arguments
        // would split the macro's argument.
        EXPECT_EQ((SetTypedProperty<IQGLValue45, nexa::typed::ETypedWrite::SetHolder>(nullptr, nullptr, object, 31,
                                                                                     style.p, 0)
                       .Take()),
                  0);
        return style;
    }
    // A gradient in the document's resources, and a material over it.
    CComPtr<IQGLGraphicDoc> Gradient(DocumentBuilder& doc, const char16_t* name) {
        CComPtr<IQGLGraphicDoc> gradient = Make(eQOT_Paint, nullptr, name);
        CComPtr<IQGLGraphicDoc> resources;
        doc.document->GetResourceCollection(resources.Slot()).Take();
        EXPECT_TRUE(resources);
        if (resources) {
            EXPECT_EQ(resources->InsertChild(gradient, false).Take(), 0);
        }
        return gradient;
    }
    // A shape refers to a material, and the material to the gradient or raster resource. The
    // material itself is not put into the document, so a shape must take a reference to it, as the
    // tests do with SetObjectReference under 53 for the fill or 12 for the stroke.
    CComPtr<IQGLGraphicDoc> MaterialOver(IQGLGraphicDoc* resource) {
        CComPtr<IQGLGraphicDoc> material = Make(eQOT_Material);
        CComQIPtr<IQGLMaterial> setter(material.p);
        setter->SetPaint(resource).Take();
        return material;
    }

    // The conduit lets its references go before the fixture counts what is left.
    void TearDown() override {
        m_owned.reset();
        GraphicWriteTest::TearDown();
    }

    SEncodeParms parms{};
    std::unique_ptr<CShapeConduit> m_owned = std::make_unique<CShapeConduit>();
    // Bound to what m_owned points at, so it must be declared after it, and it may not be used
    // once TearDown has reset m_owned.
    CShapeConduit& conduit = *m_owned;
};

// --- Strokes, fills, line ends ---------------------------------------------

TEST_F(GraphicWriteShapeTest, CapsGiveBothEndsTheirCode) {
    struct Case { int32_t cap; uint32_t code; };
    // Caps outside the known range, here 15 and -1, fall back to a butt end and are not refused.
    const Case cases[] = {{0, eLE_Butt}, {1, eLE_Square}, {2, eLE_Round}, {3, eLE_Arrow}, {14, eLE_Diamond},
                          {15, eLE_Butt}, {-1, eLE_Butt}};
    DocumentBuilder doc(factories);
    conduit.Attach(&parms, doc.document, &factories, 15);
    for (const Case& c : cases) {
        CComPtr<IQGLGraphicDoc> path = Make(eQOT_Path);
        Put<IQGLValue30>(path, 54, c.cap);
        SStrokeFill block{};
        ASSERT_EQ(conduit.FillStrokeFill(&block, path).Take(), 0);
        for (const SLineEnd& end : {block.lineEnd1, block.lineEnd2}) {
            EXPECT_EQ(end.style, c.code) << "cap " << c.cap;
            EXPECT_EQ(end.custom, 0);
            EXPECT_EQ(end.width, 1.0);
            EXPECT_EQ(end.height, 1.0);
        }
        // Without a line style the cap fills ends 1 and 2 only, the mode stays 0 and no dash block
        // is made. That is why nothing is freed in this test.
        EXPECT_EQ(block.lineEndMode, 0);
        EXPECT_EQ(block.lineEnd3.style, 0u);
        EXPECT_EQ(block.dashCount, 0u);
        EXPECT_EQ(block.dashes, nullptr);
    }
}

TEST_F(GraphicWriteShapeTest, LineEndNamesInAnyCase) {
    struct Case { const char16_t* name; uint32_t code; };
    // A known name gives its code in any case and an unknown one gives 0. An empty name counts as
    // not given, so the 3 from the cap stays.
    const Case cases[] = {{u"Round", 1}, {u"rOuNd", 1}, {u"ROUND", 1}, {u"square", 2}, {u"Diamond", 14},
                          {u"XR71ARROW", 9}, {u"Nothing", 0}, {u"", 3}};
    DocumentBuilder doc(factories);
    conduit.Attach(&parms, doc.document, &factories, 15);
    for (const Case& c : cases) {
        CComPtr<IQGLGraphicDoc> path = Make(eQOT_Path);
        Put<IQGLValue30>(path, 54, 3);  // arrows: what an empty name keeps
        CComPtr<IQGLGraphicDoc> style = LineStyle(path);
        // Both ends get the same name but different sizes. The 1 by 1 end is not custom, while the
        // height of 2 makes the fourth end custom.
        PutLineEnd(style, 35, c.name, 1.0, 1.0);
        PutLineEnd(style, 38, c.name, 1.0, 2.0);
        SStrokeFill block{};
        ASSERT_EQ(conduit.FillStrokeFill(&block, path).Take(), 0);
        EXPECT_EQ(block.lineEnd1.style, c.code);
        EXPECT_EQ(block.lineEnd1.custom, 0);
        EXPECT_EQ(block.lineEnd2.style, 3u) << "absent ends keep what the cap gave";
        // The cap never reaches the fourth end, so with an empty name there is nothing to keep and
        // the style stays 0, where the first end keeps 3.
        EXPECT_EQ(block.lineEnd4.style, c.name[0] ? c.code : 0u);
        EXPECT_EQ(block.lineEnd4.custom, 1);
        EXPECT_EQ(block.lineEnd4.height, 2.0);
        EXPECT_EQ(block.lineEndMode, 1);
        FreeStrokeFill(block);
    }
}

TEST_F(GraphicWriteShapeTest, DashGapsScaleByTheStrokeAndTruncate) {
    DocumentBuilder doc(factories);
    conduit.Attach(&parms, doc.document, &factories, 15);
    CComPtr<IQGLGraphicDoc> path = Make(eQOT_Path);
    // The scale sits on the shape, while the dashes and their switch sit on the line style.
    Put<IQGLValue46>(path, 66, 2.0);
    CComPtr<IQGLGraphicDoc> style = LineStyle(path);
    Put<IQGLValue24>(style, 42, true);
    EXPECT_EQ(MakeTypedProperty<IQGLValue38>(factories.Properties(), factories.Values(), style, 40,
                                             [](IQGLValue38& dashes) {
                                                 for (double d : {4.7, 2.5, 3.0, 1.0}) dashes.Append(d);
                                             })
                  .Take(),
              0);
    SStrokeFill block{};
    ASSERT_EQ(conduit.FillStrokeFill(&block, path).Take(), 0);
    EXPECT_EQ(block.flag42, 1);
    EXPECT_EQ(block.value66, 2.0);
    ASSERT_EQ(block.dashCount, 4u);
    // Dashes are truncated as they are and gaps are multiplied first: 4.7 gives 4, 2.5 times 2
    // gives 5, 3.0 stays 3, and 1.0 times 2 gives 2.
    EXPECT_EQ(Entries<int32_t>(block.dashes, 4), (std::vector<int32_t>{4, 5, 3, 2}));
    // Filled again, the old dash block goes first.
    ASSERT_EQ(conduit.FillLineEnds(&block, style).Take(), 0);
    EXPECT_EQ(block.dashCount, 4u);
    FreeStrokeFill(block);
    // The record was freed and its pointers cleared just before, so these refused calls have
    // nothing to leave behind.
    EXPECT_EQ(conduit.FillLineEnds(&block, nullptr).Take(), 101);
    EXPECT_EQ(conduit.FillLineEnd(&block.lineEnd1, nullptr, 35).Take(), 101);
    EXPECT_EQ(conduit.FillStrokeFill(&block, nullptr).Take(), 101);
}

TEST_F(GraphicWriteShapeTest, ColoursJoinsWidthsAndGeometry) {
    DocumentBuilder doc(factories);
    // Version 7 is the lowest at which the geometry is read; the second half of the test repeats
    // the call at 6.
    conduit.Attach(&parms, doc.document, &factories, 7);
    CComPtr<IQGLGraphicDoc> box = Make(eQOT_FramedShape2);
    CComQIPtr<IQGLCornerBox>(box.p)->SetCornerBox(SQGLRectD{10, 20, 110, 70}, 3.0, 4.0, nullptr, nullptr).Take();
    Put<IQGLValue26>(box, 53, 0x00112233u);
    Put<IQGLValue26>(box, 12, 0x00445566u);
    Put<IQGLValue35>(box, 55, 2);
    Put<IQGLValue46>(box, 56, 5.5);
    SStrokeFill block{};
    ASSERT_EQ(conduit.FillStrokeFill(&block, box).Take(), 0);
    EXPECT_EQ(block.hasFill, 1);
    EXPECT_EQ(block.fill.paintFlags, PAINT_SOLID);
    EXPECT_EQ(block.fill.color, 0x00112233u);
    uint32_t marker = 0;
    // The four bytes are copied out because reserved8 is plain storage, not a number. A solid
    // colour is expected to set all of them to 0xFF.
    std::memcpy(&marker, block.fill.reserved8, 4);
    EXPECT_EQ(marker, 0xFFFFFFFFu);
    EXPECT_EQ(block.hasStroke, 1);
    EXPECT_EQ(block.stroke.color, 0x00445566u);
    EXPECT_EQ(block.value55, 2);
    EXPECT_EQ(block.value56, 5.5);
    // The two corner values change places: 3.0 was given first and comes out second.
    EXPECT_EQ(block.frameValues[1], 3.0);
    EXPECT_EQ(block.frameValues[0], 4.0);
    EXPECT_EQ(block.frame[0], 10.0);
    EXPECT_EQ(block.frame[1], 20.0);
    // The rectangle's edges become a position and a size, with the height before the width: 70 -
    // 20 = 50, then 110 - 10 = 100.
    EXPECT_EQ(block.frame[2], 50.0);
    EXPECT_EQ(block.frame[3], 100.0);
    // An unknown join is a mitre; before version 7 no geometry is read.
    Put<IQGLValue35>(box, 55, 9);
    conduit.Attach(&parms, doc.document, &factories, 6);
    // A fresh zeroed record, so a frame value of 0 shows that nothing was written and not that an
    // old value stayed.
    SStrokeFill older{};
    ASSERT_EQ(conduit.FillStrokeFill(&older, box).Take(), 0);
    EXPECT_EQ(older.value55, 0);
    EXPECT_EQ(older.frame[3], 0.0);
}

// --- Materials and resources -----------------------------------------------

TEST_F(GraphicWriteShapeTest, StopsRoundAndTruncateByTheirRule) {
    DocumentBuilder doc(factories);
    conduit.Attach(&parms, doc.document, &factories, 7);
    CComPtr<IQGLGraphicDoc> gradient = Gradient(doc, u"Sunset");
    CComQIPtr<IQGLPaint> stops(gradient.p);
    // The midpoint given with a stop belongs to the stretch before it, so it is written to the
    // entry before. The 0.337 on the second colour stop ends up in the first entry, the 0.5 on the
    // third in the second, and the last entry gets the default of 50.
    const double half = 0.5, skewed = 0.337;
    stops->AddColourStop(0.0, 0x000000FFu, nullptr).Take();
    stops->AddColourStop(0.335, 0x0000FF00u, &skewed).Take();
    stops->AddColourStop(1.0, 0x00FF0000u, &half).Take();
    stops->AddTransparencyStop(0.0, 0.255, nullptr).Take();
    stops->AddTransparencyStop(1.0, 1.0, &skewed).Take();
    // The type is renumbered on the way out: 3 in the document is 2 in the record.
    Put<IQGLValue12>(gradient, 140, 3);
    Put<IQGLValue46>(gradient, 116, 45.0);
    // Properties 3 and 4 are the two coordinates of the first point, written in hundredths: 0.25
    // gives 25 and 0.75 gives 75.
    Put<IQGLValue27>(gradient, 3, CQLength(0.25, 0));
    Put<IQGLValue27>(gradient, 4, CQLength(0.75, 0));
    // Collecting builds the list that the counts and getters below walk, so it has to follow the
    // last change to the resources.
    ASSERT_EQ(conduit.CollectResources().Take(), 0);
    uint32_t count = 0;
    ASSERT_EQ(conduit.GetMaterialResourceCount(&count).Take(), 0);
    ASSERT_EQ(count, 1u);
    SMaterialData record{};
    ASSERT_EQ(conduit.GetMaterialResource(&record).Take(), 0);
    EXPECT_EQ(record.size, SMaterialData::kSize);
    EXPECT_STREQ(record.paint.name, "Sunset");
    EXPECT_EQ(record.paint.gradientType, 2);
    EXPECT_EQ(record.paint.value116, 45.0);
    EXPECT_EQ(record.paint.points[0], 25);
    EXPECT_EQ(record.paint.points[1], 75);
    EXPECT_EQ(record.paint.points[2], 25) << "an absent second point repeats the first";
    EXPECT_EQ(record.paint.points[3], 75);
    ASSERT_EQ(record.paint.colorStopCount, 3u);
    const auto colours = Entries<SColorStop>(record.paint.colorStops, 3);
    EXPECT_EQ(colours[0].position, 0);
    // Positions are rounded: 0.335 is 33.5 hundredths and becomes 34.
    EXPECT_EQ(colours[1].position, 34);
    EXPECT_EQ(colours[2].position, 100);
    EXPECT_EQ(colours[0].midpoint, 34) << "rounded";
    EXPECT_EQ(colours[1].midpoint, 50);
    EXPECT_EQ(colours[2].midpoint, 50);
    ASSERT_EQ(record.paint.opacityStopCount, 2u);
    const auto opacities = Entries<STransparencyStop>(record.paint.opacityStops, 2);
    // Opacity is rounded, so 25.5 becomes 26, but its midpoint is truncated, so 33.7 becomes 33.
    // The same 0.337 gives 34 on a colour stop, so the two kinds cannot share one conversion.
    EXPECT_EQ(opacities[0].opacity, 26);
    EXPECT_EQ(opacities[0].midpoint, 33) << "truncated";
    EXPECT_EQ(opacities[1].midpoint, 50);
    // Past the list: 101. The same record again releases its blocks first.
    EXPECT_EQ(conduit.GetMaterialResource(&record).Take(), 101);
    // Asking for the count starts the list again. Without this call the next one would still be
    // past the end and give 101.
    ASSERT_EQ(conduit.GetMaterialResourceCount(&count).Take(), 0);
    ASSERT_EQ(conduit.GetMaterialResource(&record).Take(), 0);
    Release(record.paint.colorStops);
    Release(record.paint.opacityStops);
    EXPECT_EQ(conduit.GetMaterialResource(nullptr).Take(), 101);
    EXPECT_EQ(conduit.GetMaterialResourceCount(nullptr).Take(), 101);
}

TEST_F(GraphicWriteShapeTest, MaterialsDeliveredFromVersionSevenInPlaceBefore) {
    // The two versions on either side of the change, each with its own document.
    for (uint16_t version : {6, 7}) {
        DocumentBuilder doc(factories);
        conduit.Attach(&parms, doc.document, &factories, version);
        CComPtr<IQGLGraphicDoc> gradient = Gradient(doc, u"G");
        CComQIPtr<IQGLPaint>(gradient.p)->AddColourStop(0.0, 0x123456u, nullptr).Take();
        Put<IQGLValue27>(gradient, 3, CQLength(1.0, 0));
        Put<IQGLValue27>(gradient, 4, CQLength(0.5, 0));
        Put<IQGLValue46>(gradient, 116, 300.0);
        CComPtr<IQGLGraphicDoc> material = MaterialOver(gradient);
        CComPtr<IQGLGraphicDoc> path = Make(eQOT_Path);
        EXPECT_EQ(path->SetObjectReference(material, 53, false).Take(), 0);
        // For a gradient, property 62 is an angle that is added to the gradient's own. For a
        // pattern it is the first pattern value.
        Put<IQGLValue46>(path, 62, 90.0);
        // From version 7 the paint names its material by its place in the collected list, so this
        // must come before FillStrokeFill.
        ASSERT_EQ(conduit.CollectResources().Take(), 0);
        // Preset to 9, so the 0 expected at version 6 must really have been written.
        uint32_t count = 9;
        ASSERT_EQ(conduit.GetMaterialResourceCount(&count).Take(), 0);
        EXPECT_EQ(count, version >= 7 ? 1u : 0u);
        SStrokeFill block{};
        ASSERT_EQ(conduit.FillStrokeFill(&block, path).Take(), 0);
        EXPECT_EQ(block.hasFill, 1);
        EXPECT_EQ(block.fill.paintFlags, PAINT_GRADIENT);
        EXPECT_EQ(block.fill.gradientValue, 0.0) << "the angle folds into the material";
        if (version >= 7) {
            EXPECT_EQ(block.fill.gradientIndex, 0);
        } else {
            EXPECT_EQ(block.fill.gradientIndex, -1);
            EXPECT_EQ(block.fill.gradient.value116, 30.0) << "300 + 90 wraps";
            // (1.00, 0.50) turned by 90 about the centre.
            EXPECT_EQ(block.fill.gradient.points[0], 50);
            EXPECT_EQ(block.fill.gradient.points[1], 100);
            EXPECT_EQ(block.fill.gradient.colorStopCount, 1u);
        }
        FreeStrokeFill(block);
    }
}

TEST_F(GraphicWriteShapeTest, NegativeAnglesWrapAndStoplessMaterialsClear) {
    DocumentBuilder doc(factories);
    // Below version 7 the gradient is read through the material itself, so this test needs no
    // CollectResources.
    conduit.Attach(&parms, doc.document, &factories, 6);
    CComPtr<IQGLGraphicDoc> gradient = Gradient(doc, u"G");
    Put<IQGLValue46>(gradient, 116, -30.0);
    CComPtr<IQGLGraphicDoc> path = Make(eQOT_Path);
    EXPECT_EQ(path->SetObjectReference(MaterialOver(gradient), 12, false).Take(), 0);
    SStrokeFill block{};
    ASSERT_EQ(conduit.FillStrokeFill(&block, path).Take(), 0);
    // The call still succeeds, but the paint is cleared as a whole. The index is then 0 and not
    // the -1 of a gradient in place, so a reader must look at the flags before the index.
    EXPECT_EQ(block.stroke.paintFlags, 0) << "no colour stop: nothing of the material stays";
    EXPECT_EQ(block.stroke.gradientIndex, 0);
    CComQIPtr<IQGLPaint>(gradient.p)->AddColourStop(0.0, 1u, nullptr).Take();
    SStrokeFill again{};
    ASSERT_EQ(conduit.FillStrokeFill(&again, path).Take(), 0);
    // -30 is brought into the range of a full turn by adding 360.
    EXPECT_EQ(again.stroke.gradient.value116, 330.0);
    FreeStrokeFill(again);
}

TEST_F(GraphicWriteShapeTest, NamedResourcesByNameAndPlace) {
    DocumentBuilder doc(factories);
    conduit.Attach(&parms, doc.document, &factories, 15);
    CComPtr<IQGLGraphicDoc> resources;
    doc.document->GetResourceCollection(resources.Slot()).Take();
    // The two sorts of resource are counted in separate lists, so both the pattern and the texture
    // have index 0.
    CComPtr<IQGLGraphicDoc> pattern = Make(eQOT_NamedRasterResource, resources, u"Bricks");
    CComPtr<IQGLGraphicDoc> texture = Make(eQOT_NamedResource, resources, u"Paper");
    Put<IQGLValue13>(pattern, 150, Solid(4, 3, eQPF_32BitRGBA, 9));
    Put<IQGLValue13>(texture, 150, Solid(4, 3, eQPF_24BitRGB, 9));
    CComPtr<IQGLGraphicDoc> material = MaterialOver(pattern);
    // The first paint of the material supplies the pattern and the second the texture, so one fill
    // carries both flags at once.
    CComQIPtr<IQGLMaterial>(material.p)->SetSecondPaint(texture).Take();
    CComPtr<IQGLGraphicDoc> path = Make(eQOT_Path);
    EXPECT_EQ(path->SetObjectReference(material, 53, false).Take(), 0);
    // Properties 62, 65 and 63 go to the pattern's two values and first flag, 58 and 60 to the
    // texture's first value and second flag. Each value differs, so one that lands in the wrong
    // place is noticed.
    Put<IQGLValue46>(path, 62, 1.5);
    Put<IQGLValue46>(path, 65, 2.5);
    Put<IQGLValue24>(path, 63, true);
    Put<IQGLValue46>(path, 58, 3.5);
    Put<IQGLValue24>(path, 60, true);
    ASSERT_EQ(conduit.CollectResources().Take(), 0);

    SStrokeFill block{};
    ASSERT_EQ(conduit.FillStrokeFill(&block, path).Take(), 0);
    EXPECT_EQ(block.fill.paintFlags, PAINT_PATTERN | PAINT_TEXTURE);
    EXPECT_STREQ(block.fill.patternName, "Bricks");
    EXPECT_EQ(block.fill.patternIndex, 0);
    EXPECT_EQ(block.fill.patternValues[0], 1.5);
    EXPECT_EQ(block.fill.patternValues[1], 2.5);
    EXPECT_EQ(block.fill.patternFlags[0], 1);
    EXPECT_STREQ(block.fill.textureName, "Paper");
    EXPECT_EQ(block.fill.textureIndex, 0);
    EXPECT_EQ(block.fill.textureValues[0], 3.5);
    EXPECT_EQ(block.fill.textureFlags[1], 1);

    uint32_t count = 0;
    ASSERT_EQ(conduit.GetNamedResourceCount(&count).Take(), 0);
    EXPECT_EQ(count, 1u);
    SNamedResourceData named{};
    ASSERT_EQ(conduit.GetNamedResource(&named).Take(), 0);
    EXPECT_EQ(named.size, SNamedResourceData::kSize);
    EXPECT_STREQ(named.name, "Paper");
    EXPECT_EQ(named.hasRaster, 1);
    EXPECT_EQ(named.raster.GetPixelFormat(), eQPF_8BitGrey) << "a colour resource goes as grey";
    EXPECT_EQ(conduit.GetNamedResource(&named).Take(), 101);
    // The test detaches each delivered raster itself, just as it frees stop blocks elsewhere.
    named.raster.Detach();

    ASSERT_EQ(conduit.GetNamedRasterResourceCount(&count).Take(), 0);
    EXPECT_EQ(count, 1u);
    SNamedRasterResourceData raster{};
    ASSERT_EQ(conduit.GetNamedRasterResource(&raster).Take(), 0);
    EXPECT_STREQ(raster.name, "Bricks");
    EXPECT_EQ(raster.hasRaster, 1);
    // A source with alpha fills two rasters, one for colour and one for the alpha.
    EXPECT_TRUE(raster.colour.IsAttached());
    EXPECT_TRUE(raster.alpha.IsAttached()) << "the alpha goes apart";
    EXPECT_EQ(conduit.GetNamedRasterResource(&raster).Take(), 101);
    raster.colour.Detach();
    raster.alpha.Detach();
    EXPECT_EQ(conduit.GetNamedResourceCount(nullptr).Take(), 101);
    EXPECT_EQ(conduit.GetNamedRasterResource(nullptr).Take(), 101);
}

// --- Shapes ------------------------------------------------------------------

TEST_F(GraphicWriteShapeTest, EveryKindInLayerOrderCharactersSkipped) {
    DocumentBuilder doc(factories);
    conduit.Attach(&parms, doc.document, &factories, 15);
    CComPtr<IQGLGraphicDoc> layer = VectorLayer(doc);
    struct Case { EQGLObjectType type; uint32_t kind; };
    // The text character stands in the middle of the layer, so the test shows that the walk goes
    // on past it and does not stop there.
    const Case cases[] = {{eQOT_Path, SHAPE_PATH},          {eQOT_FramedShape, SHAPE_FRAMED},
                          {eQOT_TextCharacter, SHAPE_NONE}, {eQOT_ShapeGroup, SHAPE_GROUP},
                          {eQOT_FramedShape2, SHAPE_FRAMED_TWO_VALUES}, {eQOT_PointShape, SHAPE_POINT_COUNT}};
    for (const Case& c : cases) {
        CComPtr<IQGLGraphicDoc> object = Make(c.type, layer, u"shape");
        Put<IQGLValue24>(object, 2, true);
        Put<IQGLValue26>(object, 53, 0x00ABCDEFu);
    }
    SShapeData before{};
    // This refusal uses up no ordinal: the first shape delivered afterwards still has number 1.
    EXPECT_EQ(conduit.GetShape(&before).Take(), 101) << "no layer taken";
    conduit.TakeLayer(layer);
    uint32_t ordinal = 0;
    for (const Case& c : cases) {
        // A skipped object gets no record and no ordinal either, so the group that follows the
        // character is number 3 and not 4.
        if (c.kind == SHAPE_NONE) continue;
        SShapeData shape{};
        ASSERT_EQ(conduit.GetShape(&shape).Take(), 0) << c.type;
        EXPECT_EQ(shape.kind, c.kind);
        EXPECT_STREQ(shape.name, "shape");
        EXPECT_EQ(shape.visible, 1);
        EXPECT_EQ(shape.flag261, 1);
        EXPECT_EQ(shape.ordinal, ++ordinal);
        // 0 means no group, since places are counted from 1.
        EXPECT_EQ(shape.linkIndex, 0u);
        if (c.kind == SHAPE_GROUP) {
            EXPECT_EQ(shape.group.size, SGroupData::kSize);
        } else {
            EXPECT_EQ(shape.path.size, SPathData::kSize);
            EXPECT_EQ(shape.path.strokeFill.fill.color, 0x00ABCDEFu);
            // No width, transform or path was put on the object, so these are the values a record
            // starts with: width 1, an identity transform and no nodes.
            EXPECT_EQ(shape.path.strokeFill.value56, 1.0) << "preset";
            EXPECT_EQ(shape.path.transform[0], 1.0);
            EXPECT_EQ(shape.path.transform[4], 1.0);
            EXPECT_EQ(shape.path.pointCount, 0u);
        }
        FreeShape(shape);
    }
    SShapeData past{};
    // The end of a layer has its own code, 148, while a null record or a missing layer gives 101.
    EXPECT_EQ(conduit.GetShape(&past).Take(), 148);
    EXPECT_EQ(conduit.GetShape(nullptr).Take(), 101);
}

TEST_F(GraphicWriteShapeTest, NodesByVersion) {
    // The values 1 to 6 all differ, so a coordinate in the wrong field shows. The flags decide
    // what counts as closed for a point shape: 0x0001 does, and 0x100 in the node below does not.
    const SPathNode plain{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 0, 0, 0x0001, {}};
    SPathNode flagged = plain;
    flagged.flag = 1;
    struct Case {
        const char* what;
        uint16_t version;
        EQGLObjectType type;
        std::vector<SPathNode> nodes;
        // The expected pointCount, and below it what is taken off the coordinates. At version 5
        // that is 0.5, so x goes out as 0.5 and control2Y as 5.5.
        uint32_t written;
        double shift;
    };
    SPathNode open = plain;
    open.flags = 0x100;
    const Case cases[] = {
        {"version 5 drops a flagged last node", 5, eQOT_Path, {plain, plain, plain, flagged}, 3, 0.5},
        {"version 6 keeps every node unshifted", 6, eQOT_Path, {plain, plain, plain, flagged}, 4, 0.0},
        {"version 7 point shape writes as many nodes as are closed", 7, eQOT_PointShape,
         {plain, plain, plain, open, open}, 3, 0.0},
        {"an open node inside the path is counted out, not a stop", 7, eQOT_PointShape,
         {plain, open, plain, plain, open}, 3, 0.0},
    };
    for (const Case& c : cases) {
        DocumentBuilder doc(factories);
        conduit.Attach(&parms, doc.document, &factories, c.version);
        CComPtr<IQGLGraphicDoc> layer = VectorLayer(doc);
        CComPtr<IQGLGraphicDoc> object = Make(c.type, layer);
        PutPath(object, c.nodes);
        conduit.TakeLayer(layer);
        SShapeData shape{};
        ASSERT_EQ(conduit.GetShape(&shape).Take(), 0) << c.what;
        // In both point shape cases three of the five nodes are closed, so the count is 3. It does
        // not matter whether the open ones come last or in between.
        ASSERT_EQ(shape.path.pointCount, c.written) << c.what;
        // At version 5 the block keeps room for the dropped node, so four entries are read
        // although the count says three. Reading only three would hide whether the last slot was
        // left zero.
        const auto nodes = Entries<SPathNode>(shape.path.points, c.nodes.size() > c.written && c.version <= 5
                                                                     ? c.nodes.size() : c.written);
        EXPECT_EQ(nodes[0].x, 1.0 - c.shift) << c.what;
        EXPECT_EQ(nodes[0].control2Y, 6.0 - c.shift) << c.what;
        EXPECT_EQ(nodes[0].flags, 0x0001) << c.what;
        if (c.version <= 5) {
            EXPECT_EQ(nodes[3].x, 0.0) << "the dropped slot stays zero";
        }
        FreeShape(shape);
    }
}

TEST_F(GraphicWriteShapeTest, OrdinalsAndGroupLinks) {
    for (uint16_t version : {5, 15}) {
        // The count of shapes handed out lives as long as the conduit.
        CShapeConduit conduit;
        DocumentBuilder doc(factories);
        conduit.Attach(&parms, doc.document, &factories, version);
        CComPtr<IQGLGraphicDoc> first = VectorLayer(doc);
        CComPtr<IQGLGraphicDoc> second = VectorLayer(doc);
        // The group and its member are in different layers, so the link can only be found by a
        // count over the whole document.
        CComPtr<IQGLGraphicDoc> group = Make(eQOT_ShapeGroup, first);
        CComPtr<IQGLGraphicDoc> member = Make(eQOT_Path, second);
        // Property 156 is the member's reference to its group, and the source of linkIndex.
        EXPECT_EQ(member->SetObjectReference(group, 156, false).Take(), 0);
        conduit.TakeLayer(first);
        SShapeData shape{};
        ASSERT_EQ(conduit.GetShape(&shape).Take(), 0);
        EXPECT_EQ(shape.ordinal, 1u);
        conduit.TakeLayer(second);
        SShapeData linked{};
        ASSERT_EQ(conduit.GetShape(&linked).Take(), 0);
        // At version 15 the numbering runs on from one layer to the next. At version 5 it starts
        // again with each layer, so the member is number 1 there.
        EXPECT_EQ(linked.ordinal, version == 15 ? 2u : 1u) << "version " << version;
        if (version == 15) {
            EXPECT_EQ(linked.linkIndex, 1u) << "the first counted object of the document";
        }
        FreeShape(linked);
    }
}

}  // namespace

namespace {

// Materials the record cannot carry are refused, and the refused record
// keeps no stop block (a module does not free what it was refused): more
// stops than the record counts in 16 bits (nothing allocated), or no colour
// stop beside a transparency stop (its block let go).
TEST_F(GraphicWriteShapeTest, MaterialsTheRecordCannotCarryAreRefusedWithNoBlock) {
    struct Case { const char* name; int colourStops; int transparencyStops; };
    // 65536 is one more than 16 bits can hold. In the second case the transparency block already
    // exists when the missing colour stop is found, so the conduit has to take it back.
    const Case cases[] = {{"more stops than the record counts", 65536, 0}, {"no colour stop", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentBuilder doc(factories);
        conduit.Attach(&parms, doc.document, &factories, 7);
        CComPtr<IQGLGraphicDoc> gradient = Gradient(doc, u"Refused");
        CComQIPtr<IQGLPaint> stops(gradient.p);
        // Dividing by 65536 keeps the positions from 0 to just below 1.
        for (int i = 0; i < c.colourStops; ++i) stops->AddColourStop(i / 65536.0, uint32_t(i), nullptr).Take();
        for (int i = 0; i < c.transparencyStops; ++i) stops->AddTransparencyStop(0.0, 0.5, nullptr).Take();
        ASSERT_EQ(conduit.CollectResources().Take(), 0);
        uint32_t count = 0;
        ASSERT_EQ(conduit.GetMaterialResourceCount(&count).Take(), 0);
        // Counting does not look at the stops: a material that will be refused is counted too.
        ASSERT_EQ(count, 1u);
        // Taken after collecting, so the comparison below covers GetMaterialResource alone.
        const size_t blocks = QMM_GetStats().liveBlocks;
        SMaterialData record{};
        EXPECT_EQ(conduit.GetMaterialResource(&record).Take(), 101);
        // The name is filled in even though the record is refused, so a caller must go by the
        // result and not by the name.
        EXPECT_STREQ(record.paint.name, "Refused");
        EXPECT_EQ(record.paint.colorStops, nullptr);
        EXPECT_EQ(record.paint.opacityStops, nullptr);
        EXPECT_EQ(record.paint.opacityStopCount, 0u);
        EXPECT_EQ(QMM_GetStats().liveBlocks, blocks);
    }
}

// Reused records: one of its own size lets its stop blocks go before it is
// filled again; one of another size is taken as fresh memory.
TEST_F(GraphicWriteShapeTest, ResourceRecordsFollowTheLayerReuseRule) {
    DocumentBuilder doc(factories);
    conduit.Attach(&parms, doc.document, &factories, 7);
    CComPtr<IQGLGraphicDoc> gradient = Gradient(doc, u"G");
    CComQIPtr<IQGLPaint>(gradient.p)->AddColourStop(0.0, 1u, nullptr).Take();
    ASSERT_EQ(conduit.CollectResources().Take(), 0);
    uint32_t count = 0;
    ASSERT_EQ(conduit.GetMaterialResourceCount(&count).Take(), 0);
    SMaterialData record{};
    // With the right size the record counts as used before, and its pointers are then released.
    // They must therefore be null or real blocks, and here the braces have made them null.
    record.size = SMaterialData::kSize;
    ASSERT_EQ(conduit.GetMaterialResource(&record).Take(), 0);
    const size_t blocks = QMM_GetStats().liveBlocks;
    ASSERT_EQ(conduit.GetMaterialResourceCount(&count).Take(), 0);
    ASSERT_EQ(conduit.GetMaterialResource(&record).Take(), 0);
    // One block released and one made leave the count as it was. A lost block would raise it by
    // one.
    EXPECT_EQ(QMM_GetStats().liveBlocks, blocks) << "the old stop block went first";
    // Must come before the fill with garbage, which would overwrite the only pointer to the block.
    Release(record.paint.colorStops);
    std::memset(&record, 0xCD, sizeof record);  // garbage of another size
    ASSERT_EQ(conduit.GetMaterialResourceCount(&count).Take(), 0);
    ASSERT_EQ(conduit.GetMaterialResource(&record).Take(), 0);
    EXPECT_EQ(record.size, SMaterialData::kSize);
    // The garbage pointer has become null although the gradient has no transparency stop, so the
    // record was cleared and not just filled where there was something to write.
    EXPECT_EQ(record.paint.opacityStops, nullptr);
    Release(record.paint.colorStops);
}

}  // namespace

namespace {

// A named resource without an image is refused with its name written; past
// the count every call is refused (the index does not wrap) until a count
// starts the list again.
TEST_F(GraphicWriteShapeTest, ResourcesWithoutAnImageOrPastTheirCountAreRefused) {
    DocumentBuilder doc(factories);
    conduit.Attach(&parms, doc.document, &factories, 15);
    CComPtr<IQGLGraphicDoc> resources;
    doc.document->GetResourceCollection(resources.Slot()).Take();
    // Inserted ahead of Paper so that the refused resource is the first in the list. It has no
    // property 150, which is where the image would be.
    Make(eQOT_NamedResource, resources, u"Blank");
    CComPtr<IQGLGraphicDoc> paper = Make(eQOT_NamedResource, resources, u"Paper");
    Put<IQGLValue13>(paper, 150, Solid(2, 2, eQPF_8BitGrey, 9));
    Make(eQOT_NamedRasterResource, resources, u"Empty");
    ASSERT_EQ(conduit.CollectResources().Take(), 0);

    uint32_t count = 0;
    ASSERT_EQ(conduit.GetNamedResourceCount(&count).Take(), 0);
    // Both are counted, with or without an image.
    ASSERT_EQ(count, 2u);
    // The second round repeats the first after a new count, and so shows that counting really goes
    // back to the start.
    for (int round = 0; round < 2; ++round) {
        SNamedResourceData blank{};
        EXPECT_EQ(conduit.GetNamedResource(&blank).Take(), 101);
        EXPECT_STREQ(blank.name, "Blank");
        EXPECT_EQ(blank.hasRaster, 0);
        EXPECT_FALSE(blank.raster.IsAttached());
        SNamedResourceData delivered{};
        // A refusal still moves the list on by one, so the next call gets Paper and not Blank
        // again.
        ASSERT_EQ(conduit.GetNamedResource(&delivered).Take(), 0);
        EXPECT_STREQ(delivered.name, "Paper");
        delivered.raster.Detach();
        // Asked twice, because an index that wrapped could refuse once and then begin again.
        for (int past = 0; past < 2; ++past) {
            SNamedResourceData beyond{};
            EXPECT_EQ(conduit.GetNamedResource(&beyond).Take(), 101);
            EXPECT_STREQ(beyond.name, "") << "nothing of the list's first again";
        }
        ASSERT_EQ(conduit.GetNamedResourceCount(&count).Take(), 0);
    }

    ASSERT_EQ(conduit.GetNamedRasterResourceCount(&count).Take(), 0);
    ASSERT_EQ(count, 1u);
    SNamedRasterResourceData empty{};
    EXPECT_EQ(conduit.GetNamedRasterResource(&empty).Take(), 101);
    EXPECT_STREQ(empty.name, "Empty");
    EXPECT_FALSE(empty.colour.IsAttached());
    // The raster resources follow the same rule: the refused one used up its place, so this call
    // is already past the count.
    SNamedRasterResourceData beyond{};
    EXPECT_EQ(conduit.GetNamedRasterResource(&beyond).Take(), 101);
    EXPECT_STREQ(beyond.name, "");
    EXPECT_EQ(conduit.GetNamedResource(nullptr).Take(), 101);
    EXPECT_EQ(conduit.GetNamedRasterResourceCount(nullptr).Take(), 101);
}

}  // namespace

namespace {

// A member's link names its group's place: from file version 2 among the
// whole document's objects, before it among its container's (a layer of a
// path, the group and the member, after a layer of one path).
TEST_F(GraphicWriteShapeTest, GroupLinksCountByTheVersionsRule) {
    struct Case { uint16_t version; uint32_t link; };
    // At version 5 the file version is 1 and only the second layer is counted: path 1, group 2. At
    // 6 and 15 the path of the first layer is counted as well, so the group becomes 3.
    for (const Case& c : {Case{5, 2}, Case{6, 3}, Case{15, 3}}) {
        // A conduit for each version, as the count of shapes handed out would otherwise carry
        // over. It hides the fixture's member of the same name.
        CShapeConduit conduit;
        DocumentBuilder doc(factories);
        conduit.Attach(&parms, doc.document, &factories, c.version);
        CComPtr<IQGLGraphicDoc> first = VectorLayer(doc);
        CComPtr<IQGLGraphicDoc> second = VectorLayer(doc);
        Make(eQOT_Path, first);
        Make(eQOT_Path, second);
        CComPtr<IQGLGraphicDoc> group = Make(eQOT_ShapeGroup, second);
        CComPtr<IQGLGraphicDoc> member = Make(eQOT_Path, second);
        EXPECT_EQ(member->SetObjectReference(group, 156, false).Take(), 0);
        conduit.TakeLayer(second);
        std::vector<uint32_t> links;
        for (int i = 0; i < 3; ++i) {
            SShapeData shape{};
            ASSERT_EQ(conduit.GetShape(&shape).Take(), 0) << i;
            links.push_back(shape.linkIndex);
            FreeShape(shape);
        }
        // The path and the group refer to no group, so their links stay 0 and only the member's
        // depends on the version.
        EXPECT_EQ(links, (std::vector<uint32_t>{0, 0, c.link})) << "version " << c.version;
    }
}

}  // namespace
