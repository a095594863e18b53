// The graphic write conduit's set-ups and preparation: refusals, the
// native-version map, header, grid and guides, the single-layer shortcut
// (and when it must not be taken), indexed depth, a merged image that does
// not come, and the data-only set-up.
#include <cstring>
#include "GraphicWriteTestSupport.h"
#include "imaging/Compositor/Compositor.h"

namespace {

using gwtest::DocumentBuilder;
using GraphicWriteSetUp = gwtest::GraphicWriteTest;

// Copies the rows top to bottom into one buffer, each at its full stored length, and releases each
// row once it is copied. The width is not part of the result, so a caller that cares about it has
// to compare it separately.
std::vector<BYTE> Bytes(const CRowIterator& image) {
    std::vector<BYTE> out;
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        EXPECT_EQ(image.GetRow(row, y).Take(), 0);
        out.insert(out.end(), row, row + image.GetBytesPerRow());
        image.ReleaseRow(y);
    }
    return out;
}

// Two raster layers (one 16-bit, blended) and a group of a layer and its mask.
void Build(DocumentBuilder& doc) {
    doc.AddRaster();
    // A high-depth layer with a non-normal blend mode gives the queries on depth and blending
    // something to find; the group below does the same for the group check.
    doc.SetBlendMode(doc.AddRaster(eQPF_48BitRGB, 3), 3);
    CComPtr<IQGLGraphicDoc> group = doc.Add(eQOT_LayerGroup);
    doc.AddRaster(eQPF_24BitRGB, 60, group);
    doc.Add(eQOT_MaskLayer, gwtest::Solid(8, 6, eQPF_8BitGrey, 200), group);
}

TEST_F(GraphicWriteSetUp, InitializeRefusesWhatItCannotUse) {
    DocumentBuilder doc(factories);
    doc.AddRaster();
    DocumentBuilder empty(factories);
    CEncodeParmsHolder parms{QFF_LUM}, shortParms{QFF_LUM};
    // The holder is otherwise valid, so this one changed field is the only ground for refusing it.
    shortParms->size = 1887;
    // Each row spoils exactly one argument and keeps the others usable, so a refusal points to a
    // single check.
    struct Case {
        const char* name;
        CFileFormat* list;
        SEncodeParms* parms;
        IQGLGraphic* document;
        VQGLObjectFactory* factory;
    } cases[] = {
        {"no list", nullptr, parms.Get(), doc.document, factories.Objects()},
        {"no parameters", &list, nullptr, doc.document, factories.Objects()},
        {"parameters of 1887 bytes", &list, shortParms.Get(), doc.document, factories.Objects()},
        {"no document", &list, parms.Get(), nullptr, factories.Objects()},
        {"no factory", &list, parms.Get(), doc.document, nullptr},
        {"a document without layers", &list, parms.Get(), empty.document, factories.Objects()},
    };
    for (const Case& c : cases) {
        CGraphicWriteConduit conduit;
        EXPECT_EQ(conduit.Initialize(c.list, c.parms, c.document, c.factory, nullptr, nullptr, true, true).Take(),
                  QERR::InvalidArgument)
            << c.name;
        // A second, untouched conduit is used so that nothing left by the first refusal can
        // influence the vornel set-up.
        CGraphicWriteConduit vornel;
        EXPECT_EQ(vornel.InitializeVornel(c.list, c.parms, c.document, c.factory, nullptr, nullptr).Take(),
                  QERR::InvalidArgument)
            << c.name;
    }
    // The arguments are checked before anything is asked, so a refused save shows no box.
    EXPECT_TRUE(gwtest::ShownBoxes().empty());
}

