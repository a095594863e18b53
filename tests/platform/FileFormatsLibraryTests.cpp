// The file-formats library's string table, checksum and record release.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "ConduitRasterRecords.h"
#include "EncodeParms.h"
#include "Exif.h"
#include "QFFCrc.h"
#include "QFFRelease.h"
#include "QFFStrings.h"
#include "wstr.h"

namespace {

// Covers the helpers of the file-formats library: the checksum, the bounded string and filter
// lookups, the format description, and the functions that release layer, shape and EXIF memory.
// The release tests build a record by hand, free it, and check that its pointers and counts are
// reset. For shapes they also compare the number of live memory blocks before and after, which
// catches a block the release missed.
TEST(FileFormatsLibrary, CrcOfKnownInputs) {
    EXPECT_EQ(CalculateCrc("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(CalculateCrc("a", 1), 0xE8B7BE43u);
    EXPECT_EQ(CalculateCrc("", 0), 0u);
    // A null pointer gives 0 even with a length of 4, so the bytes are not touched.
    EXPECT_EQ(CalculateCrc(nullptr, 4), 0u);
}

TEST(FileFormatsLibrary, StringsAreBoundedAndTerminated) {
    WCHAR buffer[256];
    int full = LoadQFFString(43, buffer, 256);
    EXPECT_GT(full, 0);
    EXPECT_EQ(int(wcslen16(buffer)), full);

    WCHAR small[6];
    // The array has six slots but the call is told five. Four characters and the terminator fit,
    // so 4 is returned, and the mark in slot 5 proves nothing was written past the limit.
    small[5] = u'x';
    EXPECT_EQ(LoadQFFString(43, small, 5), 4);
    EXPECT_EQ(small[4], u'\0');
    EXPECT_EQ(small[5], u'x');

    // The mark shows that an unknown id writes an empty string instead of leaving the old text in
    // the buffer.
    buffer[0] = u'x';
    EXPECT_EQ(LoadQFFString(9999, buffer, 256), 0);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(LoadQFFString(43, nullptr, 10), 0);
    EXPECT_EQ(LoadQFFString(43, buffer, 0), 0);
}

TEST(FileFormatsLibrary, FilterStrings) {
    WCHAR buffer[256];
    // Starts as true so that the false expected below must have been written by the call.
    bool plain = true;
    ASSERT_GT(LoadQFFFilterString(26, buffer, 256, &plain), 0);
    EXPECT_EQ(std::u16string(buffer), u"JPEG|*.jpg;*.jpeg;*.jfif;*.jpe");
    EXPECT_FALSE(plain);
    // The wildcard entry ends in "|"; import filter formats name their module.
    ASSERT_GT(LoadQFFFilterString(32765, buffer, 120, nullptr), 0);
    EXPECT_EQ(buffer[wcslen16(buffer) - 1], u'|');
    ASSERT_GT(LoadQFFFilterString(506, buffer, 256, nullptr), 0);
    EXPECT_NE(wcsstr16(buffer, u",WPG.flt"), nullptr);
    EXPECT_EQ(LoadQFFFilterString(9999, buffer, 256, &plain), 0);
}

TEST(FileFormatsLibrary, FormatDescription) {
    SFormatDesc desc{};
    desc.size = SFormatDesc::kSize;
    desc.request = 1;
    SEncodeParms parms;
    EncodeParmsInit(parms, QFF_TIF);
    EXPECT_EQ(LoadQFFFormatDesc(&desc, &parms).Take(), 0);
    EXPECT_EQ(std::u16string(desc.text), u"TIFF");

    parms.formatId = EQiroFileFormats(9999);
    EXPECT_EQ(LoadQFFFormatDesc(&desc, &parms).Take(), 101);
    parms.formatId = QFF_TIF;
    parms.size = 1887;
    EXPECT_EQ(LoadQFFFormatDesc(&desc, &parms).Take(), 101);
    // The right size is put back before the other one is spoiled, so each refusal has a single
    // cause.
    parms.size = SEncodeParms::kSize;
    desc.size = 413;
    EXPECT_EQ(LoadQFFFormatDesc(&desc, &parms).Take(), 101);
    EXPECT_EQ(LoadQFFFormatDesc(nullptr, &parms).Take(), 101);
}

TEST(FileFormatsLibrary, FreeLayerDetachesItsFourRasters) {
    CRowIteratorBands source;
    ASSERT_EQ(source.Create(4, 4, EQPixelFormat(5)).Take(), 0);
    SLayerData layer{};
    layer.size = SLayerData::kSize;
    // All four slots are attached to the raster of source. FreeLayer must end only these
    // attachments, which is why source is still attached afterwards.
    for (CRowIteratorBands* slot : {&layer.image, &layer.alpha, &layer.imageWithAlpha, &layer.mask})
        ASSERT_EQ(slot->Attach(source).Take(), 0);
    EXPECT_EQ(FreeLayer(&layer).Take(), 0);
    for (CRowIteratorBands* slot : {&layer.image, &layer.alpha, &layer.imageWithAlpha, &layer.mask})
        EXPECT_FALSE(slot->IsAttached());
    EXPECT_TRUE(source.IsAttached());

    // Wrong sizes and null are left alone.
    for (uint32_t size : {3223u, 3225u, 0u}) {
        layer.size = size;
        ASSERT_EQ(layer.image.Attach(source).Take(), 0);
        EXPECT_EQ(FreeLayer(&layer).Take(), 0);
        EXPECT_TRUE(layer.image.IsAttached()) << size;
        // FreeLayer returned 0 without touching the record, so the attachment is ended here by
        // hand before the next round attaches again.
        layer.image.Detach();
    }
    EXPECT_EQ(FreeLayer(nullptr).Take(), 0);
}

// A kind-7 raster left in the record is the record's: FreeLayer deletes it
// (the sanitizer build sees a leak otherwise).
TEST(FileFormatsLibrary, FreeLayerDeletesALeftKind7Raster) {
    SLayerData layer{};
    layer.size = SLayerData::kSize;
    layer.kind7.raster120 = new CRowIteratorBands;
    ASSERT_EQ(layer.kind7.raster120->Create(2, 2, EQPixelFormat(7)).Take(), 0);
    EXPECT_EQ(FreeLayer(&layer).Take(), 0);
    EXPECT_EQ(layer.kind7.raster120, nullptr);
}

// Detach gives up the holder's reference without releasing it. The raw pointer then owns the
// block, and the record it is stored in has to be released by FreeShape.
IBinAccessor* NewBlock(size_t bytes) { return QMM_ALLOC(QMM_GHND, bytes).Detach(); }

// Adds two blocks to a paint, one for the colour stops and one for the opacity stops; the block
// totals in the shape tests count on this.
void FillPaint(SShapePaint& paint) {
    paint.gradient.colorStops = NewBlock(16);
    paint.gradient.colorStopCount = 2;
    paint.gradient.opacityStops = NewBlock(12);
    paint.gradient.opacityStopCount = 2;
}

TEST(FileFormatsLibrary, FreeShapeReleasesEveryBlockOfAPath) {
    // Blocks from elsewhere may be alive already, so only the difference from this snapshot is
    // compared.
    SQMMStats before = QMM_GetStats();
    SShapeData shape{};
    shape.kind = SHAPE_PATH;
    shape.path.size = SPathData::kSize;
    shape.path.points = NewBlock(3 * sizeof(SPathNode));
    shape.path.pointCount = 3;
    shape.path.strokeFill.dashes = NewBlock(8);
    shape.path.strokeFill.dashCount = 2;
    FillPaint(shape.path.strokeFill.fill);
    FillPaint(shape.path.strokeFill.stroke);
    // Six blocks: the points, the dashes, and two stop blocks each for fill and stroke.
    EXPECT_EQ(QMM_GetStats().liveBlocks, before.liveBlocks + 6);
    EXPECT_EQ(FreeShape(&shape).Take(), 0);
    EXPECT_EQ(QMM_GetStats().liveBlocks, before.liveBlocks);
    EXPECT_EQ(shape.path.points, nullptr);
    EXPECT_EQ(shape.path.pointCount, 0u);
    EXPECT_EQ(shape.path.strokeFill.dashes, nullptr);
    EXPECT_EQ(shape.path.strokeFill.fill.gradient.colorStopCount, 0);
    EXPECT_EQ(FreeShape(nullptr).Take(), 0);
}

TEST(FileFormatsLibrary, FreeShapeReleasesTextRunsAndTheirStyles) {
    SQMMStats before = QMM_GetStats();
    SShapeData shape{};
    shape.kind = SHAPE_TEXT;
    shape.text.size = STextData::kSize;
    // The runs sit in one block, and the style run inside it owns three more: two for its fill and
    // one for its dashes. They can only be found by walking the array, so FreeShape has to release
    // them before it frees the runs block.
    QMMBlock runs = QMM_ALLOC(QMM_GHND, 2 * sizeof(STextRun));
    auto* run = static_cast<STextRun*>(QMM_LOCK(runs));
    run[0].kind = TEXT_RUN_CHARACTER;
    run[0].character = u'A';
    run[1].kind = TEXT_RUN_STYLE;
    FillPaint(run[1].style.strokeFill.fill);
    run[1].style.strokeFill.dashes = NewBlock(4);
    run[1].style.strokeFill.dashCount = 1;
    QMM_UNLOCK(runs);
    // Ownership passes to the shape here; without Detach the local holder would release the same
    // block again at the end of the test.
    shape.text.runs = runs.Detach();
    shape.text.runCount = 2;
    EXPECT_EQ(FreeShape(&shape).Take(), 0);
    EXPECT_EQ(shape.text.runs, nullptr);
    EXPECT_EQ(shape.text.runCount, 0u);
    EXPECT_EQ(QMM_GetStats().liveBlocks, before.liveBlocks);
}

// exif and other refer to the same block. Freeing through one drops the bytes for both, but the
// block object lives on while it is referenced, so other can still be asked and its lock gives
// null.
TEST(FileFormatsLibrary, FreePrimaryFreesTheBytesNotTheReference) {
    QMMBlock exif = QMM_ALLOC(QMM_GHND, 64);
    QMMBlock other = exif;
    FreePrimary(exif);
    EXPECT_TRUE(other->IsFreed());
    EXPECT_EQ(QMM_LOCK(other), nullptr);
    FreePrimary(exif);  // twice: nothing more
    FreePrimary(nullptr);
}

}  // namespace

// DeepCopy must hand out a block object of its own, not another reference to the source, so the
// pointers are compared as well as the bytes.
TEST(FileFormatsLibrary, ExifDeepCopyIsANewBlockWithTheBytes) {
    QMMBlock source = QMM_ALLOC(QMM_GHND, 6);
    std::memcpy(QMM_LOCK(source), "Exif\0\1", 6);
    QMM_UNLOCK(source);
    QMMBlock copy;
    ASSERT_EQ(CExif::DeepCopy(source, copy).Take(), 0);
    ASSERT_NE(copy, QMM_NULL);
    EXPECT_NE(static_cast<IBinAccessor*>(copy), static_cast<IBinAccessor*>(source));
    // Stops the test on a wrong size, because the comparison below reads six bytes.
    ASSERT_EQ(_QMM_GlobalSize(copy), 6u);
    EXPECT_EQ(std::memcmp(QMM_LOCK(copy), "Exif\0\1", 6), 0);
    QMM_UNLOCK(copy);
    // The copy outlives the source's bytes.
    QMM_FREE(source);
    EXPECT_EQ(_QMM_GlobalSize(copy), 6u);

    // kept starts with the same block as copy, which makes an unwanted change of the target
    // visible after a failed call.
    QMMBlock empty, kept = copy;
    EXPECT_EQ(CExif::DeepCopy(empty, kept).Take(), 101);
    EXPECT_EQ(static_cast<IBinAccessor*>(kept), static_cast<IBinAccessor*>(copy)) << "left alone on failure";
    // The bytes of source were freed above, and a freed block is refused with 101 just like an
    // empty one.
    EXPECT_EQ(CExif::DeepCopy(source, kept).Take(), 101) << "freed bytes";
}
