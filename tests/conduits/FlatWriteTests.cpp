// The flat write conduit as a module built apart sees it, through the raw
// record's callbacks: set-up refusals, conduit flags, header and
// resolution, palette blocks (each freed once), composite rasters with and
// without alpha, the one layer, the thumbnail, the records it copies and
// the answers of what a flat image does not have.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include "Exif.h"
#include "FileFormat.h"
#include "FlatReadTestSupport.h"
#include "NexaMemory.h"
#include "conduits/flatwrite/FlatWriteConduit.h"
#include "support/DialogTestSupport.h"

namespace {

using flatread_test::ByteAt;
using flatread_test::Filled;
using flatread_test::ScriptedModule;

// A write list that holds the formats the tests save to.
struct WriteList {
    CFileFormat list;
    WriteList() {
        EXPECT_EQ(list.InitializeList().Take(), 0);
        // The last letter of each extension comes from the id, which keeps the four apart: 2 gives
        // "tc", 42 gives "tq" (42 % 26 = 16), 44 gives "ts" and 45 gives "tt".
        for (uint32_t id : {2u, 42u, 44u, 45u})
            EXPECT_EQ(list.AddFormat(EQiroFileFormats(id), FFMT_TYPE_STANDARD, FFMT_SUPPORT_BOTH, false, false,
                                     u"Test", u"", (u"t" + std::u16string(1, char16_t(u'a' + id % 26))).c_str(), u"",
                                     nullptr, false)
                          .Take(),
                      0);
    }
};

// A conduit set up for a PNG save of the image, which keeps every depth the tests use.
struct Save {
    // The order of the members matters. The conduit is set up with pointers to the list, the
    // parameters and the image, so these are declared before it and destroyed after it; the module
    // reads the conduit's record and so comes last.
    WriteList formats;
    CEncodeParmsHolder parms{EQiroFileFormats(42)};
    CRowIteratorBands image;
    CFlatWriteConduit conduit;
    ScriptedModule module{conduit.GetConduit()};
    // Alpha, specifications and record are passed on as pointers. The tests declare them before
    // the Save, so that they outlive the conduit that was given them.
    explicit Save(CRowIteratorBands picture = Filled(8, 6, eQPF_24BitRGB, 0x40), CRowIterator* alpha = nullptr,
                  SThumbnailSpecs* specs = nullptr, const SImageInfo* info = nullptr)
        : image(picture) {
        EXPECT_EQ(conduit.SetUp(&formats.list, parms.Get(), &image, alpha, specs, nullptr, false, info).Take(), 0);
    }
    // Asks through the callback with a record that is zero but for its size, so any other value in
    // the result was written by the conduit.
    SGraphicAttributes Header() const {
        SGraphicAttributes header{};
        header.size = SGraphicAttributes::kSize;
        EXPECT_EQ(module.Call<CONDUIT_CB_GetGraphicAttributes>(&header), 0);
        return header;
    }
};

// Entry i has blue i, green 2i and red 3i, so a test can tell both the entry and the channel:
// entry 2 has red 6. The tests use 3 and 5 colours, far below the 86 at which 3i no longer fits a
// byte.
CRowIteratorBands Indexed(int colours, EQPixelFormat format = eQPF_8BitIndexed) {
    RGBQUAD palette[256]{};
    for (int i = 0; i < colours; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(2 * i), BYTE(3 * i), 0};
    CRowIteratorBands image;
    EXPECT_EQ(image.CreateIndexed(4, 3, format, palette, colours).Take(), 0);
    return image;
}

SThumbnailSpecs Specs(int width, int height, int bits) {
    SThumbnailSpecs specs{};
    specs.dib.size = SDibSpecs::kSize;
    specs.dib.width = width;
    specs.dib.height = height;
    specs.dib.bitsPerPixel = bits;
    return specs;
}

}  // namespace

