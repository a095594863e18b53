// Encoding through the built-in codec: encoder parameters from the request,
// refused formats and memory files.
#include <tiffio.h>

#include "CodecTestSupport.h"
#include "imaging/codec/GdiplusCodecDibMemory.h"

namespace {

using namespace codectest;

// The factor is a degree of compression and quality its complement: 15 gives 85. Results outside 0
// to 100 are clamped, so -20 would give 120 and becomes 100, and 150 would give -50 and becomes 0.
TEST(GdiplusCodecEncode, JpegQualityIsOneHundredLessTheFactorClamped) {
    TempDir tmp;
    CGdiplusCodec codec;
    CRowIteratorBands image = Gradient(32, 16);
    struct Case {
        int16_t factor;
        ULONG quality;
    } cases[] = {{15, 85}, {0, 100}, {-20, 100}, {99, 1}, {150, 0}};
    // Carries the size of the preceding case. The comparison below works because factor 0 directly
    // follows 15 in the table; another order would compare different qualities.
    size_t lastSize = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(EncodeTo(codec, image, QFF_JPG, tmp.File("q.jpg"), c.factor), 0) << c.factor;
        EXPECT_EQ(codec.GetJpegQuality(), c.quality) << c.factor;
        const size_t size = ReadBytes(tmp.Native("q.jpg")).size();
        if (c.factor == 0) { EXPECT_GT(size, lastSize); }  // quality 100 is larger than 85
        lastSize = size;
    }
}

uint16_t TiffCompressionOf(const std::string& path) {
    TIFF* t = TIFFOpen(path.c_str(), "r");
    // 0 is no TIFF compression code, uncompressed being 1, so a file that does not open cannot
    // pass for an expected result.
    if (!t) return 0;
    uint16_t c = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &c);
    TIFFClose(t);
    return c;
}

TEST(GdiplusCodecEncode, TiffCompressionComesFromItsTable) {
    TempDir tmp;
    CGdiplusCodec codec;
    CRowIteratorBands colour = Gradient(16, 8);
    // value is the GDI+ encoder value chosen for the request's field: 2 LZW, 3 and 4 the fax
    // forms, 5 run length, 6 none. The fax forms take one bit a pixel, so a colour image is
    // refused with 203, while run length becomes PackBits for colour.
    struct Case {
        uint32_t field;
        ULONG value;
        QiroErrorCode colourCode;
        uint16_t colourCompression;
    } cases[] = {
        {10, 2, 0, COMPRESSION_LZW},   {5, 4, 203, 0}, {3, 3, 203, 0}, {8, 5, 0, COMPRESSION_PACKBITS},
        {1, 6, 0, COMPRESSION_NONE},   {2, 6, 0, COMPRESSION_NONE},   {6, 6, 0, COMPRESSION_NONE},   {9, 6, 0, COMPRESSION_NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeTo(codec, colour, QFF_TIF, tmp.File("c.tif"), 0, c.field), c.colourCode) << c.field;
        // Checked for the refused cases as well: the choice of compression is made before the save
        // fails and stays readable afterwards.
        EXPECT_EQ(codec.GetTiffCompression(), c.value) << c.field;
        if (c.colourCode == 0) {
            EXPECT_EQ(TiffCompressionOf(tmp.Native("c.tif")), c.colourCompression) << c.field;
            RecordingConduit back;
            ASSERT_EQ(DecodeFile(codec, back, tmp.File("c.tif")), 0);
            EXPECT_EQ(RowsOf(back.image), RowsOf(colour)) << c.field;
        }
        // Each case starts without a file from the one before. The error_code form does not throw,
        // so a refused save that left nothing behind passes quietly.
        std::error_code ec;
        fs::remove(tmp.Native("c.tif"), ec);
    }
}

// Which pixels of a 1-bit TIFF are white, row by row, as libtiff reads them.
std::vector<bool> TiffWhitePixels(const std::string& path) {
    std::vector<bool> white;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return white;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, photometric = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    std::vector<BYTE> row(size_t(TIFFScanlineSize(t)));
    // The leftmost pixel sits in the highest bit, so x = 10 reads bit 5 of byte 1. A set bit is
    // white where the file says 0 is black; otherwise a clear bit is. Another depth or a failed
    // read ends the loop early, and the shorter result then fails the comparison.
    for (uint32_t y = 0; bits == 1 && y < h && TIFFReadScanline(t, row.data(), y) == 1; ++y)
        for (uint32_t x = 0; x < w; ++x) white.push_back(bool(row[x / 8] >> (7 - x % 8) & 1) == (photometric == PHOTOMETRIC_MINISBLACK));
    TIFFClose(t);
    return white;
}