// Format 45's native versions to file versions, with the markers and the layer list.
TEST_F(GraphicWriteSetUp, NativeVersionMap) {
    // For format 45 the tested versions 5 to 10 map to the version less 4, so 8 gives 4. Version
    // 11 shares 6 with version 10, then 12 gives 8 and 15 gives 11. Version 16 falls outside the
    // map and gives 0 with no new blend modes, yet keeps the new list. Format 19 gives 8 whatever
    // its version, and format 2 gives 0 with the version-five marker set even at version 9.
    struct Case {
        uint32_t format;
        uint16_t version;
        ENativeFileVersion file;
        bool marker5, newBlendModes, newList;
    } cases[] = {
        {45, 3, 0, false, false, false},  {45, 4, 0, false, false, false}, {45, 5, 1, true, false, false},
        {45, 6, 2, false, true, true},    {45, 7, 3, false, true, true},   {45, 8, 4, false, true, true},
        {45, 10, 6, false, true, true},   {45, 11, 6, false, true, true},  {45, 12, 8, false, true, true},
        {45, 15, 11, false, true, true},  {45, 16, 0, false, false, true}, {19, 5, 8, false, true, false},
        {19, 15, 8, false, true, false},  {2, 5, 0, true, false, false},   {2, 9, 0, true, false, false},
        {53, 9, 0, false, false, false},
    };
    for (const Case& c : cases) {
        DocumentBuilder doc(factories);
        doc.AddRaster();
        CEncodeParmsHolder parms{EQiroFileFormats(c.format)};
        parms->version = c.version;
        gwtest::CPreparingConduit conduit;
        ASSERT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), doc.document, factories.Objects(), false).Take(), 0);
        const std::string at = std::to_string(c.format) + " v" + std::to_string(c.version);
        EXPECT_EQ(conduit.NativeFileVersion(), c.file) << at;
        EXPECT_EQ(conduit.VersionFiveMarker(), c.marker5) << at;
        EXPECT_EQ(conduit.NewBlendModesAllowed(), c.newBlendModes) << at;
        EXPECT_EQ(conduit.NewLayerList(), c.newList) << at;
    }
}

TEST_F(GraphicWriteSetUp, HeaderGridAndGuides) {
    DocumentBuilder doc(factories, 10, 7, eQPF_32BitRGBA);
    doc.AddRaster(eQPF_32BitRGBA);
    CComPtr<IQGLGraphicDoc> active = doc.AddRaster(eQPF_32BitRGBA);
    // The second of the two layers is made active, so the header's zero-based index must be 1 and
    // cannot be confused with a default of 0.
    doc.document->SetActiveLayer(active).Take();
    SQGLResolution resolution{150.0, 1, 0};
    doc.document->SetResolution(&resolution).Take();
    doc.document->SetTransparentIndex(7).Take();
    CComPtr<IQGLGrid> grid;
    doc.document->GetGrid(grid.Slot()).Take();
    // Unit 8 is written as 1, and for that unit the spacings are scaled by 10,000: 0.5 becomes
    // 5000 and 0.25 becomes 2500.
    grid->SetGridUnit(8).Take();
    grid->SetHorizontalSpacing(0.5).Take();
    grid->SetVerticalSpacing(0.25).Take();
    grid->SetGridValue(3).Take();
    CComPtr<IQGLGuides> guides;
    doc.document->GetGuides(guides.Slot()).Take();
    // The guide with the false flag is added first on purpose. The block lists the guides with the
    // true flag first, so the order of adding and the order of writing differ.
    guides->AddGuide(11, false, 21).Take();
    guides->AddGuide(1, true, 31).Take();
    guides->AddGuide(2, true, 32).Take();
    guides->AddGuide(3, true, 33).Take();
    CEncodeParmsHolder parms{QFF_LUM};
    parms->version = 15;
    gwtest::CPreparingConduit conduit;
    ASSERT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), doc.document, factories.Objects(), false).Take(), 0);
    const SGraphicAttributes& header = *conduit.Header();
    EXPECT_EQ(header.width, 10);
    EXPECT_EQ(header.height, 7);
    EXPECT_EQ(header.resolution, 150.0);
    EXPECT_EQ(header.unit, 1u);
    EXPECT_EQ(header.bitsPerPixel, 24) << "the alpha channel is not counted";
    EXPECT_EQ(header.bitsPerPixel2, 24);
    EXPECT_EQ(header.planes, 1);
    EXPECT_EQ(header.colorCount, 1u << 24);
    // Rows are rounded up to whole 32-bit units by integer division: 24 * 10 + 31 is 271, which
    // gives 8 units or 32 bytes a row, and 7 rows make 224 bytes.
    EXPECT_EQ(header.imageSize, uint64_t((24 * 10 + 31) / 32 * 4 * 7));
    EXPECT_EQ(header.layerCount, 2u);
    EXPECT_EQ(header.activeLayer, 1u);
    const SGridGuideInfo& record = *conduit.GridGuides();
    EXPECT_EQ(record.transparentIndex, 7);
    EXPECT_EQ(record.gridUnit, 1u);
    EXPECT_EQ(record.gridSpacingX, 5000u);
    EXPECT_EQ(record.gridSpacingY, 2500u);
    EXPECT_EQ(record.gridValue, 3u);
    ASSERT_EQ(record.guideCount, 4u);
    ASSERT_NE(record.guides, nullptr);
    // Four entries of 12 bytes each, with no spare room at the end.
    EXPECT_EQ(record.guides->GetSize(), 48u);
    // The block has to be locked to read its entries and unlocked once afterwards. The loop uses
    // EXPECT and not ASSERT, so a mismatch does not return early and leave the block locked.
    const auto* entries = static_cast<const SGuideEntry*>(_QMM_GlobalLock(record.guides, __FILE__, __LINE__));
    // Each entry is value, position, orientation. The three guides added with true come first, in
    // the order they were added, with orientation 0; the one added with false follows with
    // orientation 1.
    const SGuideEntry expected[] = {{31, 1, 0}, {32, 2, 0}, {33, 3, 0}, {21, 11, 1}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].value, expected[i].value) << i;
        EXPECT_EQ(entries[i].position, expected[i].position) << i;
        EXPECT_EQ(entries[i].orientation, expected[i].orientation) << i;
    }
    _QMM_GlobalUnlock(record.guides, __FILE__, __LINE__);
}

