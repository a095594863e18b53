// A layered document's round trip: a layered script opened into a host
// document by the layered test module, then handed back to the same module
// through the graphic write conduit's set-up and the save's common body;
// what the module took equals what the script delivered, field by field.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include "EncodeParms.h"
#include "HostDocument.h"
#include "conduits/graphicwrite/GraphicWriteConduit.h"
#include "requests/FileUtilityInternals.h"
#include "requests/module/FacadeTestSupport.h"
#include "support/LayeredEncode.h"
#include "wstr.h"

// What the layered module's encode plays and where it records.
extern "C" __attribute__((visibility("default"))) SLayeredEncodeHook NexaLayeredEncodeHook{nullptr, nullptr, 0};

namespace {

constexpr EQiroFileFormats kNative = EQiroFileFormats(45);

class LayeredSaveTest : public FacadeFolderTest {
protected:
    void SetUp() override {
        FacadeFolderTest::SetUp();
        // Linked in, the module's folder is the executable's.
        Place("Layered", m_module, "NexaImageFormats");
        Place("Layered", m_executable, "NexaImageFormats");
        ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
        facade = &CFileUtility::Instance();
        ASSERT_EQ(facade->Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
        ASSERT_EQ(facade->ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
        m_objectsBefore = HostModelCounters().liveObjects.load();
        ASSERT_EQ(factories.CreateDocument(document.Slot()).Take(), 0);
        m_blocksBefore = QMM_GetStats().liveBlocks;
        NexaLayeredEncodeHook = SLayeredEncodeHook{nullptr, &log, 0};
    }
    void TearDown() override {
        NexaLayeredEncodeHook = SLayeredEncodeHook{nullptr, nullptr, 0};
        document.Release();
        // The save leaves no host object and no block behind.
        EXPECT_EQ(HostModelCounters().liveObjects.load(), m_objectsBefore);
        EXPECT_EQ(QMM_GetStats().liveBlocks, m_blocksBefore);
        FacadeFolderTest::TearDown();
    }
    // The script opened, then saved through a set-up conduit; the save's code.
    // `encode` is the module's call script (its default when null).
    int RoundTrip(const std::string& script, uint16_t version, const char* encode = nullptr) {
        NexaLayeredEncodeHook.script = encode;
        const std::filesystem::path file = m_root / "document.nxl";
        std::ofstream(file, std::ios::binary) << script;
        const std::u16string path = nexa::Utf8ToUtf16(file.string());
        EXPECT_EQ(facade->OpenImageGraphic(path.c_str(), document, factories.Objects(), factories.Properties(),
                                           factories.Values(), nullptr, nullptr, nullptr, QFF_NONE, nullptr, false,
                                           true, false, false, false, false)
                      .Take(),
                  0);
        parms->formatId = kNative;
        parms->version = version;
        const std::u16string target = nexa::Utf8ToUtf16((m_root / "saved.nxl").string());
        int rc = 0;
        {
            CGraphicWriteConduit conduit;
            rc = conduit.Initialize(facade->GetWriteFormats(), parms.Get(), document, factories.Objects(), nullptr,
                                    nullptr, true, false)
                     .Take();
            if (rc == 0)
                rc = FileUtilityInternals::SaveThroughConduit(*facade, target.c_str(), conduit.GetConduit(), kNative,
                                                              nullptr);
        }
        EXPECT_EQ(log.Problems(), "");
        return rc;
    }
    std::vector<SLayerData> Layers() const {
        std::vector<SLayerData> layers;
        for (size_t i = 0; const SRecordedCall* call = log.Find(CONDUIT_CB_GetLayer, i); ++i)
            if (call->result == 0) layers.push_back(call->As<SLayerData>());
        return layers;
    }

    CFileUtility* facade = nullptr;
    CHostDocumentFactories factories;
    CComPtr<IQGLGraphic> document;
    CEncodeParmsHolder parms;
    SEncodeLog log;

private:
    int m_objectsBefore = 0;
    size_t m_blocksBefore = 0;
};

std::vector<uint8_t> Bytes(std::initializer_list<int> values) { return std::vector<uint8_t>(values.begin(), values.end()); }

TEST_F(LayeredSaveTest, RecordsEqualTheScriptsAtVersionFifteen) {
    ASSERT_EQ(RoundTrip(R"(nexa-layered 15
header w=6 h=4 bpp=24 res=300 unit=1
grid transparent=-1 spacing=5,7 unit=0 value=3 guides=2:0,3:1
creator Maker
exif 69,120,105,102
iptc caption=A_caption
layer kind=1 name=Back text2=Below rect=0,0,6,4 fill=10,20,30 mode=17 styles=0.5 ranges=0,10,245,255,1,11,244,254,2,12,243,253,3,13,242,252,4,14,241,251,5,15,240,250,6,16,239,249,7,17,238,248,8,18,237,247,9,19,236,246
layer kind=1 name=Top rect=1,1,5,3 fill=200,100,50 alpha=90 opacity=128 mode=12
)",
                        15),
              0);
    const SRecordedCall* header = log.Find(CONDUIT_CB_GetGraphicAttributes);
    ASSERT_NE(header, nullptr);
    const auto attributes = header->As<SGraphicAttributes>();
    EXPECT_EQ(attributes.width, 6);
    EXPECT_EQ(attributes.height, 4);
    EXPECT_EQ(attributes.bitsPerPixel, 24);
    EXPECT_EQ(attributes.layerCount, 2u);

    const SRecordedCall* grid = log.Find(CONDUIT_CB_GetGridGuideInfo);
    ASSERT_NE(grid, nullptr);
    const auto guides = grid->As<SGridGuideInfo>();
    EXPECT_EQ(guides.gridSpacingX, 5u);
    EXPECT_EQ(guides.gridSpacingY, 7u);
    EXPECT_EQ(guides.gridValue, 3u);
    ASSERT_EQ(guides.guideCount, 2u);
    SGuideEntry entries[2];
    ASSERT_GE(grid->blocks[0].size(), sizeof entries);
    std::memcpy(entries, grid->blocks[0].data(), sizeof entries);
    EXPECT_EQ(entries[0].position, 2);
    EXPECT_EQ(entries[0].orientation, 0u);
    EXPECT_EQ(entries[1].position, 3);
    EXPECT_EQ(entries[1].orientation, 1u);

    EXPECT_STREQ(log.Find(CONDUIT_CB_GetCreatorInfo)->As<SCreatorInfo>().text1, "Maker");
    EXPECT_EQ(log.Find(CONDUIT_CB_GetExifBlock)->blocks[0], Bytes({69, 120, 105, 102}));
    const std::vector<uint8_t>& caption = log.Find(CONDUIT_CB_GetIptcInfo)->blocks[0];
    EXPECT_EQ(std::string(caption.begin(), caption.end()), "A caption");
    const auto saved = log.Find(CONDUIT_CB_GetEncodeParms)->As<SEncodeParms>();
    EXPECT_EQ(saved.formatId, kNative);
    EXPECT_EQ(saved.version, 15);

    const std::vector<SLayerData> layers = Layers();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_STREQ(layers[0].name, "Back");
    EXPECT_STREQ(layers[0].text2, "Below");
    EXPECT_EQ(layers[0].blendMode, 17);
    EXPECT_EQ(layers[0].blendRanges[2], 245);
    float last = 0;
    std::memcpy(&last, layers[0].styles + 192, 4);
    EXPECT_FLOAT_EQ(last, -1.5f);
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 0)->bands[0].Pixel(5, 3), Bytes({30, 20, 10}));
    EXPECT_STREQ(layers[1].name, "Top");
    EXPECT_EQ(layers[1].rect.left, 1);
    EXPECT_EQ(layers[1].rect.right, 5);
    EXPECT_EQ(layers[1].opacity, 128);
    EXPECT_EQ(layers[1].blendMode, 12);
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 1)->bands[0].Pixel(0, 0), Bytes({50, 100, 200}));
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 1)->bands[1].Pixel(3, 1), Bytes({90}));
}

