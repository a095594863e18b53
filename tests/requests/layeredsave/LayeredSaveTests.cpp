// A layered document's round trip: a layered script opened into a host
// document by the layered test module, then handed back to the same module
// through the graphic write conduit's set-up and the save's common body;
// what the module took equals what the script delivered, field by field.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>
#include "EncodeParms.h"
#include "HostDocument.h"
#include "conduits/graphicwrite/GraphicWriteConduit.h"
#include "requests/FileUtilityInternals.h"
#include "requests/module/FacadeTestSupport.h"
#include "support/LayeredEncode.h"
#include "wstr.h"

// What the layered module's encode plays and where it records.
extern "C" {
// Each test writes a text script to a file, opens it through the facade into a host document,
// saves that document through a CGraphicWriteConduit and inspects the calls logged during the
// save. The exported hook joins the two sides: the module looks it up by name, reads its call
// script there and records into the fixture's log, so it has to be set before a save. Checks find
// a call by callback and ordinal, view its record as a struct and read its data blocks and pixel
// bands. Several tests share one document, because the rules differ between versions.
__attribute__((visibility("default"))) SLayeredEncodeHook NexaLayeredEncodeHook{nullptr, nullptr, 0};
}

namespace {

// Has to be the number the layered module uses for its native format, since that is the one format
// its codec reports as writable.
constexpr EQiroFileFormats kNative = EQiroFileFormats(45);

// Holds the document, the parameters and the log of one test. Host objects and memory blocks are
// counted at set-up and compared at tear-down, so whatever a save still holds fails the test even
// when its own checks pass.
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
        // Counted before the document exists, because TearDown releases the document before it
        // compares. The block count further down is taken with the document still empty, before a
        // script's pixels arrive.
        m_objectsBefore = HostModelCounters().liveObjects.load();
        ASSERT_EQ(factories.CreateDocument(document.Slot()).Take(), 0);
        m_blocksBefore = QMM_GetStats().liveBlocks;
        NexaLayeredEncodeHook = SLayeredEncodeHook{nullptr, &log, 0};
    }
    void TearDown() override {
        // The hook is a global that outlives the fixture, so its pointer to log is cleared before
        // log is destroyed.
        NexaLayeredEncodeHook = SLayeredEncodeHook{nullptr, nullptr, 0};
        // Has to come before the two counts, as the document and what it holds would otherwise be
        // taken for leaks.
        document.Release();
        // The save leaves no host object and no block behind.
        EXPECT_EQ(HostModelCounters().liveObjects.load(), m_objectsBefore);
        EXPECT_EQ(QMM_GetStats().liveBlocks, m_blocksBefore);
        FacadeFolderTest::TearDown();
    }
    // The script opened, then saved through a set-up conduit; the save's code.
    // `encode` is the module's call script (its default when null).
    int RoundTrip(const std::string& script, uint16_t version, const char* encode = nullptr) {
        // Stays set for the rest of the test. The log is not cleared here, so a second round trip
        // in one test would go on from the first one's ordinals.
        NexaLayeredEncodeHook.script = encode;
        const std::filesystem::path file = m_root / "document.nxl";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the facade opens it.
        std::ofstream(file, std::ios::binary) << script;
        const std::u16string path = nexa::Utf8ToUtf16(file.string());
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value, which a function
        // returning int cannot do. A failed open is thus reported and the save is still tried.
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
            // The inner scope destroys the conduit before the log is checked and before TearDown
            // counts objects and blocks.
            CGraphicWriteConduit conduit;
            rc = conduit.Initialize(facade->GetWriteFormats(), parms.Get(), document, factories.Objects(), nullptr,
                                    nullptr, true, false)
                     .Take();
            // A failed set-up skips the save, and its code is what the caller gets.
            if (rc == 0)
                rc = FileUtilityInternals::SaveThroughConduit(*facade, target.c_str(), conduit.GetConduit(), kNative,
                                                              nullptr);
        }
        EXPECT_EQ(log.Problems(), "");
        return rc;
    }
    // Collects the layer records in call order. The walk ends at the first ordinal the log has no
    // call for, and calls that failed are left out, so an index here equals the call's ordinal
    // only while no earlier call failed. The tests rely on that when they pair layers[i] with the
    // bands of call i.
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

// Takes ints and narrows them through the iterators, so expected pixels can be written as plain
// numbers; each has to lie between 0 and 255.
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
    // The record tells the count, but the entries lie in a separate block; its length is checked
    // first so that the copy cannot read past it.
    ASSERT_GE(grid->blocks[0].size(), sizeof entries);
    std::memcpy(entries, grid->blocks[0].data(), sizeof entries);
    EXPECT_EQ(entries[0].position, 2);
    EXPECT_EQ(entries[0].orientation, 0u);
    EXPECT_EQ(entries[1].position, 3);
    EXPECT_EQ(entries[1].orientation, 1u);

    EXPECT_STREQ(log.Find(CONDUIT_CB_GetCreatorInfo)->As<SCreatorInfo>().text1, "Maker");
    EXPECT_EQ(log.Find(CONDUIT_CB_GetExifBlock)->blocks[0], Bytes({69, 120, 105, 102}));
    const std::vector<uint8_t>& caption = log.Find(CONDUIT_CB_GetIptcInfo)->blocks[0];
    // Words in a script are parted by spaces, so an underscore stands for one: A_caption comes
    // back as "A caption".
    EXPECT_EQ(std::string(caption.begin(), caption.end()), "A caption");
    const auto saved = log.Find(CONDUIT_CB_GetEncodeParms)->As<SEncodeParms>();
    EXPECT_EQ(saved.formatId, kNative);
    EXPECT_EQ(saved.version, 15);

    const std::vector<SLayerData> layers = Layers();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_STREQ(layers[0].name, "Back");
    EXPECT_STREQ(layers[0].text2, "Below");
    EXPECT_EQ(layers[0].blendMode, 17);
    // The third number of the script's ranges list, 0,10,245,255.
    EXPECT_EQ(layers[0].blendRanges[2], 245);
    float last = 0;
    std::memcpy(&last, layers[0].styles + 192, 4);
    EXPECT_FLOAT_EQ(last, -1.5f);
    // Colours are compared in memory order, blue first, so fill=10,20,30 reads as {30, 20, 10}.
    // The point (5, 3) is the far corner of the 6 by 4 layer.
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 0)->bands[0].Pixel(5, 3), Bytes({30, 20, 10}));
    EXPECT_STREQ(layers[1].name, "Top");
    EXPECT_EQ(layers[1].rect.left, 1);
    EXPECT_EQ(layers[1].rect.right, 5);
    EXPECT_EQ(layers[1].opacity, 128);
    EXPECT_EQ(layers[1].blendMode, 12);
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 1)->bands[0].Pixel(0, 0), Bytes({50, 100, 200}));
    // Band 0 holds the colour and band 1 the alpha. Points count from the layer's own corner:
    // rect=1,1,5,3 is 4 wide and 2 high, so (3, 1) is its last pixel, at (4, 2) on the canvas.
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
    // One entry for each mode from 15 to 20: 15 and 16 pass unchanged, while 17 to 20 come back 14
    // lower, as 3 to 6.
    const int expected[] = {15, 16, 3, 4, 5, 6};
    for (size_t i = 0; i < layers.size(); ++i) EXPECT_EQ(layers[i].blendMode, expected[i]) << "layer " << i;
}

