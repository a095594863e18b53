// The records about the document: encode parameters (the caller's shared
// array kept), format ID, grid and guide blocks (each reference balanced),
// creator texts within their fields, the document's own EXIF block lent by
// reference, IPTC lent for the conduit's life, and thumbnails of the
// composite or of a vornel graphic's first cell.
#include <cstring>
#include "GraphicWriteTestSupport.h"
#include "IPTC.h"

namespace {

using gwtest::DocumentBuilder;
using GraphicWriteMetadata = gwtest::GraphicWriteTest;
namespace typed = nexa::typed;

// Release returns the count left after its own decrement, so taking one reference and giving it
// back reads the current count without changing it. The object must be non-null and hold at least
// one reference already. A block held by one handle answers 1.
ULONG References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// The record starts zeroed and only the DIB part is filled in: record size, the box to fit into,
// and the depth. A test that depends on another field has to set it itself.
SThumbnailSpecs Specs(int width, int height, int bits) {
    SThumbnailSpecs specs{};
    specs.dib.size = SDibSpecs::kSize;
    specs.dib.width = width;
    specs.dib.height = height;
    specs.dib.bitsPerPixel = uint16_t(bits);
    return specs;
}

TEST_F(GraphicWriteMetadata, EncodeParametersAndFormat) {
    DocumentBuilder doc(factories);
    doc.AddRaster();
    CEncodeParmsHolder parms{QFF_LUM};
    parms->version = 15;
    // The array and its counter are two separate allocations. The counter starts at 1 for this
    // record's own share, and the counts checked below are measured from that.
    parms->sharedArray = new uint8_t[4]{1, 2, 3, 4};
    parms->sharedArrayRefs = new uint32_t(1);
    // Kept so that the later check compares the address. An array with equal bytes at another
    // address would not pass.
    uint8_t* const callerArray = parms->sharedArray;
    gwtest::CPreparingConduit conduit;
    ASSERT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), doc.document, factories.Objects(), false).Take(), 0);
    {
        // The module's record lives only in this inner block. The checks after it therefore run
        // once that record and its array are gone, so what the conduit took over has to stand
        // without them.
        CEncodeParmsHolder fromModule{QFF_JPG};
        fromModule->quality = 33;
        fromModule->sharedArray = new uint8_t[2]{9, 9};
        fromModule->sharedArrayRefs = new uint32_t(1);
        EXPECT_EQ(conduit.SetEncodeParms(fromModule.Get()).Take(), 0);
    }
    // The checks read the caller's own record, because SetEncodeParms writes through to the record
    // given at set-up. Format and quality change to the module's values, while the shared array is
    // left out of the copy.
    EXPECT_EQ(parms->formatId, QFF_JPG);
    EXPECT_EQ(parms->quality, 33);
    EXPECT_EQ(parms->sharedArray, callerArray) << "the caller's array stays the record's";
    EXPECT_EQ(*parms->sharedArrayRefs, 1u);
    CEncodeParmsHolder out;
    ASSERT_EQ(conduit.GetEncodeParms(out.Get()).Take(), 0);
    EXPECT_EQ(out->quality, 33);
    // The count goes from 1 to 2 because out is still alive and shares the array. Set-up and
    // SetEncodeParms had left it at 1.
    EXPECT_EQ(*parms->sharedArrayRefs, 2u) << "a counted copy";
    EXPECT_EQ(conduit.SetFileFormat(QFF_PNG).Take(), 0);
    uint32_t format = 0;
    EXPECT_EQ(conduit.GetFileFormat(&format).Take(), 0);
    EXPECT_EQ(format, uint32_t(QFF_PNG));
    // Both directions test the size field before using the record, so a zeroed record with a size
    // of 1887 is refused as input and as output.
    SEncodeParms wrong{};
    wrong.size = 1887;
    EXPECT_EQ(conduit.SetEncodeParms(&wrong).Take(), QERR::InvalidArgument);
    EXPECT_EQ(conduit.GetEncodeParms(&wrong).Take(), QERR::InvalidArgument);
    EXPECT_EQ(conduit.GetFileFormat(nullptr).Take(), QERR::InvalidArgument);
}