// The older native version keeps its four blend modes and drops the newer ones to them.
TEST_F(LayeredSaveTest, VersionFiveTakesTheNewerBlendModesAsTheOlder) {
    std::string script = "nexa-layered 5\nheader w=2 h=2 bpp=24\n";
    for (int mode = 15; mode <= 20; ++mode)
        script += "layer kind=1 rect=0,0,2,2 fill=1,2,3 mode=" + std::to_string(mode) + "\n";
    ASSERT_EQ(RoundTrip(script, 5), 0);
    const std::vector<SLayerData> layers = Layers();
    ASSERT_EQ(layers.size(), 6u);
    const int expected[] = {15, 16, 3, 4, 5, 6};
    for (size_t i = 0; i < layers.size(); ++i) EXPECT_EQ(layers[i].blendMode, expected[i]) << "layer " << i;
}

// Every layer kind the module can deliver comes back as its own record, in
// file order, a group's members after it.
TEST_F(LayeredSaveTest, EveryLayerKindComesBackAtVersionFifteen) {
    ASSERT_EQ(RoundTrip(R"(nexa-layered 15
header w=6 h=4 bpp=24 layers=11
layer kind=5 name=Outer children=2 flag143=1 opacity=191
layer kind=1 name=Inside rect=1,1,3,3 fill=200,0,0
layer kind=5 name=Nested children=1
layer kind=1 name=Deep rect=0,0,2,2 fill=0,200,0
layer kind=6 name=Lone_mask mask=90 flags=3 rect=1,2,5,4
layer kind=4 name=Levels adjust=1 params=1,2,3 mask=200 rect=0,0,6,4
layer kind=4 name=Curves adjust=7
layer kind=4 name=Extended adjust=12 params=4,5,6
layer kind=2 name=Two rect=0,0,4,4 indexed=9 alpha=255
layer kind=7 name=Seven rect=0,0,4,4 fill=1,2,3 k7=50
layer kind=8 name=Frame text2=3 children=0
)",
                        15),
              0);
    const std::vector<SLayerData> layers = Layers();
    ASSERT_EQ(layers.size(), 11u);
    const struct {
        const char* name;
        uint32_t kind;
        uint32_t children;  // kinds 5 and 8
        uint32_t adjustKind;
    } expected[] = {
        {"Outer", LAYER_GROUP, 2, 0},          {"Inside", LAYER_RASTER, 0, 0},
        {"Nested", LAYER_GROUP, 1, 0},         {"Deep", LAYER_RASTER, 0, 0},
        {"Lone mask", LAYER_MASK, 0, 0},       {"Levels", LAYER_ADJUSTMENT, 0, 1},
        {"Curves", LAYER_ADJUSTMENT, 0, 7},    {"Extended", LAYER_ADJUSTMENT, 0, 12},
        {"Two", LAYER_KIND2, 0, 0},            {"Seven", LAYER_KIND7, 0, 0},
        {"Frame FRAMETYPE:3", LAYER_CONTAINER8, 0, 0},
    };
    for (size_t i = 0; i < layers.size(); ++i) {
        EXPECT_STREQ(layers[i].name, expected[i].name) << i;
        EXPECT_EQ(layers[i].kind, expected[i].kind) << expected[i].name;
        if (expected[i].kind == LAYER_GROUP || expected[i].kind == LAYER_CONTAINER8) {
            EXPECT_EQ(layers[i].childCount, expected[i].children) << expected[i].name;
        }
        EXPECT_EQ(layers[i].adjustKind, expected[i].adjustKind) << expected[i].name;
    }
    EXPECT_EQ(layers[0].flag143, 1);
    EXPECT_EQ(layers[0].opacity, 191);
    EXPECT_EQ(layers[4].maskRect.right, 5);
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 4)->bands[3].Pixel(0, 0), Bytes({90}));
    EXPECT_EQ(layers[5].flags, kLayerVisible | kLayerHasMask);
    EXPECT_EQ(layers[5].adjustParams[2], 3);
    EXPECT_EQ(layers[7].adjustParams[0], 4);
    EXPECT_EQ(layers[9].kind7.value122, 122u);
    EXPECT_STREQ(layers[9].kind7.text121, "kind seven");
}

