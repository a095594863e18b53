// The save preparation's entry and building blocks: argument checks and
// roads by format kind, the stored settings filled into empty options, the
// status texts, 16 to 8 bits a channel, the 256-colour reduction,
// thumbnails and pixel metrics.
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include "EncodeParms.h"
#include "NexaGDI.h"
#include "PrepTestSupport.h"
#include "requests/support/MovableBlock.h"

using namespace preptest;

namespace {

// PrepFixture gives a test its list, filled with formats, and the hook that holds the stored
// settings. Prep runs the whole preparation; other tests call single steps on list directly. Code
// 0 is success and 101 a refused argument.
class PrepStepsTest : public testing::Test, protected PrepFixture {
protected:
    CErrorAutoThrow Prep(SEncodeParms* parms, const CRowIterator& source, CRowIterator& result, bool ask = false,
                         CStatusControl* status = nullptr, unsigned short bits = 24) {
        // SDimension takes the height before the width. The size is read from the source but the
        // depth is not, so a caller whose source is not 24 bits deep must pass the bits itself, as
        // the 8 and 48 bit calls do.
        return list.PrepImage(ask, false, SDimension{source.GetHeight(), source.GetWidth()}, bits, false, parms,
                              source, result, 0, status, false, false, false);
    }
};

TEST_F(PrepStepsTest, EntryRefusesBadArgumentsAndFormatsOfNoList) {
    const CRowIteratorBands source = MakeImage(eQPF_24BitRGB);
    CRowIteratorBands none, result;
    CEncodeParmsHolder gif{QFF_GIF};
    EXPECT_EQ(Prep(nullptr, source, result).Take(), 101);
    EXPECT_EQ(Prep(gif.Get(), none, result).Take(), 101);
    CEncodeParmsHolder unlisted{EQiroFileFormats(1401)};
    EXPECT_EQ(Prep(unlisted.Get(), source, result).Take(), 101);
    // A result attached before is let go first.
    result = MakeImage(eQPF_1Bit);
    CEncodeParmsHolder png{QFF_PNG};
    EXPECT_EQ(Prep(png.Get(), source, result).Take(), 0);
    // Code 0 with an unattached result is how the preparation says that the source needs no
    // change; a 24-bit RGB image already suits PNG.
    EXPECT_FALSE(result.IsAttached());
    EXPECT_FALSE(list.IsLocked());
}

TEST_F(PrepStepsTest, StatusTextsWhileStepsRunAndNoneAfter) {
    struct CSink final : IQStatusSink {
        void OnStatusText(const WCHAR* text) override { texts.insert(text); }
        int OnStatusProgress(LONG, LONG) override { return 0; }
        std::set<std::u16string> texts;
    } sink;
    CStatusControl status;
    status.SetSink(&sink);
    status.m_bShowStatus = 1;
    // At 600 by 30 pixels and 24 bits this image is both too large and too deep for format 32, so
    // one call runs the resizing and the dithering.
    const CRowIteratorBands source = MakeImage(eQPF_24BitRGB, 600, 30);
    CRowIteratorBands result;
    CEncodeParmsHolder mac{EQiroFileFormats(32)};
    ASSERT_EQ(Prep(mac.Get(), source, result, false, &status).Take(), 0);
    EXPECT_TRUE(sink.texts.count(QuestionText({10}))) << "resizing";
    EXPECT_TRUE(sink.texts.count(QuestionText({11}))) << "dithering";
    EXPECT_EQ(std::u16string(status.GetText()), u"");

    sink.texts.clear();
    const CRowIteratorBands palette = MakeImage(eQPF_8BitIndexed);
    CEncodeParmsHolder ppm{EQiroFileFormats(43)};
    ASSERT_EQ(Prep(ppm.Get(), palette, result, false, &status, 8).Take(), 0);
    EXPECT_TRUE(sink.texts.count(QuestionText({12}))) << "raising the depth";

    sink.texts.clear();
    const CRowIteratorBands sixteen = MakeImage(eQPF_48BitRGB);
    ASSERT_EQ(Prep(ppm.Get(), sixteen, result, false, &status, 48).Take(), 0);
    EXPECT_TRUE(sink.texts.count(QuestionText({53}))) << "reducing for PPM";
    EXPECT_EQ(std::u16string(status.GetText()), u"");
}

TEST_F(PrepStepsTest, StoredSettingsFillTheEmptyOptions) {
    hook.WriteProfileInt(u"Encoding\\JPG", u"CompressionFactor", 55).Take();
    hook.WriteProfileInt(u"Encoding\\JPG", u"Variant", 71).Take();
    hook.WriteProfileInt(u"Encoding\\JP2", u"CompressionFactor", 33).Take();
    hook.WriteProfileInt(u"Encoding\\JP2", u"CompressionSize", 4000).Take();
    hook.WriteProfileInt(u"Encoding\\HDP", u"CompressionFactor", 44).Take();
    hook.WriteProfileInt(u"Encoding\\FPX", u"CompressionFactor", 66).Take();
    const CRowIteratorBands source = MakeImage(eQPF_24BitRGB);
    // A row gives the options as the caller sets them, where 0 stands for empty, and then the
    // options expected after the call. JpegQualityKeptSubTypeFilled goes in with quality 90 and
    // sub-type 0 and comes out with 90 and the stored 71: a value the caller has set wins over the
    // store.
    struct Case {
        const char* name;
        uint32_t format;
        uint32_t subType, compression;
        int16_t quality;
        uint32_t wantSubType, wantCompression;
        int16_t wantQuality;
        uint32_t wantCompressionSize;
    } cases[] = {
        {"JpegEmpty", 26, 0, 0, 0, 71, 0, 55, 0},
        {"JpegQualityKeptSubTypeFilled", 26, 0, 0, 90, 71, 0, 90, 0},
        {"MpoReadsItsOwnSection", 76, 0, 0, 0, 70, 0, 20, 0},
        {"JpegBothSetNothingRead", 77, 75, 0, 90, 75, 0, 90, 0},
        {"FpxEmpty", 18, 0, 0, 0, 0, 2, 66, 0},
        {"FpxUncompressedKeepsNoQuality", 18, 0, 1, 0, 0, 1, 0, 0},
        {"Jp2Empty", 25, 0, 0, 0, 0, 0, 33, 4000},
        {"Jp2CodeStreamNothingRead", 25, 171, 0, 0, 171, 0, 0, 0},
        {"HdpEmpty", 72, 0, 0, 0, 0, 0, 44, 0},
        {"HdpLosslessNothingRead", 72, 181, 0, 0, 181, 0, 0, 0},
        {"PngNoFillIn", 42, 0, 0, 0, 0, 0, 0, 0},
    };
    // Format 76 shows that sections are not shared: the 71 and 55 stored for JPG do not reach it,
    // and it gets 70 and 20 with nothing stored for it here. For format 18 the compression
    // decides: 0 becomes 2 and takes the stored 66, while 1 stays and leaves the quality at 0.
    // Sub-types 171 and 181 likewise keep the stored factors out.
    for (const Case& c : cases) {
        // The call writes into the record, so each case needs a new one. The loop does not set
        // compressionSize, and the 4000 of Jp2Empty would show up in the cases after it.
        CEncodeParmsHolder parms{EQiroFileFormats(c.format)};
        parms->subType = c.subType;
        parms->compression = c.compression;
        parms->quality = c.quality;
        CRowIteratorBands result;
        ASSERT_EQ(Prep(parms.Get(), source, result).Take(), 0) << c.name;
        EXPECT_EQ(parms->subType, c.wantSubType) << c.name;
        EXPECT_EQ(parms->compression, c.wantCompression) << c.name;
        EXPECT_EQ(parms->quality, c.wantQuality) << c.name;
        EXPECT_EQ(parms->compressionSize, c.wantCompressionSize) << c.name;
    }
}

// A WPG record with sub-type 0 is replaced, not filled field by field: the stored 131 comes in,
// while quality 12, compression 3 and interlace 1 all fall back to 0. The shared array is the
// exception and must survive with its pointer.
TEST_F(PrepStepsTest, WpgWithoutSubTypeIsReadAgainFromTheStore) {
    hook.WriteProfileInt(u"Encoding\\WPG", u"Variant", 131).Take();
    const CRowIteratorBands source = MakeImage(eQPF_8BitIndexed);
    CEncodeParmsHolder parms{QFF_WPG};
    parms->quality = 12;
    parms->compression = 3;
    parms->interlace = 1;
    parms->sharedArray = new uint8_t[4]{1, 2, 3, 4};
    parms->sharedArrayRefs = new uint32_t(1);
    uint8_t* const shared = parms->sharedArray;
    CRowIteratorBands result;
    ASSERT_EQ(Prep(parms.Get(), source, result, false, nullptr, 8).Take(), 0);
    EXPECT_EQ(parms->size, SEncodeParms::kSize);
    EXPECT_EQ(parms->formatId, QFF_WPG);
    EXPECT_EQ(parms->subType, 131u);
    EXPECT_EQ(parms->quality, 0);
    EXPECT_EQ(parms->compression, 0u);
    EXPECT_EQ(parms->interlace, 0);
    EXPECT_EQ(parms->sharedArray, shared) << "the shared array is kept";

    // With a sub-type the caller's options stay.
    parms->quality = 12;
    ASSERT_EQ(Prep(parms.Get(), source, result, false, nullptr, 8).Take(), 0);
    EXPECT_EQ(parms->quality, 12);
}

// InitializeList alone gives the list its formats but no hook. Empty JPEG options have to be
// looked up in the store and fail with 101, while PNG has no fill-in and passes without a hook.
TEST_F(PrepStepsTest, FillInsNeedTheHook) {
    CPrepList bare;
    ASSERT_EQ(bare.InitializeList().Take(), 0);
    bare.Add(26, FFMT_TYPE_STANDARD);
    bare.Add(42, FFMT_TYPE_STANDARD);
    const CRowIteratorBands source = MakeImage(eQPF_24BitRGB);
    CRowIteratorBands result;
    CEncodeParmsHolder jpeg{QFF_JPG}, png{QFF_PNG};
    auto prep = [&](SEncodeParms* parms) {
        return bare.PrepImage(false, false, SDimension{6, 8}, 24, false, parms, source, result, 0, nullptr, false, false,
                              false);
    };
    EXPECT_EQ(prep(jpeg.Get()).Take(), 101);
    EXPECT_EQ(prep(png.Get()).Take(), 0);
    bare.Reset();
}

TEST_F(PrepStepsTest, SixteenBitsAChannelKeepTheHighByte) {
    struct {
        EQPixelFormat from, to;
    } cases[] = {{eQPF_16BitGrey, eQPF_8BitGrey},
                 {eQPF_16BitGreyAlpha, eQPF_8BitGreyAlpha},
                 {eQPF_48BitRGB, eQPF_24BitRGB},
                 {eQPF_64BitRGBA, eQPF_32BitRGBA}};
    for (const auto& c : cases) {
        CRowIteratorBands source;
        ASSERT_EQ(source.Create(3, 2, c.from).Take(), 0);
        const int samples = 3 * CQPixelFormat(c.from).GetChannelCount();
        for (LONG y = 0; y < 2; ++y) {
            BYTE* row = nullptr;
            ASSERT_EQ(source.GetRow(row, y).Take(), 0);
            for (int i = 0; i < samples; ++i) {
                // The high byte is unique to its place and the low byte is 0xFF to catch rounding:
                // 0x12FF must become 0x12, where rounding to the nearest 8-bit value would give
                // 0x13. The highest sample is 0x2DFF, so no high byte overflows.
                const uint16_t sample = uint16_t(((0x12 + i + 16 * y) << 8) | 0xFF);
                std::memcpy(row + 2 * i, &sample, 2);
            }
            source.ReleaseRow(y);
        }
        CRowIteratorBands result;
        ASSERT_EQ(list.DecreaseTo8BPC(source, result, nullptr).Take(), 0);
        ASSERT_TRUE(result.IsAttached());
        EXPECT_EQ(result.GetPixelFormat(), c.to);
        for (LONG y = 0; y < 2; ++y) {
            const BYTE* row = nullptr;
            ASSERT_EQ(result.GetRow(row, y).Take(), 0);
            for (int i = 0; i < samples; ++i) EXPECT_EQ(row[i], 0x12 + i + 16 * y) << c.from << " sample " << i;
            result.ReleaseRow(y);
        }
    }
    const CRowIteratorBands eight = MakeImage(eQPF_24BitRGB);
    CRowIteratorBands result = MakeImage(eQPF_1Bit), none;
    // A source already at 8 bits a channel is no error: the code is 0, and the former 1-bit result
    // is let go so that it cannot pass for a reduced image.
    EXPECT_EQ(list.DecreaseTo8BPC(eight, result, nullptr).Take(), 0);
    EXPECT_FALSE(result.IsAttached());
    EXPECT_EQ(list.DecreaseTo8BPC(none, result, nullptr).Take(), 101);
}

TEST_F(PrepStepsTest, TenColoursReduceToA256EntryPaletteBlackBeyondThem) {
    CRowIteratorBands source;
    ASSERT_EQ(source.Create(10, 4, eQPF_24BitRGB).Take(), 0);
    for (LONG y = 0; y < 4; ++y) {
        BYTE* row = nullptr;
        ASSERT_EQ(source.GetRow(row, y).Take(), 0);
        for (int x = 0; x < 10; ++x) {
            // Ten columns give ten colours, the same in all four rows, from 20, 200, 60 to 200,
            // 65, 123. None is black, so black can mark the unused palette entries.
            row[3 * x] = BYTE(20 + 20 * x);
            row[3 * x + 1] = BYTE(200 - 15 * x);
            row[3 * x + 2] = BYTE(60 + 7 * x);
        }
        source.ReleaseRow(y);
    }
    CRowIteratorBands result;
    ASSERT_EQ(list.DecreaseColorsTo256(true, source, result, nullptr).Take(), 0);
    ASSERT_TRUE(result.IsAttached());
    EXPECT_EQ(result.GetPixelFormat(), eQPF_8BitIndexed);
    ASSERT_EQ(result.GetPaletteCount(), 256);
    int coloured = 0;
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& e = result.GetPalette()[i];
        // The palette has its full 256 entries although ten are used. The colours must fill
        // entries 0 to 9 without a gap, but their order among these is left open.
        if (i >= 10) {
            EXPECT_EQ(e.rgbBlue | e.rgbGreen | e.rgbRed, 0) << "entry " << i;
        } else {
            coloured += (e.rgbBlue | e.rgbGreen | e.rgbRed) != 0;
        }
    }
    EXPECT_EQ(coloured, 10);

