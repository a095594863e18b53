// The cacheable objects: thumbnail names and category strings, the object
// record written and read (with its refusals), pixels attached in place and
// detached with or without a copy, the surrogate, and making a thumbnail.
#include <gtest/gtest.h>
#include <cstring>
#include "CacheTestSupport.h"
#include "ConfiguredFacade.h"
#include "cache/objects/CacheSurrogate.h"

using namespace cachetest;

namespace {

// Feeds hand-built object records to CCacheableThumbnail and checks what shows from outside: blob
// size, cached state, rows and error codes. The record only describes the picture, so a thumbnail
// is first read, then given its pixels by AttachBlob, and DetachBlob ends its use of that memory.
// Thumbnails that need a path or parameters are built on a file from FileAt, which holds the one
// reference MakeFileSource hands out. The codes are 216 for a refused record, 202 for input that
// ends early, 101 for a blob that is too small and 110 for a call that lacks what it needs.
CComPtr<CCacheableThumbnailFile> FileAt(CCacheableThumbnailEnumerator* enumerator, const CString& path) {
    VCacheableFile* made = nullptr;
    EXPECT_EQ(enumerator->MakeFileSource(path, FILETIME{1, 2}, &made).Take(), 0);
    CComPtr<CCacheableThumbnailFile> file;
    // Attach takes over the returned reference without adding one; an assignment would leave one
    // too many. The cast relies on a thumbnail enumerator making thumbnail files.
    file.Attach(static_cast<CCacheableThumbnailFile*>(made));
    return file;
}

// The bytes come by value because CMemFile takes a writable pointer; the copy lives until the read
// is over.
QiroErrorCode ReadObject(CCacheableThumbnail& thumbnail, Bytes bytes) {
    CMemFile file(bytes.data(), UINT(bytes.size()));
    return thumbnail.SerializeInObj(&file).Take();
}

int BlobSize(CCacheableThumbnail& thumbnail) {
    // Starts at -1, so a call that sets nothing can't pass for the 0 of an empty thumbnail.
    int size = -1;
    thumbnail.GetBlobSize(size).Take();
    return size;
}

}  // namespace

