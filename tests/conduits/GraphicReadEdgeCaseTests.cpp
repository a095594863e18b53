// The graphic read conduit's rules case by case: native levels, header
// pixel formats and refused sizes, opacity and blend modes, the thumbnail
// size rule, grid spacing, group counting, refused layer records, and the
// mended faults (guide block released, own document's change ended once,
// PNG alpha option, kind-2 raster, bounded layer names).
#include <cstring>
#include "GraphicReadTestSupport.h"
#include "ImageInfo.h"
#include "IPTC.h"
#include "OpenOptions.h"

namespace {

// The format goes into the parms before set-up and the version arrives later in a delivered block;
// level and modern are the answers expected once both are known.
struct SLevelCase {
    int format, version, level;
    bool modern;
};
class NativeLevels : public GraphicReadTest, public ::testing::WithParamInterface<SLevelCase> {};
// The version moves the level only for format 45: 5 gives 1, 7 gives 3, 10 and 11 both give 6, 12
// gives 8, and 16 falls back to 0. Format 19 answers 8 with version 0, while format 2 answers 0
// even with version 7. In these rows the newer layer model goes with levels 3, 6 and 8, and the
// older one with 0 and 1.
TEST_P(NativeLevels, FollowTheFormatAndVersion) {
    const SLevelCase c = GetParam();
    parms.Get()->formatId = EQiroFileFormats(c.format);
    ASSERT_EQ(SetUpConduit().Take(), 0);
    CEncodeParmsHolder delivered;
    delivered->formatId = EQiroFileFormats(3);  // never replaces the conduit's own
    delivered->version = uint16_t(c.version);
    ASSERT_EQ(conduit->SetEncodeParms(delivered.Get()).Take(), 0);
    EXPECT_EQ(conduit->NativeVersionLevel(), c.level);
    EXPECT_EQ(conduit->ModernLayers(), c.modern);
    EXPECT_EQ(int(parms->formatId), c.format);
}
INSTANTIATE_TEST_SUITE_P(GraphicRead, NativeLevels,
                         ::testing::Values(SLevelCase{45, 5, 1, false}, SLevelCase{45, 7, 3, true},
                                           SLevelCase{45, 10, 6, true}, SLevelCase{45, 11, 6, true},
                                           SLevelCase{45, 12, 8, true}, SLevelCase{45, 16, 0, false},
                                           SLevelCase{19, 0, 8, true}, SLevelCase{2, 7, 0, false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// A code of 0 means the header is accepted and 101 that its size is refused. The format is
// compared only after acceptance, so the refused rows carry eQPF_Unknown as a filler.
struct SHeaderCase {
    int width, height, bits, planes, grey;
    uint32_t flags;
    int code;
    EQPixelFormat format;
};
class HeaderRule : public GraphicReadTest, public ::testing::WithParamInterface<SHeaderCase> {};
// Sizes past the model's limits are refused with nothing applied (the
// document keeps its size); 0 x 0 stays.
TEST_P(HeaderRule, GivesPixelFormatOrRefusesTheSize) {
    const SHeaderCase c = GetParam();
    ASSERT_EQ(SetUpConduit().Take(), 0);
    // 3 x 3 matches none of the case sizes, so a width of 3 after a refusal proves that the header
    // left the document alone.
    document->SetSize(3, 3).Take();
    SGraphicAttributes header{};
    header.size = SGraphicAttributes::kSize;
    header.width = c.width;
    header.height = c.height;
    header.bitsPerPixel = uint16_t(c.bits);
    header.planes = uint16_t(c.planes);
    header.greyscale = uint8_t(c.grey);
    header.conduitFlags = c.flags;
    EXPECT_EQ(conduit->SetGraphicAttributes(&header).Take(), c.code);
    if (c.code) {
        EXPECT_EQ(document->GetWidth(), 3);
    } else {
        EXPECT_EQ(document->GetWidth(), c.width);
        EXPECT_EQ(document->GetPixelFormat().GetFormat(), c.format);
    }
}
// The document's format is not simply the file's: 24 bits become 32-bit RGBA, 8 bits become grey
// with alpha or indexed depending on the greyscale byte, and 16 bits in 2 planes become grey with
// alpha although that byte is 0. Among the refusals, 65536 x 1 holds just 65,536 pixels, while
// 20000 x 20000 has shorter sides but 400,000,000 pixels, so neither the sides nor the area can be
// checked alone.
INSTANTIATE_TEST_SUITE_P(
    GraphicRead, HeaderRule,
    ::testing::Values(SHeaderCase{4, 4, 24, 1, 0, 0, 0, eQPF_32BitRGBA}, SHeaderCase{4, 4, 8, 1, 1, 0, 0, eQPF_8BitGreyAlpha},
                      SHeaderCase{4, 4, 8, 1, 0, 0, 0, eQPF_8BitIndexed}, SHeaderCase{4, 4, 16, 2, 0, 0, 0, eQPF_16BitGreyAlpha},
                      SHeaderCase{4, 4, 48, 1, 0, 0x10000000, 0, eQPF_48BitRGB},
                      SHeaderCase{4, 4, 64, 1, 0, 0, 0, eQPF_64BitRGBA}, SHeaderCase{0, 0, 24, 1, 0, 0, 0, eQPF_32BitRGBA},
                      SHeaderCase{-1, 4, 24, 1, 0, 0, 101, eQPF_Unknown},
                      SHeaderCase{65536, 1, 24, 1, 0, 0, 101, eQPF_Unknown},
                      SHeaderCase{20000, 20000, 24, 1, 0, 0, 101, eQPF_Unknown}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The opacity is the file's byte from 0 to 255, the expected one the model's fraction from 0 to 1.
// The mode is read back through property 124.
struct SBlendCase {
    int opacity, mode;
    double expectedOpacity;
    int expectedMode;
};
class Blending : public GraphicReadTest, public ::testing::WithParamInterface<SBlendCase> {};
// The byte is rounded to whole percents before it becomes a fraction: 128 / 255 is 50.2 %, so 0.5,
// 191 / 255 is 74.9 %, so 0.75, and 1 / 255 is 0.4 %, so 0. Modes 20 and 255 pass through
// unchanged, but 21 lies outside the known ones and becomes 0.
TEST_P(Blending, OpacityRoundsToAPercentAndUnknownModesAreNormal) {
    const SBlendCase c = GetParam();
    ASSERT_EQ(Read("nexa-layered 12\nheader w=2 h=2\nlayer kind=1 name=L rect=0,0,2,2 fill=1,1,1 opacity=" +
                   std::to_string(c.opacity) + " mode=" + std::to_string(c.mode) + "\n"),
              0);
    EXPECT_EQ(Layer(At({0}))->GetOpacity(), c.expectedOpacity);
    EXPECT_EQ(Property<IQGLValue06>(At({0}), 124), c.expectedMode);
}
INSTANTIATE_TEST_SUITE_P(GraphicRead, Blending,
                         ::testing::Values(SBlendCase{128, 21, 0.5, 0}, SBlendCase{191, 255, 0.75, 255},
                                           SBlendCase{255, 20, 1.0, 20}, SBlendCase{1, 1, 0.0, 1}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The spec sizes are what the caller wants, width and height the candidate on offer, and the full
// sizes those of the whole image. A fullWidth of 0 stands for a full size that is not known and is
// passed as null.
struct SThumbCase {
    int specWidth, specHeight, width, height, fullWidth, fullHeight;
    bool accepted;
};
class ThumbnailRule : public GraphicReadTest, public ::testing::WithParamInterface<SThumbCase> {};
// The rows sit on both sides of each limit. For a wanted 200 x 200, a width of 160 is enough even
// with a height of 10, while 159 x 150 is not; for 160 x 160 the limit drops to 80. When the whole
// image is just 50 x 40, smaller than wanted, 40 x 32 is accepted because 40 is four fifths of 50,
// but 39 x 40 is refused although it has the full height.
TEST_P(ThumbnailRule, DecidesOnTheCandidate) {
    const SThumbCase c = GetParam();
    CRowIteratorBands target;
    SThumbnailSpecs specs{};
    specs.dib = SDibSpecs{SDibSpecs::kSize, c.specWidth, c.specHeight, 24, 0};
    conduit = std::make_unique<CGraphicReadConduit>();
    ASSERT_EQ(conduit->SetUpForThumbnail(parms.Get(), &target, &specs, nullptr, factories.Objects(),
                                         factories.Properties(), factories.Values())
                  .Take(),
              0);
    const SDibSpecs candidate{SDibSpecs::kSize, c.width, c.height, 24, 0};
    const SDibSpecs full{SDibSpecs::kSize, c.fullWidth, c.fullHeight, 24, 0};
    EXPECT_EQ(conduit->IsThumbnailSizeAcceptable(&candidate, c.fullWidth ? &full : nullptr), c.accepted);
    // Finish must answer 0 even though no thumbnail was ever delivered to the target.
    EXPECT_EQ(conduit->Finish().Take(), 0);
}
INSTANTIATE_TEST_SUITE_P(GraphicRead, ThumbnailRule,
                         ::testing::Values(SThumbCase{200, 200, 160, 10, 0, 0, true},
                                           SThumbCase{200, 200, 159, 150, 0, 0, false},
                                           SThumbCase{160, 160, 80, 1, 0, 0, true},
                                           SThumbCase{160, 160, 79, 79, 0, 0, false},
                                           SThumbCase{200, 200, 50, 40, 50, 40, true},
                                           SThumbCase{200, 200, 40, 32, 50, 40, true},
                                           SThumbCase{200, 200, 39, 40, 50, 40, false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The spacing is the whole number in the grid record and the expected value what the host's grid
// reports for it.
struct SGridCase {
    int spacing, unit;
    double expected;
};
class GridSpacing : public GraphicReadTest, public ::testing::WithParamInterface<SGridCase> {};
// In unit 1 a spacing of 150 is divided by 10,000 and gives 0.015, yet 100 in the same unit stays
// 100. Unit 0 leaves 150 as it is. Both directions get the same number and the vertical one is
// read here.
TEST_P(GridSpacing, ScalesTenThousandthsOfUnits) {
    const SGridCase c = GetParam();
    ASSERT_EQ(Read("nexa-layered 12\nheader w=2 h=2\ngrid spacing=" + std::to_string(c.spacing) + "," +
                   std::to_string(c.spacing) + " unit=" + std::to_string(c.unit) + "\n"),
              0);
    CComPtr<IQGLGrid> grid;
    document->GetGrid(grid.Slot()).Take();
    ASSERT_TRUE(grid);
    EXPECT_DOUBLE_EQ(grid->GetVerticalSpacing(), c.expected);
}
INSTANTIATE_TEST_SUITE_P(GraphicRead, GridSpacing,
                         ::testing::Values(SGridCase{150, 1, 0.015}, SGridCase{100, 1, 100.0}, SGridCase{150, 0, 150.0}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Groups take the announced number of children; 0 takes one.
TEST_F(GraphicReadTest, GroupsCloseWhenTheirLastChildArrives) {
    // Two takes a and b and closes, so c lands beside it. Zero announces no children but still
    // takes d, which leaves e at the top: four top-level objects, c at index 1 and e at index 3.
    ASSERT_EQ(Read(R"(nexa-layered 12
header w=2 h=2
layer kind=5 name=Two children=2
layer kind=1 name=a rect=0,0,2,2 fill=1,1,1
layer kind=1 name=b rect=0,0,2,2 fill=1,1,1
layer kind=1 name=c rect=0,0,2,2 fill=1,1,1
layer kind=5 name=Zero children=0
layer kind=1 name=d rect=0,0,2,2 fill=1,1,1
layer kind=1 name=e rect=0,0,2,2 fill=1,1,1
)"),
              0);
    ASSERT_EQ(documentObject->GetChildCount(), 4);
    EXPECT_EQ(At({0})->GetChildCount(), 2);
    EXPECT_EQ(Name(At({1})), u"c");
    EXPECT_EQ(At({2})->GetChildCount(), 1);
    EXPECT_EQ(Name(At({3})), u"e");
}

// Every layer record goes back through FreeLayer, refused ones too.
TEST_F(GraphicReadTest, RefusedLayerRecordsAreFreedAndAnswerTheirCode) {
    ASSERT_EQ(SetUpConduit().Take(), 0);
    struct SCase {
        uint32_t size, kind, adjustKind;
        int code;
    };
    // The size is checked before the kind: a record of 3223 answers 101 although kind 1 is a valid
    // layer. With the size right, the unknown kind 9 and the unknown adjustment kind 15 answer
    // 102.
    for (const SCase c : {SCase{3223, 1, 0, 101}, SCase{3224, 9, 0, 102}, SCase{3224, 4, 15, 102}}) {
        auto layer = std::make_unique<SLayerData>();
        layer->size = c.size;
        layer->kind = c.kind;
        layer->adjustKind = c.adjustKind;
        ASSERT_EQ(layer->image.Create(2, 2, eQPF_24BitRGB).Take(), 0);
        EXPECT_EQ(conduit->AddLayer(layer.get()).Take(), c.code) << c.size << " " << c.kind;
        // A record of another size is not one FreeLayer takes apart.
        if (c.size == SLayerData::kSize) {
            EXPECT_FALSE(layer->image.IsAttached());
        }
        // Needed for the record of 3223, whose image the conduit does not take apart and so leaves
        // to the caller.
        layer->image.Detach();
    }
    EXPECT_EQ(documentObject->GetChildCount(), 0);
    EXPECT_EQ(conduit->Finish().Take(), 0);
}

// The guide block is released on every road past the size check, the
// refusal of a read without factories included.
TEST_F(GraphicReadTest, GuideBlockIsReleasedAlsoWhenRefused) {
    conduit = std::make_unique<CGraphicReadConduit>();
    // The null factories make this read one that cannot build host objects, so the refusal below
    // comes after the size check has passed.
    ASSERT_EQ(conduit->SetUp(parms.Get(), nullptr, nullptr, document, false, false, nullptr).Take(), 0);
    SGridGuideInfo grid{};
    grid.size = SGridGuideInfo::kSize;
    grid.guideCount = 1000;  // far beyond the block
    QMMBlock block = QMM_ALLOC(QMM_GHND, sizeof(SGuideEntry));
    // The record gets a reference of its own for the conduit to give up. The test's reference
    // keeps the block there until it is freed at the end.
    block->AddRef();
    grid.guides = block;
    EXPECT_EQ(conduit->SetGridGuideInfo(&grid).Take(), 101);
    // Pointer and count are cleared together, so whoever holds the record afterwards cannot
    // release the block again or walk 1000 entries that are gone.
    EXPECT_EQ(grid.guides, nullptr);
    EXPECT_EQ(grid.guideCount, 0u);
    QMM_FREE(block);
}

// A thumbnail read runs silent and its own document's change is ended once.
TEST_F(GraphicReadTest, ThumbnailReadIsSilentAndEndsItsOwnChangeOnce) {
    // The counters run on across reads, so the test compares how far each has moved rather than
    // their totals.
    const int begun = HostModelCounters().changesBegun, ended = HostModelCounters().changesEnded;
    // The parms ask for the import options on purpose: the conduit's answer of false must then
    // come from the thumbnail read itself.
    parms->showImportOptions = 1;
    CRowIteratorBands target;
    SThumbnailSpecs specs{};
    specs.dib = SDibSpecs{SDibSpecs::kSize, 0, 10, 24, 0};
    {
        CGraphicReadConduit thumbnails;
        EXPECT_EQ(thumbnails.SetUpForThumbnail(parms.Get(), &target, &specs, nullptr, factories.Objects(),
                                               factories.Properties(), factories.Values())
                      .Take(),
                  101);  // sizes must be above 0
        // The same conduit is set up again after its refusal, so a refused set-up must leave
        // nothing behind that blocks the next one.
        specs.dib.width = 10;
        ASSERT_EQ(thumbnails.SetUpForThumbnail(parms.Get(), &target, &specs, nullptr, factories.Objects(),
                                               factories.Properties(), factories.Values())
                      .Take(),
                  0);
        EXPECT_FALSE(thumbnails.ShowImportOptions());
        ASSERT_EQ(PlayLayeredScript("nexa-layered 12\nrasterimage 20 20 9,9,9\n", thumbnails.GetConduit()), 0);
        EXPECT_EQ(thumbnails.Finish().Take(), 0);
    }
    // The conduit is already destroyed here, so the target must hold its raster independently of
    // it, and a change ended a second time by the destructor would show in the counts below.
    EXPECT_TRUE(target.IsAttached());
    EXPECT_EQ(HostModelCounters().changesBegun - begun, HostModelCounters().changesEnded - ended);
}

// A PNG whose options ask for its alpha as a channel: +77 clear gives the
// channel, +77 set drops the alpha.
TEST_F(GraphicReadTest, PngAlphaOptionGivesAChannelOrDropsIt) {
    for (const bool drop : {false, true}) {
        SOpenOptions options{};
        options.size = SOpenOptions::kSize;
        options.formatId = EQiroFileFormats(42);
        parms->alphaChannel = 1;
        // This is the +77 byte of the rule above: 0 turns the alpha into a channel, 1 drops it.
        parms->thumbnailRead = drop ? 1 : 0;
        ASSERT_EQ(SetUpConduit().Take(), 0);
        ASSERT_EQ(conduit->AttachOpenOptions(&options).Take(), 0);
        // Both rounds may add to the same document, so the channels are counted from here and not
        // from 0.
        const int before = document->GetAlphaChannelCount();
        ASSERT_EQ(PlayLayeredScript("nexa-layered 12\nheader w=3 h=3\ncomposite 3 3 1,2,3 alpha=100\n",
                                    conduit->GetConduit()),
                  0);
        EXPECT_EQ(document->GetAlphaChannelCount() - before, drop ? 0 : 1);
        EXPECT_EQ(conduit->Finish().Take(), 0);
    }
}

// An indexed kind-2 image in a grey document takes the grey alpha form.
TEST_F(GraphicReadTest, KindTwoRasterOfAGreyDocumentIsNeverBlank) {
    // An 8-bit header with the grey flag gives the document a grey format with alpha, and the
    // indexed image has to be brought to a form that fits it, with its pixels and its alpha of 200
    // kept.
    ASSERT_EQ(Read("nexa-layered 12\nheader w=2 h=2 bpp=8 grey=1\nlayer kind=2 rect=0,0,2,2 indexed=40 alpha=200\n"), 0);
    CRowIteratorBands raster;
    Layer(At({0}))->GetRaster(&raster).Take();
    ASSERT_TRUE(raster.IsAttached());
    EXPECT_TRUE(CQPixelFormat(raster.GetPixelFormat()).IsAlphaChannelPresent());
}

// A numbered name already taken in any letter case moves on to the next.
TEST_F(GraphicReadTest, RasterLayerNamesSkipTakenNames) {
    // The underscore in a script name stands for a space, so the first layer is called "layer 2".
    // The raster is the second layer and would be "Layer 2", which differs only in case, so it
    // becomes "Layer 3".
    ASSERT_EQ(Read(R"(nexa-layered 12
header w=2 h=2
layer kind=1 name=layer_2 rect=0,0,2,2 fill=1,1,1
rasterdibalpha 2 2 1,1,1 alpha=9
)"),
              0);
    EXPECT_EQ(Name(At({1})), u"Layer 3");
}

}  // namespace

namespace {

// The document keeps the EXIF block and a copy of the IPTC object; a block
// that nothing takes is freed.
TEST_F(GraphicReadTest, ExifAndIptcBecomeDocumentPropertiesOrAreFreed) {
    ASSERT_EQ(SetUpConduit().Take(), 0);
    QMMBlock exif = QMM_ALLOC(QMM_GHND, 6);
    ASSERT_EQ(conduit->SetExifBlock(&exif).Take(), 0);
    EXPECT_FALSE(exif->IsFreed());
    IBinAccessor* kept = nullptr;
    ASSERT_TRUE(nexa::typed::GetTypedProperty<IQGLValue11>(documentObject, 136, &kept));
    // The same pointer comes back, so the document holds the delivered block itself and not a
    // copy. The getter hands out a reference, which has to be released.
    EXPECT_EQ(kept, exif.p);
    if (kept) kept->Release();
    CIPTC iptc;
    iptc.SetString(2, 5, "caption");
    ASSERT_EQ(conduit->SetIptcInfo(&iptc).Take(), 0);
    CIPTC copy;
    EXPECT_TRUE(nexa::typed::GetTypedProperty<IQGLValue34>(documentObject, 147, &copy));
    EXPECT_EQ(conduit->Finish().Take(), 0);

    // A version query is set up with the parms alone and has no document to keep the block. The
    // conduit must free it and still answer 0.
    CGraphicReadConduit versionQuery;
    ASSERT_EQ(versionQuery.SetUpForVersionQuery(parms.Get()).Take(), 0);
    QMMBlock unkept = QMM_ALLOC(QMM_GHND, 6);
    EXPECT_EQ(versionQuery.SetExifBlock(&unkept).Take(), 0);
    EXPECT_TRUE(unkept->IsFreed());
}

}  // namespace
