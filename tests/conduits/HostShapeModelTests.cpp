// The host model's vector side: geometry interfaces answered by type, the
// object set's membership, copies that keep a shape's interfaces and
// carry copies of its properties, and what materials and paints keep.
#include <gtest/gtest.h>
#include "HostModelTestSupport.h"
#include "HostShapeViews.h"
#include "conduits/typed/TypedProperty.h"

namespace {

// Makes host objects by type and checks which geometry interfaces they answer, how the object set
// holds its members, what CopyObject carries over and what materials and paints store. Properties
// go in and out through the typed helpers under a numeric id. Material and paint contents are set
// through their interfaces but read back through HostMaterialView and HostPaintStops, so the
// stored state itself is compared. The tests run on the base fixture, which also checks the object
// counts.
class HostShapeModelTest : public HostModelTest {};

struct SFaceCase {
    EQGLObjectType type;
    bool box, corner, centred, transform;
};
// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the document fixture.
class ShapeFaces : public HostShapeModelTest, public ::testing::WithParamInterface<SFaceCase> {};
TEST_P(ShapeFaces, FollowTheObjectType) {
    const SFaceCase c = GetParam();
    CComPtr<IQGLGraphicDoc> shape = Make(c.type);
    EXPECT_EQ(bool(CComQIPtr<IQGLBox>(shape.p)), c.box);
    EXPECT_EQ(bool(CComQIPtr<IQGLCornerBox>(shape.p)), c.corner);
    EXPECT_EQ(bool(CComQIPtr<IQGLCentredShape>(shape.p)), c.centred);
    EXPECT_EQ(bool(CComQIPtr<IQGLTransform>(shape.p)), c.transform);
    EXPECT_TRUE(CComQIPtr<IQGLGraphicDoc>(shape.p));
}
// The type's number goes into the test name, so a type listed twice here would give two tests the
// same name.
INSTANTIATE_TEST_SUITE_P(Host, ShapeFaces,
                         ::testing::Values(SFaceCase{eQOT_FramedShape, true, false, false, true},
                                           SFaceCase{eQOT_FramedShape2, false, true, false, true},
                                           SFaceCase{eQOT_PointShape, false, false, true, true},
                                           SFaceCase{eQOT_Path, false, false, false, false},
                                           SFaceCase{eQOT_ShapeGroup, false, false, false, false}),
                         [](const auto& info) { return "Type" + std::to_string(int(info.param.type)); });

// Membership leaves the object where it stands in the tree.
TEST_F(HostShapeModelTest, ObjectSetHoldsMembersWithoutMovingThem) {
    CComPtr<IQGLGraphicDoc> group = Make(eQOT_ShapeGroup), shape = Make(eQOT_Path), set;
    ASSERT_EQ(group->InsertChild(shape, true).Take(), 0);
    ASSERT_EQ(document->GetObjectSet(set.Slot()).Take(), 0);
    ASSERT_EQ(set->InsertChild(shape, false).Take(), 0);
    // The second insertion of the same shape also answers 0 but adds nothing: the count below is
    // 1, not 2.
    ASSERT_EQ(set->InsertChild(shape, false).Take(), 0);
    EXPECT_EQ(set->GetChildCount(), 1);
    EXPECT_EQ(set->FindChild(shape), 0);
    EXPECT_EQ(group->FindChild(shape), 0);
    CComPtr<IQGLGraphicDoc> parent;
    // The parent is still the group, although the set was the last to take the shape in.
    shape->GetParent(parent.Slot()).Take();
    EXPECT_EQ(parent.p, group.p);
    EXPECT_EQ(set->RemoveChild(shape).Take(), 0);
    // -1 means not a member; the group's count of 1 below shows that leaving the set did not take
    // the shape out of the tree.
    EXPECT_EQ(set->FindChild(shape), -1);
    EXPECT_EQ(group->GetChildCount(), 1);
}

// A copy with the property flag has its own values: changing the copy
// leaves the original as it was; without the flag it has none.
TEST_F(HostShapeModelTest, CopiesKeepTheInterfacesAndCopyThePropertiesWhenAsked) {
    CComPtr<IQGLGraphicDoc> box = Make(eQOT_FramedShape);
    nexa::typed::SetTypedProperty<IQGLValue46>(nullptr, nullptr, box, 56, 2.5, 0).Take();
    CComPtr<IQGLGraphicDoc> copy, bare;
    ASSERT_EQ(box->CopyObject(copy.Slot(), kQGLCopyProperties).Take(), 0);
    ASSERT_EQ(box->CopyObject(bare.Slot(), 0).Take(), 0);
    EXPECT_TRUE(CComQIPtr<IQGLBox>(copy.p));
    double width = 0;
    EXPECT_TRUE(nexa::typed::GetTypedProperty<IQGLValue46>(copy, 56, &width));
    EXPECT_EQ(width, 2.5);
    // The copy goes to 9.0 while the box must still read 2.5; a value object shared by the two
    // would show 9.0 in both.
    nexa::typed::SetTypedProperty<IQGLValue46>(nullptr, nullptr, copy, 56, 9.0, 0).Take();
    EXPECT_TRUE(nexa::typed::GetTypedProperty<IQGLValue46>(box, 56, &width));
    EXPECT_EQ(width, 2.5);
    EXPECT_FALSE(bare->HasProperty(56, 2));
    EXPECT_TRUE(copy->RemoveProperty(56, 2));
    // The first removal answers true and the second false, because the property is already gone.
    EXPECT_FALSE(copy->RemoveProperty(56, 2));
}

TEST_F(HostShapeModelTest, MaterialsAndPaintsKeepWhatTheyAreGiven) {
    CComPtr<IQGLGraphicDoc> material = Make(eQOT_Material), paint = Make(eQOT_Paint);
    CComQIPtr<IQGLMaterial> face(material.p);
    CComQIPtr<IQGLPaint> stops(paint.p);
    ASSERT_TRUE(face && stops);
    // The two interfaces are told apart by object type: a material does not answer as a paint.
    EXPECT_FALSE(CComQIPtr<IQGLPaint>(material.p));
    face->SetColour(0x123456).Take();
    face->SetPaint(paint).Take();
    // The midpoint is passed by pointer so that it can be left out; the first stop passes null and
    // reads back as -1.0, the second reads back as 0.25.
    const double midpoint = 0.25;
    stops->AddColourStop(0.0, 0xFF, nullptr).Take();
    stops->AddColourStop(1.0, 0xFF00, &midpoint).Take();
    stops->AddTransparencyStop(0.5, 0.75, nullptr).Take();
    SHostMaterialView view{};
    ASSERT_TRUE(HostMaterialView(material, &view));
    EXPECT_TRUE(view.hasColour);
    EXPECT_EQ(view.colour, 0x123456u);
    EXPECT_EQ(view.paint, paint.p);
    EXPECT_EQ(view.secondPaint, nullptr);
    std::vector<SHostStop> colours, opacities;
    ASSERT_TRUE(HostPaintStops(paint, &colours, &opacities));
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[1].previousMidpoint, 0.25);
    EXPECT_EQ(colours[0].previousMidpoint, -1.0);
    ASSERT_EQ(opacities.size(), 1u);
    EXPECT_EQ(opacities[0].value, 0.75);
    // Each view refuses the other's object, and the paint view does so even with no vectors to
    // fill.
    EXPECT_FALSE(HostMaterialView(paint, &view));
    EXPECT_FALSE(HostPaintStops(material, nullptr, nullptr));
}

}  // namespace
