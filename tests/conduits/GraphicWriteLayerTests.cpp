// The graphic write conduit's layer hand-out: documents read from layered
// scripts by the graphic read conduit and handed back, record by record,
// through the SConduit by raw offsets; records handed in reused, wrongly
// sized or null; host answers that lie or fail. After each test no host
// object, enumerator or memory block is left.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "GraphicWriteReadyTest.h"
#include "QFFRelease.h"
#include "support/LayerReadyConduit.h"
#include "support/LayeredEncode.h"

namespace {

using State = CLayerReadyConduit::SState;

// A default-constructed state stands for version 15. The tests below rely on it for layered
// writing, for a layer list that counts masks, and for 16-bit samples going out narrowed.
constexpr State kVersion15{};
// The first member is the native version, the second the file version, and the last keeps 16 bits
// per sample when true. Tests use this state for the old layer list and the old blend mode
// numbers.
constexpr State kVersion5{5, 1, false, false, eGWM_Layered, false};

// Drives the writer two ways: HandOut plays a script through the callback table, while some tests
// call the writer's methods directly because they must hold on to one record across several asks.
class GraphicWriteLayerTest : public GraphicWriteReadyTest {
protected:
    // Every layer as a module takes them, through the callback table.
    SEncodeLog HandOut(const char* script = "layers") {
        // Problems are reported with EXPECT, so the log still comes back and the caller's own
        // checks run. The walk that "layers" makes also records the ask that ended it, so a test
        // can look up that code one index past the last layer.
        SEncodeLog log;
        PlayEncodeScript(script, writer->GetConduit(), log);
        EXPECT_EQ(log.Problems(), "");
        return log;
    }
    // Keeps the asks that returned 0 and drops the rest, so an index into this vector matches the
    // index of the recorded call only while no earlier ask failed. The loop ends when Find has no
    // further GetLayer call and returns null.
    static std::vector<SLayerData> Layers(const SEncodeLog& log) {
        std::vector<SLayerData> layers;
        for (size_t i = 0; const SRecordedCall* call = log.Find(CONDUIT_CB_GetLayer, i); ++i)
            if (call->result == 0) layers.push_back(call->As<SLayerData>());
        return layers;
    }
    // A raster layer of the document made directly: its raster, offset and visibility.
    CComPtr<IQGLGraphicDoc> AddRasterLayer(EQGLObjectType type, CRowIteratorBands* raster, POINT at = {0, 0}) {
        // This helper returns a value, so it has to use EXPECT: gtest's ASSERT macros only compile
        // in functions returning void. Layers stay in the order they are added, so the first one
        // added is handed out first. A null raster leaves SetRaster uncalled.
        CComPtr<IQGLGraphicDoc> object;
        EXPECT_EQ(factories.CreateObject(type, object.Slot()).Take(), 0);
        CComQIPtr<IQGLLayer> layer(object.p);
        layer->AttachDocument(document, 0, 0, 0);
        if (raster) layer->SetRaster(raster);
        layer->SetOffset(&at, 0);
        EXPECT_EQ(documentObject->InsertChild(object, true).Take(), 0);
        return object;
    }
    static CRowIteratorBands* Grey16(LONG w, LONG h, uint16_t value, EQPixelFormat format = eQPF_16BitGrey) {
        // Each channel gets its own value: channel k of a pixel holds value + k. With 0xAB00 in
        // the grey-alpha format, perPixel is 2, so grey is 0xAB00 and alpha 0xAB01; in plain grey
        // perPixel is 1 and every sample is the value itself.
        auto* raster = new CRowIteratorBands();
        EXPECT_EQ(raster->Create(w, h, format).Take(), 0);
        for (LONG y = 0; y < h; ++y) {
            BYTE* row = nullptr;
            // Rows are fetched and released one at a time, so the fill assumes nothing about the
            // distance between rows in memory.
            raster->GetRow(row, y).Take();
            auto* samples = reinterpret_cast<uint16_t*>(row);
            const int perPixel = CQPixelFormat(format).GetBitsPerPixel() / 16;
            for (LONG i = 0; i < w * perPixel; ++i) samples[i] = uint16_t(value + i % perPixel);
            raster->ReleaseRow(y);
        }
        return raster;
    }

};

// Taking ints lets callers write plain literals and computed values without casts; each is
// converted to a byte, so values should stay within 0 to 255.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) { return std::vector<uint8_t>(values.begin(), values.end()); }

// Every field the raster filler writes comes back as the script delivered
// it; the derived ones follow their rule (second rectangle = the raster's
// place, colour 152 present only with flag 151, the style's last value as -v - 1).
TEST_F(GraphicWriteLayerTest, RasterLayersComeBackFieldByField) {
    // The first layer sets nearly every field to a value of its own, so two swapped fields would
    // show. The second leaves most of them out and so tests the defaults. The ranges are ten
    // groups of four bytes: group n is n, 10+n, 245-n, 255-n, which makes byte 39 equal to 255-9 =
    // 246.
    ReadThenReady(R"(nexa-layered 15
header w=8 h=6 bpp=24
layer kind=1 name=Back text2=Second_text rect=0,0,8,6 fill=10,20,30 value153=2 flag151=1 color152=0x123456 flag155=1 mode=17 maskopt=0,0,3 styles=2.5 ranges=0,10,245,255,1,11,244,254,2,12,243,253,3,13,242,252,4,14,241,251,5,15,240,250,6,16,239,249,7,17,238,248,8,18,237,247,9,19,236,246
layer kind=1 name=Top rect=2,1,6,5 fill=200,100,50 alpha=77 opacity=128 flags=0 mode=255
)");
    const SEncodeLog log = HandOut();
    const std::vector<SLayerData> layers = Layers(log);
    ASSERT_EQ(layers.size(), 2u);
    // With two layers in the document, the third ask is the one past the end, and its code is what
    // stops the walk.
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 2)->result, QERR::MissingHostInterface);

    const SLayerData& back = layers[0];
    EXPECT_STREQ(back.name, "Back");
    EXPECT_STREQ(back.text2, "Second text");
    EXPECT_EQ(back.kind, LAYER_RASTER);
    EXPECT_EQ(back.rect.right, 8);
    // The raster is 6 rows high and placed at 0,0, so the second rectangle ends at 6.
    EXPECT_EQ(back.rect2.bottom, 6);
    EXPECT_EQ(back.flags, kLayerVisible);
    EXPECT_EQ(back.opacity, 255);
    EXPECT_EQ(back.blendMode, 17);
    EXPECT_EQ(back.value153, 2);
    EXPECT_EQ(back.flag151, 1);
    EXPECT_EQ(back.color152, 0x123456);
    EXPECT_EQ(back.flag155, 1);
    EXPECT_EQ(back.maskOptions[2], 3);
    EXPECT_EQ(back.blendRanges[1], 10);
    EXPECT_EQ(back.blendRanges[39], 246);
    EXPECT_NE(back.blendRangeCount, 0) << "the host's table count leads the ranges";
    // The styles are a plain byte block, so the typed values are copied out with memcpy; reading
    // them through a cast pointer would break the aliasing rules and might be misaligned.
    uint32_t filled = 0;
    float last = 0;
    std::memcpy(&filled, back.styles + 8, 4);
    std::memcpy(&last, back.styles + 192, 4);
    EXPECT_EQ(filled, 7u);
    EXPECT_EQ(back.styles[0], 7);
    // The script's 2.5 comes back as -2.5 - 1 = -3.5.
    EXPECT_FLOAT_EQ(last, -3.5f);
    EXPECT_EQ(back.value3212, 1u);
    EXPECT_EQ(back.value3216, 0u);
    const SRecordedCall* backCall = log.Find(CONDUIT_CB_GetLayer, 0);
    EXPECT_EQ(backCall->bands[0].format, uint32_t(eQPF_24BitRGB));
    // Pixel bytes run blue, green, red, so fill=10,20,30 reads as 30, 20, 10. Pixel 7,5 is the
    // last of the 8 by 6 raster, which shows that the fill reaches the far corner.
    EXPECT_EQ(backCall->bands[0].Pixel(7, 5), Bytes({30, 20, 10}));
    EXPECT_FALSE(backCall->bands[1].attached) << "no transparency without alpha";

    const SLayerData& top = layers[1];
    EXPECT_STREQ(top.name, "Top");
    EXPECT_EQ(top.rect.left, 2);
    EXPECT_EQ(top.rect.bottom, 5);
    EXPECT_EQ(top.flags, 0) << "invisible";
    EXPECT_EQ(top.opacity, 128);
    EXPECT_EQ(top.blendMode, 255);
    EXPECT_EQ(top.color152, int32_t(0xFFFFFFFF)) << "no colour 152 without flag 151";
    // This value is 1 for a layer that carries alpha and 0 for one that does not, as the first
    // layer shows.
    EXPECT_EQ(top.value3216, 1u);
    // Read as a little-endian word, 0xFFFF0000 is the byte group 0, 0, 255, 255: nothing cut off
    // at the dark end or at the bright end.
    uint32_t open = 0;
    std::memcpy(&open, top.blendRanges, 4);
    EXPECT_EQ(open, 0xFFFF0000u) << "identity ranges";
    const SRecordedCall* topCall = log.Find(CONDUIT_CB_GetLayer, 1);
    // Pixel positions count from the layer's own corner. The rectangle 2,1 to 6,5 is 4 by 4, so
    // 3,3 is its last pixel.
    EXPECT_EQ(topCall->bands[0].Pixel(3, 3), Bytes({50, 100, 200}));
    EXPECT_EQ(topCall->bands[1].format, uint32_t(eQPF_8BitGrey));
    // The alpha leaves the colour band and travels as a separate 8-bit grey band.
    EXPECT_EQ(topCall->bands[1].Pixel(0, 0), Bytes({77}));
}