// The conduit's guide block is lent out; a module's block replaces it, the
// conduit's own let go first, the module's held until the conduit ends.
TEST_F(GraphicWriteMetadata, GridGuideBlocks) {
    DocumentBuilder doc(factories);
    doc.AddRaster();
    CComPtr<IQGLGuides> guides;
    doc.document->GetGuides(guides.Slot()).Take();
    // One guide is needed for there to be a block to lend. With no guides the record's block
    // pointer is null.
    guides->AddGuide(5, true, 1).Take();
    CEncodeParmsHolder parms{QFF_LUM};
    // 24 bytes is room for two guide entries of 12 bytes each, which agrees with the guideCount of
    // 2 given below.
    QMMBlock moduleBlock = QMM_ALLOC(QMM_GHND, 24);
    {
        gwtest::CPreparingConduit conduit;
        ASSERT_EQ(conduit.SetUpAndPrepare(&list, parms.Get(), doc.document, factories.Objects(), false).Take(), 0);
        SGridGuideInfo lent{};
        lent.size = SGridGuideInfo::kSize;
        ASSERT_EQ(conduit.GetGridGuideInfo(&lent).Take(), 0);
        ASSERT_NE(lent.guides, nullptr);
        EXPECT_EQ(References(lent.guides), 1u) << "lent, no reference added";
        // The copy carries a plain pointer, not a counted one. After the replacement below,
        // lent.guides must not be used, since the conduit held the only reference to that block.
        SGridGuideInfo given = lent;
        given.guides = moduleBlock;
        given.guideCount = 2;
        EXPECT_EQ(conduit.SetGridGuideInfo(&given).Take(), 0);
        EXPECT_EQ(conduit.GridGuides()->guides, moduleBlock.p);
        // One reference is the test's handle and one is the conduit's; the record passed in adds
        // none.
        EXPECT_EQ(References(moduleBlock), 2u);
        // A wrong size is refused before the block is touched, so the count is still balanced when
        // the conduit ends.
        given.size = 39;
        EXPECT_EQ(conduit.SetGridGuideInfo(&given).Take(), QERR::InvalidArgument);
        EXPECT_EQ(conduit.GetGridGuideInfo(&given).Take(), QERR::InvalidArgument);
    }
    EXPECT_EQ(References(moduleBlock), 1u) << "the conduit's reference went with it";
}

TEST_F(GraphicWriteMetadata, CreatorExifAndIptc) {
    DocumentBuilder doc(factories);
    doc.AddRaster();
    SCreatorInfo creator{};
    creator.size = SCreatorInfo::kSize;
    std::memset(creator.text5, 'x', sizeof creator.text5);  // no terminator: the host's record is full
    std::strcpy(creator.text2, "second");
    creator.stamp2[1] = 77;
    ASSERT_EQ(typed::SetTypedProperty<IQGLValue09>(nullptr, nullptr, doc.object, 133, creator, 0).Take(), 0);
    QMMBlock exif = QMM_ALLOC(QMM_GHND, 16);
    ASSERT_EQ(typed::SetTypedProperty<IQGLValue11>(nullptr, nullptr, doc.object, 136, exif.p, 0).Take(), 0);
    // Taken after the property is set, so it already includes whatever the document holds. The
    // later checks compare against this baseline and do not assume a fixed number.
    const ULONG exifRefs = References(exif);
    CIPTC iptc;
    iptc.SetString(2, 5, "headline");
    ASSERT_EQ(typed::SetTypedProperty<IQGLValue34>(nullptr, nullptr, doc.object, 147, &iptc, 0).Take(), 0);
    CEncodeParmsHolder parms{QFF_LUM};
    parms->version = 15;
    CGraphicWriteConduit conduit;
    ASSERT_EQ(conduit.Initialize(&list, parms.Get(), doc.document, factories.Objects(), nullptr, nullptr, true, false)
                  .Take(),
              0);
    EXPECT_EQ(References(exif), exifRefs) << "the set-up's EXIF test let its reference go";
    EXPECT_FALSE(exif->IsFreed()) << "the document's block is never the conduit's to free";

    // The size field is still 0 here, so the first request is refused. The same record is accepted
    // once its size is filled in.
    SCreatorInfo out{};
    EXPECT_EQ(conduit.GetCreatorInfo(&out).Take(), QERR::InvalidArgument);
    out.size = SCreatorInfo::kSize;
    ASSERT_EQ(conduit.GetCreatorInfo(&out).Take(), 0);
    // strnlen would answer the full array size if no terminator were found, so 2047 shows that one
    // was written at index 2047 although the source text had none.
    EXPECT_EQ(strnlen(out.text5, sizeof out.text5), 2047u) << "cut at 2,047 characters";
    EXPECT_STREQ(out.text2, "second");
    EXPECT_EQ(out.stamp2[1], 77u);

    QMMBlock lent;
    ASSERT_EQ(conduit.GetExifBlock(&lent).Take(), 0);
    EXPECT_EQ(lent.p, exif.p) << "the document's own block";
    // This getter hands out a counted reference, unlike the grid and guide record, so the caller
    // has to release it. Assigning null to the handle does that.
    EXPECT_EQ(References(exif), exifRefs + 1);
    lent = QMM_NULL;
    EXPECT_EQ(conduit.GetExifBlock(nullptr).Take(), QERR::InvalidArgument);

    CIPTC* handed = nullptr;
    ASSERT_EQ(conduit.GetIptcInfo(&handed).Take(), 0);
    ASSERT_NE(handed, nullptr);
    // Only the content is compared here, by reading back the string under the same pair 2, 5. The
    // EXIF check above compares the block's address as well.
    std::string headline;
    EXPECT_TRUE(handed->GetString(2, 5, headline));
    EXPECT_EQ(headline, "headline");
    EXPECT_EQ(conduit.GetIptcInfo(nullptr).Take(), QERR::InvalidArgument);
}