// The old layer list: a masked layer read as a group of the layer and its
// mask is written again as one layer carrying the mask.
TEST_F(LayeredSaveTest, VersionFiveWritesAGroupOfLayerAndMaskAsOneLayer) {
    ASSERT_EQ(RoundTrip(R"(nexa-layered 5
header w=6 h=4 bpp=24 layers=2
layer kind=1 name=Masked rect=1,1,5,4 fill=10,20,30 flags=3 mask=77 maskrect=0,0,6,4 maskopt=0,0,4 opacity=128 mode=3
layer kind=1 name=Plain rect=0,0,6,4 fill=1,2,3
)",
                        5),
              0);
    const std::vector<SLayerData> layers = Layers();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_STREQ(layers[0].name, "Masked");
    EXPECT_EQ(layers[0].kind, LAYER_RASTER);
    EXPECT_EQ(layers[0].flags, kLayerVisible | kLayerHasMask);
    EXPECT_EQ(layers[0].rect.left, 1);
    EXPECT_EQ(layers[0].maskRect.right, 6);
    EXPECT_EQ(layers[0].maskOptions[2], 4);
    EXPECT_EQ(layers[0].opacity, 128);
    EXPECT_EQ(layers[0].blendMode, 3);
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 0)->bands[3].Pixel(2, 2), Bytes({77}));
    EXPECT_STREQ(layers[1].name, "Plain");
}

// Texts of a vector layer: every field and element back as the script had them.
std::vector<STextRun> ElementsOf(const SRecordedCall& call) {
    std::vector<STextRun> elements;
    if (call.blocks.empty()) return elements;
    const std::vector<uint8_t>& bytes = call.blocks[0];
    elements.resize(bytes.size() / sizeof(STextRun));
    std::memcpy(static_cast<void*>(elements.data()), bytes.data(), elements.size() * sizeof(STextRun));
    return elements;
}

