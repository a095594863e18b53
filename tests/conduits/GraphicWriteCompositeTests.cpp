// What the module takes of the composite through the callback table:
// palettes (grey, indexed, none, each reference balanced), composite rasters
// and DIBs with and without their alpha, 16-bit composites reduced only in
// the module's copies, the header and its conduit flags.
#include <cstring>
#include "GraphicWriteTestSupport.h"

namespace {

using gwtest::DocumentBuilder;
using GraphicWriteComposite = gwtest::GraphicWriteTest;

// The callbacks as a module finds them, by raw offset.
template <uint32_t I, class... Args>
QiroErrorCode Call(CGraphicWriteConduit& conduit, Args... args) {
    SConduit* record = conduit.GetConduit();
    // The slot address is worked out by hand: the table begins 40 bytes into the record and each
    // slot takes 8 bytes, so index 3 is read at byte 64. This needs 8-byte pointers. The cast
    // hides the slot's real type from the compiler, so the signature rests entirely on
    // ConduitCallbackOf<I>.
    auto callback = reinterpret_cast<typename ConduitCallbackOf<I>::type>(
        *reinterpret_cast<PFNConduitCallback*>(reinterpret_cast<uint8_t*>(record) + 40 + 8 * I));
    return callback(record->Handle(), args...).Take();
}

// Runs setup and preparation in the constructor, so a test body starts with a conduit whose
// callbacks can be called. Googletest's ASSERT macros can't be used in a constructor, hence
// EXPECT: a failed preparation is reported, but the test body still runs on.
struct SPrepared {
    gwtest::CPreparingConduit conduit;
    CEncodeParmsHolder parms;
    SPrepared(CFileFormat& list, CHostDocumentFactories& factories, IQGLGraphic* document, uint32_t format,
              uint16_t version = 15)
        : parms(EQiroFileFormats(format)) {
        // The version has to be in the parameters before SetUpAndPrepare receives them; the 16-bit
        // test relies on 7 and 9 giving different results.
        parms->version = version;
        EXPECT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), document, factories.Objects(), false).Take(), 0);
    }
    SGraphicAttributes Header() {
        SGraphicAttributes header{};
        // The callback refuses a record whose size field is wrong, so the size is set before the
        // call.
        header.size = SGraphicAttributes::kSize;
        EXPECT_EQ(Call<CONDUIT_CB_GetGraphicAttributes>(conduit, &header), 0);
        return header;
    }
};