    CRowIteratorBands optimised, none;
    EXPECT_EQ(list.DecreaseColorsTo256(false, source, optimised, nullptr).Take(), 0);
    EXPECT_EQ(optimised.GetBPP(), 8);
    EXPECT_EQ(list.DecreaseColorsTo256(true, none, optimised, nullptr).Take(), 101);
}

TEST_F(PrepStepsTest, ThumbnailsOfTheHostsForms) {
    const CRowIteratorBands source = MakeImage(eQPF_24BitRGB, 200, 100);
    // The wanted box goes in and the made size comes out, with the 2 to 1 shape of the source
    // kept: 50 by 50 gives 50 by 25, and 40 by 80 gives 40 by 20. Depths 16 and 0, a width of 0
    // and a result already attached are refused.
    struct {
        unsigned short bits;
        LONG width, height;
        bool attachedResult;
        QiroErrorCode code;
        unsigned short madeBits;
        LONG madeWidth, madeHeight;
    } cases[] = {
        {24, 50, 50, false, 0, 24, 50, 25}, {8, 40, 80, false, 0, 8, 40, 20}, {16, 50, 50, false, 101, 0, 0, 0},
        {0, 50, 50, false, 101, 0, 0, 0},   {24, 0, 50, false, 101, 0, 0, 0}, {24, 50, 50, true, 101, 0, 0, 0},
    };
    for (const auto& c : cases) {
        unsigned short bits = c.bits;
        LONG width = c.width, height = c.height;
        CRowIteratorBands result;
        if (c.attachedResult) result = MakeImage(eQPF_1Bit);
        EXPECT_EQ(list.MakeThumbnail(source, result, &bits, &width, &height).Take(), c.code) << c.bits;
        if (c.code) continue;
        EXPECT_EQ(bits, c.madeBits);
        EXPECT_EQ(width, c.madeWidth);
        EXPECT_EQ(height, c.madeHeight);
        EXPECT_EQ(result.GetWidth(), c.madeWidth);
    }
    unsigned short bits = 24;
    LONG side = 10;
    CRowIteratorBands result;
    EXPECT_EQ(list.MakeThumbnail(source, result, nullptr, &side, &side).Take(), 101);
    EXPECT_EQ(list.MakeThumbnail(source, result, &bits, nullptr, &side).Take(), 101);

    CPrepList noHook;
    bits = 8;
    EXPECT_EQ(noHook.MakeThumbnail(source, result, &bits, &side, &side).Take(), 101);
}

