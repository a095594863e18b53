// What a module delivers to a flat read besides layers: composite rasters
// and DIBs, thumbnails, metadata and texts; and what a failed delivery or a
// failed request leaves in the caller's targets.
#include <functional>
#include <string>
#include "FlatReadTestSupport.h"
#include "IPTC.h"

namespace {

using namespace flatread_test;

// Both ways of delivering raster layers answer 0 twice, so the module cannot tell from the answer
// which layer was kept. The fill values 1 and 2 tell them apart.
TEST(FlatReadDelivery, RasterLayersAsBlocksKeepTheFirstAsImagesTheLast) {
    ImageRead read;
    QMMBlock first = DibOf(Filled(2, 2, eQPF_24BitRGB, 1)), second = DibOf(Filled(2, 2, eQPF_24BitRGB, 2));
    EXPECT_EQ(read.module.Call<CONDUIT_CB_AddRasterLayerDib>(&first), 0);
    EXPECT_EQ(read.module.Call<CONDUIT_CB_AddRasterLayerDib>(&second), 0);
    EXPECT_EQ(ByteAt(read.image, 0, 0), 1);

    ImageRead images;
    CRowIteratorBands a = Filled(2, 2, eQPF_24BitRGB, 1), b = Filled(2, 2, eQPF_24BitRGB, 2);
    EXPECT_EQ(images.module.Call<CONDUIT_CB_AddRasterLayerImage>(&a), 0);
    EXPECT_EQ(images.module.Call<CONDUIT_CB_AddRasterLayerImage>(&b), 0);
    EXPECT_EQ(ByteAt(images.image, 0, 0), 2);
}

TEST(FlatReadDelivery, FourBitCompositeEndsAsEightBitsWithItsPalette) {
    // RGBQUAD stores blue, green, red, reserved. The third entry therefore has red 9, which is the
    // value checked after the palette has passed through the DIB.
    const RGBQUAD colours[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    CRowIteratorBands nibbles;
    ASSERT_EQ(nibbles.Create(3, 1, eQPF_4Bit, nullptr, reinterpret_cast<const BYTE*>(colours), 3).Take(), 0);
    BYTE* row = nullptr;
    ASSERT_EQ(nibbles.GetRow(row, 0).Take(), 0);
    // The high nibble is the left pixel, so 0x21 gives index 2 at x 0 and index 1 at x 1. Once
    // expanded to a byte per pixel, these must still be palette indices and not colours.
    row[0] = 0x21;  // pixels 2, 1, 0
    nibbles.ReleaseRow(0);
    QMMBlock dib = DibOf(nibbles);

    ImageRead read;
    ASSERT_EQ(read.module.Call<CONDUIT_CB_SetCompositeDib>(&dib), 0);
    ASSERT_EQ(read.conduit.Finish().Take(), 0);
    ASSERT_EQ(read.image.GetPixelFormat(), eQPF_8BitIndexed);
    ASSERT_EQ(read.image.GetPaletteCount(), 3);
    EXPECT_EQ(read.image.GetPalette()[2].rgbRed, 9);
    EXPECT_EQ(ByteAt(read.image, 0, 0), 2);
    EXPECT_EQ(ByteAt(read.image, 1, 0), 1);
}

// The answer alone does not say whether the target survives. Code 101 comes both from a delivery
// that empties the image and from one with nothing in it, which leaves the earlier image. A later
// block layer is ignored with code 0.
TEST(FlatReadDelivery, FailedDeliveryEmptiesTheTargetIgnoredOneLeavesIt) {
    struct Case {
        const char* name;
        std::function<int(ImageRead&)> deliver;
        int code;
        bool keepsEarlierImage;
    };
    const Case cases[] = {
        {"alpha of another size", [](ImageRead& r) {
             // The alpha is 3 wide against a colour raster 2 wide. The raster case further down
             // differs in height instead, so both dimensions are covered.
             QMMBlock colour = DibOf(Filled(2, 2, eQPF_24BitRGB, 0)), alpha = DibOf(Filled(3, 2, eQPF_8BitGrey, 0));
             return r.module.Call<CONDUIT_CB_SetCompositeDibWithAlpha>(&colour, &alpha);
         }, 101, false},
        {"alpha raster of another size", [](ImageRead& r) {
             CRowIteratorBands colour = Filled(2, 2, eQPF_24BitRGB, 0), alpha = Filled(2, 3, eQPF_8BitGrey, 0);
             return r.module.Call<CONDUIT_CB_SetCompositeImageWithAlpha>(&colour, &alpha);
         }, 101, false},
        {"a block that is no DIB", [](ImageRead& r) {
             // Eight bytes are too few for even the smallest DIB header, yet the block exists.
             // That makes it a failed delivery, unlike the block handle below that holds nothing.
             QMMBlock junk = QMM_ALLOC(QMM_GHND, 8);
             return r.module.Call<CONDUIT_CB_SetCompositeDib>(&junk);
         }, 101, false},
        {"no block", [](ImageRead& r) {
             QMMBlock none;
             return r.module.Call<CONDUIT_CB_SetCompositeDib>(&none);
         }, 101, true},
        {"an unattached raster", [](ImageRead& r) {
             CRowIteratorBands none;
             return r.module.Call<CONDUIT_CB_SetCompositeImage>(&none);
         }, 101, true},
        {"a second block layer", [](ImageRead& r) {
             // The raster delivered at the start of the loop already fills the image, so this
             // block counts as a later one and its fill value 5 must not appear.
             QMMBlock later = DibOf(Filled(2, 2, eQPF_24BitRGB, 5));
             return r.module.Call<CONDUIT_CB_AddRasterLayerDib>(&later);
         }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRead read;
        // The earlier image is what a failed delivery can destroy. Its fill value 7 differs from
        // the values the cases deliver, 0 and 5, so a replaced image would be noticed.
        CRowIteratorBands earlier = Filled(2, 2, eQPF_24BitRGB, 7);
        ASSERT_EQ(read.module.Call<CONDUIT_CB_SetCompositeImage>(&earlier), 0);
        EXPECT_EQ(c.deliver(read), c.code);
        ASSERT_EQ(read.image.IsAttached(), c.keepsEarlierImage);
        if (c.keepsEarlierImage) { EXPECT_EQ(ByteAt(read.image, 0, 0), 7); }
    }
}

// The conduit writes straight into rasters owned by the caller. Both are filled first, since a
// Reset on empty targets would prove nothing.
TEST(FlatReadDelivery, ResetEmptiesTheCallersTargets) {
    SImageInfo info;
    CRowIteratorBands image, thumbnail;
    SThumbnailSpecs specs{};
    specs.dib = {SDibSpecs::kSize, 30, 30, 24, 0};
    CFlatReadConduit conduit;
    ASSERT_EQ(conduit.SetUp(&info.encodeParms, &info, &image, &thumbnail, &specs, false).Take(), 0);
    ScriptedModule module(conduit.GetConduit());
    CRowIteratorBands composite = Filled(2, 2, eQPF_24BitRGB, 7);
    ASSERT_EQ(module.Call<CONDUIT_CB_SetCompositeImage>(&composite), 0);
    SThumbnailData embedded;
    // The record has to be zeroed before its image is assigned; clearing it afterwards would wipe
    // the raster's members without releasing what they hold.
    std::memset(static_cast<void*>(&embedded), 0, sizeof embedded);
    embedded.size = SThumbnailData::kSize;
    embedded.image = Filled(2, 2, eQPF_24BitRGB, 3);
    ASSERT_EQ(module.Call<CONDUIT_CB_SetEmbeddedThumbnail>(&embedded), 0);
    // The thumbnail is taken out of the module's record, so the module is left with nothing to
    // release.
    EXPECT_FALSE(embedded.image.IsAttached());
    ASSERT_TRUE(image.IsAttached() && thumbnail.IsAttached());
    conduit.Reset();
    EXPECT_FALSE(image.IsAttached());
    EXPECT_FALSE(thumbnail.IsAttached());
}

// Member order matters. The conduit is handed pointers to the record, thumbnail and specs, so
// these are declared first and destroyed after it. The module is built from the conduit and so
// comes last.
struct ThumbnailRead {
    SImageInfo info;
    CRowIteratorBands thumbnail;
    SThumbnailSpecs specs{};
    CFlatReadConduit conduit;
    ScriptedModule module{conduit.GetConduit()};
    explicit ThumbnailRead(bool resourceRead) {
        // The wanted thumbnail is bounded by 300 x 300 at 24 bits; the sizes in the tests below
        // are chosen around that bound.
        specs.dib = {SDibSpecs::kSize, 300, 300, 24, 0};
        CErrorAutoThrow rc = resourceRead ? conduit.SetUpForVornelInfoThumb(&info.encodeParms, &specs, &thumbnail, &info)
                                          : conduit.SetUp(&info.encodeParms, &info, nullptr, &thumbnail, &specs, false);
        EXPECT_EQ(rc.Take(), 0);
    }
};

// An offered size passes when it reaches the wanted 300 in one direction, as 300 x 200 does, or
// when it is already the size of the whole image. 100 x 100 thus passes for an image of 100 x 100,
// but not for one of 1000 x 1000 or of unknown size. A resource thumbnail read takes even 10 x 10.
TEST(FlatReadThumbnail, EmbeddedSizeAcceptance) {
    const SDibSpecs small{16, 100, 100, 24, 0}, large{16, 1000, 1000, 24, 0};
    const struct {
        const char* name;
        bool resourceRead;
        SDibSpecs offered;
        const SDibSpecs* image;
        int acceptable;
    } cases[] = {
        {"width reached", false, {16, 300, 200, 24, 0}, nullptr, 1},
        {"whole image", false, {16, 100, 100, 24, 0}, &small, 1},
        {"small for a large image", false, {16, 100, 100, 24, 0}, &large, 0},
        {"no image size", false, {16, 100, 100, 24, 0}, nullptr, 0},
        {"size field 15", false, {15, 300, 300, 24, 0}, nullptr, 0},
        {"any for a resource thumbnail", true, {16, 10, 10, 24, 0}, nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThumbnailRead read(c.resourceRead);
        EXPECT_EQ(read.module.Call<CONDUIT_CB_IsThumbnailSizeAcceptable>(&c.offered, c.image), c.acceptable);
    }
}

TEST(FlatReadThumbnail, MadeFromTheImageAnEmbeddedOneOrNothing) {
    ThumbnailRead none(true);
    // With neither an image nor an embedded thumbnail delivered, Finish has nothing to make a
    // thumbnail from and answers 603.
    EXPECT_EQ(none.conduit.Finish().Take(), 603);

    ThumbnailRead fromImage(true);
    // 600 x 300 is halved to fit the 300 x 300 bound with its proportions kept, giving 300 x 150.
    // A uniform fill survives any averaging, so the sampled byte must still be 40.
    CRowIteratorBands image = Filled(600, 300, eQPF_24BitRGB, 40);
    ASSERT_EQ(fromImage.module.Call<CONDUIT_CB_SetCompositeImage>(&image), 0);
    ASSERT_EQ(fromImage.conduit.Finish().Take(), 0);
    EXPECT_EQ(fromImage.thumbnail.GetWidth(), 300);
    EXPECT_EQ(fromImage.thumbnail.GetHeight(), 150);
    EXPECT_EQ(ByteAt(fromImage.thumbnail, 5, 5), 40);

    // An embedded thumbnail that fits stays as it came; a larger one is reduced.
    for (LONG side : {120, 900}) {
        SCOPED_TRACE(side);
        ThumbnailRead embedded(false);
        SThumbnailData record;
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        record.size = SThumbnailData::kSize;
        CRowIteratorBands offered = Filled(side, side, eQPF_24BitRGB, 60);
        record.image = offered;
        ASSERT_EQ(embedded.module.Call<CONDUIT_CB_SetEmbeddedThumbnail>(&record), 0);
        ASSERT_EQ(embedded.conduit.Finish().Take(), 0);
        EXPECT_EQ(embedded.thumbnail.GetWidth(), std::min<LONG>(side, 300));
        // Only the size field and the flags are set to something. The flags must still be 7
        // afterwards, since the caller's specs hold 0 there and the query must not copy that over.
        SDibSpecs wanted{16, 0, 0, 0, 7};
        EXPECT_EQ(embedded.module.Call<CONDUIT_CB_GetThumbnailSpecs>(&wanted), 0);
        EXPECT_EQ(wanted.flags, 7);
    }
}

TEST(FlatReadRecords, TextsAreBoundedAndEndInsideTheirFields) {
    ImageRead read;
    // The field holds 127 characters and a NUL, so 300 are cut to 127.
    const std::string longText(300, 'a');
    ASSERT_EQ(read.module.Call<CONDUIT_CB_SetImageInfoString1>(longText.c_str()), 0);
    EXPECT_EQ(std::string(read.info.text1), std::string(127, 'a'));
    // No NUL anywhere: only the field's worth is read.
    std::vector<char> unended(127, 'b');
    ASSERT_EQ(read.module.Call<CONDUIT_CB_SetImageInfoString2>(unended.data()), 0);
    EXPECT_EQ(std::string(read.info.text2), std::string(127, 'b'));
    EXPECT_EQ(read.module.Call<CONDUIT_CB_SetImageInfoString1>(static_cast<const char*>(nullptr)), 101);

    // The record has text fields of up to 2,048 bytes, so it is kept on the heap.
    auto creator = std::make_unique<SCreatorInfo>();
    // Filling the whole record leaves no NUL in its text fields, so the receiver has to end each
    // checked text itself, one short of the field: 255 of 256, 63 of 64. The size field is
    // overwritten too and must be restored before the call.
    std::memset(creator.get(), 'c', sizeof *creator);
    creator->size = SCreatorInfo::kSize;
    ASSERT_EQ(read.module.Call<CONDUIT_CB_SetCreatorInfo>(creator.get()), 0);
    EXPECT_EQ(std::string(read.info.creator.text1), std::string(255, 'c'));
    EXPECT_EQ(std::string(read.info.creator.text2), std::string(63, 'c'));
    EXPECT_EQ(std::string(read.info.creator.text5), std::string(2047, 'c'));
    EXPECT_EQ(std::string(read.info.creator.text7), std::string(255, 'c'));
    // Fields that are not text pass unchanged: four bytes of 'c', 0x63 each.
    EXPECT_EQ(read.info.creator.stamp2[1], 0x63636363u);
}

TEST(FlatReadRecords, MetadataIsCopiedAndTheModulesBlocksTakenOver) {
    ImageRead read;
    QMMBlock exif = QMM_ALLOC(QMM_GHND, 6);
    // The length is given explicitly because the six bytes end in two NULs, where a string copy
    // would stop early.
    std::memcpy(QMM_LOCK(exif), "Exif\0\0", 6);
    QMM_UNLOCK(exif);
    ASSERT_EQ(read.module.Call<CONDUIT_CB_SetExifBlock>(&exif), 0);
    // The module's block is gone after the call, so the record's EXIF must be a block of its own,
    // and its contents are compared to show that.
    EXPECT_TRUE(exif->IsFreed());
    ASSERT_FALSE(read.info.exif == QMM_NULL);
    EXPECT_EQ(std::memcmp(QMM_LOCK(read.info.exif), "Exif", 4), 0);
    QMM_UNLOCK(read.info.exif);

    // A second IPTC object replaces the first copy.
    CIPTC first, second;
    first.SetString(2, 5, "first");
    second.SetString(2, 5, "second");
    ASSERT_EQ(read.module.Call<CONDUIT_CB_SetIptcInfo>(&first), 0);
    ASSERT_EQ(read.module.Call<CONDUIT_CB_SetIptcInfo>(&second), 0);
    ASSERT_NE(read.info.iptc, nullptr);
    // Both IPTC objects live on this test's stack, so the record must point at a copy. Holding the
    // module's own pointer would leave it dangling.
    ASSERT_NE(read.info.iptc, &second);
    std::string title;
    EXPECT_TRUE(read.info.iptc->GetString(2, 5, title));
    EXPECT_EQ(title, "second");
    // The copy belongs to whoever owns the record, here the test. The pointer is cleared so that
    // nothing reaches the deleted object through the record.
    delete read.info.iptc;
    read.info.iptc = nullptr;

    SGridGuideInfo grid{};
    grid.size = SGridGuideInfo::kSize;
    grid.transparentIndex = 0;
    grid.guideCount = 2;
    QMMBlock guides = QMM_ALLOC(QMM_GHND, 24);
    grid.guides = guides;
    // The record gets a reference of its own to give away, while the local handle keeps the first.
    // The call consumes the record's reference and clears its pointer and count, so the module
    // cannot release it again.
    grid.guides->AddRef();
    ASSERT_EQ(read.module.Call<CONDUIT_CB_SetGridGuideInfo>(&grid), 0);
    EXPECT_EQ(grid.guides, nullptr);
    EXPECT_EQ(grid.guideCount, 0u);
    EXPECT_EQ(read.info.gridGuide.transparentIndex, 0);  // palette index 0, not "none"
    EXPECT_EQ(read.info.gridGuide.guides, nullptr);

    // Without a record the module's EXIF block is freed all the same.
    CFlatReadConduit bare;
    // SetUp is not called on this conduit, so it has no image record to store into. The answer is
    // still 0, and the block still changes hands.
    ScriptedModule module(bare.GetConduit());
    QMMBlock unkept = QMM_ALLOC(QMM_GHND, 6);
    EXPECT_EQ(module.Call<CONDUIT_CB_SetExifBlock>(&unkept), 0);
    EXPECT_TRUE(unkept->IsFreed());
}

}  // namespace

namespace {

using namespace flatread_test;

// A flat read has no place for alpha channels, materials or named rasters, but it accepts them
// with 0 and releases what they hold. If it did not, the module would leak them, having handed
// them over.
TEST(FlatReadRecords, WhatAFlatImageCannotHoldIsFreed) {
    ImageRead read;
    SAlphaChannelData channel;
    std::memset(static_cast<void*>(&channel), 0, sizeof channel);
    channel.size = SAlphaChannelData::kSize;
    channel.name[0] = 'A';
    channel.raster = Filled(2, 2, eQPF_8BitGrey, 1);
    EXPECT_EQ(read.module.Call<CONDUIT_CB_AddAlphaChannel>(&channel), 0);
    EXPECT_FALSE(channel.raster.IsAttached());
    // The record is cleared beyond its raster: the name is emptied too.
    EXPECT_EQ(channel.name[0], 0);
    // A record whose size field is wrong is refused, even though its contents are now empty.
    channel.size = 471;
    EXPECT_EQ(read.module.Call<CONDUIT_CB_AddAlphaChannel>(&channel), 101);

    SMaterialData material{};
    material.size = SMaterialData::kSize;
    QMMBlock stops = QMM_ALLOC(QMM_GHND, 16);
    material.paint.colorStops = stops;
    material.paint.colorStops->AddRef();  // the module's reference, handed over
    material.paint.colorStopCount = 2;
    EXPECT_EQ(read.module.Call<CONDUIT_CB_AddMaterialResource>(&material), 0);
    EXPECT_EQ(material.paint.colorStops, nullptr);
    EXPECT_EQ(material.paint.colorStopCount, 0);
    // Release returns the references that remain. Two were held, so reaching 0 here shows that the
    // call released exactly one.
    EXPECT_EQ(stops->Release(), 0u);  // the receiver released the other
    // The last reference has just been given up by hand, so the handle must forget the pointer
    // before its destructor would release it again.
    stops.p = nullptr;

    auto resource = std::make_unique<SNamedRasterResourceData>();
    std::memset(static_cast<void*>(resource.get()), 0, sizeof *resource);
    resource->size = SNamedRasterResourceData::kSize;
    resource->colour = Filled(2, 2, eQPF_24BitRGB, 1);
    resource->alpha = Filled(2, 2, eQPF_8BitGrey, 1);
    EXPECT_EQ(read.module.Call<CONDUIT_CB_AddNamedRasterResource>(resource.get()), 0);
    EXPECT_FALSE(resource->colour.IsAttached() || resource->alpha.IsAttached());
    // A null record is an error even for a kind that would only be discarded. The codes differ:
    // adding answers 101, while asking for a layer answers 650.
    EXPECT_EQ(read.module.Call<CONDUIT_CB_AddShape>(static_cast<SShapeData*>(nullptr)), 101);
    EXPECT_EQ(read.module.Call<CONDUIT_CB_GetLayer>(static_cast<SLayerData*>(nullptr)), 650);
}

}  // namespace
