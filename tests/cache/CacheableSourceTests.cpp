// File sources and enumerators: the source record, which file is newer,
// the host's files filtered by extension, disabled folders, default
// categories, one object per GetFirst, and the enumerator kept alive by
// the files that point at its parameters.
#include <gtest/gtest.h>
#include "CacheTestSupport.h"
#include "ConfiguredFacade.h"

using namespace cachetest;

namespace {

// Makes sources through a thumbnail enumerator, writes and reads their records, compares them and
// walks them, with a fake location service supplying files and folders. Both levels work alike:
// GetFirst starts a walk and GetNext hands out an item with a reference the caller must release,
// sources from the enumerator and one object from a source. The enumerator needs a file utility
// and a nonzero height and width before it makes a source. Its files point at parameters stored
// inside it, so they hold it alive.
CComPtr<VCacheableFile> Source(CCacheableThumbnailEnumerator* enumerator, const CString& path, FILETIME time) {
    VCacheableFile* made = nullptr;
    EXPECT_EQ(enumerator->MakeFileSource(path, time, &made).Take(), 0);
    CComPtr<VCacheableFile> source;
    source.Attach(made);
    return source;
}

std::vector<CString> Enumerated(CCacheableThumbnailEnumerator* enumerator) {
    std::vector<CString> paths;
    EXPECT_EQ(enumerator->GetFirst().Take(), 0);
    ICacheableObjectSource* source = nullptr;
    while (enumerator->GetNext(&source)) {
        CString path;
        source->GetSourceName(path);
        paths.push_back(path);
        // GetNext passes a reference to the caller; without this release the source would leak,
        // and the enumerator it holds with it.
        source->Release();
    }
    return paths;
}

// One fixed time serves for all, since the pattern tests look at paths alone.
SFileLocationFile Found(const char16_t* path) { return {path, FILETIME{7, 0}}; }

}  // namespace

TEST(CacheableFile, TheSourceRecordIsWrittenAndReadBackAlike) {
    auto enumerator = ThumbnailEnumerator(&ConfiguredFacade());
    auto source = Source(enumerator, u"D:\\L\\a.x", FILETIME{0x11223344, 0x55667788});
    CWrittenFile out;
    ASSERT_EQ(source->SerializeOutSource(out.File()).Take(), 0);
    Bytes expected;
    // The path is UTF-16 without a terminator: 8 characters take 16 bytes.
    PutRecord(expected, 128, {'D', 0, ':', 0, '\\', 0, 'L', 0, '\\', 0, 'a', 0, '.', 0, 'x', 0});
    // The low half of the time comes before the high half, each with its low byte first, so
    // 0x11223344 becomes 44 33 22 11.
    PutRecord(expected, 129, {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55});
    PutRecord(expected, 130);
    EXPECT_EQ(out.Bytes_(), expected);

    Bytes bytes = expected;
    CMemFile file(bytes.data(), UINT(bytes.size()));
    ICacheableObjectSource* read = nullptr;
    ASSERT_EQ(enumerator->SerializeInSource(&file, &read).Take(), 0);
    CComPtr<ICacheableObjectSource> held;
    held.Attach(read);
    // Time and spelling are equal, so neither source is newer than the other; a lost bit in the
    // time would show here.
    EXPECT_FALSE(read->IsNewerThan(source));
    EXPECT_FALSE(source->IsNewerThan(read));
    CWrittenFile again;
    ASSERT_EQ(read->SerializeOutSource(again.File()).Take(), 0);
    EXPECT_EQ(again.Bytes_(), expected);
}

