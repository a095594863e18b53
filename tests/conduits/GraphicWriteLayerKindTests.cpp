// The layer kinds beyond raster layers handed back by the graphic write
// conduit: layered scripts read into the host by the graphic read conduit,
// then every record compared field by field with what the script delivered
// (groups with nested children, masks, adjustment sub-kinds through the
// host writer, kinds 2, 3, 7 and 8 with frame types); the old list's rules;
// adjustments straight from host objects for every descriptor type; the
// rendered form; refusals. After each test no host object, enumerator or
// block is left.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include "conduits/ConduitText.h"
#include "GraphicWriteReadyTest.h"
#include "QFFRelease.h"
#include "support/LayeredEncode.h"

namespace {

using State = CLayerReadyConduit::SState;
constexpr State kVersion5{5, 1, false, false, eGWM_Layered, false};

class GraphicWriteLayerKindTest : public GraphicWriteReadyTest {
protected:
    // Every layer as a module takes them, each record checked.
    std::vector<SRecordedCall> HandOut() {
        SEncodeLog log;
        PlayEncodeScript("layers", writer->GetConduit(), log);
        EXPECT_EQ(log.Problems(), "");
        std::vector<SRecordedCall> calls;
        for (size_t i = 0; const SRecordedCall* call = log.Find(CONDUIT_CB_GetLayer, i); ++i)
            if (call->result == 0) calls.push_back(*call);
        return calls;
    }
    // A host object filled by one filler straight, its record freed after the check.
    template <class Check>
    void Fill(IQGLGraphicDoc* object, bool render, Check&& check) {
        SLayerData layer{};
        layer.size = SLayerData::kSize;
        const int rc = writer->FillAdjustmentLayer(&layer, object, render).Take();
        check(rc, layer);
        ::FreeLayer(&layer).Take();
    }
    CComPtr<IQGLGraphicDoc> AddObject(EQGLObjectType type, IQGLGraphicDoc* parent = nullptr) {
        CComPtr<IQGLGraphicDoc> object;
        EXPECT_EQ(factories.CreateObject(type, object.Slot()).Take(), 0);
        if (CComQIPtr<IQGLLayer> layer(object.p); layer) layer->AttachDocument(document, 0, 0, 0).Take();
        EXPECT_EQ((parent ? parent : documentObject.p)->InsertChild(object, true).Take(), 0);
        return object;
    }
    static std::string Name(const SLayerData& layer) { return layer.name; }
    static uint32_t U32At(const SLayerData& layer, size_t offset) {
        uint32_t value = 0;
        std::memcpy(&value, reinterpret_cast<const BYTE*>(&layer) + offset, sizeof value);
        return value;
    }

};

// Every kind at native version 15: a group holding a raster layer and a
// nested group, a lone mask, adjustments of sub-kinds 1 to 14, and kinds
// 2, 3, 7 and 8 (frame type 2).
const char* const kEveryKind = R"(nexa-layered 15
header w=8 h=6 bpp=24 layers=20
layercount 20
layer kind=5 name=Outer children=2 flag143=1 opacity=191 mode=3
layer kind=1 name=Inside rect=1,1,3,3 fill=200,0,0 opacity=128
layer kind=5 name=Nested children=1
layer kind=1 name=Deep rect=0,0,2,2 fill=0,200,0
layer kind=6 name=Lone_mask mask=90 flags=3 rect=1,2,5,6 opacity=128
layer kind=4 name=A1 adjust=1 params=1,2,3,4 mask=200 rect=0,0,8,6
layer kind=4 name=A2 adjust=2 params=5,6,7
layer kind=4 name=A3 adjust=3 params=8,0,0,0,9
layer kind=4 name=A4 adjust=4 params=1,0,0,0,10,0,0,0,11
layer kind=4 name=A5 adjust=5 params=1,0,0,0,12,0,0,0,13
layer kind=4 name=A6 adjust=6 params=1,0,0,0,14
layer kind=4 name=A7 adjust=7
layer kind=4 name=A8 adjust=8 params=15
layer kind=4 name=A9 adjust=9 params=16
layer kind=4 name=E10 adjust=10 params=4,5,6
layer kind=4 name=E14 adjust=14 params=7,8
layer kind=2 name=Two rect=0,0,4,4 indexed=9 alpha=255
layer kind=3 name=Three flags=1
layer kind=7 name=Seven rect=0,0,4,4 rgba=1,2,3,128 k7=50
layer kind=8 name=Frame text2=2 children=0
)";