// Every layer kind the module can deliver comes back as its own record, in
// file order, a group's members after it.
TEST_F(LayeredSaveTest, EveryLayerKindComesBackAtVersionFifteen) {
    // The list is flat: layers=11 counts every record, nested ones in, while children counts
    // direct members. Outer's two are Inside and Nested, and Deep belongs to Nested, so the save
    // has to give Outer, Inside, Nested, Deep in this order before the lone mask.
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
        // For the frame the script's text2=3 comes back joined to the name, as "Frame
        // FRAMETYPE:3"; the other names return as written, with underscores as spaces.
        EXPECT_STREQ(layers[i].name, expected[i].name) << i;
        EXPECT_EQ(layers[i].kind, expected[i].kind) << expected[i].name;
        // The child count is compared for the two kinds that have members; the table's 0 is mere
        // filling for the rest. The adjustment kind below is compared for every layer and has to
        // be 0 where there is none.
        if (expected[i].kind == LAYER_GROUP || expected[i].kind == LAYER_CONTAINER8) {
            EXPECT_EQ(layers[i].childCount, expected[i].children) << expected[i].name;
        }
        EXPECT_EQ(layers[i].adjustKind, expected[i].adjustKind) << expected[i].name;
    }
    EXPECT_EQ(layers[0].flag143, 1);
    EXPECT_EQ(layers[0].opacity, 191);
    EXPECT_EQ(layers[4].maskRect.right, 5);
    // Band 3 is the mask's image. Layer 4 is the lone mask, so this is the mask=90 of its line.
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 4)->bands[3].Pixel(0, 0), Bytes({90}));
    // The script's Levels line names a mask but no flags, and both bits are expected all the same.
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
    // Two records, although the document holds a group for the masked layer: a group or a mask
    // written as a record of its own would raise the count.
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_STREQ(layers[0].name, "Masked");
    EXPECT_EQ(layers[0].kind, LAYER_RASTER);
    EXPECT_EQ(layers[0].flags, kLayerVisible | kLayerHasMask);
    // Layer and mask keep separate rectangles. The layer starts at 1 while its mask covers the
    // canvas from 0 to 6, so taking one for the other fails here or on the next line.
    EXPECT_EQ(layers[0].rect.left, 1);
    EXPECT_EQ(layers[0].maskRect.right, 6);
    EXPECT_EQ(layers[0].maskOptions[2], 4);
    EXPECT_EQ(layers[0].opacity, 128);
    EXPECT_EQ(layers[0].blendMode, 3);
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 0)->bands[3].Pixel(2, 2), Bytes({77}));
    EXPECT_STREQ(layers[1].name, "Plain");
}

// The entries of a call's n-th recorded block, as many as it holds whole.
template <class Entry>
std::vector<Entry> EntriesOf(const SRecordedCall& call, size_t block) {
    std::vector<Entry> entries;
    // A missing block gives an empty list and no error, so callers check the size before they
    // index.
    if (call.blocks.size() <= block) return entries;
    const std::vector<uint8_t>& bytes = call.blocks[block];
    // The division drops a trailing partial entry: with entries of 16 bytes, a block of 40 gives
    // two.
    entries.resize(bytes.size() / sizeof(Entry));
    // An empty vector may have a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (!entries.empty())
        std::memcpy(static_cast<void*>(entries.data()), bytes.data(), entries.size() * sizeof(Entry));
    return entries;
}

// Texts of a vector layer: every field and element back as the script had them.
std::vector<STextRun> ElementsOf(const SRecordedCall& call) { return EntriesOf<STextRun>(call, 0); }

TEST_F(LayeredSaveTest, TextsComeBackFieldByFieldAtVersionFifteen) {
    // In a runs list the parts are split by semicolons: s is a style, t a stretch of characters, c
    // one character by its code, a an attachment and p a character with its own position. The
    // first text thus makes six elements, as "Hi" counts as two, and the second makes four.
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
    // Calls that failed, such as the one past the last object, carry no shape; leaving them out
    // makes 0 and 1 the two texts.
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
    // Here 2 is a style and 1 a character. The code 13 stays an ordinary character element between
    // the two styled stretches. The zeros in codes belong to the styles and are not compared.
    const uint32_t kinds[] = {2, 1, 1, 1, 2, 1};
    const uint32_t codes[] = {0, 'H', 'i', 13, 0, '!'};
    for (size_t i = 0; i < elements.size(); ++i) {
        EXPECT_EQ(elements[i].kind, kinds[i]) << "element " << i;
        if (kinds[i] == TEXT_RUN_CHARACTER) {
            EXPECT_EQ(elements[i].character, codes[i]) << "element " << i;
        }
    }
    EXPECT_STREQ(elements[0].style.faceName, "Arial");
    EXPECT_EQ(elements[0].style.size, 20.0);
    EXPECT_EQ(elements[0].style.sizeInPoints, 1);
    EXPECT_EQ(elements[0].style.weight, 700u);
    EXPECT_EQ(elements[0].style.lineSpacing, 2.5);
    // The second style begins a new element instead of changing the first, so both faces can be
    // checked: element 0 covers "Hi" and the 13, element 4 the final "!".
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
    // The script's p:65:1.5:2.5 is code 65, the letter A, at x 1.5 and y 2.5; the next one shows
    // that a negative x survives as well.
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
    // One style and two letters make three elements, and the fourth is the line element put in
    // front, which the version 15 texts do not have.
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0].kind, TEXT_RUN_LINE);
    EXPECT_EQ(elements[1].kind, TEXT_RUN_STYLE);
    EXPECT_EQ(elements[1].style.size, 20.0);
    // The script's style has no points=1 here, so the size of 20 comes back with the points flag
    // clear.
    EXPECT_EQ(elements[1].style.sizeInPoints, 0);
    EXPECT_EQ(elements[2].character, uint32_t('A'));
    EXPECT_EQ(elements[3].character, uint32_t('b'));
}