// Each row spoils one argument and leaves the others usable, so the 101 can be put down to that
// argument alone.
TEST(FlatWrite, SetUpRefusesWhatItCannotUseBeforePreparing) {
    WriteList formats;
    CRowIteratorBands image = Filled(4, 4, eQPF_24BitRGB, 9), empty;
    struct Case {
        const char* name;
        bool list;
        CRowIterator* image;
        // Zero stands for passing no parameters at all; any other value is written into the size
        // field of real ones.
        uint32_t parmsSize;
    } cases[] = {
        {"no list", false, &image, SEncodeParms::kSize},
        {"no image", true, nullptr, SEncodeParms::kSize},
        {"no parameters", true, &image, 0},
        {"parameters of 1887 bytes", true, &image, 1887},
        {"an image holding no raster", true, &empty, SEncodeParms::kSize},
    };
    const Case* kept = &cases[4];  // the arguments are kept; the header cannot be computed
    for (const Case& c : cases) {
        CEncodeParmsHolder parms(EQiroFileFormats(42));
        parms->size = c.parmsSize;
        CFlatWriteConduit conduit;
        EXPECT_EQ(conduit.SetUp(c.list ? &formats.list : nullptr, c.parmsSize ? parms.Get() : nullptr, c.image,
                                nullptr, nullptr, nullptr, true, nullptr)
                      .Take(),
                  101)
            << c.name;
        // Refused before anything was computed or prepared.
        EXPECT_EQ(conduit.Header().width, 0) << c.name;
        // Compares addresses, so the loop has to take its cases by reference; a copy would never
        // be the kept row.
        if (&c != kept) { EXPECT_EQ(conduit.ImageToSave(), nullptr) << c.name; }
        // The first pixel still has the value it was filled with, so the refusal did not write
        // there.
        EXPECT_EQ(ByteAt(image, 0, 0), 9) << c.name;
    }
}

TEST(FlatWrite, CompositeAndFlagsFollowTheFormatAndTheSpecifications) {
    struct Case {
        uint32_t format;
        bool specs;
        bool composite;
        // In these rows 0x10000000 is set throughout, 0x04000000 exactly where a composite is
        // wanted and 0x01000000 exactly where there are specifications. The lowest bit is set for
        // 2, 44 and 45 but not for 42. Format 44 with specifications thus gives 0x15000001.
        uint32_t flags;
    } cases[] = {
        {42, false, true, 0x14000000}, {42, true, true, 0x15000000},  {2, false, false, 0x10000001},
        {45, false, false, 0x10000001}, {44, false, true, 0x14000001}, {44, true, true, 0x15000001},
    };
    for (const Case& c : cases) {
        SThumbnailSpecs specs = Specs(4, 4, 24);
        Save save(Filled(8, 6, eQPF_24BitRGB, 1), nullptr, c.specs ? &specs : nullptr);
        // Save sets the conduit up for 42, so the other rows show that the answers follow the
        // format the module chooses later, not the one from the set-up.
        ASSERT_EQ(save.module.Call<CONDUIT_CB_SetFileFormat>(c.format), 0);
        EXPECT_EQ(save.module.Call<CONDUIT_CB_WantsCompositeImage>(), c.composite ? 1 : 0) << c.format;
        EXPECT_EQ(save.module.Call<CONDUIT_CB_HasThumbnailSpecs>(), c.specs ? 1 : 0) << c.format;
        EXPECT_EQ(save.Header().conduitFlags, c.flags) << c.format;
        EXPECT_EQ(save.parms->formatId, EQiroFileFormats(c.format)) << "the caller's parameters carry the format";
    }
}