// Grid units and what the host's guide counts may be.
TEST_F(GraphicWriteSetUp, GridUnitsAndGuideCounts) {
    // Host units 3 and 5 are both written as 0, with the spacing cut to a whole number: 12.7 gives
    // 12 and 9.9 gives 9. Units 8 and 6 become 1 and 2, with the spacing times 10,000, so 1.25
    // gives 12500.
    struct Case {
        uint32_t hostUnit;
        double spacing;
        uint32_t unit, written;
    } cases[] = {{3, 12.7, 0, 12}, {8, 0.5, 1, 5000}, {6, 1.25, 2, 12500}, {5, 9.9, 0, 9}};
    for (const Case& c : cases) {
        DocumentBuilder doc(factories);
        doc.AddRaster();
        CComPtr<IQGLGrid> grid;
        doc.document->GetGrid(grid.Slot()).Take();
        grid->SetGridUnit(c.hostUnit).Take();
        grid->SetHorizontalSpacing(c.spacing).Take();
        CEncodeParmsHolder parms{QFF_LUM};
        gwtest::CPreparingConduit conduit;
        ASSERT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), doc.document, factories.Objects(), false).Take(), 0);
        EXPECT_EQ(conduit.GridGuides()->gridUnit, c.unit) << c.hostUnit;
        EXPECT_EQ(conduit.GridGuides()->gridSpacingX, c.written) << c.hostUnit;
        EXPECT_EQ(conduit.GridGuides()->guideCount, 0u) << "no guides, no block";
        EXPECT_EQ(conduit.GridGuides()->guides, nullptr);
    }
}