TEST_F(LayeredSaveTest, TextsComeBackFieldByFieldAtVersionFifteen) {
    ASSERT_EQ(RoundTrip(R"(nexa-layered 15
header w=40 h=40 bpp=24
layer kind=3 name=Vectors rect=0,0,40,40
shape kind=1 name=Words x=3 y=4 align=2 tmode=2 pathoffset=1.5 matrix=2,0,10,0,2,20,0,0,1 runs=s:face=Arial,size=20,points=1,weight=700,spacing=2.5,align=1;t:Hi;c:13;s:face=Mono,size=12,points=1,align=1;t:!
shape kind=1 name=Along perchar=1 runs=a:3:4:2:2;s:face=Arial,size=20,points=1;p:65:1.5:2.5;p:66:-3:4
endshapes
)",
                        15, "header\nparms\nlayers shapes\n"),
              0);
    std::vector<const SRecordedCall*> texts;
    for (size_t i = 0; const SRecordedCall* call = log.Find(CONDUIT_CB_GetShape, i); ++i)
        if (call->result == 0) texts.push_back(call);
    ASSERT_EQ(texts.size(), 2u);

    const auto words = texts[0]->As<SShapeData>();
    EXPECT_STREQ(words.name, "Words");
    EXPECT_EQ(words.kind, SHAPE_TEXT);
    EXPECT_EQ(words.text.alignment, 2);
    EXPECT_EQ(words.text.x, 3);
    EXPECT_EQ(words.text.y, 4);
    EXPECT_EQ(words.text.mode, 2);
    EXPECT_EQ(words.text.pathOffset, 1.5);
    const double matrix[9] = {2, 0, 10, 0, 2, 20, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(words.text.matrix[i], matrix[i]) << "cell " << i;
    const std::vector<STextRun> elements = ElementsOf(*texts[0]);
    ASSERT_EQ(elements.size(), 6u);
    const uint32_t kinds[] = {2, 1, 1, 1, 2, 1};
    const uint32_t codes[] = {0, 'H', 'i', 13, 0, '!'};
    for (size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ(elements[i].kind, kinds[i]) << "element " << i;
        if (kinds[i] == TEXT_RUN_CHARACTER) EXPECT_EQ(elements[i].character, codes[i]) << "element " << i;
    }
    EXPECT_STREQ(elements[0].style.faceName, "Arial");
    EXPECT_EQ(elements[0].style.size, 20.0);
    EXPECT_EQ(elements[0].style.sizeInPoints, 1);
    EXPECT_EQ(elements[0].style.weight, 700u);
    EXPECT_EQ(elements[0].style.lineSpacing, 2.5);
    EXPECT_STREQ(elements[4].style.faceName, "Mono");
    EXPECT_EQ(elements[4].style.size, 12.0);

    const auto along = texts[1]->As<SShapeData>();
    EXPECT_STREQ(along.name, "Along");
    EXPECT_EQ(along.text.perCharacterPositions, 1);
    const std::vector<STextRun> positioned = ElementsOf(*texts[1]);
    ASSERT_EQ(positioned.size(), 4u);
    EXPECT_EQ(positioned[0].kind, TEXT_RUN_ATTACHMENT);
    EXPECT_EQ(positioned[0].attachment.value1, 3.0);
    EXPECT_EQ(positioned[0].attachment.value2, 4.0);
    EXPECT_EQ(positioned[1].kind, TEXT_RUN_STYLE);
    EXPECT_EQ(positioned[2].kind, TEXT_RUN_POSITIONED);
    EXPECT_EQ(positioned[2].positioned.code, uint32_t('A'));
    EXPECT_EQ(positioned[2].positioned.x, 1.5);
    EXPECT_EQ(positioned[3].positioned.code, uint32_t('B'));
    EXPECT_EQ(positioned[3].positioned.x, -3.0);
    EXPECT_EQ(positioned[3].positioned.y, 4.0);
}

// Version 5: a paragraph before the first style, sizes in pixels, codes of the code page.
TEST_F(LayeredSaveTest, VersionFiveTextsTakeTheOldRules) {
    ASSERT_EQ(RoundTrip(R"(nexa-layered 5
header w=40 h=40 bpp=24
layer kind=3 name=Vectors rect=0,0,40,40
shape kind=1 name=Old runs=s:face=Arial,size=20;t:Ab
endshapes
)",
                        5, "header\nparms\nlayers shapes\n"),
              0);
    const SRecordedCall* text = log.Find(CONDUIT_CB_GetShape, 0);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->result, 0);
    const std::vector<STextRun> elements = ElementsOf(*text);
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0].kind, TEXT_RUN_LINE);
    EXPECT_EQ(elements[1].kind, TEXT_RUN_STYLE);
    EXPECT_EQ(elements[1].style.size, 20.0);
    EXPECT_EQ(elements[1].style.sizeInPoints, 0);
    EXPECT_EQ(elements[2].character, uint32_t('A'));
    EXPECT_EQ(elements[3].character, uint32_t('b'));
}

}  // namespace