TEST_F(GraphicWriteLayerKindTest, EveryKindComesBackFieldByField) {
    ReadThenReady(kEveryKind);
    const std::vector<SRecordedCall> calls = HandOut();
    std::vector<SLayerData> layers;
    for (const SRecordedCall& call : calls) layers.push_back(call.As<SLayerData>());
    ASSERT_EQ(layers.size(), 20u);
    auto at = [&](const char* name) -> const SLayerData& {
        for (const SLayerData& layer : layers)
            if (Name(layer) == name) return layer;
        ADD_FAILURE() << "no record " << name;
        return layers.front();
    };
    auto band = [&](const char* name, size_t index) -> const SRecordedBand& {
        for (size_t i = 0; i < layers.size(); ++i)
            if (Name(layers[i]) == name) return calls[i].bands.at(index);
        return calls.front().bands.at(0);
    };

    // Groups: kind, child count, property 143, blending; no pixels, no rectangles.
    const SLayerData& outer = at("Outer");
    EXPECT_EQ(outer.kind, LAYER_GROUP);
    EXPECT_EQ(outer.childCount, 2u);
    EXPECT_EQ(outer.flag143, 1);
    EXPECT_EQ(outer.opacity, 191);
    EXPECT_EQ(outer.blendMode, 3);
    EXPECT_EQ(outer.flags, kLayerVisible);
    EXPECT_EQ(outer.rect.right, 0);
    EXPECT_EQ(at("Nested").kind, LAYER_GROUP);
    EXPECT_EQ(at("Nested").childCount, 1u);
    EXPECT_EQ(at("Nested").flag143, 0);
    EXPECT_EQ(at("Deep").kind, LAYER_RASTER);
    EXPECT_EQ(at("Inside").rect.left, 1);
    EXPECT_EQ(at("Inside").opacity, 128);

    // The lone mask: its pixels in the mask band at its place, colour and share as read.
    const SLayerData& mask = at("Lone mask");
    EXPECT_EQ(mask.kind, LAYER_MASK);
    EXPECT_EQ(mask.flags, 3);
    EXPECT_EQ(mask.opacity, 128);
    EXPECT_EQ(mask.maskRect.left, 1);
    EXPECT_EQ(mask.maskRect.top, 2);
    EXPECT_EQ(mask.maskRect.right, 5);
    EXPECT_EQ(mask.maskRect.bottom, 6);
    EXPECT_EQ(mask.rect.right, 0);
    const SRecordedBand& maskPixels = band("Lone mask", 3);
    ASSERT_TRUE(maskPixels.attached);
    EXPECT_EQ(maskPixels.Pixel(0, 0), std::vector<uint8_t>{90});

    // Adjustments: the sub-kind and its data where the reader put them.
    struct SExpected {
        const char* name;
        uint32_t adjustKind;
        std::vector<uint8_t> params;
    };
    const SExpected adjustments[] = {
        {"A1", 1, {1, 2, 3, 4}},
        {"A2", 2, {5, 6, 7}},
        {"A3", 3, {8, 0, 0, 0, 9}},
        {"A4", 4, {1, 0, 0, 0, 10, 0, 0, 0, 11}},
        {"A5", 5, {1, 0, 0, 0, 12, 0, 0, 0, 13}},
        {"A6", 6, {1, 0, 0, 0, 14}},
        {"A7", 7, {0, 0, 0, 0}},
        {"A8", 8, {15}},
        {"A9", 9, {16}},
        {"E10", 10, {4, 5, 6}},
        {"E14", 14, {7, 8}},
    };
    for (const SExpected& expected : adjustments) {
        const SLayerData& layer = at(expected.name);
        EXPECT_EQ(layer.kind, LAYER_ADJUSTMENT) << expected.name;
        EXPECT_EQ(layer.adjustKind, expected.adjustKind) << expected.name;
        EXPECT_EQ(std::vector<uint8_t>(layer.adjustParams, layer.adjustParams + expected.params.size()),
                  expected.params)
            << expected.name;
        EXPECT_FALSE(band(expected.name, 0).attached) << "no colour image for " << expected.name;
    }
    EXPECT_EQ(at("A1").flags, kLayerVisible | kLayerHasMask);
    EXPECT_EQ(at("A1").maskRect.right, 8);
    EXPECT_EQ(band("A1", 3).Pixel(2, 2), std::vector<uint8_t>{200});
    EXPECT_EQ(at("A2").flags, kLayerVisible);

    // Kinds 2, 3, 7 and 8.
    EXPECT_EQ(at("Two").kind, LAYER_KIND2);
    EXPECT_EQ(at("Two").rect.right, 4);
    ASSERT_TRUE(band("Two", 0).attached);
    EXPECT_EQ(band("Two", 0).Pixel(1, 1), std::vector<uint8_t>{9});
    EXPECT_EQ(band("Two", 1).Pixel(1, 1), std::vector<uint8_t>{255});
    EXPECT_EQ(band("Seven", 0).Pixel(3, 3), (std::vector<uint8_t>{3, 2, 1}));
    EXPECT_EQ(band("Seven", 1).Pixel(3, 3), std::vector<uint8_t>{128});
    EXPECT_EQ(at("Three").kind, LAYER_KIND3);
    EXPECT_EQ(at("Three").flags, kLayerVisible);
    const SLayerData& seven = at("Seven");
    EXPECT_EQ(seven.kind, LAYER_KIND7);
    EXPECT_EQ(seven.kind7.flag117, 1);
    EXPECT_EQ(seven.kind7.color118, 0x112233u);
    EXPECT_EQ(seven.kind7.value119, 119u);
    EXPECT_EQ(seven.kind7.value122, 122u);
    EXPECT_EQ(seven.kind7.value123, 123u);
    EXPECT_EQ(seven.kind7.value126[0], 126);
    EXPECT_STREQ(seven.kind7.text121, "kind seven");
    const SLayerData& frame = at("Frame FRAMETYPE:2");
    EXPECT_EQ(frame.kind, LAYER_CONTAINER8);
    EXPECT_EQ(frame.childCount, 0u);
}