// One visible, opaque layer at the origin with the canvas's size stands for
// the document; any other single layer goes through the merged image.
TEST_F(GraphicWriteSetUp, SingleLayerShortcut) {
    // Each of the last four rows breaks one condition of the shortcut and keeps the rest, so every
    // condition is shown to be needed by itself.
    struct Case {
        const char* name;
        POINT at;
        double opacity;
        bool visible;
        LONG width;
        bool shortcut;
    } cases[] = {
        {"canvas-sized at the origin", {0, 0}, 1.0, true, 8, true},
        {"offset", {1, 0}, 1.0, true, 8, false},
        {"half opaque", {0, 0}, 0.5, true, 8, false},
        {"hidden", {0, 0}, 1.0, false, 8, false},
        {"narrower", {0, 0}, 1.0, true, 7, false},
    };
    for (const Case& c : cases) {
        DocumentBuilder doc(factories, 8, 6, eQPF_32BitRGBA);
        CRowIteratorBands* raster = gwtest::Solid(c.width, 6, eQPF_32BitRGBA, 100);
        // Copied before the raster is handed to the document, so the expected pixels can be worked
        // out later without going back through the layer.
        const CRowIteratorBands layerPixels(*raster);
        CComPtr<IQGLGraphicDoc> object = doc.Add(eQOT_RasterLayer, raster, nullptr, c.at);
        CComQIPtr<IQGLLayer> layer(object.p);
        layer->SetOpacity(c.opacity).Take();
        layer->SetVisible(c.visible).Take();
        CEncodeParmsHolder parms{QFF_PNG};
        gwtest::CPreparingConduit conduit;
        ASSERT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), doc.document, factories.Objects(), false).Take(), 0);
        ASSERT_TRUE(conduit.Composite()->IsAttached()) << c.name;
        // The layer matted onto white, as the shortcut makes it.
        CRowIteratorBands colour, alpha;
        ASSERT_EQ(VConduit::SplitAlphaChannel(layerPixels, colour, alpha).Take(), 0);
        // Matting changes the colour image in place, which is why the unmatted colour has to be
        // split off again further down.
        ASSERT_EQ(MatteOntoWhite(colour, alpha).Take(), 0);
        // The width is compared first because the byte comparison alone knows nothing of the
        // image's shape.
        const bool sameAsLayer = conduit.Composite()->GetWidth() == colour.GetWidth() &&
                                 Bytes(*conduit.Composite()) == Bytes(colour);
        EXPECT_EQ(sameAsLayer, c.shortcut) << c.name;
        // A transparent PNG keeps its alpha apart (the parameters' alpha byte is 0).
        EXPECT_TRUE(conduit.SeparateAlpha().IsAttached()) << c.name;
        // The separate alpha exists in all the cases, but it equals the layer's own alpha only
        // when the layer stands for the document. Otherwise it comes from the merged image, so its
        // bytes are not compared.
        if (c.shortcut) {
            EXPECT_EQ(Bytes(conduit.SeparateAlpha()), Bytes(alpha)) << c.name;
            CRowIteratorBands unmatted, unused;
            ASSERT_EQ(VConduit::SplitAlphaChannel(layerPixels, unmatted, unused).Take(), 0);
            EXPECT_EQ(Bytes(conduit.SeparateColour()), Bytes(unmatted)) << "the colour apart is not matted";
        }
    }
}