// One blend mode as the script gives it and as the record must carry it under the given state. The
// name is a bare pointer, so the string behind it has to outlive the test run.
struct SBlendCase {
    const char* name;
    State state;
    int modeIn;
    int modeOut;
};

class GraphicWriteBlendTest : public GraphicWriteLayerTest, public ::testing::WithParamInterface<SBlendCase> {};

TEST_P(GraphicWriteBlendTest, BlendModeGoesAsTheVersionAllows) {
    const SBlendCase& c = GetParam();
    // The script's version line is built from the same state the writer is made ready with, so
    // reading and writing agree on the version.
    ReadThenReady("nexa-layered " + std::to_string(c.state.nativeVersion) +
                      "\nheader w=2 h=2 bpp=24\nlayer kind=1 rect=0,0,2,2 fill=1,2,3 mode=" + std::to_string(c.modeIn) +
                      "\n",
                  c.state);
    const std::vector<SLayerData> layers = Layers(HandOut());
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].blendMode, c.modeOut);
}

// Modes 0 to 20 and 255, and 21, which no version knows.
std::vector<SBlendCase> BlendCases() {
    // The cases keep pointers into these strings, so the vector is static to outlive this
    // function. The reserve below is needed as well: growing the vector would move the strings and
    // could leave earlier pointers dangling. There are 23 modes (0 to 21, and 255) and two names
    // for each, so 46 places suffice.
    static std::vector<std::string> names;
    std::vector<int> modes;
    for (int mode = 0; mode <= 21; ++mode) modes.push_back(mode);
    modes.push_back(255);
    names.reserve(2 * modes.size());
    std::vector<SBlendCase> cases;
    for (int mode : modes) {
        // The unknown mode 21 falls back to 0 under both versions.
        const int known = mode == 21 ? 0 : mode;
        names.push_back("Version15Mode" + std::to_string(mode));
        cases.push_back({names.back().c_str(), kVersion15, mode, known});
        names.push_back("Version5Mode" + std::to_string(mode));
        // Version 5 has its own numbers for modes 17 to 20: they become 3 to 6, for example 17 -
        // 14 = 3 and 20 - 14 = 6. Their neighbours 16 and 255 pass unchanged.
        cases.push_back({names.back().c_str(), kVersion5, mode, known >= 17 && known <= 20 ? known - 14 : known});
    }
    return cases;
}