TEST_F(GraphicWriteComposite, PaletteByDocumentFormat) {
    struct Case {
        const char* name;
        EQPixelFormat format;
        int hostColours;
        uint32_t count;
        RGBQUAD last;
    } cases[] = {
        {"grey", eQPF_8BitGrey, 0, 256, {255, 255, 255, 0}},
        {"indexed", eQPF_8BitIndexed, 40, 40, {39, 216, 117, 0}},
        {"RGB", eQPF_24BitRGB, 0, 0, {}},
    };
    for (const Case& c : cases) {
        DocumentBuilder doc(factories, 8, 6, c.format);
        // The grey case sets no colours here, yet 256 entries are expected back; its palette
        // doesn't depend on one given by the test.
        if (c.hostColours) doc.Palette(c.hostColours);
        // The indexed document gets a 24-bit layer, so its 40 entries can't come from the format
        // of this layer.
        doc.AddRaster(c.format == eQPF_8BitGrey ? eQPF_8BitGrey : eQPF_24BitRGB);
        doc.AddRaster();
        SPrepared save(list, factories, doc.document, 45);
        SPaletteData palette{};
        EXPECT_EQ(Call<CONDUIT_CB_GetPalette>(save.conduit, &palette), QERR::InvalidArgument) << "size 0";
        palette.size = SPaletteData::kSize;
        ASSERT_EQ(Call<CONDUIT_CB_GetPalette>(save.conduit, &palette), 0) << c.name;
        EXPECT_EQ(palette.count, c.count) << c.name;
        if (c.count == 0) {
            EXPECT_EQ(palette.block, nullptr) << c.name;
        } else {
            ASSERT_NE(palette.block, nullptr) << c.name;
            // Between lock and unlock there are EXPECT checks only: a failing ASSERT would return
            // early and leave the block locked.
            const auto* entries = static_cast<const RGBQUAD*>(_QMM_GlobalLock(palette.block, __FILE__, __LINE__));
            // Checking the last entry shows the table is filled to its end. For 40 colours that is
            // entry 39, in RGBQUAD order blue 39, green 216, red 117.
            EXPECT_EQ(std::memcmp(&entries[c.count - 1], &c.last, 4), 0) << c.name;
            _QMM_GlobalUnlock(palette.block, __FILE__, __LINE__);
            // A second call replaces the conduit's block; the first record stays valid.
            SPaletteData again{};
            again.size = SPaletteData::kSize;
            ASSERT_EQ(Call<CONDUIT_CB_GetPalette>(save.conduit, &again), 0);
            EXPECT_FALSE(palette.block->IsFreed()) << c.name;
            // Each successful GetPalette is paired with one FreePalette on the same record. This
            // one releases the second record; the first is released after the branch, which also
            // covers the RGB case, where the block is null and freeing must still succeed.
            EXPECT_EQ(Call<CONDUIT_CB_FreePalette>(save.conduit, &again), 0);
        }
        EXPECT_EQ(Call<CONDUIT_CB_FreePalette>(save.conduit, &palette), 0);
        const SPaletteData cleared{};
        // Because the size goes back to 0 as well, a freed record must have its size set again
        // before it is passed to GetPalette.
        EXPECT_EQ(std::memcmp(&palette, &cleared, sizeof palette), 0) << "the size is cleared too";
    }
}

// A multi-layer native save hands an opaque alpha out whole; composite mode 1
// (a PNG keeping its alpha apart) drops it.
TEST_F(GraphicWriteComposite, OpaqueAlphaByCompositeMode) {
    struct Case {
        const char* name;
        uint32_t format;
        uint16_t version;
        ECompositeMode mode;
        bool alphaPixels;
    } cases[] = {{"mode 2", 45, 15, eCM_SeparateAlpha, true}, {"mode 1, colour and alpha apart", 42, 0, eCM_Composite, false}};
    for (const Case& c : cases) {
        DocumentBuilder doc(factories);
        doc.AddRaster();
        doc.AddRaster(eQPF_24BitRGB, 90);
        SPrepared save(list, factories, doc.document, c.format, c.version);
        // The alpha expectations below only mean something in the intended mode, so a wrong mode
        // ends the test here.
        ASSERT_EQ(save.conduit.CompositeMode(), c.mode) << c.name;
        CRowIteratorBands image, alpha;
        ASSERT_EQ(Call<CONDUIT_CB_GetCompositeImageWithAlpha>(save.conduit, &image, &alpha), 0) << c.name;
        EXPECT_TRUE(image.IsAttached()) << c.name;
        // The graphics library has no view of an empty rectangle: no pixels is no alpha.
        EXPECT_EQ(alpha.IsAttached() && alpha.GetWidth() > 0, c.alphaPixels) << c.name;
        QMMBlock dib, alphaDib;
        ASSERT_EQ(Call<CONDUIT_CB_GetCompositeDibWithAlpha>(save.conduit, &dib, &alphaDib), 0) << c.name;
        EXPECT_NE(dib, QMM_NULL) << c.name;
        // The DIB call reports a missing alpha as a null block, while the raster call may leave a
        // raster attached with width 0, so the two need different checks.
        EXPECT_EQ(alphaDib != QMM_NULL, c.alphaPixels) << c.name;
        QMMBlock plain;
        ASSERT_EQ(Call<CONDUIT_CB_GetCompositeDib>(save.conduit, &plain), 0);
        ASSERT_NE(plain, QMM_NULL);
        const auto* header = static_cast<const BITMAPINFOHEADER*>(_QMM_GlobalLock(plain, __FILE__, __LINE__));
        EXPECT_EQ(header->biWidth, 8) << c.name;
        // The plain DIB stays at 24 bits in both modes, so an alpha that exists is not folded into
        // a 32-bit image.
        EXPECT_EQ(header->biBitCount, 24) << c.name;
        _QMM_GlobalUnlock(plain, __FILE__, __LINE__);
    }
}