// A document of every shape kind over two vector layers (a read-only path
// and nested groups among them) with colour, material, named-raster and
// named-resource paints over delivered resources and a material carried in
// place, a text along a path, alpha channels and a selection.
std::string VectorDocument(int version) {
    // Thirteen shapes, seven in the first vector layer and six in the second, and the tests
    // address them by index in the order written, so adding or moving a shape line shifts their
    // numbers. A group takes the shapes after it: Outer holds Line, and Pair holds Inner and Last,
    // with Deep inside Inner. Materials, resources and raster resources are each counted from 0 in
    // the order of their lines, which is what the fill and stroke indexes refer to.
    return "nexa-layered " + std::to_string(version) + R"(
header w=20 h=20 bpp=24 layers=3
material name=Sunset type=1 points=100,200,300,400 value116=300 value138=7 flag137=1 stops=0,0x0000FF,40,100,0x00FF00,25 opacity=0,80,25,100,20,60
resource Canvas 2 2 3,3,3
resource Paper 2 2 9,9,9
rasterresource Bricks 2 2 4,5,6 alpha=128
rasterresource Plain 2 2 7,8,9
layer kind=1 name=Base rect=0,0,20,20 fill=1,2,3
layer kind=3 name=Vectors rect=0,0,20,20
shape kind=3 name=Box frame=1,2,10,20 transform=1,0,5,0,1,6,0,0,1 fill=1 fillcolor=0x0000FF stroke=4 strokeindex=1 strokevalues=1.5,2.5 strokeswitches=1,0 width=3 scale=2 join=1 ends=2,2 set=1
shape kind=6 name=Rounded frame=0,0,4,8 values=1.5,2.5 fill=10 fillindex=0 fillgradientvalue=90 fillvalues=6,7 stroke=1 strokecolor=0x00FF00 ends=2,3,4,5 custom=2,3 scale=2 join=2 dashes=4,2,6,3 flag42=1
shape kind=7 name=Star frame=5,6,5 points=1,1,2,2,3,3 nodebits=0,1,0x100 fill=12 fillindex=0 fillvalues=2,3 fillswitches=0,1
shape kind=5 name=Outer children=1
shape kind=2 name=Line points=10,20,30,40 stroke=9 strokecolor=0x112233 strokeindex=1 strokevalues=4,5 ends=3,0 endsize=2,2 visible=0
shape kind=2 name=Local points=1,2,3,4 fill=2 fillname=Local filltype=2 fillpoints=10,20,30,40 fillstops=0,0xFFFFFFFF,50,100,0xFFFFFFFE,50
shape kind=1 name=Along link=5 runs=s:face=Arial,size=20,points=1;t:Go
endshapes
layer kind=3 name=More rect=0,0,20,20
shape kind=2 name=After points=5,5,6,6,7,7,8,8,9,9 nodeflags=0,1,1,0,1 stroke=1 strokecolor=0x445566
shape kind=4 name=Fixed points=2,3,4,5 nodeflags=0,0
shape kind=5 name=Pair children=2
shape kind=5 name=Inner children=1
shape kind=2 name=Deep points=1,1,2,2 nodeflags=0,0
shape kind=2 name=Last points=3,3,4,4 nodeflags=0,0
endshapes
channel 3 2 77 name=Spot at=2,1
channel 20 20 66 name=Full
selection 1 1 4 3 255
)";
}

// Every write-side call a module makes for the resources, shapes, channels and selection.
constexpr const char* kSaveEverything =
    "header\nparms\nmaterials\nnamed\nnamedraster\nlayers shapes\nchannels\nchannels fit\nselection\n";

// The shape calls that delivered a record, over every layer.
std::vector<const SRecordedCall*> ShapeCallsIn(const SEncodeLog& log) {
    // The pointers lead into the log, so it has to stay alive and unchanged while they are in use.
    std::vector<const SRecordedCall*> calls;
    for (size_t i = 0; const SRecordedCall* call = log.Find(CONDUIT_CB_GetShape, i); ++i)
        if (call->result == 0) calls.push_back(call);
    return calls;
}

// Same order and length as ShapeCallsIn, so shapes[i] and calls[i] are one object: its fields come
// from the first, its nodes, dashes and stops from the blocks of the second.
std::vector<SShapeData> ShapesIn(const SEncodeLog& log) {
    std::vector<SShapeData> shapes;
    for (const SRecordedCall* call : ShapeCallsIn(log)) shapes.push_back(call->As<SShapeData>());
    return shapes;
}

// RECT is a plain struct without an equality operator, so the four edges are compared one by one.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void ExpectEnd(const SLineEnd& end, uint32_t style, uint8_t custom, double width, double height, const char* what) {
    EXPECT_EQ(end.style, style) << what;
    EXPECT_EQ(end.custom, custom) << what;
    EXPECT_EQ(end.width, width) << what;
    EXPECT_EQ(end.height, height) << what;
}

// A node as the script makes it: x, y and both controls on the point.
struct SNodeAt {
    double x, y;
    // The script's nodeflags value, or 1 where a shape gives none.
    uint8_t flag;
    // The script's nodebits value where given, otherwise the node's place in the script. Since
    // that number stays with its node, a dropped node shows as a gap: 0, 2, 3.
    uint16_t flags;
};

void ExpectNodes(const SRecordedCall& call, const std::vector<SNodeAt>& expected) {
    // The nodes are block 0 of a shape call. The block may be longer than the shape's pointCount,
    // so that count is checked apart by the callers.
    const std::vector<SPathNode> nodes = EntriesOf<SPathNode>(call, 0);
    // Returns from this helper alone, before a node past the end is read; the calling test goes on
    // with its next check.
    ASSERT_EQ(nodes.size(), expected.size());
    for (size_t n = 0; n < nodes.size(); ++n) {
        SCOPED_TRACE("node " + std::to_string(n));
        EXPECT_EQ(nodes[n].x, expected[n].x);
        EXPECT_EQ(nodes[n].y, expected[n].y);
        EXPECT_EQ(nodes[n].control1X, expected[n].x);
        EXPECT_EQ(nodes[n].control1Y, expected[n].y);
        EXPECT_EQ(nodes[n].control2X, expected[n].x);
        EXPECT_EQ(nodes[n].control2Y, expected[n].y);
        EXPECT_EQ(nodes[n].flag, expected[n].flag);
        EXPECT_EQ(nodes[n].flags, expected[n].flags);
    }
}

// What a colour paint carries after its colour.
uint32_t ColourMarker(const SShapePaint& paint) {
    // The first four bytes of reserved8 taken as one number; copying them avoids any demand on
    // alignment or type.
    uint32_t marker = 0;
    std::memcpy(&marker, paint.reserved8, sizeof marker);
    return marker;
}