TEST(CacheableFile, SourceRecordsThatLackAFieldOrRunLongAreRefused) {
    Bytes oddPath;  // an odd length consumes its last byte too
    PutRecord(oddPath, 128, {'a', 0, 'b'});
    // A time shorter than eight bytes is accepted like other short values, while the nine bytes
    // further down are refused.
    PutRecord(oddPath, 129, {1});
    PutRecord(oddPath, 130);
    Bytes noTime;
    PutRecord(noTime, 128, {'a', 0});
    PutRecord(noTime, 130);
    Bytes longTime;
    PutRecord(longTime, 128, {'a', 0});
    PutRecord(longTime, 129, Bytes(9, 1));
    PutRecord(longTime, 130);
    const struct {
        const char* name;
        Bytes bytes;
        // 216 means a field is missing or too long, 202 that the bytes ran out: the last case
        // announces 4 and has 1.
        QiroErrorCode code;
    } cases[] = {{"odd path", oddPath, 0}, {"no time", noTime, 216}, {"time of 9 bytes", longTime, 216},
                 {"cut short", Bytes{128, 4, 'a'}, 202}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCacheableThumbnailFile source;
        Bytes bytes = c.bytes;
        CMemFile file(bytes.data(), UINT(bytes.size()));
        EXPECT_EQ(source.SerializeInSource(&file).Take(), c.code);
        if (c.code == 0) {
            CString path;
            source.GetSourceName(path);
            EXPECT_EQ(path, CString(u"a"));
            // The end tag has been consumed as well, so whatever follows the record in a file
            // would start here.
            EXPECT_EQ(file.GetPosition(), bytes.size());
        }
    }
}

TEST(CacheableFile, NewerMeansALaterTimeOrTheSameTimeWithThePathInAnotherCase) {
    auto enumerator = ThumbnailEnumerator(&ConfiguredFacade());
    // FILETIME lists its low half first, so this is 2^32 + 5. The high half decides: {0xFFFFFFFF,
    // 0} is earlier despite its larger low half, and {0, 2} is later.
    auto leaf = Source(enumerator, u"D:\\Lib\\Leaf.png", FILETIME{5, 1});
    const struct {
        const char16_t* path;
        FILETIME time;
        // At equal times the path decides: the same path in another case makes the leaf newer, but
        // an identical spelling or another file doesn't.
        bool leafIsNewer;
    } cases[] = {{u"D:\\Lib\\Leaf.png", {5, 1}, false},
                 {u"D:\\Lib\\LEAF.png", {5, 1}, true},
                 {u"D:\\Lib\\Oak.png", {5, 1}, false},
                 {u"D:\\Lib\\Leaf.png", {0xFFFFFFFF, 0}, true},
                 {u"D:\\Lib\\Leaf.png", {0, 2}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.path).Utf8());
        EXPECT_EQ(leaf->IsNewerThan(Source(enumerator, c.path, c.time)), c.leafIsNewer);
    }
    // With nothing to compare against, the source counts as newer.
    EXPECT_TRUE(leaf->IsNewerThan(nullptr));
}

TEST(CacheableThumbnailFile, YieldsOneObjectPerGetFirst) {
    auto enumerator = ThumbnailEnumerator(&ConfiguredFacade());
    auto source = Source(enumerator, u"D:\\Lib\\Leaf.png", FILETIME{});
    ASSERT_EQ(source->GetFirst(enumerator).Take(), 0);
    ICacheableObject* object = nullptr;
    ASSERT_TRUE(source->GetNext(enumerator, &object));
    ASSERT_NE(object, nullptr);
    CComPtr<ICacheableThumbnail> thumbnail;
    EXPECT_EQ(object->QueryInterface(IID_ICacheableThumbnail, reinterpret_cast<void**>(&thumbnail)), S_OK);
    // Gives back the reference from GetNext; the queried thumbnail interface holds its own until
    // the test ends.
    object->Release();
    // The one object is spent, and another GetFirst is needed before GetNext yields again.
    EXPECT_FALSE(source->GetNext(enumerator, &object));
    ASSERT_EQ(source->GetFirst(enumerator).Take(), 0);
    // A null output pointer is accepted, and the call still reports an object.
    EXPECT_TRUE(source->GetNext(enumerator, nullptr));
    CCacheableThumbnailEnumerator* none = nullptr;
    // Without an enumerator GetFirst succeeds but leaves nothing to yield, so its code doesn't
    // promise an object.
    ASSERT_EQ(source->GetFirst(none).Take(), 0);
    EXPECT_FALSE(source->GetNext(none, &object));
}