TEST_F(GraphicWriteMetadata, DocumentWithoutMetadata) {
    DocumentBuilder doc(factories);
    doc.AddRaster();
    CEncodeParmsHolder parms{QFF_LUM};
    CGraphicWriteConduit conduit;
    ASSERT_EQ(conduit.Initialize(&list, parms.Get(), doc.document, factories.Objects(), nullptr, nullptr, true, false)
                  .Take(),
              0);
    // Two handles hold this block, so its count is 2 before the call. The getter must release what
    // the passed handle held before storing null, which brings the count back to 1.
    QMMBlock old = QMM_ALLOC(QMM_GHND, 8);
    QMMBlock block = old;
    ASSERT_EQ(conduit.GetExifBlock(&block).Take(), 0);
    EXPECT_EQ(block, QMM_NULL);
    EXPECT_EQ(References(old), 1u) << "the caller's previous reference was released";
    // A deliberately non-null value that is never dereferenced. Finding null afterwards proves
    // that the getter wrote the pointer and did not just leave it alone.
    CIPTC* iptc = reinterpret_cast<CIPTC*>(&old);
    ASSERT_EQ(conduit.GetIptcInfo(&iptc).Take(), 0);
    EXPECT_EQ(iptc, nullptr);
    SCreatorInfo creator{};
    creator.size = SCreatorInfo::kSize;
    ASSERT_EQ(conduit.GetCreatorInfo(&creator).Take(), 0);
    EXPECT_EQ(creator.text1[0], 0);
}