// A material as it comes back, its stops in the call's blocks from firstBlock.
struct SMaterialAt {
    const char* name;
    int32_t type;
    // Two points as x and y in hundredths: {100, 200, 300, 400} is (1, 2) and (3, 4).
    int32_t points[4];
    // In degrees, compared with the record's value116.
    double angle;
    uint16_t value138;
    uint8_t flag137;
    // The script gives position, colour, midpoint, and the record holds colour, position,
    // midpoint: 0,0x0000FF,40 becomes {0x0000FF, 0, 40}. Sunset's closing stop was written with
    // midpoint 25 and is expected as 50.
    std::vector<SColorStop> colours;
    std::vector<STransparencyStop> opacities;
};

// The document's two materials: the last stop's midpoint is 50 whatever was read.
const SMaterialAt kSunset{"Sunset", 1, {100, 200, 300, 400}, 300.0, 7, 1,
                          {{0x0000FF, 0, 40}, {0x00FF00, 100, 50}}, {{80, 0, 0, 25}, {20, 0, 100, 50}}};
// Local's stops name the foreground and background colours.
const SMaterialAt kLocal{"Local", 2, {10, 20, 30, 40}, 0.0, 0, 0, {{0xFFFFFFFF, 0, 50}, {0xFFFFFFFE, 100, 50}}, {}};

// A stop's fields, compared and printed as one.
std::tuple<uint32_t, uint16_t, uint16_t> FieldsOf(const SColorStop& stop) {
    return {stop.color, stop.position, stop.midpoint};
}
// Three of the four numbers a stop is set up with are compared: {20, 0, 100, 50} gives opacity 20,
// position 100 and midpoint 50.
std::tuple<uint32_t, uint16_t, uint16_t> FieldsOf(const STransparencyStop& stop) {
    return {stop.opacity, stop.position, stop.midpoint};
}

// The count comes from the material's record and the stops from a data block, so the two can
// disagree; both are checked before the loop, which also keeps its indexes in range.
template <class Stop>
void ExpectStops(const std::vector<Stop>& stops, uint16_t count, const std::vector<Stop>& expected) {
    ASSERT_EQ(count, expected.size());
    ASSERT_EQ(stops.size(), expected.size());
    for (size_t i = 0; i < stops.size(); ++i) EXPECT_EQ(FieldsOf(stops[i]), FieldsOf(expected[i])) << "stop " << i;
}

// The colour stops lie in firstBlock and the transparency stops in the one after it. That is 0 for
// a delivered material and 2 for the fill of a path, whose first two blocks are nodes and dashes.
void ExpectMaterial(const SGradientPaint& material, const SRecordedCall& call, size_t firstBlock,
                    const SMaterialAt& expected) {
    SCOPED_TRACE(expected.name);
    EXPECT_STREQ(material.name, expected.name);
    EXPECT_EQ(material.gradientType, expected.type);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(material.points[p], expected.points[p]) << "point " << p;
    EXPECT_EQ(material.value116, expected.angle);
    EXPECT_EQ(material.value138, expected.value138);
    EXPECT_EQ(material.flag137, expected.flag137);
    ExpectStops(EntriesOf<SColorStop>(call, firstBlock), material.colorStopCount, expected.colours);
    ExpectStops(EntriesOf<STransparencyStop>(call, firstBlock + 1), material.opacityStopCount, expected.opacities);
}

// The newer rules hold from version 7 (materials delivered, frame geometry,
// open points) to the native version.
class LayeredSaveFromVersionSeven : public LayeredSaveTest, public ::testing::WithParamInterface<int> {};

// Each TEST_P of this suite runs once for 7 and once for 15. The name function gives suffixes such
// as Version7, as the framework accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Versions, LayeredSaveFromVersionSeven, ::testing::Values(7, 15),
                         [](const ::testing::TestParamInfo<int>& info) { return "Version" + std::to_string(info.param); });

// Placed, each channel as the script delivered it; fitted, on the canvas
// with the new pixels 0; the selection as placed.
TEST_F(LayeredSaveTest, ChannelsAndTheSelectionComeBackAtVersionFifteen) {
    ASSERT_EQ(RoundTrip(VectorDocument(15), 15, kSaveEverything), 0);
    const SRecordedCall* count = log.Find(CONDUIT_CB_GetAlphaChannelCount, 0);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->As<uint32_t>(), 2u);
    // The rectangles follow from the script's size and place: "channel 3 2 77" at=2,1 is 3 wide
    // and 2 high, so it ends at 2 + 3 = 5 and 1 + 2 = 3. A channel without a place starts at 0,0.
    const struct {
        const char* name;
        RECT placed;
        uint8_t value;
        LONG x, y;  // a canvas point inside the channel
    } expected[] = {{"Spot", {2, 1, 5, 3}, 77, 3, 2}, {"Full", {0, 0, 20, 20}, 66, 19, 19}};
    // The order has to match kSaveEverything, where the plain channels pass comes before the
    // fitted one: calls 0 to 2 are placed, 3 to 5 fitted.
    for (const bool fit : {false, true}) {
        const size_t first = fit ? 3 : 0;  // three calls a pass: two channels, then the end
        for (size_t i = 0; i < 2; ++i) {
            const SRecordedCall* call = log.Find(CONDUIT_CB_GetNextAlphaChannel, first + i);
            ASSERT_NE(call, nullptr);
            ASSERT_EQ(call->result, 0);
            const auto channel = call->As<SAlphaChannelData>();
            const RECT wanted = fit ? RECT{0, 0, 20, 20} : expected[i].placed;
            SCOPED_TRACE(std::string(expected[i].name) + (fit ? " fitted" : " placed"));
            EXPECT_STREQ(channel.name, expected[i].name);
            EXPECT_EQ(channel.flag, 0);
            EXPECT_TRUE(SameRect(channel.placement, wanted));
            ASSERT_TRUE(call->bands[0].attached);
            EXPECT_EQ(call->bands[0].format, uint32_t(eQPF_8BitGrey));
            // Pixels count from the corner of the image handed out. Spot's canvas point (3, 2) is
            // pixel (1, 1) when placed at 2,1 and pixel (3, 2) once fitted to the canvas.
            EXPECT_EQ(call->bands[0].Pixel(expected[i].x - wanted.left, expected[i].y - wanted.top),
                      Bytes({expected[i].value}));
            // Spot starts right of the canvas corner, so the corner is new and has to be 0. Full
            // covers it with its own value and is left out.
            if (fit && expected[i].placed.left > 0) {
                EXPECT_EQ(call->bands[0].Pixel(0, 0), Bytes({0}));
            }
        }
        // This code is the normal end of the channel list and not a failure of the save.
        EXPECT_EQ(log.Find(CONDUIT_CB_GetNextAlphaChannel, first + 2)->result, QERR::MissingHostInterface);
    }
    const SRecordedCall* selection = log.Find(CONDUIT_CB_GetSelectionMask);
    ASSERT_NE(selection, nullptr);
    ASSERT_EQ(selection->result, 0);
    // The script's "selection 1 1 4 3" is left, top, width and height, so the right edge is 5 and
    // the bottom 4. Pixel (3, 2) below is the last one of that 4 by 3 mask.
    EXPECT_TRUE(SameRect(selection->As<SSelectionMaskData>().placement, RECT{1, 1, 5, 4}));
    ASSERT_TRUE(selection->bands[0].attached);
    EXPECT_EQ(selection->bands[0].Pixel(3, 2), Bytes({255}));
    EXPECT_EQ(log.Find(CONDUIT_CB_FreeSelectionMask)->result, 0);
}