// The kind-7 raster is a heap raster of the record's own sharing the host's
// pixels: the module's FreeLayer deletes it and the host's stays.
TEST_F(GraphicWriteLayerKindTest, KindSevenRasterIsTheRecordsOwn) {
    ReadThenReady("nexa-layered 15\nheader w=8 h=6\nlayercount 1\nlayer kind=7 name=S rect=0,0,4,4 fill=1,2,3 k7=50\n");
    for (int round = 0; round < 2; ++round) {
        SLayerData layer{};
        layer.size = SLayerData::kSize;
        ASSERT_EQ(writer->ResetLayerEnumeration().Take(), 0);
        ASSERT_EQ(writer->GetLayer(&layer).Take(), 0);
        ASSERT_NE(layer.kind7.raster120, nullptr);
        const BYTE* row = nullptr;
        ASSERT_EQ(layer.kind7.raster120->GetRow(row, 1).Take(), 0);
        EXPECT_EQ(row[1], 50);
        layer.kind7.raster120->ReleaseRow(1);
        ASSERT_EQ(writer->FreeLayer(&layer).Take(), 0);
        EXPECT_EQ(layer.kind7.raster120, nullptr);
    }
    CRowIteratorBands kept;
    EXPECT_TRUE(nexa::typed::GetTypedProperty<IQGLValue13>(writer->CurrentLayer(), 120, &kept));
    EXPECT_TRUE(kept.IsAttached());
}