// The generator uses the case name as the test name, so names must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Modes, GraphicWriteBlendTest, ::testing::ValuesIn(BlendCases()),
                         [](const ::testing::TestParamInfo<SBlendCase>& info) { return std::string(info.param.name); });

// Styles go only when the parameters' native version is 10 or more.
TEST_F(GraphicWriteLayerTest, StylesGoFromVersionTen) {
    // The script stays at version 15 in every pass; only the state changes, so a difference in the
    // styles comes from the writer's parameters and not from the file that was read.
    const char* script = "nexa-layered 15\nheader w=2 h=2 bpp=24\nlayer kind=1 rect=0,0,2,2 fill=1,2,3 styles=1.0\n";
    // 10 is the lowest version that passes styles and 9 the one just below it, so the pair pins
    // the boundary.
    for (uint16_t version : {15, 10, 9}) {
        SCOPED_TRACE(version);
        ReadThenReady(script, State{version, 11, true, true, eGWM_Layered, false});
        const std::vector<SLayerData> layers = Layers(HandOut());
        ASSERT_EQ(layers.size(), 1u);
        // Styles that are not handed out leave the whole block zero, so a single non-zero byte is
        // enough to tell the two outcomes apart.
        const bool any = std::any_of(std::begin(layers[0].styles), std::end(layers[0].styles), [](uint8_t b) { return b; });
        EXPECT_EQ(any, version >= 10);
        // Each pass needs an empty document, or the check for exactly one layer would not hold.
        // The writer goes first because it works on the document; then both references to it are
        // released, and documentObject is queried again from the new one.
        writer.reset();
        document.Release();
        documentObject.Release();
        ASSERT_EQ(factories.CreateDocument(document.Slot()).Take(), 0);
        documentObject = CComQIPtr<IQGLGraphicDoc>(document.p);
    }
}