// A fitted hand-out crops to the canvas; channels reaching past it are
// handed out again as they were, with their pixels beyond the canvas.
TEST_F(LayeredSaveTest, AFittedSaveLeavesChannelsPastTheCanvasWhole) {
    // The third pass is the one that matters: had the fitted pass cropped the document's own
    // channels, calls 6 and 7 would show smaller or canvas-sized images instead of the first
    // pass's.
    ASSERT_EQ(RoundTrip(R"(nexa-layered 15
header w=20 h=20 bpp=24 layers=1
layer kind=1 name=Base rect=0,0,20,20 fill=1,2,3
channel 4 4 50 name=Past at=18,18
channel 4 4 60 name=Before at=-2,-2
)",
                        15, "channels\nchannels fit\nchannels\n"),
              0);
    const struct {
        const char* name;
        RECT placed;
        uint8_t value;
    } expected[] = {{"Past", {18, 18, 22, 22}, 50}, {"Before", {-2, -2, 2, 2}, 60}};
    // Three calls a pass: two channels, then the end; placed, fitted, placed.
    for (const size_t first : {0, 6}) {
        for (size_t i = 0; i < 2; ++i) {
            const SRecordedCall* call = log.Find(CONDUIT_CB_GetNextAlphaChannel, first + i);
            ASSERT_NE(call, nullptr);
            SCOPED_TRACE(std::string(expected[i].name) + " pass " + std::to_string(first / 3));
            EXPECT_STREQ(call->As<SAlphaChannelData>().name, expected[i].name);
            EXPECT_TRUE(SameRect(call->As<SAlphaChannelData>().placement, expected[i].placed));
            EXPECT_EQ(call->bands[0].width, 4);
            // Opposite corners are read because each channel has one off the canvas: for Past, (3,
            // 3) is canvas point (21, 21), and for Before, (0, 0) is (-2, -2).
            EXPECT_EQ(call->bands[0].Pixel(3, 3), Bytes({expected[i].value}));
            EXPECT_EQ(call->bands[0].Pixel(0, 0), Bytes({expected[i].value}));
        }
    }
    const SRecordedCall* fitted = log.Find(CONDUIT_CB_GetNextAlphaChannel, 3);
    EXPECT_TRUE(SameRect(fitted->As<SAlphaChannelData>().placement, RECT{0, 0, 20, 20}));
    // Call 3 is Past on the 20 by 20 canvas. It begins at 18, so (19, 19) lies inside and keeps
    // 50, while (17, 17) is just outside and is 0.
    EXPECT_EQ(fitted->bands[0].Pixel(19, 19), Bytes({50}));
    EXPECT_EQ(fitted->bands[0].Pixel(17, 17), Bytes({0}));
}

// The delivered material and the one a paint carried in place both come back delivered.
TEST_P(LayeredSaveFromVersionSeven, ResourcesComeBack) {
    ASSERT_EQ(RoundTrip(VectorDocument(GetParam()), uint16_t(GetParam()), kSaveEverything), 0);
    // One comes from the material line, Sunset, and one from the fill that names Local and brings
    // its own stops.
    EXPECT_EQ(log.Find(CONDUIT_CB_GetMaterialResourceCount)->As<uint32_t>(), 2u);
    const SMaterialAt expected[] = {kSunset, kLocal};
    for (size_t i = 0; i < 2; ++i) {
        const SRecordedCall* call = log.Find(CONDUIT_CB_GetMaterialResource, i);
        ASSERT_NE(call, nullptr);
        ASSERT_EQ(call->result, 0);
        // A delivered material has no nodes or dashes before its stops, hence block 0.
        ExpectMaterial(call->As<SMaterialData>().paint, *call, 0, expected[i]);
    }
    // A resource is asked for by index, so going past the count is a bad argument; shapes and
    // channels are walked instead and end with MissingHostInterface.
    EXPECT_EQ(log.Find(CONDUIT_CB_GetMaterialResource, 2)->result, QERR::InvalidArgument) << "past the count";

    // Named resources as 8-bit grey images; named raster resources with their alpha apart.
    EXPECT_EQ(log.Find(CONDUIT_CB_GetNamedResourceCount)->As<uint32_t>(), 2u);
    const struct {
        const char* name;
        uint8_t grey;
    } named[] = {{"Canvas", 3}, {"Paper", 9}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(named[i].name);
        const SRecordedCall* call = log.Find(CONDUIT_CB_GetNamedResource, i);
        ASSERT_EQ(call->result, 0);
        EXPECT_STREQ(call->As<SNamedResourceData>().name, named[i].name);
        EXPECT_EQ(call->As<SNamedResourceData>().hasRaster, 1);
        EXPECT_EQ(call->bands[0].format, uint32_t(eQPF_8BitGrey));
        EXPECT_EQ(call->bands[0].width, 2);
        // The script's colours have three equal channels, 3,3,3 and 9,9,9, so the grey value is
        // the same number however the channels are weighted.
        EXPECT_EQ(call->bands[0].Pixel(1, 1), Bytes({named[i].grey}));
    }
    EXPECT_EQ(log.Find(CONDUIT_CB_GetNamedResource, 2)->result, QERR::InvalidArgument) << "past the count";

    EXPECT_EQ(log.Find(CONDUIT_CB_GetNamedRasterResourceCount)->As<uint32_t>(), 2u);
    const struct {
        const char* name;
        std::vector<uint8_t> colour, alpha;  // alpha empty: none handed out
    } rasters[] = {{"Bricks", Bytes({6, 5, 4}), Bytes({128})}, {"Plain", Bytes({9, 8, 7}), {}}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(rasters[i].name);
        const SRecordedCall* call = log.Find(CONDUIT_CB_GetNamedRasterResource, i);
        ASSERT_EQ(call->result, 0);
        EXPECT_STREQ(call->As<SNamedRasterResourceData>().name, rasters[i].name);
        EXPECT_EQ(call->As<SNamedRasterResourceData>().hasRaster, 1);
        // Both rasters come with two bands. For Plain the alpha band is there but not attached,
        // and reading a pixel from it is expected to give an empty list, which the table's empty
        // alpha matches.
        ASSERT_EQ(call->bands.size(), 2u);
        // Blue first again: the script's 4,5,6 is {6, 5, 4} here.
        EXPECT_EQ(call->bands[0].Pixel(1, 1), rasters[i].colour);
        EXPECT_EQ(call->bands[1].attached, !rasters[i].alpha.empty());
        EXPECT_EQ(call->bands[1].Pixel(1, 1), rasters[i].alpha);
    }
    EXPECT_EQ(log.Find(CONDUIT_CB_GetNamedRasterResource, 2)->result, QERR::InvalidArgument) << "past the count";
}