// Property 121 goes in the system code page, the field cleared first and
// cut at 255 bytes; the frame type is what the frame was given.
TEST_F(GraphicWriteLayerKindTest, KindSevenTextAndFrameType) {
    Ready();
    CComPtr<IQGLGraphicDoc> seven = AddObject(eQOT_LayerKind7);
    SLayerData layer{};
    layer.size = SLayerData::kSize;
    std::memset(layer.kind7.text121, 'x', sizeof layer.kind7.text121);
    ASSERT_EQ(nexa::typed::SetTypedProperty<IQGLValue49>(nullptr, nullptr, seven, 121, u"abc", 0).Take(), 0);
    ASSERT_EQ(writer->FillLayerKind7(&layer, seven).Take(), 0);
    EXPECT_STREQ(layer.kind7.text121, "abc");
    EXPECT_EQ(std::count(layer.kind7.text121 + 4, layer.kind7.text121 + 256, 0), 252);
    ASSERT_EQ(nexa::typed::SetTypedProperty<IQGLValue49>(nullptr, nullptr, seven, 121,
                                                         std::u16string(300, u'\u00e9').c_str(), 0)
                  .Take(),
              0);
    ASSERT_EQ(writer->FillLayerKind7(&layer, seven).Take(), 0);
    EXPECT_EQ(std::strlen(layer.kind7.text121), 255u);
    EXPECT_EQ(layer.kind7.text121[0], char(0xE9));
    ::FreeLayer(&layer).Take();

    CComPtr<IQGLGraphicDoc> frame = AddObject(eQOT_LayerKind8);
    CComQIPtr<IQGLFrame>(frame.p)->SetFrameValue(7);
    frame->SetName(u"F").Take();
    SLayerData record{};
    record.size = SLayerData::kSize;
    ASSERT_EQ(writer->FillLayerKind8(&record, frame).Take(), 0);
    EXPECT_STREQ(record.name, "F FRAMETYPE:7");
    EXPECT_EQ(record.kind, LAYER_CONTAINER8);
}

// A mask's share as a truncated percentage, 50 when absent, saturated outside 0..1.
TEST_F(GraphicWriteLayerKindTest, MaskShareAndColourDefaults) {
    Ready();
    CComPtr<IQGLGraphicDoc> mask = AddObject(eQOT_MaskLayer);
    const struct {
        bool set;
        double share;
        uint8_t expected;
    } cases[] = {{false, 0, 50}, {true, 0.4, 40}, {true, 0.999, 99}, {true, 7.0, 255}, {true, -1.0, 0}};
    for (const auto& c : cases) {
        if (c.set) {
            ASSERT_EQ(nexa::typed::SetTypedProperty<IQGLValue46>(nullptr, nullptr, mask, 158, c.share, 0).Take(), 0);
        }
        SLayerData layer{};
        layer.size = SLayerData::kSize;
        ASSERT_EQ(writer->FillMaskLayer(&layer, mask).Take(), 0);
        EXPECT_EQ(reinterpret_cast<const BYTE*>(&layer)[1372], c.expected) << c.share;
        EXPECT_EQ(U32At(layer, 1368), c.set ? U32At(layer, 1368) : 0x000000FFu);
        EXPECT_FALSE(layer.flags & kLayerHasMask) << "no pixels, no mask band";
    }
}