TEST(GdiplusCodecEncode, BilevelTiffTakesTheFaxCompressions) {
    TempDir tmp;
    CGdiplusCodec codec;
    // Entry 0 is black and entry 1 white, so a set bit means white in the source.
    const RGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // Nineteen pixels take three bytes with five bits unused, so a codec that handles whole bytes
    // alone would show.
    const LONG w = 19, h = 7;
    CRowIteratorBands image;
    ASSERT_EQ(QiroErrorCode(image.Create(w, h, eQPF_1Bit, nullptr, reinterpret_cast<const BYTE*>(blackWhite), 2)), 0);
    std::vector<bool> white;
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = nullptr;
        ASSERT_EQ(QiroErrorCode(image.GetRow(row, y)), 0);
        for (LONG x = 0; x < w; ++x) {
            const bool on = (x * 3 + y * 5) % 7 < 3;
            // The shift binds tighter than the other operators, so one bit is set or cleared and
            // its neighbours stay. Clearing matters because the row is not assumed to start at
            // zero.
            row[x / 8] = BYTE(on ? row[x / 8] | 0x80 >> x % 8 : row[x / 8] & ~(0x80 >> x % 8));
            white.push_back(on);
        }
        image.ReleaseRow(y);
    }
    // The same fields as in the colour test, but field 8 now gives the CCITT run-length code in
    // place of PackBits.
    const struct {
        uint32_t field;
        uint16_t compression;
    } cases[] = {{3, COMPRESSION_CCITTFAX3}, {5, COMPRESSION_CCITTFAX4}, {8, COMPRESSION_CCITTRLE}};
    for (const auto& c : cases) {
        ASSERT_EQ(EncodeTo(codec, image, QFF_TIF, tmp.File("b.tif"), 0, c.field), 0) << c.field;
        EXPECT_EQ(TiffCompressionOf(tmp.Native("b.tif")), c.compression) << c.field;
        EXPECT_EQ(TiffWhitePixels(tmp.Native("b.tif")), white) << c.field;
    }
}

TEST(GdiplusCodecEncode, OtherFormatsAndMissingImagesAreRefused) {
    TempDir tmp;
    CGdiplusCodec codec;
    CRowIteratorBands image = Gradient(8, 8);
    for (EQiroFileFormats f : {QFF_LUM, QFF_EMF, QFF_WMF, QFF_NONE}) {
        EXPECT_EQ(EncodeTo(codec, image, f, tmp.File("x.out")), 203) << f;
        // A refused format must not leave an empty or partial file at the target.
        EXPECT_FALSE(fs::exists(tmp.Native("x.out"))) << f;
    }
    // Bands on which nothing was created; the format is a valid one, so the answer 101 comes from
    // the missing image.
    CRowIteratorBands none;
    EXPECT_EQ(EncodeTo(codec, none, QFF_PNG, tmp.File("x.png")), 101);
}

TEST(GdiplusCodecEncode, MemoryEncodesHoldExactlyTheEncodersBytes) {
    TempDir tmp;
    CGdiplusCodec codec;
    CRowIteratorBands image = Pattern(21, 9, eQPF_8BitIndexed, Colours());
    for (EQiroFileFormats f : {QFF_PNG, QFF_BMP, QFF_GIF, QFF_TIF, QFF_JPG}) {
        // The disk file is the yardstick: the same image and format must give the same bytes in
        // memory.
        ASSERT_EQ(EncodeTo(codec, image, f, tmp.File("disk.out")), 0) << f;
        RecordingConduit conduit;
        conduit.parmsIn.formatId = f;
        conduit.compositeIn = image;
        // The memory file starts with three old bytes. They have to be replaced, as a save that
        // appended or left a tail would not match the disk file.
        Request request(conduit, std::vector<char>{'o', 'l', 'd'});
        if (f == QFF_GIF) { ASSERT_EQ(QiroErrorCode(request.file->Open(vcQFile::modeWrite)), 0); }  // opened by its owner
        ASSERT_EQ(QiroErrorCode(codec.Encode(&request.record)), 0) << f;
        EXPECT_EQ(request.MemoryBytes(), ReadBytes(tmp.Native("disk.out"))) << f;
        EXPECT_EQ(tmp.SavFiles(), 0) << f;
    }
    RecordingConduit refused;
    refused.parmsIn.formatId = QFF_LUM;
    refused.compositeIn = image;
    Request request(refused, std::vector<char>{'o', 'l', 'd'});
    EXPECT_EQ(QiroErrorCode(codec.Encode(&request.record)), 203);
    // The refused save must not leave a temporary file behind either.
    EXPECT_EQ(tmp.SavFiles(), 0);
}