// The raster stand-in reports 3,780 pixels per metre (96 per inch) for every image.
TEST(FlatWrite, HeaderComesFromTheImageResolutionFromTheRecordOrTheImage) {
    // With unit 0 the record's resolution is ignored, even 300, and the header gets unit 1 and 72.
    // With a unit but resolution 0 the unit stays and the image's value is used: 3780 / 100 =
    // 37.8. Only a record with both is taken as it is.
    struct Case {
        uint32_t unit;
        double resolution;
        uint32_t unitAfter;
        double resolutionAfter;
    } cases[] = {
        {0, 0.0, 1, 72.0}, {0, 300.0, 1, 72.0}, {1, 0.0, 1, 37.8}, {2, 0.0, 2, 37.8}, {2, 11.5, 2, 11.5},
    };
    for (const Case& c : cases) {
        SImageInfo info;
        info.attributes.unit = c.unit;
        info.attributes.resolution = c.resolution;
        Save save(Indexed(5), nullptr, nullptr, &info);
        const SGraphicAttributes header = save.Header();
        EXPECT_EQ(header.unit, c.unitAfter) << c.unit << " " << c.resolution;
        EXPECT_DOUBLE_EQ(header.resolution, c.resolutionAfter) << c.unit << " " << c.resolution;
        EXPECT_EQ(header.width, 4);
        EXPECT_EQ(header.height, 3);
        EXPECT_EQ(header.bitsPerPixel, 8);
        // Follows from the 8 bits, 2 to the power of 8, not from the five colours the palette was
        // made with.
        EXPECT_EQ(header.colorCount, 256u);
        EXPECT_EQ(header.layerCount, 1u);
    }
    SGridGuideInfo grid{};
    grid.size = SGridGuideInfo::kSize;
    // Made without a caller's record, so the grid values come from the conduit's own.
    Save fresh;
    EXPECT_EQ(fresh.module.Call<CONDUIT_CB_GetGridGuideInfo>(&grid), 0);
    EXPECT_EQ(grid.transparentIndex, -1) << "the writer's own record starts with no transparent colour";
    EXPECT_EQ(fresh.Header().greyscale, 0);
    // Eight bits like the indexed image above, but grey: the flag follows the pixel format, not
    // the depth.
    Save grey(Filled(4, 4, eQPF_8BitGrey, 3));
    EXPECT_EQ(grey.Header().greyscale, 1);
}

// The conduit keeps track of the palette block it handed out. It frees that block on the next
// GetPalette, on FreePalette or at its own end, whichever comes first, and a block it does not
// know is only cleared from the record.
TEST(FlatWrite, PaletteBlocksAreFreedOnceWhoeverHandsThemBack) {
    // Taken before the inner scope and compared after the conduit is gone, so a block that was
    // left over or freed once too often changes the count.
    const size_t before = QMM_GetStats().liveBlocks;
    {
        Save save(Indexed(3));
        SPaletteData first{}, second{};  // sizes left 0: not checked
        ASSERT_EQ(save.module.Call<CONDUIT_CB_GetPalette>(&first), 0);
        ASSERT_EQ(first.count, 3u);
        const auto* entries = static_cast<const RGBQUAD*>(QMM_LOCK(first.block));
        ASSERT_NE(entries, nullptr);
        EXPECT_EQ(entries[2].rgbRed, 6);
        // Unlocked before the next GetPalette, which frees this block.
        QMM_UNLOCK(first.block);
        // The record in first still holds the block, as the second call writes only to second, so
        // the block can still be asked whether it was freed.
        IBinAccessor* firstBlock = first.block;

        ASSERT_EQ(save.module.Call<CONDUIT_CB_GetPalette>(&second), 0);
        EXPECT_TRUE(firstBlock->IsFreed()) << "a second palette frees the first";
        // The block is already freed here. Handing the stale record back still succeeds and only
        // clears its pointer.
        EXPECT_EQ(save.module.Call<CONDUIT_CB_FreePalette>(&first), 0);
        EXPECT_EQ(first.block, nullptr);
        IBinAccessor* secondBlock = second.block;
        // FreePalette clears the record's handle, so the test takes a reference of its own to be
        // able to ask the block afterwards. The Release below gives it back.
        secondBlock->AddRef();
        EXPECT_EQ(save.module.Call<CONDUIT_CB_FreePalette>(&second), 0);
        EXPECT_TRUE(secondBlock->IsFreed());
        EXPECT_EQ(save.module.Call<CONDUIT_CB_FreePalette>(&second), 0) << "freed twice: nothing more happens";
        secondBlock->Release();

        QMMBlock foreign = QMM_ALLOC(QMM_GHND, 16);
        SPaletteData theirs{SPaletteData::kSize, {}, foreign, 4, {}};
        EXPECT_EQ(save.module.Call<CONDUIT_CB_FreePalette>(&theirs), 0);
        EXPECT_EQ(theirs.block, nullptr);
        EXPECT_FALSE(foreign->IsFreed()) << "another's block is cleared from the record, not freed";
        // Still the test's to free; otherwise the count of live blocks would not come back to its
        // start.
        QMM_FREE(foreign);

        SPaletteData kept{};
        ASSERT_EQ(save.module.Call<CONDUIT_CB_GetPalette>(&kept), 0) << "never handed back: freed with the conduit";
    }
    EXPECT_EQ(QMM_GetStats().liveBlocks, before);

    Save colour;
    // The count of 77 is a marker: it would change if the conduit wrote to the record of an image
    // without a palette.
    SPaletteData untouched{SPaletteData::kSize, {}, nullptr, 77, {}};
    EXPECT_EQ(colour.module.Call<CONDUIT_CB_GetPalette>(&untouched), 0);
    EXPECT_EQ(untouched.count, 77u) << "a 24-bit image leaves the record as it was";
}