// Every path and group kind field by field; derived: the ordinals count the
// save's shapes, a text's link is its path's place in the document, a
// material paint carries its list index and the angle folded into its block
// (the paint's own angle field never written), an end not custom has scales 1.
TEST_P(LayeredSaveFromVersionSeven, ShapesComeBackFieldByField) {
    ASSERT_EQ(RoundTrip(VectorDocument(GetParam()), uint16_t(GetParam()), kSaveEverything), 0);
    const std::vector<const SRecordedCall*> calls = ShapeCallsIn(log);
    const std::vector<SShapeData> shapes = ShapesIn(log);
    ASSERT_EQ(shapes.size(), 13u);
    const struct {
        const char* name;
        uint32_t kind;
        uint8_t visible, inSet;
        uint32_t link;
    } common[] = {
        {"Box", SHAPE_FRAMED, 1, 1, 0},   {"Rounded", SHAPE_FRAMED_TWO_VALUES, 1, 0, 0},
        {"Star", SHAPE_POINT_COUNT, 1, 0, 0}, {"Outer", SHAPE_GROUP, 0, 0, 0},
        {"Line", SHAPE_PATH, 0, 0, 0},    {"Local", SHAPE_PATH, 1, 0, 0},
        {"Along", SHAPE_TEXT, 0, 0, 5},  // newer versions take a text's visibility from no paragraph
        {"After", SHAPE_PATH, 1, 0, 0},  // the next layer's: ordinals go on counting
        {"Fixed", SHAPE_PATH, 1, 0, 0},  // a read-only path is written as a path
        {"Pair", SHAPE_GROUP, 0, 0, 0},   {"Inner", SHAPE_GROUP, 0, 0, 0},
        {"Deep", SHAPE_PATH, 1, 0, 0},    {"Last", SHAPE_PATH, 1, 0, 0},
    };
    for (size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(common[i].name);
        EXPECT_STREQ(shapes[i].name, common[i].name);
        EXPECT_EQ(shapes[i].kind, common[i].kind);
        // Ordinals start at 1 and run on through the second layer: After, at index 7, has 8.
        EXPECT_EQ(shapes[i].ordinal, uint32_t(i + 1));
        EXPECT_EQ(shapes[i].flag260, common[i].inSet);
        // Along has link=5 in the script, and the fifth shape, counted from 1 with groups and
        // their members in, is Line.
        EXPECT_EQ(shapes[i].linkIndex, common[i].link);
        // A group's visible field is not compared, and the table's 0 is filling there. A text's is
        // compared, and 0 is what is expected of it.
        if (common[i].kind != SHAPE_GROUP) {
            EXPECT_EQ(shapes[i].visible, common[i].visible);
        }
        // Rounded is the telling case: its fillgradientvalue=90 has to turn up in the gradient
        // block's value116 further down and not in this field.
        if (common[i].kind != SHAPE_GROUP && common[i].kind != SHAPE_TEXT) {
            EXPECT_EQ(shapes[i].path.strokeFill.fill.gradientValue, 0.0);
            EXPECT_EQ(shapes[i].path.strokeFill.stroke.gradientValue, 0.0);
        }
    }
    // Each vector layer's record counts its objects, nested ones in, a text's characters not.
    const std::vector<SLayerData> layers = Layers();
    ASSERT_EQ(layers.size(), 3u);
    // Layer 0 is the raster Base. The first vector layer counts 7 with Line inside Outer, and the
    // second counts 6 with Deep two groups down.
    for (const auto& [at, objects] : {std::pair{1, 7u}, std::pair{2, 6u}}) {
        EXPECT_EQ(layers[at].kind, LAYER_KIND3) << layers[at].name;
        // For this layer kind the four bytes from flag143 on are the count, so the field's address
        // serves as a starting place and the bytes are copied out.
        uint32_t counted = 0;
        std::memcpy(&counted, &layers[at].flag143, sizeof counted);  // the kind's first count
        EXPECT_EQ(counted, objects) << layers[at].name;
    }
    // Count takes in failed calls too, so the last one is the call that found no further object.
    const size_t shapeCalls = log.Count(CONDUIT_CB_GetShape);
    EXPECT_EQ(log.Find(CONDUIT_CB_GetShape, shapeCalls - 1)->result, QERR::MissingHostInterface) << "past the objects";

    const SPathData& box = shapes[0].path;
    const SStrokeFill& boxArea = box.strokeFill;
    const double boxFrame[4] = {1, 2, 10, 20};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(boxArea.frame[i], boxFrame[i]) << "frame " << i;
    const double boxTransform[9] = {1, 0, 5, 0, 1, 6, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(box.transform[i], boxTransform[i]) << "cell " << i;
    EXPECT_EQ(boxArea.hasFill, 1);
    // Paint kinds add up from bits: 1 is a solid colour, 2 a material, 4 a pattern and 8 a
    // texture. So fill=10 on Rounded is material and texture, fill=12 on Star pattern and texture,
    // and stroke=9 on Line colour and texture.
    EXPECT_EQ(boxArea.fill.paintFlags, PAINT_SOLID);
    EXPECT_EQ(boxArea.fill.color, 0x0000FFu);
    EXPECT_EQ(ColourMarker(boxArea.fill), 0xFFFFFFFFu);
    EXPECT_EQ(boxArea.hasStroke, 1);
    EXPECT_EQ(boxArea.stroke.paintFlags, PAINT_PATTERN);
    // Patterns are picked from the rasterresource lines and textures from the resource lines, both
    // counted from 0: index 1 is Plain for this pattern and Paper for Line's texture.
    EXPECT_STREQ(boxArea.stroke.patternName, "Plain");
    EXPECT_EQ(boxArea.stroke.patternIndex, 1);
    EXPECT_EQ(boxArea.stroke.patternValues[0], 1.5);
    EXPECT_EQ(boxArea.stroke.patternValues[1], 2.5);
    EXPECT_EQ(boxArea.stroke.patternFlags[0], 1);
    EXPECT_EQ(boxArea.stroke.patternFlags[1], 0);
    // The script's width=3, scale=2 and join=1, in this order.
    EXPECT_EQ(boxArea.value56, 3.0);
    EXPECT_EQ(boxArea.value66, 2.0);
    EXPECT_EQ(boxArea.value55, 1);
    // Box has ends=2,2 with nothing custom, which gives mode 0; the four different ends of Rounded
    // and the 3,0 of Line give mode 1.
    EXPECT_EQ(boxArea.lineEndMode, 0) << "one cap for both ends";
    ExpectEnd(boxArea.lineEnd1, 2, 0, 1.0, 1.0, "box start");
    ExpectEnd(boxArea.lineEnd2, 2, 0, 1.0, 1.0, "box end");
    EXPECT_EQ(boxArea.dashCount, 0u);

    const SStrokeFill& rounded = shapes[1].path.strokeFill;
    const double roundedFrame[4] = {0, 0, 4, 8};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rounded.frame[i], roundedFrame[i]) << "frame " << i;
    EXPECT_EQ(rounded.frameValues[0], 1.5);
    EXPECT_EQ(rounded.frameValues[1], 2.5);
    EXPECT_EQ(rounded.fill.paintFlags, PAINT_GRADIENT | PAINT_TEXTURE);
    // The single fillindex=0 serves both parts of the paint: Sunset in the material list and
    // Canvas among the resources.
    EXPECT_EQ(rounded.fill.gradientIndex, 0) << "the delivered material's place";
    EXPECT_STREQ(rounded.fill.textureName, "Canvas");
    EXPECT_EQ(rounded.fill.textureIndex, 0);
    EXPECT_EQ(rounded.fill.textureValues[0], 6.0);
    EXPECT_EQ(rounded.fill.textureValues[1], 7.0);
    EXPECT_EQ(rounded.fill.gradient.value116, 90.0) << "the paint's angle folded into the block";
    EXPECT_EQ(rounded.fill.gradient.colorStopCount, 0u) << "nothing else of a delivered material";
    EXPECT_STREQ(rounded.fill.gradient.name, "");
    EXPECT_EQ(rounded.stroke.paintFlags, PAINT_SOLID);
    EXPECT_EQ(rounded.stroke.color, 0x00FF00u);
    EXPECT_EQ(rounded.value55, 2);
    EXPECT_EQ(rounded.lineEndMode, 1) << "a line style of its own";
    const SLineEnd* roundedEnds[] = {&rounded.lineEnd1, &rounded.lineEnd2, &rounded.lineEnd3, &rounded.lineEnd4};
    // The script's ends=2,3,4,5 make the styles 2 + i, and custom=2,3 gives all four ends the same
    // width and height.
    for (uint32_t i = 0; i < 4; ++i) ExpectEnd(*roundedEnds[i], 2 + i, 1, 2.0, 3.0, "rounded end");
    EXPECT_EQ(rounded.flag42, 1);
    ASSERT_EQ(rounded.dashCount, 4u);
    // Block 1 of a path's call holds the dashes; block 0 is its nodes.
    EXPECT_EQ(EntriesOf<uint32_t>(*calls[1], 1), (std::vector<uint32_t>{4, 2, 6, 3}))
        << "gaps in stroke widths and back";

    const SPathData& star = shapes[2].path;
    const double starFrame[3] = {5, 6, 5};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(star.strokeFill.frame[i], starFrame[i]) << "frame " << i;
    const SShapePaint& starFill = star.strokeFill.fill;
    EXPECT_EQ(starFill.paintFlags, PAINT_PATTERN | PAINT_TEXTURE);
    EXPECT_STREQ(starFill.patternName, "Bricks");
    EXPECT_EQ(starFill.patternIndex, 0);
    EXPECT_STREQ(starFill.textureName, "Canvas");
    EXPECT_EQ(starFill.textureIndex, 0);
    // fillvalues=2,3 and fillswitches=0,1 stand once in the script and have to reach both the
    // pattern and the texture.
    for (const auto* values : {starFill.patternValues, starFill.textureValues}) {
        EXPECT_EQ(values[0], 2.0);
        EXPECT_EQ(values[1], 3.0);
    }
    for (const auto* flags : {starFill.patternFlags, starFill.textureFlags}) {
        EXPECT_EQ(flags[0], 0);
        EXPECT_EQ(flags[1], 1);
    }
    EXPECT_EQ(star.strokeFill.hasStroke, 0);

    // A group counts its own members, a nested group one of them.
    for (const auto& [at, members] : {std::pair{3, 1u}, std::pair{9, 2u}, std::pair{10, 1u}}) {
        // Pair's 2 are Inner and Last; Deep counts for Inner alone. The size field shows that the
        // group's own record was filled in.
        EXPECT_EQ(shapes[at].group.size, SGroupData::kSize) << shapes[at].name;
        EXPECT_EQ(shapes[at].group.childCount, members) << shapes[at].name;
    }

    const SStrokeFill& line = shapes[4].path.strokeFill;
    // Line's script names no fill, so both the switch and the paint bits have to be clear.
    EXPECT_EQ(line.hasFill, 0);
    EXPECT_EQ(line.fill.paintFlags, 0);
    EXPECT_EQ(line.stroke.paintFlags, PAINT_SOLID | PAINT_TEXTURE);
    EXPECT_EQ(line.stroke.color, 0x112233u);
    EXPECT_STREQ(line.stroke.textureName, "Paper");
    EXPECT_EQ(line.stroke.textureIndex, 1);
    EXPECT_EQ(line.stroke.textureValues[0], 4.0);
    EXPECT_EQ(line.stroke.textureValues[1], 5.0);
    EXPECT_EQ(line.lineEndMode, 1);
    ExpectEnd(line.lineEnd1, 3, 0, 1.0, 1.0, "line start: sizes only of a custom end");
    ExpectEnd(line.lineEnd2, 0, 0, 1.0, 1.0, "line end");

    EXPECT_EQ(shapes[5].path.strokeFill.fill.paintFlags, PAINT_GRADIENT);
    // Sunset holds place 0, so the material that came inside this paint takes place 1.
    EXPECT_EQ(shapes[5].path.strokeFill.fill.gradientIndex, 1) << "read in place, delivered on the save";

    // Nodes as the script gave them, none dropped.
    const struct {
        // Indexes into the thirteen shapes. Star has three points, but the third carries 0x100 in
        // its nodebits and is the first open one, so two remain.
        size_t shape;
        std::vector<SNodeAt> nodes;
    } paths[] = {{2, {{1, 1, 1, 0}, {2, 2, 1, 1}}},  // up to the first open point
                 {4, {{10, 20, 1, 0}, {30, 40, 1, 1}}},
                 {5, {{1, 2, 1, 0}, {3, 4, 1, 1}}},
                 {7, {{5, 5, 0, 0}, {6, 6, 1, 1}, {7, 7, 1, 2}, {8, 8, 0, 3}, {9, 9, 1, 4}}},
                 {8, {{2, 3, 0, 0}, {4, 5, 0, 1}}}};
    for (const auto& path : paths) {
        SCOPED_TRACE(shapes[path.shape].name);
        EXPECT_EQ(shapes[path.shape].path.pointCount, path.nodes.size());
        ExpectNodes(*calls[path.shape], path.nodes);
    }
}