TEST_F(GraphicWriteSetUp, IndexedDepthFollowsThePalette) {
    // The smallest depth that holds the palette is chosen: 2 colours fit 1 bit, 12 and 16 fit 4
    // bits, and 17 is the first count here that needs 8.
    struct Case {
        int colours;
        EQPixelFormat composite;
    } cases[] = {{2, eQPF_1Bit}, {12, eQPF_4Bit}, {16, eQPF_4Bit}, {17, eQPF_8BitIndexed}, {256, eQPF_8BitIndexed}};
    for (const Case& c : cases) {
        DocumentBuilder doc(factories, 8, 6, eQPF_8BitIndexed);
        doc.Palette(c.colours);
        RGBQUAD palette[256]{};
        // RGBQUAD starts with blue, so the third value is red and falls from 255 as the index
        // rises. This makes each entry's red unique and lets the last entry be recognised.
        for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(255 - i), 0};
        auto* raster = new CRowIteratorBands();
        ASSERT_EQ(raster->CreateIndexed(8, 6, eQPF_8BitIndexed, palette, c.colours).Take(), 0);
        doc.Add(eQOT_RasterLayer, raster);
        CEncodeParmsHolder parms{QFF_LUM};
        parms->version = 15;
        gwtest::CPreparingConduit conduit;
        ASSERT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), doc.document, factories.Objects(), false).Take(), 0);
        EXPECT_EQ(conduit.GetDocumentPixelFormat(), c.composite) << c.colours;
        ASSERT_TRUE(conduit.Composite()->IsAttached());
        EXPECT_EQ(conduit.Composite()->GetPixelFormat(), c.composite) << c.colours;
        // The palette keeps its real length and is not padded to the depth's capacity: 12 colours
        // stay 12 in a 4-bit image.
        EXPECT_EQ(conduit.Composite()->GetPaletteCount(), c.colours) << c.colours;
        // The last entry has index colours - 1, so its red is 255 - (colours - 1). For 12 colours
        // that is 244, and for 256 it is 0.
        EXPECT_EQ(conduit.Composite()->GetPalette()[c.colours - 1].rgbRed, BYTE(256 - c.colours)) << c.colours;
    }
}

// A canvas whose image size passes 32 bits: the header's size is not cut.
// (A metafile keeping its vector layers builds no composite, so no pixels are made.)
TEST_F(GraphicWriteSetUp, HeaderImageSizeInSixtyFourBits) {
    DocumentBuilder doc(factories, 70000, 70000, eQPF_32BitRGBA);
    doc.Add(eQOT_LayerKind3);
    CEncodeParmsHolder parms{QFF_WMF};
    // This flag, together with a document of vector layers alone, selects vector export. Without
    // it the set-up would have to render 70,000 x 70,000 pixels.
    parms->vector = 1;
    gwtest::CPreparingConduit conduit;
    ASSERT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), doc.document, factories.Objects(), false).Take(), 0);
    EXPECT_TRUE(conduit.VectorExport());
    // 70,000 pixels of 24 bits make 210,000 bytes a row, already a multiple of 4. The total is
    // 14,700,000,000, beyond 32 bits, so the expected value is widened before the multiplication.
    EXPECT_EQ(conduit.Header()->imageSize, uint64_t(210000) * 70000);
}

// A document that gives no merged image: 163, the composite left empty.
TEST_F(GraphicWriteSetUp, NoMergedImage) {
    DocumentBuilder doc(factories, 0, 0);
    doc.Add(eQOT_RasterLayer, gwtest::Solid(4, 4, eQPF_24BitRGB, 1), nullptr, POINT{2, 0});
    // A second layer rules out the single-layer shortcut, so the set-up has to ask for the merged
    // image, which the 0 x 0 canvas cannot give.
    doc.Add(eQOT_AdjustmentFirst);
    CEncodeParmsHolder parms{QFF_LUM};
    parms->version = 15;
    gwtest::CPreparingConduit conduit;
    EXPECT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), doc.document, factories.Objects(), false).Take(),
              QERR::NoMergedImage);
    EXPECT_FALSE(conduit.Composite()->IsAttached());
    CRowIteratorBands target;
    // Asking again after the failed set-up gives the same code and leaves the caller's image
    // unattached.
    EXPECT_EQ(conduit.GetMergedImage(target).Take(), QERR::NoMergedImage);
    EXPECT_FALSE(target.IsAttached());
}