// Saves write into memory kept from earlier ones (the codec's DIB block, the
// platform's file and output buffers): a save after a larger save and a
// load writes the same bytes as the first one, padding included.
TEST(GdiplusCodecEncode, ASaveAfterALargerOneWritesTheSameBytes) {
    TempDir tmp;
    CGdiplusCodec codec;
    CRowIteratorBands small = Pattern(13, 7, eQPF_8BitIndexed, Colours());  // 13-byte rows: 3 pad bytes in the DIB
    // 60,000 pixel bytes against 7 rows of 16 for the small image, so kept buffers hold plenty of
    // foreign bytes when the small one is saved again.
    CRowIteratorBands large = Pattern(300, 200, eQPF_8BitIndexed, Colours());
    for (EQiroFileFormats f : {QFF_BMP, QFF_PNG, QFF_JPG, QFF_TIF, QFF_GIF}) {
        ASSERT_EQ(EncodeTo(codec, small, f, tmp.File("first.out")), 0) << f;
        ASSERT_EQ(EncodeTo(codec, large, f, tmp.File("large.out")), 0) << f;
        // The load sits between the saves so that buffers used for reading are disturbed too.
        RecordingConduit loaded;
        ASSERT_EQ(DecodeFile(codec, loaded, tmp.File("large.out")), 0) << f;
        ASSERT_EQ(EncodeTo(codec, small, f, tmp.File("again.out")), 0) << f;
        EXPECT_EQ(ReadBytes(tmp.Native("again.out")), ReadBytes(tmp.Native("first.out"))) << f;
    }
}

TEST(GdiplusCodecDibMemory, LeasesHeldAtOnceAreDistinctAndAReturnedOneServesTheNext) {
    using gdiplus_codec::CDibMemory;
    CDibMemory memory;
    // Remembers an address to compare with later; the block behind it is not read or written
    // through this pointer.
    BYTE* kept = nullptr;
    {
        CDibMemory::CLease first(memory, 1000);
        CDibMemory::CLease second(memory, 1000);
        ASSERT_NE(first.Get(), nullptr);
        ASSERT_NE(second.Get(), nullptr);
        EXPECT_NE(first.Get(), second.Get());
        kept = second.Get();  // returned first, as leases end in reverse order; the other is freed
    }
    // A request for 500 bytes fits the kept block of 1,000, so the same address must come back.
    CDibMemory::CLease smaller(memory, 500);
    EXPECT_EQ(smaller.Get(), kept);
    // The kept block is still out on lease to smaller, so a second lease must get memory of its
    // own even though the size would fit.
    CDibMemory::CLease meanwhile(memory, 500);
    EXPECT_NE(meanwhile.Get(), kept);
}

}  // namespace

// The codec's copies of the conduit's encode parameters are given back on
// every road: a save, a refused save and an information read each leave the
// shared array with the references the conduit itself holds.
TEST(GdiplusCodecEncode, EncodeParameterCopiesAreGivenBack) {
    TempDir tmp;
    CGdiplusCodec codec;
    CRowIteratorBands image = Gradient(8, 8);
    ASSERT_EQ(EncodeTo(codec, image, QFF_JPG, tmp.File("in.jpg")), 0);
    struct Case {
        const char* road;
        EQiroFileFormats format;
        bool decode;
        QiroErrorCode result;
    } cases[] = {{"save", QFF_JPG, false, 0}, {"refused save", QFF_LUM, false, QERR::SaveFailed},
                 {"information read", QFF_NONE, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        RecordingConduit conduit;
        conduit.parmsIn.formatId = c.format;
        // The array carries a count of its holders, which starts at 1 for the conduit's own copy.
        conduit.parmsIn.sharedArray = new uint8_t[4]();
        conduit.parmsIn.sharedArrayRefs = new uint32_t(1);
        // Held separately so that the count can be found again and compared with the pointer in
        // parmsOut.
        const uint32_t* refs = conduit.parmsIn.sharedArrayRefs;
        conduit.compositeIn = image;
        Request request(conduit, c.decode ? tmp.File("in.jpg") : tmp.File("out.jpg"));
        EXPECT_EQ((c.decode ? codec.Decode(&request.record) : codec.Encode(&request.record)).Take(), c.result);
        // If the codec handed its parameters back, parmsOut shares the array and counts as a
        // second holder. A higher count would mean that the codec kept a copy, a lower one that it
        // gave back a reference too many.
        const uint32_t conduitCopies = conduit.parmsOut.sharedArrayRefs == refs ? 2 : 1;
        EXPECT_EQ(*refs, conduitCopies);
    }
}