// 16-bit layers go as their high bytes unless 16 bits are kept.
TEST_F(GraphicWriteLayerTest, SixteenBitLayersNarrowUnlessKept) {
    ASSERT_EQ(document->SetSize(3, 2).Take(), 0);
    AddRasterLayer(eQOT_RasterLayer, Grey16(3, 2, 0x1234));
    // Grey is 0xAB00 and alpha 0xAB01 here, so both narrow to 0xAB.
    AddRasterLayer(eQOT_RasterLayer, Grey16(3, 2, 0xAB00, eQPF_16BitGreyAlpha));
    Ready();
    SEncodeLog narrow = HandOut();
    // Stops the test unless both asks succeeded, so the lookups below cannot dereference a null
    // call.
    ASSERT_EQ(Layers(narrow).size(), 2u);
    EXPECT_EQ(narrow.Find(CONDUIT_CB_GetLayer, 0)->bands[0].format, uint32_t(eQPF_8BitGrey));
    // Narrowing takes the high byte: 0x1234 becomes 0x12.
    EXPECT_EQ(narrow.Find(CONDUIT_CB_GetLayer, 0)->bands[0].Pixel(2, 1), Bytes({0x12}));
    const SRecordedCall* withAlpha = narrow.Find(CONDUIT_CB_GetLayer, 1);
    EXPECT_EQ(withAlpha->bands[0].Pixel(0, 0), Bytes({0xAB}));
    EXPECT_EQ(withAlpha->bands[1].format, uint32_t(eQPF_8BitGrey));
    EXPECT_EQ(withAlpha->bands[1].Pixel(0, 0), Bytes({0xAB})) << "the alpha's high byte";
    EXPECT_EQ(withAlpha->As<SLayerData>().value3216, 1u);

    // The same document is used again with a new writer, since whether 16 bits are kept is part of
    // the state given to Ready.
    writer.reset();
    Ready(State{15, 11, true, true, eGWM_Layered, true});
    SEncodeLog kept = HandOut();
    EXPECT_EQ(kept.Find(CONDUIT_CB_GetLayer, 0)->bands[0].format, uint32_t(eQPF_16BitGrey));
    // The kept sample 0x1234 lies in memory low byte first.
    EXPECT_EQ(kept.Find(CONDUIT_CB_GetLayer, 0)->bands[0].Pixel(0, 0), Bytes({0x34, 0x12}));
}