// Every descriptor type from the host: sub-kind t + 1 with its areas, flags
// as one byte; types past 8 through the host's writer, bounded to the
// record; a writer with nothing kept leaves sub-kind 0.
TEST_F(GraphicWriteLayerKindTest, AdjustmentTypesFromTheHost) {
    Ready();
    CComPtr<IQGLGraphicDoc> object = AddObject(EQGLObjectType(23));
    CComQIPtr<IQGLAdjustmentLayer> adjustment(object.p);
    ASSERT_TRUE(adjustment);
    const struct {
        int32_t type;
        uint32_t subKind;
        size_t from;  // settings offset of the first area, or 0
        size_t flagAt;  // settings offset of a flag, or 0
    } cases[] = {{-1, 0, 0, 0},       {0, 1, 1208, 0},    {1, 2, 4, 0},      {2, 3, 1312, 0},
                 {3, 4, 1332, 1328},  {4, 5, 1424, 1420}, {5, 6, 1372, 1368}, {6, 7, 0, 0},
                 {7, 8, 1324, 0},     {8, 9, 1320, 0}};
    for (const auto& c : cases) {
        SAdjustmentSettings settings{};
        settings.type = c.type;
        auto* bytes = reinterpret_cast<BYTE*>(&settings);
        if (c.from) bytes[c.from] = 0x5A;
        if (c.flagAt) bytes[c.flagAt + 1] = 1;  // a flag that is non-zero above its low byte
        ASSERT_EQ(adjustment->SetAdjustmentSettings(&settings).Take(), 0);
        Fill(object, false, [&](int rc, const SLayerData& layer) {
            EXPECT_EQ(rc, 0) << c.type;
            EXPECT_EQ(layer.kind, LAYER_ADJUSTMENT);
            EXPECT_EQ(layer.adjustKind, c.subKind) << c.type;
            const size_t data = c.flagAt ? 1 : 0;
            if (c.flagAt) {
                EXPECT_EQ(layer.adjustParams[0], 1) << c.type;
            }
            if (c.from) {
                EXPECT_EQ(layer.adjustParams[data * 4], 0x5A) << c.type;
            } else {
                EXPECT_EQ(std::count(layer.adjustParams, layer.adjustParams + 8, 0), 8) << c.type;
            }
        });
    }

    // Type 9 and above: the host's writer gives back what the reader stored.
    CComPtr<IQGLGraphicDoc> extended = AddObject(eQOT_Adjustment12);
    Fill(extended, false, [&](int rc, const SLayerData& layer) {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(layer.adjustKind, 0u) << "nothing stored: the writer fails";
    });
    auto stored = std::make_unique<SLayerData>();
    std::memset(static_cast<void*>(stored.get()), 0, sizeof(SLayerData));
    stored->adjustKind = 12;
    stored->adjustParams[0] = 33;
    stored->value3220 = 0xA5A5A5A5u;
    stored->kind7.raster120 = reinterpret_cast<CRowIteratorBands*>(uintptr_t(0x1234));  // never handed on
    CComPtr<IUnknown> parametersObject;
    ASSERT_GE(CComQIPtr<IQGLAdjustmentTraits>(extended.p)->GetAdjustmentObject(parametersObject.Slot()), 0);
    ASSERT_GE(CComQIPtr<IQGLAdjustmentParameters>(parametersObject.p)->SetAdjustmentParameters(&stored->adjustKind,
                                                                                                extended),
              0);
    Fill(extended, false, [&](int rc, const SLayerData& layer) {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(layer.adjustKind, 12u);
        EXPECT_EQ(layer.adjustParams[0], 33);
        EXPECT_EQ(layer.value3220, 0xA5A5A5A5u);
        EXPECT_EQ(layer.kind7.raster120, nullptr) << "the record's own slot, not the stored bytes";
    });
}