// The first cell of a vornel graphic, or the composite.
TEST_F(GraphicWriteMetadata, ThumbnailOfTheFirstCell) {
    // The canvas is 800 x 400. Cells of 4 by 2 are 200 x 200 pixels, which fill 100 x 100. A count
    // of 0 across is taken as 1, so the cell is the whole canvas and gives 100 x 50. With 200 by
    // 4, a cell is 4 x 100 pixels, and the expected 100 x 50 has the canvas's proportions, not the
    // cell's.
    struct Case {
        const char* name;
        bool vornel;
        uint32_t across, down;
        LONG width, height;  // of the thumbnail made into 100 x 100
        // The count in the caller's parameters can be rewritten: a vornel save turns 0 into 1,
        // while the native save leaves its 0 alone.
        uint32_t acrossAfter;
    } cases[] = {
        {"4 by 2 cells", true, 4, 2, 100, 100, 4},
        {"cells across 0", true, 0, 1, 100, 50, 1},
        {"cells of 4 x 100 pixels", true, 200, 4, 100, 50, 200},
        {"a native save without cells", false, 0, 0, 100, 50, 0},
    };
    for (const Case& c : cases) {
        DocumentBuilder doc(factories, 800, 400);
        doc.AddRaster();
        CEncodeParmsHolder parms{QFF_LUM};
        parms->version = 15;
        parms->vornelCellsAcross = c.across;
        parms->vornelCellsDown = c.down;
        // The conduit receives the address of this record, so it is declared before the conduit in
        // order to outlive it, and each case starts from a new 100 x 100 request.
        SThumbnailSpecs specs = Specs(100, 100, 24);
        CGraphicWriteConduit conduit;
        if (c.vornel)
            ASSERT_EQ(conduit.InitializeVornel(&list, parms.Get(), doc.document, factories.Objects(), &specs, nullptr)
                          .Take(),
                      0);
        else
            ASSERT_EQ(
                conduit.Initialize(&list, parms.Get(), doc.document, factories.Objects(), &specs, nullptr, true, false)
                    .Take(),
                0);
        SThumbnailData thumbnail{};
        EXPECT_EQ(conduit.GetThumbnail(&thumbnail).Take(), QERR::InvalidArgument) << "size 0";
        thumbnail.size = SThumbnailData::kSize;
        ASSERT_EQ(conduit.GetThumbnail(&thumbnail).Take(), 0) << c.name;
        ASSERT_TRUE(thumbnail.image.IsAttached()) << c.name;
        EXPECT_EQ(thumbnail.image.GetWidth(), c.width) << c.name;
        EXPECT_EQ(thumbnail.image.GetHeight(), c.height) << c.name;
        EXPECT_FALSE(thumbnail.alpha.IsAttached());
        EXPECT_EQ(parms->vornelCellsAcross, c.acrossAfter) << c.name;
        // Asked again with the specs it left: the composite's thumbnail is
        // not remade (a vornel cell is made anew each time).
        SThumbnailData again{};
        again.size = SThumbnailData::kSize;
        ASSERT_EQ(conduit.GetThumbnail(&again).Take(), 0);
        // Equal row addresses mean that both answers share the same pixels; different ones mean a
        // new image was made. Both images stay attached until after the comparison, since freed
        // memory could be handed out again at the same address.
        const BYTE *first = nullptr, *second = nullptr;
        thumbnail.image.GetRow(first, 0).Take();
        again.image.GetRow(second, 0).Take();
        EXPECT_EQ(first == second, !c.vornel) << c.name;
        thumbnail.image.ReleaseRow(0);
        again.image.ReleaseRow(0);
        thumbnail.image.Detach();
        again.image.Detach();
    }
}

TEST_F(GraphicWriteMetadata, GreyThumbnailOfAGreyDocument) {
    // The document is grey while both layers are 24-bit colour, so the expected grey format cannot
    // come from the layers. The 8 bits asked for in the specs agree with it.
    DocumentBuilder doc(factories, 40, 20, eQPF_8BitGrey);
    doc.AddRaster(eQPF_24BitRGB);
    doc.AddRaster(eQPF_24BitRGB, 3);
    CEncodeParmsHolder parms{QFF_LUM};
    parms->version = 15;
    SThumbnailSpecs specs = Specs(16, 16, 8);
    CGraphicWriteConduit conduit;
    ASSERT_EQ(
        conduit.Initialize(&list, parms.Get(), doc.document, factories.Objects(), &specs, nullptr, true, false).Take(),
        0);
    SThumbnailData thumbnail{};
    thumbnail.size = SThumbnailData::kSize;
    ASSERT_EQ(conduit.GetThumbnail(&thumbnail).Take(), 0);
    EXPECT_EQ(thumbnail.image.GetPixelFormat(), eQPF_8BitGrey);
    thumbnail.image.Detach();
    CGraphicWriteConduit noSpecs;
    ASSERT_EQ(noSpecs.Initialize(&list, parms.Get(), doc.document, factories.Objects(), nullptr, nullptr, true, false)
                  .Take(),
              0);
    // The record still carries its valid size from the request above, so the refusal comes from
    // the missing specs. Setting up without specs is itself allowed.
    EXPECT_EQ(noSpecs.GetThumbnail(&thumbnail).Take(), QERR::InvalidArgument);
}

}  // namespace