// A reused record keeps what the filler does not own; its bands and both
// flag bits are the filler's again. A record of another size is cleared.
TEST_F(GraphicWriteLayerTest, ReusedRecordsKeepOnlyWhatTheFillerDoesNotOwn) {
    ReadThenReady(R"(nexa-layered 15
header w=4 h=4 bpp=24
layer kind=1 name=Shown rect=0,0,4,4 fill=9,9,9 alpha=10
layer kind=1 name=Hidden rect=0,0,2,2 fill=1,1,1 flags=0
)");
    auto layer = std::make_unique<SLayerData>();
    // The size marks the record as one to reuse. Without it the writer would treat the record as
    // wrongly sized and clear it, and the fields planted below would prove nothing.
    layer->size = SLayerData::kSize;
    ASSERT_EQ(writer->GetLayer(layer.get()).Take(), 0);
    EXPECT_TRUE(layer->alpha.IsAttached());
    // Plants leftovers between two asks, with no FreeLayer in between: a field the raster filler
    // leaves alone, and a mask flag and mask band it must take back although the next layer has no
    // mask.
    layer->flag143 = 99;
    layer->flags |= kLayerHasMask;
    CRowIteratorBands stale;
    ASSERT_EQ(stale.CreateGreyscale(1, 1).Take(), 0);
    layer->mask = stale;
    ASSERT_EQ(writer->GetLayer(layer.get()).Take(), 0);
    EXPECT_STREQ(layer->name, "Hidden");
    EXPECT_EQ(layer->flags, 0) << "visible and mask bits are the filler's";
    EXPECT_EQ(layer->flag143, 99) << "not the raster filler's field";
    EXPECT_FALSE(layer->alpha.IsAttached()) << "the last layer's band is not handed out again";
    EXPECT_FALSE(layer->mask.IsAttached());
    // The image is the second layer's 2 by 2 raster, not the 4 by 4 one the record held before.
    EXPECT_EQ(layer->image.GetWidth(), 2);
    EXPECT_EQ(writer->FreeLayer(layer.get()).Take(), 0);

    // Both layers have been handed out, so the index must go back to 0 for the next ask to find
    // "Shown".
    ASSERT_EQ(writer->ResetLayerEnumeration().Take(), 0);
    auto garbage = std::make_unique<SLayerData>();
    // Overwrites the whole record, the pointers inside its bands included. The size is set
    // afterwards, to a value that is not kSize, so the writer has to clear the record without
    // following or releasing any of those pointers.
    std::memset(static_cast<void*>(garbage.get()), 0xAB, sizeof *garbage);
    garbage->size = 12;
    ASSERT_EQ(writer->GetLayer(garbage.get()).Take(), 0);
    EXPECT_EQ(garbage->size, SLayerData::kSize);
    EXPECT_STREQ(garbage->name, "Shown");
    EXPECT_EQ(garbage->flag143, 0);
    EXPECT_EQ(garbage->childCount, 0u);
    EXPECT_EQ(garbage->kind7.raster120, nullptr);
    EXPECT_EQ(writer->FreeLayer(garbage.get()).Take(), 0);
}

// The split of a layer with alpha takes the last split's rasters again only
// once the module let them go: bands a module still holds never change.
TEST_F(GraphicWriteLayerTest, HeldBandsAreNeverTakenForTheNextSplit) {
    // Each layer has its own colour and alpha, so a band overwritten by a later split shows whose
    // data it now holds.
    ReadThenReady(R"(nexa-layered 15
header w=3 h=2 bpp=24
layer kind=1 rect=0,0,3,2 fill=1,2,3 alpha=11
layer kind=1 rect=0,0,3,2 fill=4,5,6 alpha=22
layer kind=1 rect=0,0,3,2 fill=7,8,9 alpha=33
)");
    auto first = std::make_unique<SLayerData>(), second = std::make_unique<SLayerData>();
    ASSERT_EQ(writer->GetLayer(first.get()).Take(), 0);
    // If this split took the first one's rasters, the alpha read below would be 22 instead of 11.
    ASSERT_EQ(writer->GetLayer(second.get()).Take(), 0);  // the first is still held
    const BYTE* row = nullptr;
    ASSERT_EQ(first->alpha.GetRow(row, 1).Take(), 0);
    EXPECT_EQ(row[2], 11);
    first->alpha.ReleaseRow(1);
    // Only the second record is let go, so the third layer may use that record's rasters but not
    // the first's.
    ASSERT_EQ(writer->FreeLayer(second.get()).Take(), 0);
    ASSERT_EQ(writer->GetLayer(second.get()).Take(), 0);  // into the second's rasters, now let go
    ASSERT_EQ(second->alpha.GetRow(row, 0).Take(), 0);
    EXPECT_EQ(row[0], 33);
    second->alpha.ReleaseRow(0);
    // Checked after all three splits. Blue comes first in memory, so fill=1,2,3 starts with 3; a 9
    // would mean that the third layer had been written over it.
    ASSERT_EQ(first->image.GetRow(row, 0).Take(), 0);
    EXPECT_EQ(row[0], 3) << "the first layer's colour as it was";
    first->image.ReleaseRow(0);
    EXPECT_EQ(writer->FreeLayer(first.get()).Take(), 0);
    EXPECT_EQ(writer->FreeLayer(second.get()).Take(), 0);
}