// Flag 4 with the render switch: a canvas-sized raster layer drawn by the
// host; no renderer or a failed drawing answers 153; without the switch kind 4.
TEST_F(GraphicWriteLayerKindTest, RenderedAdjustment) {
    Ready();
    document->SetSize(5, 3).Take();
    CComPtr<IQGLGraphicDoc> object = AddObject(EQGLObjectType(27));
    object->SetName(u"Hue").Take();
    CComQIPtr<IQGLAdjustmentTraits>(object.p)->SetAdjustmentFlags(kQGLAdjustmentMustRender).Take();
    Fill(object, true, [&](int rc, const SLayerData& layer) {
        EXPECT_EQ(rc, QERR::AdjustmentInterface);
        EXPECT_EQ(layer.kind, 0u) << "nothing written without a renderer";
    });
    bool draws = false;
    ASSERT_TRUE(HostSetAdjustmentDrawing(object, [&](CRowIteratorBands* out, const RECT& rect, bool* success) {
        *success = draws;
        if (draws) return out->Create(rect.right - rect.left, rect.bottom - rect.top, eQPF_24BitRGB);
        return CErrorAutoThrow();
    }));
    Fill(object, true, [&](int rc, const SLayerData& layer) {
        EXPECT_EQ(rc, QERR::AdjustmentInterface);
        EXPECT_EQ(layer.kind, LAYER_RASTER);
        EXPECT_STREQ(layer.name, "Hue");
        EXPECT_FALSE(layer.image.IsAttached());
    });
    draws = true;
    Fill(object, true, [&](int rc, const SLayerData& layer) {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(layer.kind, LAYER_RASTER);
        ASSERT_TRUE(layer.image.IsAttached());
        EXPECT_EQ(layer.image.GetWidth(), 5);
        EXPECT_EQ(layer.rect.right, 5);
        EXPECT_EQ(layer.rect2.bottom, 3);
        EXPECT_EQ(layer.opacity, 255);
        EXPECT_EQ(layer.blendMode, 0);
        EXPECT_EQ(layer.value3212, 1u);
        EXPECT_EQ(U32At(layer, 1320), 0xFFFF0000u);
    });
    Fill(object, false, [&](int rc, const SLayerData& layer) {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(layer.kind, LAYER_ADJUSTMENT);
        EXPECT_EQ(layer.adjustKind, 5u);
    });

    // Through the hand-out: the write mode's flag 64 is the render switch, and a 153 reaches no module.
    Ready(State{15, 11, true, true, uint16_t(eGWM_Layered | eGWM_RenderAdjustments), false});
    for (const bool drawing : {true, false}) {
        draws = drawing;
        SLayerData layer{};
        layer.size = SLayerData::kSize;
        ASSERT_EQ(writer->ResetLayerEnumeration().Take(), 0);
        EXPECT_EQ(writer->GetLayer(&layer).Take(), 0);
        EXPECT_EQ(layer.kind, LAYER_RASTER);
        EXPECT_EQ(layer.image.IsAttached(), drawing);
        writer->FreeLayer(&layer).Take();
    }
}