// A host that lies about its counts or fails: a code or a clamp, never a
// walk past what it holds, and nothing left behind (the fixture counts).
TEST_F(GraphicWriteSetUp, HostileHostAnswers) {
    // The document has three top-level items and two in its group. A bias of -5 brings the count
    // below zero, which is refused like a document without layers. Biases of 7 and 4 announce 10
    // items and 6 children, so a walk must stop where the items end and not trust the count.
    struct Case {
        const char* name;
        void (*make)(SHostHostility&);
        QiroErrorCode initialize;
    } cases[] = {
        {"no layers counted", [](SHostHostility& h) { h.enumeratorCountBias = -5; }, QERR::InvalidArgument},
        {"more layers counted than held", [](SHostHostility& h) { h.enumeratorCountBias = 7; }, 0},
        {"more children counted than held", [](SHostHostility& h) { h.childCountBias = 4; }, 0},
        // A failing survey answers no features; the save goes on from the merged image.
        {"items cannot be fetched", [](SHostHostility& h) { h.failGetAt = true; }, 0},
        {"rasters cannot be fetched", [](SHostHostility& h) { h.failRaster = true; }, 0},
        {"properties cannot be read", [](SHostHostility& h) { h.failProperties = true; }, 0},
    };
    for (const Case& c : cases) {
        // Version 5 uses the old layer list and version 8 the new one, so both ways of preparing a
        // save meet each misbehaviour.
        for (const uint16_t version : {uint16_t(5), uint16_t(8)}) {
            DocumentBuilder doc(factories);
            Build(doc);
            CEncodeParmsHolder parms{QFF_LUM};
            parms->version = version;
            // Switched on only after the document is built, so that building it is not affected.
            // It is reset after the conduit's scope closes, which means that the conduit is also
            // destroyed while the host still misbehaves.
            c.make(HostHostility());
            {
                CGraphicWriteConduit conduit;
                EXPECT_EQ(conduit.Initialize(&list, parms.Get(), doc.document, factories.Objects(), nullptr, nullptr,
                                             true, false)
                              .Take(),
                          c.initialize)
                    << c.name << " v" << version;
                // The answers are ignored on purpose: these queries only have to return. They are
                // also made after a refused set-up, when the conduit has no prepared save behind
                // it.
                uint32_t second = 0;
                conduit.GetConduitFlags(&second);
                conduit.CheckLayerGroups();
                conduit.HasHighBitDepthLayer();
                conduit.HasNonNormalBlendMode();
            }
            HostHostility().Reset();
        }
    }
}

// The data-only set-up: its parameters work, everything needing the image record answers 101.
TEST_F(GraphicWriteSetUp, DataOnly) {
    CEncodeParmsHolder parms{QFF_LUM};
    parms->version = 9;
    CGraphicWriteConduit conduit;
    // Its size is 0, so the refusal shows that this set-up checks the record too. The same conduit
    // can still be set up with a proper record afterwards.
    SEncodeParms wrong{};
    EXPECT_EQ(conduit.SetVornelDataOnly(&wrong).Take(), QERR::InvalidArgument);
    ASSERT_EQ(conduit.SetVornelDataOnly(parms.Get()).Take(), 0);
    EXPECT_TRUE(conduit.IsVornelDataOnly());
    CEncodeParmsHolder out;
    EXPECT_EQ(conduit.GetEncodeParms(out.Get()).Take(), 0);
    EXPECT_EQ(out->version, 9);
    // This record and the grid record below carry their proper sizes, so their refusals come from
    // the absent image record and not from the size check.
    SGraphicAttributes header{};
    header.size = SGraphicAttributes::kSize;
    EXPECT_EQ(conduit.GetGraphicAttributes(&header).Take(), QERR::InvalidArgument);
    SGridGuideInfo grid{};
    grid.size = SGridGuideInfo::kSize;
    EXPECT_EQ(conduit.GetGridGuideInfo(&grid).Take(), QERR::InvalidArgument);
    CRowIteratorBands image;
    EXPECT_EQ(conduit.GetCompositeImage(&image).Take(), QERR::InvalidArgument);
    SCreatorInfo creator{};
    creator.size = SCreatorInfo::kSize;
    // Text is put in beforehand so that an untouched record can be told from one that was cleared.
    // The call still reports success.
    std::strcpy(creator.text1, "kept");
    EXPECT_EQ(conduit.GetCreatorInfo(&creator).Take(), 0);
    EXPECT_STREQ(creator.text1, "kept") << "no document object: the record is not touched";
}

}  // namespace