// Before version 7 no material is delivered: each paint carries its
// material in place, the paint's angle folded in and, when that angle is
// not 0, the points turned with it about the middle; no frame geometry is
// written, and a point shape's open points are not marked.
TEST_F(LayeredSaveTest, VersionSixWritesMaterialsInPlaceAndNoGeometry) {
    ASSERT_EQ(RoundTrip(VectorDocument(6), 6, kSaveEverything), 0);
    // Zero although the document holds materials, so already the first index is out of range on
    // the next line.
    EXPECT_EQ(log.Find(CONDUIT_CB_GetMaterialResourceCount)->As<uint32_t>(), 0u);
    EXPECT_EQ(log.Find(CONDUIT_CB_GetMaterialResource)->result, QERR::InvalidArgument);
    const std::vector<const SRecordedCall*> calls = ShapeCallsIn(log);
    const std::vector<SShapeData> shapes = ShapesIn(log);
    ASSERT_EQ(shapes.size(), 13u);

    // Blocks of a path: nodes, dashes, then the fill's colour and transparency stops.
    const SShapePaint& rounded = shapes[1].path.strokeFill.fill;
    EXPECT_EQ(rounded.paintFlags, PAINT_GRADIENT | PAINT_TEXTURE);
    // -1 stands for no place in the material list; what the paint needs is in its own gradient
    // block.
    EXPECT_EQ(rounded.gradientIndex, -1);
    SMaterialAt turned = kSunset;
    turned.angle = 30.0;  // 300 + 90, wrapped
    // A quarter turn about (0.5, 0.5): (1, 2) goes to (1 - 2, 1) = (-1, 1), stored as -100, 100,
    // and (3, 4) goes to (1 - 4, 3) = (-3, 3), stored as -300, 300.
    const int32_t turnedPoints[4] = {-100, 100, -300, 300};  // (x, y) to (1 - y, x) in hundredths
    std::copy(std::begin(turnedPoints), std::end(turnedPoints), turned.points);
    ExpectMaterial(rounded.gradient, *calls[1], 2, turned);
    const SShapePaint& local = shapes[5].path.strokeFill.fill;
    EXPECT_EQ(local.paintFlags, PAINT_GRADIENT);
    EXPECT_EQ(local.gradientIndex, -1);
    // Local's fill has no angle of its own, so its points have to come back unturned.
    ExpectMaterial(local.gradient, *calls[5], 2, kLocal);

    // Box, Rounded and Star are the shapes with a frame in the script, so zeros here mean that it
    // was left out and not that there was none.
    for (size_t i : {0, 1, 2}) {
        const SStrokeFill& area = shapes[i].path.strokeFill;
        for (double value : area.frame) EXPECT_EQ(value, 0.0) << shapes[i].name;
        for (double value : area.frameValues) EXPECT_EQ(value, 0.0) << shapes[i].name;
    }
    // All three of Star's points are written, against two from version 7 on, and the third has
    // flags 0 where the script had 0x100.
    ExpectNodes(*calls[2], {{1, 1, 1, 0}, {2, 2, 1, 1}, {3, 3, 1, 0}});
    EXPECT_EQ(shapes[6].linkIndex, 5u) << "the path's place in the whole document";
    EXPECT_EQ(shapes[7].ordinal, 8u);
}