// The old layer list: a group of a layer and its mask goes as that layer
// carrying the mask (the mask is no record of its own); any other group as
// the host's representative raster layer.
TEST_F(GraphicWriteLayerKindTest, VersionFiveGroupRules) {
    ReadThenReady(R"(nexa-layered 5
header w=8 h=6 bpp=24 layers=2
layercount 2
layer kind=1 name=Masked rect=1,1,5,4 fill=10,20,30 flags=3 mask=77 maskrect=0,0,6,5 maskopt=0,0,4 opacity=191
layer kind=1 name=Plain rect=0,0,8,6 fill=1,2,3
)",
                  kVersion5);
    {
        const std::vector<SRecordedCall> calls = HandOut();
        ASSERT_EQ(calls.size(), 2u);
        const SLayerData masked = calls[0].As<SLayerData>();
        EXPECT_EQ(masked.kind, LAYER_RASTER);
        EXPECT_EQ(masked.flags, kLayerVisible | kLayerHasMask);
        EXPECT_EQ(masked.rect.left, 1);
        EXPECT_EQ(masked.rect.bottom, 4);
        EXPECT_EQ(masked.maskRect.right, 6);
        EXPECT_EQ(masked.maskRect.bottom, 5);
        EXPECT_EQ(masked.maskOptions[2], 4);
        EXPECT_EQ(masked.opacity, 191) << "the blending the reader put on the group";
        ASSERT_TRUE(calls[0].bands.at(3).attached);
        EXPECT_EQ(calls[0].bands[3].Pixel(1, 1), std::vector<uint8_t>{77});
        EXPECT_EQ(calls[0].bands[0].Pixel(0, 0), (std::vector<uint8_t>{30, 20, 10}));
        EXPECT_STREQ(calls[1].As<SLayerData>().name, "Plain");
    }
    // A third layer in the group: the group goes as one raster layer of its content.
    CComPtr<IQGLGraphicDoc> group = At({0});
    ASSERT_EQ(group->GetObjectType(), eQOT_LayerGroup);
    CComPtr<IQGLGraphicDoc> extra = AddObject(eQOT_RasterLayer, group);
    Ready(kVersion5);
    const std::vector<SRecordedCall> calls = HandOut();
    ASSERT_EQ(calls.size(), 2u);
    const SLayerData single = calls[0].As<SLayerData>();
    EXPECT_EQ(single.kind, LAYER_RASTER);
    EXPECT_FALSE(single.flags & kLayerHasMask);
    char groupName[256] = {};
    WideToUtf8(group->GetName(), groupName, int(sizeof groupName));
    EXPECT_STREQ(single.name, groupName) << "the group's own name, not its first layer's";
    EXPECT_STRNE(single.name, "");
}

// The old list: an embedded mask read hidden (second mask option set) is
// written back hidden, one read shown is written back shown.
class GraphicWriteMaskVisibilityTest : public GraphicWriteLayerKindTest, public ::testing::WithParamInterface<int> {};

TEST_P(GraphicWriteMaskVisibilityTest, VersionFiveMaskKeepsItsVisibility) {
    const int hidden = GetParam();
    ReadThenReady("nexa-layered 5\nheader w=8 h=6 bpp=24 layers=1\nlayercount 1\n"
                  "layer kind=1 name=Masked rect=0,0,4,4 fill=1,2,3 flags=3 mask=77 maskopt=0," +
                      std::to_string(hidden) + ",4\n",
                  kVersion5);
    CComPtr<IQGLGraphicDoc> mask = At({0, 1});
    ASSERT_TRUE(mask);
    ASSERT_TRUE(Layer(mask)->IsMask());
    EXPECT_EQ(Layer(mask)->IsVisible(), hidden == 0) << "as the reader left it";
    const std::vector<SRecordedCall> calls = HandOut();
    ASSERT_EQ(calls.size(), 1u);
    const SLayerData masked = calls[0].As<SLayerData>();
    EXPECT_EQ(masked.flags, kLayerVisible | kLayerHasMask) << "the layer itself stays visible";
    EXPECT_EQ(masked.maskOptions[1], hidden);
    EXPECT_EQ(masked.maskOptions[2], 4);
}

INSTANTIATE_TEST_SUITE_P(Masks, GraphicWriteMaskVisibilityTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param ? "Hidden" : "Shown"; });