// An alpha raster that is 255 everywhere is reported as no alpha, with success and an empty
// result, both as a DIB and as a raster.
TEST(FlatWrite, FullyOpaqueAlphaIsNotHandedOut) {
    // The first pass leaves the alpha fully opaque; the second makes a single pixel see-through.
    for (BYTE corner : {BYTE(255), BYTE(10)}) {
        CRowIteratorBands alpha = Filled(8, 6, eQPF_8BitGrey, 255);
        BYTE* row = nullptr;
        ASSERT_EQ(alpha.GetRow(row, 5).Take(), 0);
        // The last pixel of the last row of an 8 by 6 raster, so a scan that stops early would
        // take the alpha for opaque.
        row[7] = corner;
        alpha.ReleaseRow(5);
        Save save(Filled(8, 6, eQPF_24BitRGB, 1), &alpha);
        QMMBlock dib, alphaDib;
        ASSERT_EQ(save.module.Call<CONDUIT_CB_GetCompositeDibWithAlpha>(&dib, &alphaDib), 0);
        EXPECT_NE(dib, QMM_NULL);
        // 255 < 255 is false, so no block is expected; 10 < 255 is true, so there has to be one.
        EXPECT_EQ(alphaDib != QMM_NULL, corner < 255) << int(corner);
        CRowIteratorBands image, alphaView;
        ASSERT_EQ(save.module.Call<CONDUIT_CB_GetCompositeImageWithAlpha>(&image, &alphaView), 0);
        EXPECT_TRUE(image.IsAttached());
        EXPECT_EQ(alphaView.IsAttached(), corner < 255) << int(corner);
        // The blocks belong to whoever asked for them. The alpha block is freed only when there is
        // one, as in the first pass it stays null.
        QMM_FREE(dib);
        if (alphaDib) QMM_FREE(alphaDib);
    }
}

// There is no enumeration to run out: the second call has to give the same layer as the first.
TEST(FlatWrite, EveryCallHandsOutTheSameOneLayer) {
    testsupport::LinkModuleResources();
    Save save;
    for (int call = 0; call < 2; ++call) {
        flatread_test::Layer layer;
        // Layer's constructor already sets the raster kind, the visible flag, the opacity and the
        // blend ranges. Without wiping them the checks below would pass even if the callback wrote
        // nothing.
        std::memset(static_cast<void*>(&layer.data), 0, sizeof layer.data);
        ASSERT_EQ(save.module.Call<CONDUIT_CB_GetLayer>(&layer.data), 0);
        EXPECT_EQ(layer.data.kind, uint32_t(LAYER_RASTER));
        // Both rectangles have to span the whole 8 by 6 image; one edge is checked in each.
        EXPECT_EQ(layer.data.rect.right, 8);
        EXPECT_EQ(layer.data.rect2.bottom, 6);
        EXPECT_EQ(layer.data.opacity, 255);
        EXPECT_EQ(layer.data.flags, kLayerVisible);
        EXPECT_STREQ(layer.data.name, "Background");
        EXPECT_EQ(layer.data.value3212, 1u);
        // Index 38 is 36 + 2, the first 255 in the last of the ten groups of four, so the ranges
        // have to be filled to their end.
        EXPECT_EQ(layer.data.blendRanges[38], 255);
        EXPECT_EQ(ByteAt(layer.data.image, 0, 0), 0x40);
        EXPECT_EQ(save.module.Call<CONDUIT_CB_FreeLayer>(&layer.data), 0);
        layer.data.image.Detach();
    }
}