// Asks past the count, before the set-up, with null or wrongly sized
// records: codes, never memory outside the document.
TEST_F(GraphicWriteLayerTest, RefusedAsksGetTheirCodes) {
    // This conduit is never made ready. Asking for a layer is refused, with or without a record,
    // but resetting the enumeration succeeds.
    CLayerReadyConduit unready;
    SEncodeLog before;
    PlayEncodeScript("layer\nlayer null\nreset\n", unready.GetConduit(), before);
    EXPECT_EQ(before.Find(CONDUIT_CB_GetLayer, 0)->result, QERR::InvalidArgument);
    EXPECT_EQ(before.Find(CONDUIT_CB_GetLayer, 1)->result, QERR::InvalidArgument);
    EXPECT_EQ(before.Find(CONDUIT_CB_ResetLayerEnumeration)->result, 0);

    ReadThenReady("nexa-layered 15\nheader w=2 h=2 bpp=24\nlayer kind=1 rect=0,0,2,2 fill=1,2,3\n");
    // A layer line without "keep" is followed by a free of its own, which sets the numbering
    // below. FreeLayer call 0 is free=3224, calls 1 and 2 belong to the two plain layer lines,
    // call 3 is free=7 and call 4 the plain free. The asks count separately: 0 is kept, 1 and 2
    // run past the end, 3 follows the reset and 4 passes null.
    SEncodeLog log = HandOut("layer keep\nfree free=3224\nlayer\nlayer\nreset\nlayer size=0 keep\nfree free=7\nfree\nlayer null\n");
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 0)->result, 0);
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 1)->result, QERR::MissingHostInterface);
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 2)->result, QERR::MissingHostInterface) << "the index stays advanced";
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 3)->result, 0) << "reset delivers layer 0 again";
    EXPECT_EQ(log.Find(CONDUIT_CB_FreeLayer, 3)->result, QERR::InvalidArgument) << "a record of another size";
    EXPECT_EQ(log.Find(CONDUIT_CB_FreeLayer, 4)->result, 0);
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 4)->result, QERR::InvalidArgument);
    EXPECT_EQ(writer->FreeLayer(nullptr).Take(), QERR::InvalidArgument);
    // The document holds one layer, so -1 and 1 are the nearest indices outside it on either side.
    // A refused ask must leave the out pointer as it was, which the last check confirms.
    IQGLGraphicDoc* none = nullptr;
    EXPECT_EQ(writer->GetLayerObject(-1, &none).Take(), QERR::MissingHostInterface);
    EXPECT_EQ(writer->GetLayerObject(1, &none).Take(), QERR::MissingHostInterface);
    EXPECT_EQ(writer->GetLayerObject(0, nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(none, nullptr);
}

// The old layer list counts and hands out layers but not masks; the new
// one hands a mask to its filler.
TEST_F(GraphicWriteLayerTest, LayerListsCountMasksAsTheirRuleSays) {
    ASSERT_EQ(document->SetSize(2, 2).Take(), 0);
    auto grey = [] {
        auto* raster = new CRowIteratorBands();
        raster->CreateGreyscale(2, 2).Take();
        return raster;
    };
    // The mask sits between two raster layers, so skipping it moves the top layer from index 2 to
    // index 1, and a wrong count cannot pass by chance.
    AddRasterLayer(eQOT_RasterLayer, grey());
    CComPtr<IQGLGraphicDoc> mask = AddRasterLayer(eQOT_MaskLayer, grey());
    CComPtr<IQGLGraphicDoc> top = AddRasterLayer(eQOT_RasterLayer, grey());
    top->SetName(CString(u"Top"));
    document->SetActiveLayer(top).Take();

    Ready(kVersion5);
    EXPECT_EQ(writer->GetLayerCount(), 2);
    CComPtr<IQGLGraphicDoc> second;
    // The old list numbers the top layer 1, while the active index below is 2 for the same layer;
    // under this state the two numberings must not be mixed.
    ASSERT_EQ(writer->GetLayerObject(1, second.Slot()).Take(), 0);
    EXPECT_EQ(second.p, top.p) << "the mask is skipped";
    EXPECT_EQ(writer->GetActiveLayerIndex(), 2) << "the layer enumerator's own index, masks included";

    writer.reset();
    Ready(kVersion15);
    EXPECT_EQ(writer->GetLayerCount(), 3);
    SEncodeLog log = HandOut();
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 1)->result, 0);
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 1)->As<SLayerData>().kind, LAYER_MASK);
    // Without an active layer the index falls back to 0, which is also the index of the first
    // layer.
    document->SetActiveLayer(nullptr).Take();
    EXPECT_EQ(writer->GetActiveLayerIndex(), 0);
}