// A vector layer with its mask on the old list: one kind-3 record carrying
// the mask, and the shapes that follow are the vector layer's.
TEST_F(GraphicWriteLayerKindTest, VersionFiveVectorLayerWithItsMask) {
    document->SetSize(4, 4).Take();
    CComPtr<IQGLGraphicDoc> group = AddObject(eQOT_LayerGroup);
    CComPtr<IQGLGraphicDoc> vectors = AddObject(eQOT_LayerKind3, group);
    vectors->SetName(u"Shapes").Take();
    for (int i = 0; i < 2; ++i) {
        CComPtr<IQGLGraphicDoc> path;
        ASSERT_EQ(factories.CreateObject(eQOT_Path, path.Slot()).Take(), 0);
        ASSERT_EQ(vectors->InsertChild(path, true).Take(), 0);
    }
    CComPtr<IQGLGraphicDoc> mask = AddObject(eQOT_MaskLayer, group);
    auto* pixels = new CRowIteratorBands();
    ASSERT_EQ(pixels->CreateGreyscale(3, 2).Take(), 0);
    CComQIPtr<IQGLLayer>(mask.p)->SetRaster(pixels).Take();
    const POINT at{1, 2};
    CComQIPtr<IQGLLayer>(mask.p)->SetOffset(&at, 0).Take();
    Ready(kVersion5);
    SLayerData layer{};
    layer.size = SLayerData::kSize;
    ASSERT_EQ(writer->GetLayer(&layer).Take(), 0);
    EXPECT_EQ(layer.kind, LAYER_KIND3);
    EXPECT_STREQ(layer.name, "Shapes");
    EXPECT_EQ(layer.flags, kLayerVisible | kLayerHasMask);
    EXPECT_TRUE(layer.mask.IsAttached());
    EXPECT_EQ(layer.maskRect.left, 1);
    EXPECT_EQ(layer.maskRect.bottom, 4);
    EXPECT_EQ(U32At(layer, 1368), 2u) << "vector objects below the layer";
    EXPECT_EQ(writer->CurrentLayer(), vectors.p);
    EXPECT_EQ(writer->ChildCount(), 2);
    ASSERT_EQ(writer->FreeLayer(&layer).Take(), 0);
    SLayerData past{};
    past.size = SLayerData::kSize;
    EXPECT_EQ(writer->GetLayer(&past).Take(), QERR::MissingHostInterface);
}

// Refusals: no layer interface 101; no adjustment record 148; a group or
// frame without a document 101; an unknown type without traits 148.
TEST_F(GraphicWriteLayerKindTest, FillersRefuse) {
    Ready();
    CComPtr<IQGLGraphicDoc> holder;
    ASSERT_EQ(factories.CreatePropertyHolder(holder.Slot()).Take(), 0);
    SLayerData layer{};
    layer.size = SLayerData::kSize;
    using Filler = CErrorAutoThrow (CGraphicWriteConduit::*)(SLayerData*, IQGLGraphicDoc*);
    for (Filler filler : {&CGraphicWriteConduit::FillGroupLayer, &CGraphicWriteConduit::FillMaskLayer,
                          &CGraphicWriteConduit::FillLayerKind2, &CGraphicWriteConduit::FillLayerKind3,
                          &CGraphicWriteConduit::FillLayerKind7, &CGraphicWriteConduit::FillLayerKind8})
        EXPECT_EQ(((*writer).*filler)(&layer, holder).Take(), QERR::InvalidArgument);
    EXPECT_EQ(writer->FillAdjustmentLayer(&layer, holder, false).Take(), QERR::InvalidArgument);
    CComPtr<IQGLGraphicDoc> raster = AddObject(eQOT_RasterLayer);
    EXPECT_EQ(writer->FillAdjustmentLayer(&layer, raster, false).Take(), QERR::MissingHostInterface);
    EXPECT_EQ(writer->FillLayerKind3Data(&layer, nullptr, raster).Take(), QERR::InvalidArgument);
    EXPECT_EQ(layer.kind, 0u);
    CLayerReadyConduit detached;
    CComPtr<IQGLGraphicDoc> group = AddObject(eQOT_LayerGroup);
    EXPECT_EQ(detached.FillGroupLayer(&layer, group).Take(), QERR::InvalidArgument);
    EXPECT_EQ(detached.FillLayerKind8(&layer, group).Take(), QERR::InvalidArgument);
}

}  // namespace