// The image is fitted into the wanted box with its proportions kept: 8 by 6 into 4 by 4 scales by
// 4 / 8, which gives 4 by 3.
TEST(FlatWrite, ThumbnailIsMadeToTheSpecificationsAndKept) {
    SThumbnailSpecs specs = Specs(4, 4, 24);
    Save save(Filled(8, 6, eQPF_24BitRGB, 0x20), nullptr, &specs);
    SThumbnailData first{}, second{};
    ASSERT_EQ(save.module.Call<CONDUIT_CB_GetThumbnail>(&first), 0);
    EXPECT_EQ(first.image.GetWidth(), 4);
    EXPECT_EQ(first.image.GetHeight(), 3);
    EXPECT_EQ(ByteAt(first.image, 0, 0), 0x20);
    ASSERT_EQ(save.module.Call<CONDUIT_CB_GetThumbnail>(&second), 0);
    EXPECT_EQ(ByteAt(second.image, 0, 0), 0x20);
    BYTE* row = nullptr;
    ASSERT_EQ(first.image.GetRow(row, 0).Take(), 0);
    // Written through the first result and read through the second. Seeing 0x77 there shows that
    // both share one raster and that the second call did not make a new thumbnail.
    row[0] = 0x77;
    first.image.ReleaseRow(0);
    EXPECT_EQ(ByteAt(second.image, 0, 0), 0x77) << "the thumbnail at the wanted depth and size is handed out again";
    EXPECT_EQ(ByteAt(save.image, 0, 0), 0x20) << "the caller's image is not the thumbnail";
    first.image.Detach();
    second.image.Detach();

    // Without specifications there is no size to make a thumbnail to, so the call is refused with
    // 101, as it is for a null record.
    Save without;
    SThumbnailData none{};
    EXPECT_EQ(without.module.Call<CONDUIT_CB_GetThumbnail>(&none), 101);
    EXPECT_EQ(without.module.Call<CONDUIT_CB_GetThumbnail>(static_cast<SThumbnailData*>(nullptr)), 101);
}

TEST(FlatWrite, RecordsOfTheCallerAreCopiedWithinTheirBounds) {
    SImageInfo info;
    // The neighbouring field gets a proper text below. A copy that looked for a NUL past the end
    // of its field would run on into other data.
    std::memset(info.creator.text2, 'x', sizeof info.creator.text2);  // no NUL inside its field
    // Six bytes: five letters and the closing NUL.
    std::memcpy(info.creator.text3, "after", 6);
    info.encodeParms.quality = 33;
    info.value5228 = 5228;
    const uint8_t exifBytes[4] = {1, 2, 3, 4};
    info.exif = QMM_ALLOC(QMM_GHND, sizeof exifBytes);
    std::memcpy(QMM_LOCK(info.exif), exifBytes, sizeof exifBytes);
    QMM_UNLOCK(info.exif);
    CIPTC* iptc = reinterpret_cast<CIPTC*>(&info);  // handed on as it is, never read
    info.iptc = iptc;
    {
        Save save(Filled(2, 2, eQPF_24BitRGB, 0), nullptr, nullptr, &info);
        SCreatorInfo creator{};
        creator.size = SCreatorInfo::kSize;
        ASSERT_EQ(save.module.Call<CONDUIT_CB_GetCreatorInfo>(&creator), 0);
        // The copy gives up the last byte for a NUL, so one character fewer than the field's size
        // arrives.
        EXPECT_EQ(std::string(creator.text2), std::string(sizeof creator.text2 - 1, 'x'));
        EXPECT_STREQ(creator.text3, "after");
        QMMBlock exif;
        ASSERT_EQ(save.module.Call<CONDUIT_CB_GetExifBlock>(&exif), 0);
        ASSERT_NE(exif, QMM_NULL);
        EXPECT_NE(static_cast<IBinAccessor*>(exif), static_cast<IBinAccessor*>(info.exif)) << "a copy of its own";
        EXPECT_EQ(std::memcmp(QMM_LOCK(exif), exifBytes, sizeof exifBytes), 0);
        QMM_UNLOCK(exif);
        // The copy was handed over to the caller, so the test frees it and the conduit does not.
        QMM_FREE(exif);
        CIPTC* handed = nullptr;
        ASSERT_EQ(save.module.Call<CONDUIT_CB_GetIptcInfo>(&handed), 0);
        EXPECT_EQ(handed, iptc);
    }
    // Asked after the inner scope, when the conduit is gone, so its end did not free the block
    // either.
    EXPECT_FALSE(info.exif->IsFreed()) << "the caller's block stays the caller's";
    QMM_FREE(info.exif);
    info.exif = QMM_NULL;
    // This pointer leads to the record itself and not to a real CIPTC, so it is cleared before the
    // record is destroyed.
    info.iptc = nullptr;
}