// A type-40 layer carries its frame type in the name above version 10.
TEST_F(GraphicWriteLayerTest, FrameLayersNameTheirFrameTypeAboveVersionTen) {
    CComPtr<IQGLGraphicDoc> frame = AddRasterLayer(eQOT_LayerKind8, nullptr);
    frame->SetName(CString(u"Frame"));
    CComQIPtr<IQGLFrame>(frame.p)->SetFrameValue(3);
    CComQIPtr<IQGLLayer> li(frame.p);
    // Only the file version differs between the passes; the native version stays 15. At 11 the
    // frame value 3 set above is appended to the name, and at 10 the name stays bare.
    for (const auto& [fileVersion, expected] : {std::pair{11u, "Frame FRAMETYPE:3"}, std::pair{10u, "Frame"}}) {
        Ready(State{15, fileVersion, true, true, eGWM_Layered, false});
        auto layer = std::make_unique<SLayerData>();
        // Calls the name filler alone, so the result does not depend on the rest of GetLayer or on
        // the layer having no raster.
        EXPECT_EQ(writer->FillLayerNames(layer.get(), li, frame).Take(), 0);
        EXPECT_STREQ(layer->name, expected);
    }
}

// Merged writing hands out the composite as the same one layer each time.
TEST_F(GraphicWriteLayerTest, MergedWritingRepeatsTheCompositeLayer) {
    testsupport::LinkModuleResources();
    // The document gets a size but no layers, so whatever is handed out can only come from the
    // composite.
    ASSERT_EQ(document->SetSize(5, 3).Take(), 0);
    Ready(State{15, 11, true, true, eGWM_Merged, false});
    EXPECT_EQ(HandOut("layer\n").Find(CONDUIT_CB_GetLayer)->result, QERR::InvalidArgument) << "no composite";
    CRowIteratorBands composite;
    const CColorRef red(255, 0, 0);
    ASSERT_EQ(composite.Create(5, 3, eQPF_24BitRGB, &red).Take(), 0);
    writer->SetComposite(composite);
    // Asks twice by explicit lines: a "layers" walk goes on until it meets a code, and merged
    // writing gives none once the composite is set.
    SEncodeLog log = HandOut("layer\nlayer\n");
    const std::vector<SLayerData> layers = Layers(log);
    ASSERT_EQ(layers.size(), 2u);
    for (const SLayerData& layer : layers) {
        EXPECT_STREQ(layer.name, layers[0].name);
        EXPECT_GT(std::strlen(layer.name), 0u);
        EXPECT_EQ(layer.rect.right, 5);
        EXPECT_EQ(layer.rect2.bottom, 3);
        EXPECT_EQ(layer.flags, kLayerVisible);
        EXPECT_EQ(layer.opacity, 255);
        uint32_t last = 0;
        // Offset 36 is the last of the ten four-byte groups, so this shows that the identity
        // ranges fill the block to its end.
        std::memcpy(&last, layer.blendRanges + 36, 4);
        EXPECT_EQ(last, 0xFFFF0000u);
    }
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, 1)->bands[0].Pixel(4, 2), Bytes({0, 0, 255}));
}