TEST_F(PrepStepsTest, PixelMetricsIntoTheBitmapHeader) {
    struct {
        EMetricLabel unit;
        double value;
        SIZE_T bytes;
        QiroErrorCode code;
        // The header takes whole pixels per metre, rounded: 72 / 0.0254 = 2834.65 gives 2835,
        // 28.346 * 100 = 2834.6 gives 2835, and 300 / 0.0254 = 11811.02 gives 11811. The -1 marks
        // a refused case.
        int32_t written;
    } cases[] = {
        {eMetricPerInch, 72, 40, 0, 2835},      {eMetricPerCentimetre, 28.346, 40, 0, 2835},
        {eMetricPerInch, 300, 1064, 0, 11811},  {EMetricLabel(0), 72, 40, 101, -1},
        {EMetricLabel(3), 72, 40, 101, -1},     {eMetricPerInch, 72, 39, 101, -1},
    };
    for (const auto& c : cases) {
        nexa::CMovableBlock owner(c.bytes);
        // The fill lets a refused call prove that it wrote nothing. 40 bytes just hold the bitmap
        // header; 39 is one short and refused.
        std::memset(owner.Lock(), 0xEE, c.bytes);
        owner.Unlock();
        CComQIPtr<IBinAccessor> dib(owner.Get());
        EXPECT_EQ(list.SetDIBPixelMetrics(dib, c.unit, c.value).Take(), c.code) << c.value;
        const BYTE* header = owner.LockAs<BYTE>();
        // Both stay at -1 when nothing is read back, which is what the refused cases expect, so
        // the two checks after the branches serve both outcomes.
        int32_t x = -1, y = -1;
        if (c.code == 0) {
            // Bytes 24 and 28 of a BITMAPINFOHEADER hold the horizontal and the vertical pixels
            // per metre; both must get the same value.
            std::memcpy(&x, header + 24, 4);
            std::memcpy(&y, header + 28, 4);
        } else {
            for (SIZE_T i = 0; i < c.bytes; ++i) ASSERT_EQ(header[i], 0xEE) << "byte " << i << " written";
        }
        EXPECT_EQ(x, c.written);
        EXPECT_EQ(y, c.written);
        owner.Unlock();
    }
    CComQIPtr<IBinAccessor> none;
    EXPECT_EQ(list.SetDIBPixelMetrics(none, eMetricPerInch, 72).Take(), 101);
}

}  // namespace