// Version 5: nodes shifted by half a pixel on the read and back on the
// write, a flagged node dropped when it is the last or the next is flagged
// too (its slot left zero at the end), ordinals per layer, a text's link its
// path's place in the path's container and its visibility the first
// paragraph's.
TEST_F(LayeredSaveTest, VersionFiveShapesTakeTheOldRules) {
    ASSERT_EQ(RoundTrip(VectorDocument(5), 5, kSaveEverything), 0);
    EXPECT_EQ(log.Find(CONDUIT_CB_GetMaterialResourceCount)->As<uint32_t>(), 0u);
    const std::vector<const SRecordedCall*> calls = ShapeCallsIn(log);
    const std::vector<SShapeData> shapes = ShapesIn(log);
    ASSERT_EQ(shapes.size(), 13u);
    // The seven shapes of the first vector layer, then the count begins again at 1 for the six of
    // the second.
    const uint32_t ordinals[] = {1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6};
    for (size_t i = 0; i < shapes.size(); ++i) EXPECT_EQ(shapes[i].ordinal, ordinals[i]) << shapes[i].name;

    const SShapeData& after = shapes[7];
    EXPECT_STREQ(after.name, "After");
    // After has nodeflags 0,1,1,0,1. The second node is dropped because the third is flagged too,
    // the third stays because the fourth is not, and the fifth is dropped as a flagged last one,
    // so three of five are left.
    EXPECT_EQ(after.path.pointCount, 3u);
    // The block keeps its five slots with the kept nodes moved to the front. Their flags 0, 2, 3
    // are still the places they had in the script.
    ExpectNodes(*calls[7], {{5, 5, 0, 0}, {7, 7, 1, 2}, {8, 8, 0, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    // No node of Fixed is flagged, so both stay, and the half-pixel shifts of read and write
    // cancel out.
    ExpectNodes(*calls[8], {{2, 3, 0, 0}, {4, 5, 0, 1}});
    EXPECT_EQ(shapes[4].path.pointCount, 0u) << "every node of the line flagged";

    // In place as before version 7; the old files' foreground and background
    // marks were read as black and white.
    EXPECT_EQ(shapes[5].path.strokeFill.fill.gradientIndex, -1);
    SMaterialAt local = kLocal;
    // kLocal is copied and changed because the newer versions expect its marks 0xFFFFFFFF and
    // 0xFFFFFFFE unchanged.
    local.colours[0].color = 0x000000;
    local.colours[1].color = 0xFFFFFF;
    ExpectMaterial(shapes[5].path.strokeFill.fill.gradient, *calls[5], 2, local);

    const SShapeData& along = shapes[6];
    EXPECT_STREQ(along.name, "Along");
    // The same link is 5 in the newer versions, where the count runs over the whole document; here
    // it starts inside Outer, whose first member is Line.
    EXPECT_EQ(along.linkIndex, 1u) << "the line is the first of its group";
    // From version 7 on the same text is expected with 0 here.
    EXPECT_EQ(along.visible, 1);
}

}  // namespace