// One way for the host to misbehave, and what the walk must then give. The turn is a plain
// function pointer, so only lambdas without captures fit. Where nothing is delivered, the opacity
// is not looked at.
struct SHostileCase {
    const char* name;
    void (*turn)(SHostHostility&);
    int delivered;      // layers handed out before the first code
    int finalCode;      // the code that ends the walk
    uint8_t opacity;    // of the first layer
    bool oldLayerList = false;
};

class GraphicWriteHostileTest : public GraphicWriteLayerTest, public ::testing::WithParamInterface<SHostileCase> {};

// Hostile counts and failing host operations give codes or clamped values.
TEST_P(GraphicWriteHostileTest, HostileAnswersGiveCodesOrClamps) {
    const SHostileCase& c = GetParam();
    // The document is read while the host still behaves, so both layers are complete before any
    // answer turns false.
    ASSERT_EQ(Read("nexa-layered 15\nheader w=3 h=3 bpp=24\nlayer kind=1 name=One rect=0,0,3,3 fill=1,2,3 opacity=128\n"
                   "layer kind=1 name=Two rect=0,0,3,3 fill=4,5,6\n"),
              0);
    conduit.reset();
    // Turned on before Ready, so the writer's set-up meets the hostile answers as well as the asks
    // that follow.
    c.turn(HostHostility());
    Ready(c.oldLayerList ? kVersion5 : kVersion15);
    const SEncodeLog log = HandOut();
    const std::vector<SLayerData> layers = Layers(log);
    ASSERT_EQ(int(layers.size()), c.delivered);
    // All asks before this one succeeded, so the index equal to the delivered count is the first
    // that failed.
    EXPECT_EQ(log.Find(CONDUIT_CB_GetLayer, size_t(c.delivered))->result, c.finalCode);
    if (!layers.empty()) {
        EXPECT_EQ(layers[0].opacity, c.opacity);
        EXPECT_EQ(layers[0].value3220, 0u);
    }
}

// 148 also ends the walks in which both layers arrived, so the delivered count is what tells a
// failure from a normal end. The document holds two layers: a bias of 5 claims 7, and the third
// ask must still stop; a bias of -100 gives -98, and nothing may be delivered. Opacity is held
// between 0 and 1 before scaling: 1e300 gives 255, -3 gives 0, and not-a-number also gives 0. The
// last case uses the old layer list.
const SHostileCase kHostileCases[] = {
    {"CountsMoreThanItHolds", [](SHostHostility& h) { h.enumeratorCountBias = 5; }, 2, 148, 128},
    {"CountsBelowZero", [](SHostHostility& h) { h.enumeratorCountBias = -100; }, 0, 148, 0},
    {"ItemsFail", [](SHostHostility& h) { h.failGetAt = true; }, 0, 148, 0},
    {"RastersFail", [](SHostHostility& h) { h.failRaster = true; }, 2, 148, 128},
    {"PropertiesFail", [](SHostHostility& h) { h.failProperties = true; }, 2, 148, 128},
    {"OpacityNotANumber", [](SHostHostility& h) { h.opacityOverride = true; h.opacity = std::nan(""); }, 2, 148, 0},
    {"OpacityAboveOne", [](SHostHostility& h) { h.opacityOverride = true; h.opacity = 1e300; }, 2, 148, 255},
    {"OpacityBelowZero", [](SHostHostility& h) { h.opacityOverride = true; h.opacity = -3.0; }, 2, 148, 0},
    {"ChildCountLies", [](SHostHostility& h) { h.childCountBias = 9; }, 2, 148, 128, true},
};

INSTANTIATE_TEST_SUITE_P(Host, GraphicWriteHostileTest, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<SHostileCase>& info) { return std::string(info.param.name); });

}  // namespace