TEST(CacheableThumbnail, NamesComeFromTheOwnersPath) {
    auto enumerator = ThumbnailEnumerator(&ConfiguredFacade());
    const struct {
        const char16_t* path;
        // Only the last extension is dropped, so Leaf.Brush.dat keeps its first dot.
        const char16_t* name;
    } cases[] = {{u"D:\\Lib\\Leaf.Brush.dat", u"Leaf.Brush"}, {u"D:\\Lib\\Leaf", u"Leaf"}, {u"Leaf.dat", u"Leaf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.path).Utf8());
        auto file = FileAt(enumerator, c.path);
        CCacheableThumbnail thumbnail(file);
        CString name = u"kept";
        thumbnail.GetName(name);
        EXPECT_EQ(name, CString(c.name));
        EXPECT_EQ(file->GetFileNamePart(), CString(c.name));
        // The third string starts filled to show that it is cleared. The first two must match
        // CategoryIDFromFilename, where the name keeps its extension.
        CString a, b, c3 = u"x";
        ASSERT_EQ(thumbnail.GetCategoryStrings(file, a, b, c3).Take(), 0);
        CString folder, fileName;
        CategoryIDFromFilename(c.path, folder, fileName);
        EXPECT_EQ(a, folder);
        EXPECT_EQ(b, fileName);
        EXPECT_TRUE(c3.IsEmpty());
    }
    CCacheableThumbnail orphan;
    CString name = u"kept";
    orphan.GetName(name);
    // Without an owner there is no path to take a name from, and the caller's string stays as it
    // was.
    EXPECT_EQ(name, CString(u"kept"));
}

TEST(CacheableThumbnail, CategoryIDSplitsAtTheLastBackslash) {
    // Starts filled, so the empty result shows that a path without a backslash clears the folder.
    CString folder = u"x", name;
    CategoryIDFromFilename(u"Leaf.dat", folder, name);
    EXPECT_TRUE(folder.IsEmpty());
    EXPECT_EQ(name, CString(u"Leaf.dat"));
    CategoryIDFromFilename(u"D:\\Lib\\Leaf.dat", folder, name);
    EXPECT_EQ(folder, CString(u"D:\\Lib"));
    EXPECT_EQ(name, CString(u"Leaf.dat"));
}

TEST(CacheableThumbnail, TheObjectRecordIsWrittenAndReadBackAlike) {
    CCacheableThumbnail thumbnail;
    // A negative stride means bottom-up rows. The blob size uses its magnitude: 2 rows of 8 bytes
    // give 16.
    const Bytes record = ObjectRecord(2, 2, 7, -8);
    ASSERT_EQ(ReadObject(thumbnail, record), 0);
    CWrittenFile out;
    ASSERT_EQ(thumbnail.SerializeOut(out.File()).Take(), 0);
    EXPECT_EQ(out.Bytes_(), record);
    EXPECT_EQ(BlobSize(thumbnail), 16);

    CCacheableThumbnail empty;
    CWrittenFile emptyOut;
    ASSERT_EQ(empty.SerializeOut(emptyOut.File()).Take(), 0);
    // An empty thumbnail writes just a zero format and the end tag, leaving out width, height and
    // stride. That form reads back with code 0.
    EXPECT_EQ(emptyOut.Bytes_(), (Bytes{194, 4, 0, 0, 0, 0, 196, 0}));
    CCacheableThumbnail readEmpty;
    EXPECT_EQ(ReadObject(readEmpty, emptyOut.Bytes_()), 0);
    EXPECT_EQ(BlobSize(readEmpty), 0);
}

TEST(CacheableThumbnail, ShortValuesFillTheLowBytesAndUnknownTagsAreSkipped) {
    Bytes record;
    // Width comes in one byte and height in two; the missing high bytes count as zero. Tag 77 is
    // stepped over by its length, and the payload of the end tag does no harm. Stride 6 times
    // height 2 gives 12.
    PutRecord(record, 192, {2});
    PutRecord(record, 77, {1, 2, 3});
    PutRecord(record, 193, {2, 0});
    PutRecord(record, 194, {7});
    PutRecord(record, 195, {6});
    PutRecord(record, 196, {9});
    CCacheableThumbnail thumbnail;
    EXPECT_EQ(ReadObject(thumbnail, record), 0);
    EXPECT_EQ(BlobSize(thumbnail), 12);
}

struct SRefusedRecord {
    // Becomes the end of the test's name, so it must be unique and hold just letters, digits or
    // underscores.
    const char* name;
    Bytes bytes;
    QiroErrorCode code;
};

class CacheableThumbnailRefused : public ::testing::TestWithParam<SRefusedRecord> {};

TEST_P(CacheableThumbnailRefused, LeavesAnEmptyThumbnail) {
    CCacheableThumbnail thumbnail;
    EXPECT_EQ(ReadObject(thumbnail, GetParam().bytes), GetParam().code);
    EXPECT_EQ(BlobSize(thumbnail), 0);
    std::vector<BYTE> pixels(64);
    // With a blob size of 0 the call succeeds but attaches nothing, so code 0 alone doesn't mean
    // there are pixels.
    EXPECT_EQ(thumbnail.AttachBlob(pixels.data(), int(pixels.size())).Take(), 0);
    EXPECT_FALSE(thumbnail.IsCached());
}

// One field of the given length, then the end tag. The callers pass one byte more than the field
// holds: 5 for a width of 4, 9 for a stride of 8.
Bytes WithLongField(uint8_t tag, int length) {
    Bytes bytes;
    PutRecord(bytes, tag, Bytes(size_t(length), 1));
    PutRecord(bytes, 196);
    return bytes;
}

// A range case spoils one value and keeps the others plausible: width 40000 comes with stride
// 120000, three bytes a pixel. 32767 rows of 131068 bytes are 4294705156, too many for an int, and
// INT64_MIN has no positive counterpart. A stride of -5 is short by one, as 6 passes above. Size
// zero goes with format 0 alone. The last three end early and give 202; the length of an unknown
// tag is checked too, 16 announced with 2 present.
INSTANTIATE_TEST_SUITE_P(
    Records, CacheableThumbnailRefused,
    ::testing::Values(SRefusedRecord{"Width40000", ObjectRecord(40000, 2, 7, 120000), 216},
                      SRefusedRecord{"NegativeWidth", ObjectRecord(0x80000000u, 2, 7, 8), 216},
                      SRefusedRecord{"HeightZero", ObjectRecord(2, 0, 7, 8), 216},
                      SRefusedRecord{"Height32768", ObjectRecord(2, 32768, 7, 8), 216},
                      SRefusedRecord{"PixelFormatZero", ObjectRecord(2, 2, 0, 8), 216},
                      SRefusedRecord{"PixelFormat14", ObjectRecord(2, 2, 14, 8), 216},
                      SRefusedRecord{"StrideZero", ObjectRecord(2, 2, 7, 0), 216},
                      SRefusedRecord{"StrideShorterThanARow", ObjectRecord(2, 2, 7, -5), 216},
                      SRefusedRecord{"StrideInt64Min", ObjectRecord(2, 2, 7, INT64_MIN), 216},
                      SRefusedRecord{"PixelsOver2GB", ObjectRecord(32767, 32767, 8, 131068), 216},
                      SRefusedRecord{"EmptyWithAFormat", ObjectRecord(0, 0, 7, 0), 216},
                      SRefusedRecord{"WidthLength5", WithLongField(192, 5), 216},
                      SRefusedRecord{"StrideLength9", WithLongField(195, 9), 216},
                      SRefusedRecord{"CutInsideAValue", Bytes{192, 4, 2, 0}, 202},
                      SRefusedRecord{"NoEndTag", Bytes{192, 4, 2, 0, 0, 0}, 202},
                      SRefusedRecord{"LengthPastTheEnd", Bytes{77, 0xFF, 0x10, 0x00, 1, 2}, 202}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CacheableThumbnail, BottomUpPixelsAttachInPlaceAndDetachWithOrWithoutACopy) {
    CCacheableThumbnail thumbnail;
    ASSERT_EQ(ReadObject(thumbnail, ObjectRecord(4, 3, 7, -12)), 0);
    std::vector<BYTE> pixels(36);
    // Each byte holds its own offset, so a row's content tells where it came from.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = BYTE(i);
    // Three rows of 12 bytes need 36; one byte less is refused and nothing is attached.
    EXPECT_EQ(thumbnail.AttachBlob(pixels.data(), 35).Take(), 101);
    EXPECT_FALSE(thumbnail.IsCached());
    ASSERT_EQ(thumbnail.AttachBlob(pixels.data(), 36).Take(), 0);
    EXPECT_TRUE(thumbnail.IsCached());
    const CRowIterator* raster = nullptr;
    ASSERT_EQ(thumbnail.GetThumbnail(&raster).Take(), 0);
    const BYTE* top = nullptr;
    ASSERT_EQ(raster->GetRow(top, 0).Take(), 0);
    // The top row of a bottom-up picture lies last, at 2 * 12 = 24, while GetBlob still gives the
    // lowest address.
    EXPECT_EQ(top, pixels.data() + 24);
    void* blob = nullptr;
    thumbnail.GetBlob(&blob).Take();
    EXPECT_EQ(blob, pixels.data());

    // With a copy the picture survives the memory it pointed into.
    ASSERT_EQ(thumbnail.DetachBlob(true).Take(), 0);
    // Overwriting and freeing the source makes a thumbnail that still pointed there show 0xEE or
    // read freed memory.
    pixels.assign(pixels.size(), 0xEE);
    pixels.clear();
    pixels.shrink_to_fit();
    EXPECT_TRUE(thumbnail.IsCached());
    CRowIterator copy;
    thumbnail.GetThumbnail(copy).Take();
    const BYTE* row = nullptr;
    ASSERT_EQ(copy.GetRow(row, 2).Take(), 0);
    // The copy is still bottom-up to its reader: row 2 starts at offset 0, and row 0 ends at 24 +
    // 11 = 35.
    EXPECT_EQ(row[0], 0);
    ASSERT_EQ(copy.GetRow(row, 0).Take(), 0);
    EXPECT_EQ(row[11], 35);
    EXPECT_EQ(BlobSize(thumbnail), 36);

    CCacheableThumbnail second;
    std::vector<BYTE> more(36);
    ASSERT_EQ(ReadObject(second, ObjectRecord(4, 3, 7, 12)), 0);
    ASSERT_EQ(second.AttachBlob(more.data(), 36).Take(), 0);
    // Without a copy the picture's description goes as well, so the blob size falls from 36 to 0.
    ASSERT_EQ(second.DetachBlob(false).Take(), 0);
    EXPECT_FALSE(second.IsCached());
    EXPECT_EQ(BlobSize(second), 0);
}

TEST(CacheSurrogate, CountsAsCachedButHasNoPixels) {
    CComPtr<CCacheSurrogate> surrogate(new CCacheSurrogate(u"Leaf"));
    CString name;
    surrogate->GetName(name);
    EXPECT_EQ(name, CString(u"Leaf"));
    // IsCached is no proof of pixels here. GetBlob and AttachBlob give 110, whereas detaching and
    // caching succeed, so code that treats cached objects alike must handle a refused blob.
    EXPECT_TRUE(surrogate->IsCached());
    int size = -1;
    EXPECT_EQ(surrogate->GetBlobSize(size).Take(), 0);
    EXPECT_EQ(size, 0);
    void* blob = nullptr;
    EXPECT_EQ(surrogate->GetBlob(&blob).Take(), 110);
    EXPECT_EQ(surrogate->AttachBlob(nullptr, 0).Take(), 110);
    EXPECT_EQ(surrogate->DetachBlob(true).Take(), 0);
    EXPECT_EQ(surrogate->Cache(nullptr).Take(), 0);
    CString a = u"a", b = u"b", c = u"c";
    EXPECT_EQ(surrogate->GetCategoryStrings(nullptr, a, b, c).Take(), 0);
    EXPECT_TRUE(a.IsEmpty() && b.IsEmpty() && c.IsEmpty());
    // The refused interface tells a surrogate from a real thumbnail without a cast.
    CComPtr<ICacheableThumbnail> notAThumbnail;
    EXPECT_EQ(surrogate->QueryInterface(IID_ICacheableThumbnail, reinterpret_cast<void**>(&notAThumbnail)),
              E_NOINTERFACE);
    CComPtr<IUnknown> unknown;
    EXPECT_EQ(surrogate->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
}

TEST(CacheableThumbnail, CacheNeedsAnOwnerWithParameters) {
    CCacheableThumbnail orphan;
    EXPECT_EQ(orphan.Cache(nullptr).Take(), 110);
    CComPtr<CCacheableThumbnailFile> noParameters(new CCacheableThumbnailFile);
    CCacheableThumbnail withoutParameters(noParameters);
    EXPECT_EQ(withoutParameters.Cache(nullptr).Take(), 110);
    auto noUtility = ThumbnailEnumerator(nullptr);
    // Built by hand because MakeFileSource gives 110 without a utility. The enumerator is passed
    // along since the parameters live in it.
    CComPtr<CCacheableThumbnailFile> bare(
        new CCacheableThumbnailFile(const_cast<SCacheableThumbParams*>(&noUtility->GetThumbParams()), noUtility));
    CCacheableThumbnail withoutUtility(bare);
    EXPECT_EQ(withoutUtility.Cache(nullptr).Take(), 110);
}

TEST(CacheableThumbnail, AFileNoThumbnailCanBeMadeOfIsNoError) {
    auto enumerator = ThumbnailEnumerator(&ConfiguredFacade());
    auto file = FileAt(enumerator, u"D:\\Lib\\Missing.png");
    CCacheableThumbnail thumbnail(file);
    // Code 0 covers a file that yields no picture, so callers must ask IsCached.
    EXPECT_EQ(thumbnail.Cache(nullptr).Take(), 0);
    EXPECT_FALSE(thumbnail.IsCached());
    EXPECT_EQ(BlobSize(thumbnail), 0);
}
