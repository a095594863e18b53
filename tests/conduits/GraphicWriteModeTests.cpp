// The write-mode decision of a layered save as one table: the target's
// format and native version by what the document holds, with questions
// allowed or not and the user's Yes or No; each row checks the modes, the
// 16-bit keeping, vector export, the question boxes in order and the result.
#include <functional>
#include "GraphicWriteTestSupport.h"

namespace {

using gwtest::DocumentBuilder;
using gwtest::QuestionText;

enum EDocument {
    kFlat,          // one raster layer
    kTwoRasters,
    kIndexed,       // two raster layers, 8-bit indexed document of 200 colours
    kAdjustment,    // a raster and an adjustment layer
    kMustRender,    // the same, the adjustment asking to be rendered (second survey bit)
    kKind5,         // a raster and a layer of the kind that sets feature bit 32
    kVector,        // a raster and a vector layer
    kOnlyVector,    // vector layers alone
    kPassingGroup,  // a group of a layer and its mask
    kFailingGroup,  // a group of two raster layers
    kFailingGroupKind5Vector,
    kMaskOutside,   // a mask layer outside any group
    kStyles,        // a raster layer with a style on
    kBlend16,       // a 16-bit layer blended in a non-normal mode, RGB document
    kGreyBlend16,   // the same in a grey document, with a layer of type 40 on top
    kBlendOnly,     // a non-normal blend, 8-bit layers
    kType40,        // a raster and a layer of type 40
};

void Build(DocumentBuilder& doc, EDocument kind) {
    switch (kind) {
        case kFlat: doc.AddRaster(); return;
        case kTwoRasters: doc.AddRaster(); doc.AddRaster(eQPF_24BitRGB, 90); return;
        case kIndexed:
            doc.document->SetPixelFormat(eQPF_8BitIndexed).Take();
            doc.Palette(200);
            doc.AddRaster();
            doc.AddRaster();
            return;
        case kAdjustment: doc.AddRaster(); doc.Add(eQOT_AdjustmentFirst); return;
        case kMustRender: doc.AddRaster(); doc.MustRender(doc.Add(eQOT_AdjustmentFirst)); return;
        case kKind5: doc.AddRaster(); doc.Add(eQOT_LayerKind7, gwtest::Solid(8, 6, eQPF_24BitRGB, 5)); return;
        case kVector: doc.AddRaster(); doc.Add(eQOT_LayerKind3); return;
        case kOnlyVector: doc.Add(eQOT_LayerKind3); doc.Add(eQOT_LayerKind3); return;
        case kPassingGroup: {
            CComPtr<IQGLGraphicDoc> group = doc.Add(eQOT_LayerGroup);
            doc.AddRaster(eQPF_24BitRGB, 60, group);
            doc.Add(eQOT_MaskLayer, gwtest::Solid(8, 6, eQPF_8BitGrey, 200), group);
            return;
        }
        case kFailingGroup: {
            CComPtr<IQGLGraphicDoc> group = doc.Add(eQOT_LayerGroup);
            doc.AddRaster(eQPF_24BitRGB, 60, group);
            doc.AddRaster(eQPF_24BitRGB, 70, group);
            return;
        }
        case kFailingGroupKind5Vector:
            Build(doc, kFailingGroup);
            doc.Add(eQOT_LayerKind7, gwtest::Solid(8, 6, eQPF_24BitRGB, 5));
            doc.Add(eQOT_LayerKind3);
            return;
        case kMaskOutside: doc.AddRaster(); doc.Add(eQOT_MaskLayer, gwtest::Solid(8, 6, eQPF_8BitGrey, 9)); return;
        case kStyles: doc.GiveStyles(doc.AddRaster()); doc.AddRaster(); return;
        case kBlend16: doc.AddRaster(); doc.SetBlendMode(doc.AddRaster(eQPF_48BitRGB, 3), 5); return;
        case kGreyBlend16:
            doc.document->SetPixelFormat(eQPF_8BitGrey).Take();
            doc.AddRaster(eQPF_8BitGrey);
            doc.SetBlendMode(doc.AddRaster(eQPF_16BitGrey, 3), 2);
            doc.Add(eQOT_LayerKind8);
            return;
        case kBlendOnly: doc.AddRaster(); doc.SetBlendMode(doc.AddRaster(), 4); return;
        case kType40: doc.AddRaster(); doc.Add(eQOT_LayerKind8); return;
    }
}

typedef std::vector<std::vector<UINT>> Boxes;

struct SDecisionRow {
    const char* name;
    uint32_t format;
    uint16_t version;
    EDocument document;
    bool ask;
    std::vector<int> answers;  // the user's buttons, in order; unscripted boxes answer Yes
    uint16_t mode;
    ECompositeMode compositeMode;
    bool keep16;
    Boxes boxes;
    QiroErrorCode result = 0;
    uint8_t keepVectors = 0;  // the parameters' byte +54
    bool vectorExport = false;
};

constexpr uint16_t L = eGWM_Layered, M = eGWM_Merged, F = eGWM_Flat;
constexpr uint16_t k8 = eGWM_FeatureBit32Layers, k16 = eGWM_OldListGroups, k32 = eGWM_VectorLayers,
                   k64 = eGWM_RenderAdjustments;
constexpr ECompositeMode C0 = eCM_None, C1 = eCM_Composite, C2 = eCM_SeparateAlpha;
constexpr int No = IDNO, Yes = IDYES;
constexpr uint32_t kPlugin = 1234;

const SDecisionRow kRows[] = {
    // The native format, version 3: merged for what it cannot hold, else the old list's flags.
    {"V3Flat", 45, 3, kFlat, true, {}, L, C0, false, {}},
    {"V3Indexed", 45, 3, kIndexed, true, {}, M, C0, false, {{20, 43}}},
    {"V3IndexedDeclined", 45, 3, kIndexed, true, {No}, M, C0, false, {{20, 43}}, QERR::Cancelled},
    {"V3Adjustment", 45, 3, kAdjustment, true, {}, M, C0, false, {{20, 43}}},
    {"V3Vector", 45, 3, kVector, true, {Yes}, L | k32, C0, false, {{71, 43}}},
    {"V3PassingGroup", 45, 3, kPassingGroup, true, {}, L, C0, false, {{65, 43}}},
    {"V3FailingGroup", 45, 3, kFailingGroup, true, {}, L | k16, C0, false, {{71, 43}}},
    {"V3MaskOutsideGroup", 45, 3, kMaskOutside, true, {}, M, C0, false, {{20, 43}}},
    // Versions 4 and 5: only flags 8 and 16 keep the layered flags.
    {"V4Kind5", 45, 4, kKind5, true, {}, L | k8, C1, false, {{69, 43}}},
    {"V5MustRenderDropsFlag", 45, 5, kMustRender, true, {}, L, C1, false, {}},
    {"V5MaskOutsideGroup", 45, 5, kMaskOutside, true, {}, M, C1, false, {{20, 43}}},
    {"V5GroupsKind5Vectors", 45, 5, kFailingGroupKind5Vector, true, {}, L | k8 | k16, C1, false, {{70, 67, 43}}},
    {"V5FailingGroup", 45, 5, kFailingGroup, true, {}, L | k16, C1, false, {{68, 43}}},
    {"V5PassingGroup", 45, 5, kPassingGroup, true, {}, L, C1, false, {{65, 43}}},
    {"V5Vector", 45, 5, kVector, true, {}, L, C1, false, {{66, 43}}},
    {"V5Flat", 45, 5, kFlat, true, {}, L, C0, false, {}},
    // Version 6.
    {"V6StylesUnasked", 45, 6, kStyles, false, {}, M, C1, false, {}},
    {"V6Styles", 45, 6, kStyles, true, {}, M, C1, false, {{20, 43}}},
    {"V6Kind5", 45, 6, kKind5, true, {}, L, C1, false, {{69, 43}}},
    {"V6MustRender", 45, 6, kMustRender, true, {No}, L | k64, C1, false, {{98, 43}}, QERR::Cancelled},
    {"V6Vector", 45, 6, kVector, true, {}, L, C1, false, {{66, 43}}},
    // Versions 7 and later.
    {"V9TwoRasters", 45, 9, kTwoRasters, true, {}, L, C2, true, {}},
    {"V9Flat", 45, 9, kFlat, true, {}, L, C0, true, {}},
    {"V8NormalBlendKeeps16", 45, 8, kTwoRasters, true, {}, L, C2, true, {}},
    {"V8BlendWithout16Bits", 45, 8, kBlendOnly, true, {}, L, C2, false, {}},
    {"V8Blend16Colour", 45, 8, kBlend16, true, {}, L, C2, false, {{26, 43}}},
    {"V8Blend16GreyDeclined", 45, 8, kGreyBlend16, true, {No}, L, C2, false, {{24, 43}}, QERR::Cancelled},
    {"V8Blend16GreyAsksType40", 45, 8, kGreyBlend16, true, {}, L, C2, false, {{24, 43}, {102, 43}}},
    {"V7Keeps8Bits", 45, 7, kBlend16, true, {}, L, C2, false, {}},
    {"V13Type40", 45, 13, kType40, true, {}, L, C2, true, {{102, 43}}},
    {"V14Type40", 45, 14, kType40, true, {}, L, C2, true, {}},
    {"V9Styles", 45, 9, kStyles, true, {}, M, C2, true, {{20, 43}}},
    {"V10Styles", 45, 10, kStyles, true, {}, L, C2, true, {}},
    {"V11MustRender", 45, 11, kMustRender, true, {}, L | k64, C2, true, {{98, 43}}},
    {"V12MustRender", 45, 12, kMustRender, true, {}, L, C2, true, {}},
    {"V15Unasked", 45, 15, kType40, false, {}, L, C2, true, {}},
    // The second native format follows the same rules.
    {"Zt3Vector", 2, 3, kVector, true, {}, L | k32, C0, false, {{71, 43}}},
    {"Zt5Vector", 2, 5, kVector, true, {}, L, C1, false, {{66, 43}}},
    {"Zt9TwoRasters", 2, 9, kTwoRasters, true, {}, L, C2, true, {}},
    // Format 19: layered with flags, never asking.
    {"F19FailingGroup", 19, 0, kFailingGroup, true, {}, L | k16, C1, false, {}},
    {"F19Styles", 19, 0, kStyles, true, {}, M, C1, false, {}},
    {"F19MustRender", 19, 0, kMustRender, true, {}, L | k64, C1, false, {}},
    {"F19Flat", 19, 0, kFlat, true, {}, L, C1, false, {}},
    // Format 44: 16 bits kept, vectors kept, its own questions.
    {"F44Indexed", 44, 0, kIndexed, true, {}, M, C1, true, {{20, 43}}},
    {"F44Vector", 44, 0, kVector, true, {}, L | k32, C1, true, {{66, 43}}},
    {"F44GroupsKind5Vectors", 44, 0, kFailingGroupKind5Vector, true, {}, L | k8 | k16 | k32, C1, true,
     {{70, 67, 43}}},
    {"F44PassingGroupAsksNothing", 44, 0, kPassingGroup, true, {}, L, C1, true, {}},
    // The metafiles: flat, or their vector layers kept when asked.
    {"F16OnlyVectorsKept", 16, 0, kOnlyVector, true, {}, L, C1, false, {}, 0, 1, true},
    {"F16VectorsNotAsked", 16, 0, kOnlyVector, true, {}, F, C1, false, {}, 0, 0, false},
    {"F56VectorAndRasterKept", 56, 0, kVector, true, {}, L, C1, false, {}, 0, 1, true},
    {"F56NoVectorLayer", 56, 0, kTwoRasters, true, {}, F, C1, false, {}, 0, 1, false},
    // Deep-colour formats keep 16 bits and the layered default.
    {"F53", 53, 0, kBlend16, true, {}, L, C1, true, {}},
    {"F72", 72, 0, kTwoRasters, true, {}, L, C1, true, {}},
    // Everything else is flat.
    {"F26", 26, 0, kTwoRasters, true, {}, F, C1, false, {}},
    {"Plugin", kPlugin, 0, kStyles, true, {}, F, C1, false, {}},
};

using GraphicWriteSurvey = gwtest::GraphicWriteTest;

class WriteModeDecision : public gwtest::GraphicWriteTest, public ::testing::WithParamInterface<SDecisionRow> {};

TEST_P(WriteModeDecision, ModesQuestionsAndResult) {
    const SDecisionRow& row = GetParam();
    for (int answer : row.answers) user.Answer(answer);
    DocumentBuilder doc(factories);
    Build(doc, row.document);
    CEncodeParmsHolder parms{EQiroFileFormats(row.format)};
    parms->version = row.version;
    parms->vector = row.keepVectors;
    {
        gwtest::CPreparingConduit conduit;
        EXPECT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), doc.document, factories.Objects(), row.ask).Take(),
                  row.result);
        EXPECT_EQ(conduit.WriteMode(), row.mode);
        EXPECT_EQ(conduit.CompositeMode(), row.compositeMode);
        EXPECT_EQ(conduit.KeepsSixteenBits(), row.keep16);
        EXPECT_EQ(conduit.VectorExport(), row.vectorExport);
        EXPECT_EQ(conduit.IsVectorExport(), row.vectorExport);
        std::vector<std::u16string> expected;
        for (const auto& triple : row.boxes) expected.push_back(QuestionText(triple));
        EXPECT_EQ(gwtest::ShownBoxes(), expected);
        if (row.vectorExport && row.document == kOnlyVector) {
            EXPECT_FALSE(conduit.Composite()->IsAttached()) << "only vector layers leave the composite empty";
        } else if (row.vectorExport) {
            EXPECT_TRUE(conduit.Composite()->IsAttached()) << "the raster layers rendered without the vectors";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WriteModeDecision, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The survey: each kind bit, styles, type 40, the second output (ORed into,
// never cleared), the document's extras; a host that fails answers nothing.
TEST_F(GraphicWriteSurvey, FeatureSurveyBitsAndFailures) {
    struct Case {
        EDocument document;
        uint32_t bits;
        uint32_t second;
    } cases[] = {
        {kFlat, eLFF_Raster, 0},
        {kAdjustment, eLFF_Raster | eLFF_Adjustment, 0},
        {kMustRender, eLFF_Raster | eLFF_Adjustment, kSurveyRenderAdjustment},
        {kKind5, eLFF_Raster | eLFF_Kind5, 0},
        {kVector, eLFF_Raster | eLFF_Vector, 0},
        // The walk reaches a group's members: its layer and its mask.
        {kPassingGroup, eLFF_Group | eLFF_Raster | eLFF_Mask, 0},
        {kMaskOutside, eLFF_Raster | eLFF_Mask, 0},
        {kStyles, eLFF_Raster | eLFF_Styles, 0},
        {kType40, eLFF_Raster | eLFF_ObjectType40, 0},
    };
    for (const Case& c : cases) {
        DocumentBuilder doc(factories);
        Build(doc, c.document);
        CEncodeParmsHolder parms{EQiroFileFormats(45)};
        parms->version = 15;
        gwtest::CPreparingConduit conduit;
        ASSERT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), doc.document, factories.Objects(), false).Take(), 0);
        uint32_t second = 0x100;
        EXPECT_EQ(conduit.GetLayerFeatureFlags(&second), c.bits) << c.document;
        EXPECT_EQ(second, 0x100 | c.second) << c.document;
        HostSetDocumentExtras(doc.document, true);
        EXPECT_EQ(conduit.GetLayerFeatureFlags(nullptr), c.bits | eLFF_DocumentExtras);
        HostHostility().failGetAt = true;
        EXPECT_EQ(conduit.GetLayerFeatureFlags(nullptr), 0u) << "a failing walk answers no features";
        HostHostility().Reset();
    }
}