// A 48-bit document without keep-16-bits: the module's copies and the
// header it is told have 8 bits a channel; the conduit's composite keeps 16.
TEST_F(GraphicWriteComposite, SixteenBitsReducedOnlyForTheModule) {
    for (const bool keep : {false, true}) {
        DocumentBuilder doc(factories, 8, 6, eQPF_48BitRGB);
        doc.AddRaster(eQPF_48BitRGB, 3);
        // Format and document are the same in both rounds; version 9 keeps 16 bits a channel and
        // version 7 does not, as the next check confirms.
        SPrepared save(list, factories, doc.document, 45, keep ? 9 : 7);
        ASSERT_EQ(save.conduit.KeepsSixteenBits(), keep);
        ASSERT_EQ(save.conduit.Composite()->GetPixelFormat(), eQPF_48BitRGB) << "the one layer is the composite";
        const SGraphicAttributes header = save.Header();
        EXPECT_EQ(header.bitsPerPixel, keep ? 48 : 24) << keep;
        EXPECT_EQ(header.bitsPerPixel2, 48) << "only +32 is halved";
        EXPECT_EQ(header.planes, 1);
        // This is the conduit's own header, not the copy that save.Header() fetched through the
        // callback. With version 7 the copy says 24 while this one still says 48.
        EXPECT_EQ(save.conduit.Header()->bitsPerPixel, 48) << "the conduit's header keeps its value";
        CRowIteratorBands image, alpha;
        ASSERT_EQ(Call<CONDUIT_CB_GetCompositeImageWithAlpha>(save.conduit, &image, &alpha), 0);
        EXPECT_EQ(image.GetPixelFormat(), keep ? eQPF_48BitRGB : eQPF_24BitRGB) << keep;
        EXPECT_EQ(save.conduit.Composite()->GetPixelFormat(), eQPF_48BitRGB);
        CRowIteratorBands whole;
        ASSERT_EQ(Call<CONDUIT_CB_GetCompositeImage>(save.conduit, &whole), 0);
        EXPECT_EQ(whole.GetPixelFormat(), eQPF_48BitRGB) << "the composite as it is";
        QMMBlock dib, alphaDib;
        // This call must stay last. With version 7 it changes the conduit's composite from 48 to
        // 24 bits, so the checks above that expect 48 would fail if they ran after it.
        ASSERT_EQ(Call<CONDUIT_CB_GetCompositeDibWithAlpha>(save.conduit, &dib, &alphaDib), 0);
        EXPECT_EQ(save.conduit.Composite()->GetPixelFormat(), keep ? eQPF_48BitRGB : eQPF_24BitRGB)
            << "the DIB road reduces the conduit's own composite";
    }
}