// Tells the kinds of refusal apart. A null or short argument to a supported call gives 101, asking
// for a shape or an alpha channel gives 203, and calls that would store something give 651 or 650.
// A count of named resources succeeds even with null.
TEST(FlatWrite, NullArgumentsAndWhatAFlatImageDoesNotHave) {
    Save save;
    const ScriptedModule& m = save.module;
    uint32_t count = 9;
    struct Case {
        const char* name;
        // Each callback takes different arguments, so each row wraps its own call. The lambdas
        // refer to the Save above and have to run while it exists.
        std::function<int()> call;
        int code;
    } cases[] = {
        {"GetPalette(null)", [&] { return m.Call<CONDUIT_CB_GetPalette>(static_cast<SPaletteData*>(nullptr)); }, 101},
        {"FreePalette(null)", [&] { return m.Call<CONDUIT_CB_FreePalette>(static_cast<SPaletteData*>(nullptr)); }, 101},
        {"GetLayer(null)", [&] { return m.Call<CONDUIT_CB_GetLayer>(static_cast<SLayerData*>(nullptr)); }, 101},
        {"GetCompositeDib(null)", [&] { return m.Call<CONDUIT_CB_GetCompositeDib>(static_cast<QMMBlock*>(nullptr)); }, 101},
        {"GetCompositeImage(null)",
         [&] { return m.Call<CONDUIT_CB_GetCompositeImage>(static_cast<CRowIteratorBands*>(nullptr)); }, 101},
        {"GetExifBlock(null)", [&] { return m.Call<CONDUIT_CB_GetExifBlock>(static_cast<QMMBlock*>(nullptr)); }, 101},
        {"GetIptcInfo(null)", [&] { return m.Call<CONDUIT_CB_GetIptcInfo>(static_cast<CIPTC**>(nullptr)); }, 101},
        {"GetFileFormat(null)", [&] { return m.Call<CONDUIT_CB_GetFileFormat>(static_cast<uint32_t*>(nullptr)); }, 101},
        {"GetAlphaChannelCount(null)",
         [&] { return m.Call<CONDUIT_CB_GetAlphaChannelCount>(static_cast<uint32_t*>(nullptr)); }, 101},
        {"GetEncodeParms of 1887 bytes", [&] {
             // Holds usable parameters but for the size, so it is the size that gets them refused.
             CEncodeParmsHolder small;
             small->size = 1887;
             return m.Call<CONDUIT_CB_GetEncodeParms>(small.Get());
         }, 101},
        {"GetAlphaChannelCount", [&] { return m.Call<CONDUIT_CB_GetAlphaChannelCount>(&count) + int(count); }, 0},
        {"GetNamedResourceCount(null)",
         [&] { return m.Call<CONDUIT_CB_GetNamedResourceCount>(static_cast<uint32_t*>(nullptr)); }, 0},
        {"GetShape", [&] { return m.Call<CONDUIT_CB_GetShape>(static_cast<SShapeData*>(nullptr)); }, 203},
        {"GetFirstAlphaChannel",
         [&] { return m.Call<CONDUIT_CB_GetFirstAlphaChannel>(true, static_cast<SAlphaChannelData*>(nullptr)); }, 203},
        {"SetPalette", [&] { return m.Call<CONDUIT_CB_SetPalette>(static_cast<const SPaletteData*>(nullptr)); }, 651},
        {"AddLayer", [&] { return m.Call<CONDUIT_CB_AddLayer>(static_cast<SLayerData*>(nullptr)); }, 651},
        {"SetImageInfoString1", [&] { return m.Call<CONDUIT_CB_SetImageInfoString1>("x"); }, 650},
        {"ResetLayerEnumeration", [&] { return m.Call<CONDUIT_CB_ResetLayerEnumeration>(); }, 0},
        {"WantsImage", [&] { return m.Call<CONDUIT_CB_WantsImage>(); }, 0},
    };
    // The name is printed with a mismatch, as the code alone would not tell which call gave it.
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.code) << c.name;
}