// Groups the old list writes are a layer and its mask, nothing else; a
// document without groups passes.
TEST_F(GraphicWriteSurvey, LayerGroupCheck) {
    struct Case {
        const char* name;
        std::function<void(DocumentBuilder&)> build;
        bool passes;
    } cases[] = {
        {"no group", [](DocumentBuilder& d) { d.AddRaster(); }, true},
        {"layer and mask", [](DocumentBuilder& d) { Build(d, kPassingGroup); }, true},
        {"vector layer and mask",
         [](DocumentBuilder& d) {
             CComPtr<IQGLGraphicDoc> g = d.Add(eQOT_LayerGroup);
             d.Add(eQOT_MaskLayer, gwtest::Solid(8, 6, eQPF_8BitGrey, 1), g);
             d.Add(eQOT_LayerKind3, nullptr, g);
         },
         true},
        {"two rasters", [](DocumentBuilder& d) { Build(d, kFailingGroup); }, false},
        {"three layers",
         [](DocumentBuilder& d) {
             Build(d, kPassingGroup);
             CComPtr<IQGLGraphicDoc> g;
             d.object->GetChild(0, g.Slot()).Take();
             d.AddRaster(eQPF_24BitRGB, 1, g);
         },
         false},
        {"a passing then a failing group",
         [](DocumentBuilder& d) {
             Build(d, kPassingGroup);
             Build(d, kFailingGroup);
         },
         false},
    };
    for (const Case& c : cases) {
        DocumentBuilder doc(factories);
        c.build(doc);
        CEncodeParmsHolder parms{EQiroFileFormats(45)};
        parms->version = 15;
        gwtest::CPreparingConduit conduit;
        ASSERT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), doc.document, factories.Objects(), false).Take(), 0);
        EXPECT_EQ(conduit.CheckLayerGroups(), c.passes) << c.name;
    }
}

}  // namespace