TEST(CacheableThumbnailFile, KeepsItsEnumeratorAndItsParametersAlive) {
    CComPtr<CCacheableThumbnailFile> file;
    {
        // Height comes before width in the helper; two different values would reveal a swap.
        auto enumerator = ThumbnailEnumerator(&ConfiguredFacade(), 100, 120);
        VCacheableFile* made = nullptr;
        ASSERT_EQ(enumerator->MakeFileSource(u"D:\\Lib\\Leaf.png", FILETIME{}, &made).Take(), 0);
        file.Attach(static_cast<CCacheableThumbnailFile*>(made));
    }  // the host lets go of its enumerator
    // The parameters sit inside the enumerator, whose outside reference ended with the block. They
    // can be read here because the file holds a reference of its own; without it this pointer
    // would dangle.
    ASSERT_NE(file->GetThumbParams(), nullptr);
    EXPECT_EQ(file->GetThumbParams()->height, 100);
    EXPECT_EQ(file->GetThumbParams()->width, 120);
    CCacheableThumbnail thumbnail(file);
    EXPECT_EQ(thumbnail.Cache(nullptr).Take(), 0);
}

TEST(CacheableThumbnailEnumerator, MakesNothingWithoutAFileUtilityOrASize) {
    // Each row leaves out one need: the utility, the height or the width.
    for (auto [utility, height, width] : {std::tuple<IFileUtility*, int, int>{nullptr, 96, 96},
                                         {&ConfiguredFacade(), 0, 96}, {&ConfiguredFacade(), 96, 0}}) {
        auto enumerator = ThumbnailEnumerator(utility, height, width);
        VCacheableFile* made = nullptr;
        EXPECT_EQ(enumerator->MakeFileSource(u"D:\\a.png", FILETIME{}, &made).Take(), 110);
        EXPECT_EQ(made, nullptr);
        // A record of just the end tag lacks its fields, which would give 216. Getting 110 shows
        // that the setup is checked first.
        Bytes bytes{130, 0};
        CMemFile file(bytes.data(), UINT(bytes.size()));
        EXPECT_EQ(enumerator->SerializeInSource(&file, nullptr).Take(), 110);
    }
    auto enumerator = ThumbnailEnumerator(&ConfiguredFacade());
    CComPtr<CCacheableThumbnailEnumerator> other(new CCacheableThumbnailEnumerator);
    // Null pointers give 101 even on an enumerator that is ready, whereas one that was never set
    // up gives 110.
    EXPECT_EQ(enumerator->SerializeInObj(nullptr, nullptr, nullptr).Take(), 101);
    EXPECT_EQ(other->GetFirst().Take(), 110);
}

TEST(CacheableThumbnailEnumerator, ReadsAnObjectRecordIntoANewThumbnail) {
    auto enumerator = ThumbnailEnumerator(&ConfiguredFacade());
    auto source = Source(enumerator, u"D:\\Lib\\Leaf.png", FILETIME{});
    // The refused record, of width 40000, still returns 0 with an object of blob size 0. Success
    // here means an object was made, not that it has a picture; the first record gives 2 * 8 = 16.
    for (auto [record, size] : {std::pair{ObjectRecord(2, 2, 7, -8), 16}, std::pair{ObjectRecord(40000, 2, 7, 8), 0}}) {
        CMemFile file(record.data(), UINT(record.size()));
        ICacheableObject* object = nullptr;
        ASSERT_EQ(enumerator->SerializeInObj(&file, source, &object).Take(), 0);
        ASSERT_NE(object, nullptr);
        int blob = -1;
        object->GetBlobSize(blob).Take();
        EXPECT_EQ(blob, size);
        CString name;
        object->GetName(name);
        EXPECT_EQ(name, CString(u"Leaf"));
        object->Release();
    }
}

struct SPatternCase {
    const char* name;
    std::vector<const char16_t*> extensions;
    // What the host is asked for; kept is what remains of its answer.
    const char16_t* pattern;
    std::vector<const char16_t*> kept;
};

class CacheableFileEnumeratorPattern : public ::testing::TestWithParam<SPatternCase> {};