TEST_F(GraphicWriteComposite, HeaderAndConduitFlags) {
    DocumentBuilder doc(factories);
    doc.GiveStyles(doc.AddRaster());
    doc.AddRaster();
    SThumbnailSpecs specs{};
    specs.dib.size = SDibSpecs::kSize;
    CEncodeParmsHolder parms{QFF_LUM};
    parms->version = 9;
    gwtest::CPreparingConduit conduit;
    ASSERT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), doc.document, factories.Objects(), false, &specs).Take(), 0);
    // Two layers were added, so the count of 1 expected below comes from merged writing and not
    // from the document.
    ASSERT_EQ(conduit.WriteMode(), eGWM_Merged);
    SGraphicAttributes header{};
    header.size = 79;
    EXPECT_EQ(Call<CONDUIT_CB_GetGraphicAttributes>(conduit, &header), QERR::InvalidArgument);
    EXPECT_EQ(header.size, 79u) << "a refused record is not touched";
    header.size = SGraphicAttributes::kSize;
    ASSERT_EQ(Call<CONDUIT_CB_GetGraphicAttributes>(conduit, &header), 0);
    EXPECT_EQ(header.layerCount, 1u) << "merged writing has one layer";
    EXPECT_EQ(header.activeLayer, 0u);
    // One styled layer out of two is enough for eLFF_Styles, and the flag survives merging. The
    // thumbnail flag goes with the specs passed to SetUpAndPrepare.
    const uint32_t expected = eLFF_Raster | eLFF_Styles | eGCF_Thumbnail | eGCF_Composite | eGCF_SeparateAlpha;
    EXPECT_EQ(header.conduitFlags, expected) << "an opaque bottom layer: no opaque-alpha flag";
    // A transparent bottom layer, extras, a selection's absence and an alpha channel.
    CComPtr<IQGLGraphicDoc> channel;
    factories.CreateObject(eQOT_AlphaChannel, channel.Slot()).Take();
    doc.document->AddAlphaChannel(channel, -1).Take();
    HostSetDocumentExtras(doc.document, true);
    // The channel and the extras were added after preparation and still show up, so these flags
    // follow the document's present state. Exactly two bits join the earlier set.
    EXPECT_EQ(conduit.GetConduitFlags(nullptr), expected | eLFF_DocumentExtras | eGCF_AlphaChannels);
    EXPECT_TRUE(conduit.HasThumbnailSpecs());
}

// Query callbacks answer the conduit's state; a bad handle answers false.
TEST_F(GraphicWriteComposite, QueryCallbacks) {
    DocumentBuilder doc(factories);
    doc.Add(eQOT_LayerKind3);
    CEncodeParmsHolder parms{QFF_WMF};
    parms->vector = 1;
    gwtest::CPreparingConduit conduit;
    ASSERT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), doc.document, factories.Objects(), false).Take(), 0);
    SConduit* record = conduit.GetConduit();
    // These callbacks return a plain bool instead of an error code, so Call doesn't fit them and
    // the slot is cast here.
    const auto query = [&](uint32_t index) {
        auto callback = reinterpret_cast<bool (*)(CONDUIT_HANDLE)>(record->callbacks[index]);
        return callback(record->Handle());
    };
    EXPECT_FALSE(query(CONDUIT_CB_IsVornelDataOnly));
    EXPECT_FALSE(query(CONDUIT_CB_HasThumbnailSpecs));
    EXPECT_TRUE(query(CONDUIT_CB_WantsCompositeImage));
    EXPECT_TRUE(query(CONDUIT_CB_IsVectorExport));
    EXPECT_FALSE(query(CONDUIT_CB_HasHighBitDepthLayer));
    // Only vector layers: nothing to hand as a raster, the merged image on the alpha road.
    CRowIteratorBands image, alpha;
    // Success doesn't promise pixels: the code is 0 while the raster stays unattached, so a caller
    // has to test IsAttached.
    EXPECT_EQ(Call<CONDUIT_CB_GetCompositeImage>(conduit, &image), 0);
    EXPECT_FALSE(image.IsAttached());
    EXPECT_EQ(Call<CONDUIT_CB_GetCompositeImageWithAlpha>(conduit, &image, &alpha), 0);
    EXPECT_TRUE(image.IsAttached());
    // IsVectorExport answered true for the real handle above, so a false here can only come from
    // the handle being rejected. The bad handle points at real memory, which lets the callback
    // inspect it without faulting.
    auto bad = reinterpret_cast<bool (*)(CONDUIT_HANDLE)>(record->callbacks[CONDUIT_CB_IsVectorExport]);
    uint32_t wrongTag[4] = {};
    EXPECT_FALSE(bad(wrongTag));
}

}  // namespace