namespace {

// A user who cancels at the first progress report.
struct CCancellingSink final : IQStatusSink {
    void OnStatusText(const WCHAR*) override {}
    int OnStatusProgress(LONG, LONG) override { return 1; }
};

TEST_F(PrepStepsTest, AFailingStepEndsThePreparationWithItsCode) {
    // Image and format are chosen so that each case is cancelled in a different step: 700 by 800
    // is resized for format 32, while 300 by 200 fits and goes to the dithering. The step's
    // Cancelled must come out of the whole call unchanged.
    struct {
        const char* name;
        uint32_t format;
        EQPixelFormat image;
        LONG width, height;
        uint32_t subType;
    } cases[] = {
        {"MacResize", 32, eQPF_24BitRGB, 700, 800, 0},
        {"MacDither", 32, eQPF_24BitRGB, 300, 200, 0},
        {"GifColourReduction", 20, eQPF_24BitRGB, 64, 64, 0},
        {"RleStretch", 49, eQPF_1Bit, 100, 100, 100},
    };
    for (const auto& c : cases) {
        CCancellingSink sink;
        CStatusControl status;
        status.SetSink(&sink);
        const CRowIteratorBands source = MakeImage(c.image, c.width, c.height);
        CEncodeParmsHolder parms{EQiroFileFormats(c.format)};
        parms->subType = c.subType;
        CRowIteratorBands result;
        EXPECT_EQ(Prep(parms.Get(), source, result, false, &status, (unsigned short)source.GetBPP()).Take(),
                  QERR::Cancelled)
            << c.name;
        // A step may have begun its image before the cancel, and a half-made one must not be
        // handed on as the result.
        EXPECT_FALSE(result.IsAttached()) << c.name;
    }
}

TEST_F(PrepStepsTest, TheFittingsResizePassesItsErrorOn) {
    CCancellingSink sink;
    CStatusControl status;
    status.SetSink(&sink);
    const CRowIteratorBands source = MakeImage(eQPF_24BitRGB, 64, 64);
    CRowIteratorBands result;
    EXPECT_EQ(list.AdjustDIBSize(&status, SIZE{32, 32}, false, source, result).Take(), QERR::Cancelled);
    EXPECT_FALSE(result.IsAttached());
}

}  // namespace