TEST_P(CacheableFileEnumeratorPattern, AsksForThePatternAndKeepsTheRegisteredExtensions) {
    const SPatternCase& c = GetParam();
    // Declared before the enumerator and so destroyed after it. The fake's Release only counts, so
    // scope alone decides how long it lives.
    CFakeFileLocations locations;
    // The fake returns these five files whatever the pattern, which separates the question from
    // the filtering. With one extension the enumerator asks for *.png and trusts the answer,
    // keeping a.abc and e. With several it asks for *.* and compares extensions itself, ignoring
    // case. The two qbf files are dropped in each case, even where qbf is registered.
    locations.files = {Found(u"D:\\Lib\\a.abc"), Found(u"D:\\Lib\\b.png"), Found(u"D:\\Lib\\c.QBF"),
                       Found(u"D:\\Lib\\d.qbf"), Found(u"D:\\Lib\\e")};
    auto enumerator = ThumbnailEnumerator(&ConfiguredFacade());
    enumerator->SetFileLocations(&locations, EFileLocationsType(3));
    std::vector<LPCWSTR> extensions(c.extensions.begin(), c.extensions.end());
    enumerator->AddExtensions(extensions.data(), int(extensions.size()));
    std::vector<CString> kept;
    for (const char16_t* path : c.kept) kept.emplace_back(path);
    EXPECT_EQ(Enumerated(enumerator), kept);
    ASSERT_EQ(locations.patterns.size(), 1u);
    EXPECT_EQ(locations.patterns[0], CString(c.pattern));
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, CacheableFileEnumeratorPattern,
    ::testing::Values(
        SPatternCase{"None", {}, u"*.*", {u"D:\\Lib\\a.abc", u"D:\\Lib\\b.png", u"D:\\Lib\\e"}},
        SPatternCase{"One", {u"png"}, u"*.png", {u"D:\\Lib\\a.abc", u"D:\\Lib\\b.png", u"D:\\Lib\\e"}},
        SPatternCase{"TwoInAnyCase", {u"ABC", u"gif", u"abc"}, u"*.*", {u"D:\\Lib\\a.abc"}},
        SPatternCase{"QbfRegistered", {u"qbf", u"png"}, u"*.*", {u"D:\\Lib\\b.png"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CacheableFileEnumerator, DisabledFoldersAndDefaultCategories) {
    CFakeFileLocations locations;
    // The middle number is 0 for a disabled folder. D:\Lib with and without the closing backslash
    // are separate entries for the category lookup, and of two entries spelled alike the first
    // gives the category.
    locations.folders = {{u"D:\\Lib", 0, u"Nature"},
                         {u"D:\\Lib\\", 1, u"Second"},
                         {u"D:\\Lib", 1, u"Ignored"},
                         {u"E:\\On\\", 1, u"Trees"}};
    auto enumerator = ThumbnailEnumerator(&ConfiguredFacade());
    enumerator->SetFileLocations(&locations, EFileLocationsType(3));
    ASSERT_EQ(enumerator->GetFirst().Take(), 0);
    EXPECT_TRUE(enumerator->IsDisabled(Source(enumerator, u"D:\\Lib\\Leaf.png", {})));
    // Disabling doesn't reach into subfolders, and its comparison respects case, unlike
    // IsFolderIncluded below.
    EXPECT_FALSE(enumerator->IsDisabled(Source(enumerator, u"D:\\Lib\\Sub\\Leaf.png", {})));
    EXPECT_FALSE(enumerator->IsDisabled(Source(enumerator, u"d:\\lib\\Leaf.png", {})));
    EXPECT_FALSE(enumerator->IsDisabled(nullptr));
    EXPECT_EQ(enumerator->GetDefaultCategoryForFolder(u"D:\\Lib"), CString(u"Nature"));
    EXPECT_EQ(enumerator->GetDefaultCategoryForFolder(u"D:\\Lib\\"), CString(u"Second"));
    // The source finds its folder's entry although that entry ends in a backslash. An unlisted
    // folder or a null enumerator gives an empty category.
    EXPECT_EQ(Source(enumerator, u"E:\\On\\Oak.png", {})->GetDefaultCategory(enumerator), CString(u"Trees"));
    EXPECT_TRUE(Source(enumerator, u"E:\\Off\\Oak.png", {})->GetDefaultCategory(enumerator).IsEmpty());
    EXPECT_TRUE(Source(enumerator, u"E:\\On\\Oak.png", {})->GetDefaultCategory(nullptr).IsEmpty());
    // Inclusion ignores both case and the closing backslash: e:\on finds E:\On\.
    EXPECT_TRUE(enumerator->IsFolderIncluded(u"e:\\on"));
    EXPECT_TRUE(enumerator->IsFolderIncluded(u"d:\\LIB"));
    EXPECT_FALSE(enumerator->IsFolderIncluded(u"E:\\Off"));
}
