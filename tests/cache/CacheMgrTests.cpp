// The cache manager over a library on disk, with thumbnails made by the
// facade from real PNG and JPEG files: listings, positions and searches,
// refreshes of changed, vanished and disabled files, the update throttle,
// cancelled thumbnail making, and the duplicates a refresh collects.
#include <gtest/gtest.h>
#include "CacheMgrTestSupport.h"
#include "CacheTestSupport.h"
#include "nexa_platform.h"

using namespace cachemgrtest;

namespace {

using Names = std::vector<std::string>;

// Adds a hand-set clock to the library fixture. The clock is static, so its value outlives a test;
// a test that installs the hook sets s_now itself before the first Update.
class CacheManager : public CacheLibraryTest {
protected:
    void TearDown() override {
        // The hook is global, so it is cleared here, where it also runs after a failed ASSERT has
        // left the test body early. A hook left behind would hand later tests a clock that stands
        // still.
        nexa::SetTickCountHook(nullptr);
        CacheLibraryTest::TearDown();
    }
    // Leaf, leaf and Oak, all cached, in this order.
    void ThreeResources() {
        Resource(Folder("A"), "Leaf.png");
        // The name differs from A's Leaf.png in case and extension only, so both files share one
        // name as far as the cache's lookups go.
        Resource(Folder("B"), "leaf.jpg", "sample.jpg");
        Resource(Folder("C"), "Oak.png");
        // The second argument makes the thumbnails within the refresh; with false the new entries
        // stay without one until Cache runs. A failed ASSERT here leaves this helper only, not the
        // calling test.
        ASSERT_EQ(Manager().Refresh(nullptr, true).Take(), 0);
    }
    static CString SourceOf(ICacheableObjectSource* source) {
        CString path;
        source->GetSourceName(path);
        return path;
    }
    static ULONGLONG s_now;
    static ULONGLONG Now() { return s_now; }
};
ULONGLONG CacheManager::s_now = 0;

}  // namespace

// Walks one small library through each way of reading it: by name, by cursor, by position and by
// source path. Two of its three files share a name, so the one-per-name and the full views differ
// in length.
TEST_F(CacheManager, RealThumbnailsAreMadeAndListedByNameAndInFileOrder) {
    const fs::path a = Folder("A"), b = Folder("B"), c = Folder("C");
    Resource(a, "Leaf.png");
    Resource(b, "leaf.jpg", "sample.jpg");
    Resource(c, "Oak.png");
    CCacheMgr& cache = Manager();
    ASSERT_EQ(cache.Refresh(nullptr, true).Take(), 0);
    CComPtr<ICacheableObject> leaf;
    ASSERT_EQ(cache.Find(u"leaf", nullptr, &leaf.p).Take(), 0);
    CComPtr<ICacheableThumbnail> thumbnail;
    ASSERT_EQ(leaf->QueryInterface(IID_ICacheableThumbnail, reinterpret_cast<void**>(&thumbnail.p)), S_OK);
    const CRowIterator* raster = nullptr;
    thumbnail->GetThumbnail(&raster);
    ASSERT_TRUE(raster->IsAttached());
    // The enumerator was given 24 by 32 as height and width, hence the wider limit on the width.
    EXPECT_LE(raster->GetWidth(), 32);
    EXPECT_LE(raster->GetHeight(), 24);

    // One per name keeps the first entry of a name without regard to case, so A's Leaf hides B's
    // leaf. The full listing shows both, with the equal names in file order.
    const struct {
        const char* name;
        bool byName, allItems;
        Names listed;
    } cases[] = {
        {"file order, one per name", false, false, {"Leaf@A", "Oak@C"}},
        {"name order, one per name", true, false, {"Leaf@A", "Oak@C"}},
        {"name order, all", true, true, {"Leaf@A", "leaf@B", "Oak@C"}},
        {"file order, all", false, true, {"Leaf@A", "leaf@B", "Oak@C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Listed(cache, c.byName, c.allItems), c.listed);
    }
    // Counting without a position index counts every cached entry; with one,
    // its length.
    cache.Refresh(nullptr, false).Take();
    EXPECT_EQ(cache.GetItemCount(), 3);
    CString name;
    // This call builds a position index with one entry per name, Leaf at 0 and Oak at 1. That is
    // why the count falls from 3 to 2 below, and why -1 and 2 are both out of range and answer
    // 101.
    ASSERT_EQ(cache.GetByIndex(0, nullptr, nullptr, false, &name).Take(), 0);
    EXPECT_EQ(name, CString(u"Leaf"));
    EXPECT_EQ(cache.GetItemCount(), 2);
    EXPECT_EQ(cache.GetByIndex(-1, nullptr, nullptr, false, nullptr).Take(), 101);
    EXPECT_EQ(cache.GetByIndex(2, nullptr, nullptr, false, nullptr).Take(), 101);
    CString path;
    // Here the positions run over every entry: Leaf at 0, leaf at 1, Oak at 2. Position 1 is
    // therefore B's file, and 3 is the first one past the end.
    ASSERT_EQ(cache.GetSourceNameByIndex(1, path, true, true).Take(), 0);
    EXPECT_EQ(path, HostPath(b / "leaf.jpg"));
    EXPECT_EQ(cache.GetSourceNameByIndex(3, path, true, true).Take(), 101);
    // Oak is at 1, not 2, because this search counts one entry per name. The next search counts
    // them all and gives the first of the two equal names, 0.
    EXPECT_EQ(cache.FindIndex(u"OAK", true), 1);
    EXPECT_EQ(cache.FindIndex(u"leaf", u"", true, true), 0);
    EXPECT_EQ(cache.FindIndex(u"Ash", true), -1);
    EXPECT_TRUE(cache.IsFileDuplicate(u"LEAF"));
    EXPECT_FALSE(cache.IsFileDuplicate(u"Ash"));
}

TEST_F(CacheManager, FindPicksTheFirstCachedEntryOfTheNameInAnyCase) {
    const fs::path a = Folder("A"), b = Folder("B");
    Resource(a, "Leaf.png");
    Resource(b, "leaf.jpg", "sample.jpg");
    CCacheMgr& cache = Manager();
    ASSERT_EQ(cache.Refresh(nullptr, true).Take(), 0);
    CComPtr<ICacheableObjectSource> source;
    ASSERT_EQ(cache.Find(u"LEAF", &source.p, nullptr).Take(), 0);
    EXPECT_EQ(SourceOf(source), HostPath(a / "Leaf.png"));
    // An unknown name answers 106, which keeps it apart from the 101 given for a bad position or
    // argument.
    EXPECT_EQ(cache.Find(u"Ash", nullptr, nullptr).Take(), 106);

    // A's file no longer gives a thumbnail: B's entry is picked.
    filetest::WriteAll(a / "Leaf.png", "not a picture");
    // A refresh tells a changed file by its path and time. Moving the time ten seconds on makes
    // the rewrite count as a change even if it fell within the resolution of the file's clock.
    Touch(a / "Leaf.png");
    ASSERT_EQ(cache.Refresh(nullptr, true).Take(), 0);
    // Find writes straight into the raw pointer, so the reference held from the first search has
    // to be given up first or it would leak.
    source.Release();
    ASSERT_EQ(cache.Find(u"LEAF", &source.p, nullptr).Take(), 0);
    EXPECT_EQ(SourceOf(source), HostPath(b / "leaf.jpg"));
}

// One manager goes through a chain of changes on disk, each step starting from the state the last
// one left. The dirty flag is cleared before a step where the test must show that this very
// refresh set it.
TEST_F(CacheManager, RefreshCases) {
    // Each Update comes a second after the last (the throttle is tested below).
    nexa::SetTickCountHook(&Now);
    s_now = 5000;
    const fs::path a = Folder("A"), off = Folder("Off");
    Resource(a, "Ash.png");
    Resource(a, "Elm.jpg", "sample.jpg");
    Resource(off, "Fir.png");
    CCacheMgr& cache = Manager();
    // No cache file exists yet and Update still succeeds: it finds the files, makes their
    // thumbnails and saves, which leaves the file on disk and the dirty flag clear.
    ASSERT_EQ(cache.Update(nullptr).Take(), 0);
    ASSERT_TRUE(fs::exists(CacheFile()));
    EXPECT_FALSE(cache.IsDirty());
    EXPECT_EQ(Listed(cache, false, true), (Names{"Ash@A", "Elm@A", "Fir@Off"}));

    // Nothing changed: the dirty flag stays as it was, either way.
    for (bool dirty : {false, true}) {
        // Both values are tried because a refresh without changes must neither set the flag nor
        // clear one that stands for unsaved work.
        cache.MakeDirty(dirty);
        ASSERT_EQ(cache.Refresh(nullptr, true).Take(), 0);
        EXPECT_EQ(cache.IsDirty(), dirty);
    }
    cache.MakeDirty(false);

    // A touched file: a new entry without a thumbnail at the file's place,
    // made by Cache, saved by Update.
    Touch(a / "Ash.png");
    ASSERT_EQ(cache.Refresh(nullptr, false).Take(), 0);
    EXPECT_TRUE(cache.IsDirty());
    // An entry without a thumbnail is left out of the one-per-name listing but does appear in the
    // full one, so comparing the two shows that Ash is known and still waits for Cache.
    EXPECT_EQ(Listed(cache, false, false), (Names{"Elm@A", "Fir@Off"}));
    EXPECT_EQ(Listed(cache, false, true), (Names{"Ash@A", "Elm@A", "Fir@Off"}));
    ASSERT_EQ(cache.Cache(nullptr).Take(), 0);
    EXPECT_EQ(Listed(cache, false, false), (Names{"Ash@A", "Elm@A", "Fir@Off"}));
    const std::string before = ReadAll(CacheFile());
    Touch(a / "Elm.jpg");
    // The hooked clock moves only when the test moves it. Without this step the second Update
    // would come 0 ms after the first and be throttled, so nothing would be saved.
    s_now += 1000;
    ASSERT_EQ(cache.Update(nullptr).Take(), 0);
    EXPECT_FALSE(cache.IsDirty());
    EXPECT_TRUE(ReadAll(CacheFile()) != before) << "saved with the new time";

    // A path that now differs only in case, same time: changed.
    fs::rename(a / "Elm.jpg", a / "ELM.jpg");
    cache.MakeDirty(false);
    // The rename keeps the file's time, so the changed path alone has to trigger this.
    ASSERT_EQ(cache.Refresh(nullptr, false).Take(), 0);
    EXPECT_TRUE(cache.IsDirty());
    EXPECT_EQ(Listed(cache, false, true), (Names{"Ash@A", "ELM@A", "Fir@Off"}));

    // Deleted from an enabled folder: gone, dirty.
    fs::remove(a / "ELM.jpg");
    cache.MakeDirty(false);
    ASSERT_EQ(cache.Refresh(nullptr, true).Take(), 0);
    EXPECT_TRUE(cache.IsDirty());
    EXPECT_EQ(Listed(cache, false, true), (Names{"Ash@A", "Fir@Off"}));

    // Its folder disabled: the entry stays, hidden, and is saved.
    locations->SetFolderEnabled(kLibrary, HostPath(off), false);
    cache.MakeDirty(false);
    ASSERT_EQ(cache.Refresh(nullptr, true).Take(), 0);
    EXPECT_TRUE(cache.IsDirty());
    EXPECT_EQ(Listed(cache, false, true), (Names{"Ash@A"}));
    // A hidden entry does not take up its name either: the lookup treats Fir as unknown while its
    // folder is disabled.
    EXPECT_FALSE(cache.IsFileDuplicate(u"Fir"));
    ASSERT_EQ(cache.Save(nullptr).Take(), 0);
    // Names are stored as UTF-16 with the low byte first. The length 6 is spelled out because the
    // string would otherwise end at the first zero byte.
    EXPECT_NE(ReadAll(CacheFile()).find(std::string("F\0i\0r\0", 6)), std::string::npos);
    // Enabled again: shown again.
    locations->SetFolderEnabled(kLibrary, HostPath(off), true);
    ASSERT_EQ(cache.Refresh(nullptr, true).Take(), 0);
    EXPECT_EQ(Listed(cache, false, true), (Names{"Ash@A", "Fir@Off"}));
}

// Transient entries are given to the manager by Add and not found by the enumerator. A refresh
// that meets no file for them must keep them, where an ordinary entry in an enabled folder would
// be dropped.
TEST_F(CacheManager, TransientEntriesWhoseFilesAreNotFoundComeFirstInReverse) {
    const fs::path a = Folder("A");
    Resource(a, "Ash.png");
    CCacheMgr& cache = Manager();
    ASSERT_EQ(cache.Refresh(nullptr, true).Take(), 0);
    for (const char* name : {"TA", "TB"}) {
        VCacheableFile* made = nullptr;
        // The folder "nowhere" is never created, so no refresh can match these sources to a file
        // on disk.
        ASSERT_EQ(enumerator->MakeFileSource(HostPath(m_folder / "nowhere" / (std::string(name) + ".png")), FILETIME{},
                                             &made)
                      .Take(),
                  0);
        CComPtr<ICacheableObjectSource> source;
        // Attach takes over the reference MakeFileSource handed out, without adding another.
        source.Attach(made);
        // The cast holds because this enumerator makes thumbnail file sources; with another kind
        // of enumerator it would not be valid.
        CComPtr<ICacheableObject> object(new CCacheableThumbnail(static_cast<CCacheableThumbnailFile*>(made)));
        // The third argument marks the entry transient, the fourth would exclude it from listings
        // and searches.
        ASSERT_EQ(cache.Add(source, object, true, false).Take(), 0);
    }
    cache.MakeDirty(false);
    ASSERT_EQ(cache.Refresh(nullptr, true).Take(), 0);
    // TA was added before TB and yet comes after it, and both stand ahead of Ash, whose file was
    // found.
    EXPECT_EQ(Listed(cache, false, true), (Names{"TB@nowhere", "TA@nowhere", "Ash@A"}));
    EXPECT_FALSE(cache.IsDirty()) << "transient entries are never saved";
}

TEST_F(CacheManager, UpdateRunsAtMostEvery100MillisecondsOnTheMonotonicClock) {
    nexa::SetTickCountHook(&Now);
    s_now = 1000000;
    const fs::path a = Folder("A");
    Resource(a, "Ash.png");
    CCacheMgr& cache = Manager();
    ASSERT_EQ(cache.Update(nullptr).Take(), 0);
    EXPECT_EQ(cache.GetItemCount(), 1);
    Resource(a, "Elm.png");
    // Times are counted from the first Update at base. At 50 and 99 the call answers 0 but does
    // not look at the disk; at 150 it does. Since 150 is only 51 ms after the call at 99, a
    // skipped call must not restart the interval.
    const struct {
        ULONGLONG later;
        int count;
    } steps[] = {{50, 1}, {99, 1}, {150, 2}};
    const ULONGLONG base = s_now;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.later);
        s_now = base + step.later;
        ASSERT_EQ(cache.Update(nullptr).Take(), 0);
        // A single entry is enough for IsFileDuplicate to answer true, so it serves here as a test
        // for whether Elm has been picked up.
        EXPECT_EQ(cache.IsFileDuplicate(u"Elm"), step.count == 2);
    }

}

// A listing's cursor after the list was rebuilt is exhausted, not dangling.
TEST_F(CacheManager, ACursorAfterARefreshIsExhausted) {
    ThreeResources();
    CCacheMgr& cache = Manager();
    // Gives the Load further down a file to read.
    ASSERT_EQ(cache.Save(nullptr).Take(), 0);
    for (bool byName : {false, true}) {
        cache.GetFirstCachedItem(CString(), byName, true).Take();
        // Null for each output just moves the cursor on. Two of the three entries are still ahead,
        // so the false after the refresh comes from the rebuilt list and not from reaching its
        // end.
        ASSERT_TRUE(cache.GetNext(nullptr, nullptr, nullptr));
        // Each round moves the time on again, so the refresh has a real change to take in both
        // times.
        Touch(m_folder / "A" / "Leaf.png");
        ASSERT_EQ(cache.Refresh(nullptr, true).Take(), 0);
        EXPECT_FALSE(cache.GetNext(nullptr, nullptr, nullptr));
        // The cursor is set anew and nothing is read from it before the Load, so here it fails
        // with the whole listing still ahead.
        cache.GetFirstCachedItem(CString(), byName, true).Take();
        ASSERT_EQ(cache.Load(nullptr).Take(), 0);
        EXPECT_FALSE(cache.GetNext(nullptr, nullptr, nullptr));
    }
}

// A cancelled Cache leaves entries never tried; they are not saved, so the
// next refresh finds their files again and makes their thumbnails.
TEST_F(CacheManager, ACancelledCacheThenSaveAndReloadMakesTheRestLater) {
    const fs::path a = Folder("A");
    for (const char* name : {"Ash.png", "Elm.png", "Fir.png"}) Resource(a, name);
    CCacheMgr& cache = Manager();
    // Lists the three files without making thumbnails, which leaves the work for the Cache call
    // that is cancelled.
    ASSERT_EQ(cache.Refresh(nullptr, false).Take(), 0);
    CStatusControl status;
    // Cancelled before the first thumbnail: nothing made.
    status.m_bCancel = 1;
    // Cache hands the cancel back as the result 100; it does not raise it, as Update does when its
    // load is cancelled.
    EXPECT_EQ(cache.Cache(&status).Take(), 100);
    ASSERT_EQ(cache.Save(nullptr).Take(), 0);

    // A second manager of the same type uses the same default file, so it sees what was saved and
    // none of the first one's memory.
    CCacheMgr reader(CCacheMgr::eVornels, nullptr, enumerator, locations.p);
    ASSERT_EQ(reader.Load(nullptr).Take(), 0);
    reader.GetFirstCachedItem(CString(), false, true).Take();
    EXPECT_FALSE(reader.GetNext(nullptr, nullptr, nullptr)) << "no entry was saved as a hidden name";
    // With nothing loaded for them, the three files count as new and get their thumbnails now. Had
    // they been saved as names, they would be carried over hidden instead.
    ASSERT_EQ(reader.Refresh(nullptr, true).Take(), 0);
    EXPECT_EQ(Listed(reader, false, false), (Names{"Ash@A", "Elm@A", "Fir@A"}));
}

// A file no thumbnail can be made of is saved as a name; after loading it is
// a hidden name-only entry, carried over until its file changes.
TEST_F(CacheManager, AFileWithoutAThumbnailIsSavedAsAHiddenName) {
    const fs::path a = Folder("A");
    Resource(a, "Ash.png");
    // The extension matches, so the file is listed; making its thumbnail is what fails.
    filetest::WriteAll(a / "Bad.png", "not a picture");
    CCacheMgr& cache = Manager();
    ASSERT_EQ(cache.Update(nullptr).Take(), 0);
    CCacheMgr reader(CCacheMgr::eVornels, nullptr, enumerator, locations.p);
    ASSERT_EQ(reader.Load(nullptr).Take(), 0);
    EXPECT_EQ(Listed(reader, false, true), (Names{"Ash@A"}));
    // Cleared so that the flag shows what the refresh does: carrying the name-only entry over is
    // no change, and the file is not listed again.
    reader.MakeDirty(false);
    ASSERT_EQ(reader.Refresh(nullptr, true).Take(), 0);
    EXPECT_FALSE(reader.IsDirty());
    EXPECT_EQ(Listed(reader, false, true), (Names{"Ash@A"}));
    // The file becomes a picture: found again.
    Resource(a, "Bad.png");
    // Sets the time clearly apart from the saved one; with an equal time the hidden entry would be
    // carried over once more.
    Touch(a / "Bad.png");
    ASSERT_EQ(reader.Refresh(nullptr, true).Take(), 0);
    EXPECT_EQ(Listed(reader, false, true), (Names{"Ash@A", "Bad@A"}));
}

// An entry saved as failed whose file then vanished is dropped and the cache
// becomes dirty (a refresh marks what it dealt with by a mark of its own).
TEST_F(CacheManager, AVanishedFailedEntryIsDroppedAndTheCacheBecomesDirty) {
    const fs::path a = Folder("A");
    Resource(a, "Ash.png");
    Resource(a, "Gone.png");
    CCacheMgr& cache = Manager();
    ASSERT_EQ(cache.Update(nullptr).Take(), 0);
    // Mark Gone's entry failed and excluded in the file, as a failed Cache leaves it.
    std::string bytes = ReadAll(CacheFile());
    // "Gone.png" as the file stores it: eight characters of two bytes each, hence 16.
    const std::string gone("G\0o\0n\0e\0.\0p\0n\0g\0", 16);
    const size_t at = bytes.find(gone);
    ASSERT_NE(at, std::string::npos);
    // The inner search runs first and starts at the name, so the place found lies after Gone's
    // name and not in an earlier record. If the inner search finds nothing, the outer one starts
    // at npos and finds nothing as well, which the check below catches.
    size_t end = bytes.find(std::string("\x06\x00", 2), bytes.find(std::string("\x04\x04", 2), at));
    ASSERT_NE(end, std::string::npos);
    // The explicit length keeps the zero bytes, and inserting moves the rest of the file along
    // without overwriting any of it.
    bytes.insert(end, std::string("\x05\x00\x08\x00", 4));
    filetest::WriteAll(CacheFile(), bytes);
    fs::remove(a / "Gone.png");

    CCacheMgr reader(CCacheMgr::eVornels, nullptr, enumerator, locations.p);
    ASSERT_EQ(reader.Load(nullptr).Take(), 0);
    EXPECT_EQ(Listed(reader, false, true), (Names{"Ash@A"}));
    // Loading leaves the flag clear, so the dirty state after the refresh can only come from
    // dropping the entry.
    ASSERT_FALSE(reader.IsDirty());
    ASSERT_EQ(reader.Refresh(nullptr, false).Take(), 0);
    EXPECT_TRUE(reader.IsDirty());
    ASSERT_EQ(reader.Save(nullptr).Take(), 0);
    EXPECT_EQ(ReadAll(CacheFile()).find(gone), std::string::npos);
}

TEST_F(CacheManager, NamesInTwoFoldersAreCollectedAsDuplicatesOnce) {
    const fs::path a = Folder("A"), b = Folder("B");
    Resource(a, "Leaf.png");
    Resource(b, "leaf.jpg", "sample.jpg");
    Resource(b, "Oak.png");
    CCacheMgr& cache = Manager();
    // With automatic reporting off, the pairs stay in the pending list, where the test can read
    // them.
    cache.AutoReportDuplicates(false);
    ASSERT_EQ(cache.Refresh(nullptr, true).Take(), 0);
    const auto& pending = cache.GetPendingDuplicates();
    ASSERT_EQ(pending.size(), 2u);
    // Each pair keeps the spelling and path of its own file, though the names were matched without
    // regard to case. Oak has one file and is not in the list.
    EXPECT_EQ(pending[0], std::make_pair(CString(u"Leaf"), HostPath(a / "Leaf.png")));
    EXPECT_EQ(pending[1], std::make_pair(CString(u"leaf"), HostPath(b / "leaf.jpg")));
    // The entries now carry their reported flags, which are not on disk yet.
    EXPECT_TRUE(cache.IsDirty());
    ASSERT_EQ(cache.Save(nullptr).Take(), 0);
    ASSERT_EQ(cache.Refresh(nullptr, true).Take(), 0);
    EXPECT_EQ(cache.GetPendingDuplicates().size(), 2u) << "a second refresh adds nothing";
    EXPECT_FALSE(cache.IsDirty());
    // The reported flags are saved with the entries.
    CCacheMgr reader(CCacheMgr::eVornels, nullptr, enumerator, locations.p);
    // The reader starts with an empty pending list and would collect both files again if the
    // loaded flags did not mark them as reported.
    reader.AutoReportDuplicates(false);
    ASSERT_EQ(reader.Load(nullptr).Take(), 0);
    ASSERT_EQ(reader.Refresh(nullptr, true).Take(), 0);
    EXPECT_TRUE(reader.GetPendingDuplicates().empty());
}

TEST_F(CacheManager, TheEnumeratorsPatternsAndFoldersThroughTheHost) {
    // The second folder is disabled from the start and has its own category. Its Elm.png matches
    // the patterns, so its absence from the listings is due to the folder alone.
    const fs::path a = Folder("A"), off = Folder("Off", false, u"Offcuts");
    Resource(a, "Ash.png");
    Resource(a, "Birch.JPG", "sample.jpg");
    Resource(a, "Cedar.qbf");
    Resource(a, "Date.gif");
    Resource(off, "Elm.png");
    const struct {
        const char* name;
        std::vector<const char16_t*> extensions;
        Names listed;
    } cases[] = {
        {"one extension", {u"png"}, {"Ash@A"}},
        {"two extensions, any case", {u"png", u"jpg"}, {"Ash@A", "Birch@A"}},
        {"none: every file but qbf", {}, {"Ash@A", "Birch@A", "Date@A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enumerator->ClearExtensionList();
        for (const char16_t* extension : c.extensions) enumerator->AddExtension(extension);
        // A fresh manager starts without entries, so nothing found under the previous patterns can
        // be carried into this case.
        manager.reset();
        ASSERT_EQ(Manager().Refresh(nullptr, false).Take(), 0);
        Names sources;
        Manager().GetFirstCachedItem(CString(), false, true).Take();
        CString name;
        for (CComPtr<ICacheableObjectSource> s; Manager().GetNext(&s.p, nullptr, &name); s.Release())
            sources.push_back(name.Utf8() + "@A");
        EXPECT_EQ(sources, c.listed);
    }
    EXPECT_TRUE(Manager().IsFolderIncluded(HostPath(a)));
    EXPECT_FALSE(Manager().IsFolderIncluded(HostPath(off)));
    VCacheableFile* made = nullptr;
    // A source can be made for a file in a disabled folder too; it is the enumerator that then
    // reports it as disabled, and its default category comes from the folder.
    ASSERT_EQ(enumerator->MakeFileSource(HostPath(off / "Elm.png"), FILETIME{}, &made).Take(), 0);
    CComPtr<ICacheableObjectSource> elm;
    elm.Attach(made);
    EXPECT_TRUE(enumerator->IsDisabled(elm));
    EXPECT_EQ(elm->GetDefaultCategory(enumerator), CString(u"Offcuts"));
}

TEST_F(CacheManager, DefaultFilesAndTitles) {
    cachetest::CFakeFileLocations fake;
    EXPECT_EQ(CCacheMgr::DefaultFileName(CCacheMgr::ePatterns, &fake), CString(u"C:\\Locations\\17\\Patterns.LumCache"));
    // This type has no file name of its own, so the host is asked with an empty one and answers
    // with the bare folder. The recorded calls below confirm that.
    EXPECT_EQ(CCacheMgr::DefaultFileName(CCacheMgr::eReserved17, &fake), CString(u"C:\\Locations\\17\\"));
    ASSERT_EQ(fake.pathCalls.size(), 2u);
    EXPECT_EQ(fake.pathCalls[1].kind, 17);
    EXPECT_TRUE(fake.pathCalls[1].fileName.IsEmpty());
    EXPECT_TRUE(CCacheMgr::DefaultFileName(CCacheMgr::ECacheTypes(20), &fake).IsEmpty());
    EXPECT_TRUE(CCacheMgr::DefaultFileName(CCacheMgr::eZelvo, nullptr).IsEmpty());
    EXPECT_EQ(CCacheMgr::DefaultFileName(CCacheMgr::eZelvo, &fake), CString(u"C:\\Locations\\17\\Zelvo.LumCache"));
    testsupport::LinkModuleResources();
    EXPECT_EQ(CCacheMgr::GetTitle(CCacheMgr::eVornels), CString(u"Vornels"));
    EXPECT_EQ(CCacheMgr::GetTitle(CCacheMgr::eMixerPages), CString(u"Mixer Pages"));
    // Having a file name does not imply a title: this type got Zelvo.LumCache above and has none.
    EXPECT_TRUE(CCacheMgr::GetTitle(CCacheMgr::eZelvo).IsEmpty());
    EXPECT_TRUE(CCacheMgr::GetTitle(CCacheMgr::eReserved17).IsEmpty());
    // The embedded category database takes the manager's type.
    CCacheMgr cache(CCacheMgr::eFrames, nullptr, nullptr, &fake);
    EXPECT_EQ(cache.GetCategoryMgr()->GetResourceType(), 5);
    EXPECT_EQ(cache.GetTitle(), CString(u"Frames"));
}

TEST_F(CacheManager, AddNeedsASourceAndAnObjectAndExcludedEntriesAreNeverFound) {
    const fs::path a = Folder("A");
    Resource(a, "Ash.png");
    CCacheMgr& cache = Manager();
    ASSERT_EQ(cache.Refresh(nullptr, true).Take(), 0);
    CComPtr<ICacheableObjectSource> source;
    CComPtr<ICacheableObject> object;
    ASSERT_EQ(cache.Find(u"Ash", &source.p, &object.p).Take(), 0);
    EXPECT_EQ(cache.Add(nullptr, object, false, false).Take(), 101);
    EXPECT_EQ(cache.Add(source, nullptr, false, false).Take(), 101);
    cache.MakeDirty(false);
    // The same source and object go in a second time, now excluded. The entry makes the cache
    // dirty but shows up neither in the listing nor in the count.
    ASSERT_EQ(cache.Add(source, object, false, true).Take(), 0);
    EXPECT_TRUE(cache.IsDirty());
    EXPECT_EQ(Listed(cache, true, true), (Names{"Ash@A"})) << "the excluded copy is not listed";
    EXPECT_EQ(cache.GetItemCount(), 1);
}

// An entry whose thumbnail cannot be made is failed and excluded at once:
// out of the name index and the positions.
TEST_F(CacheManager, AThumbnailThatCannotBeMadeLeavesTheIndexesAtOnce) {
    const fs::path a = Folder("A");
    Resource(a, "Ash.png");
    Resource(a, "Elm.png");
    CCacheMgr& cache = Manager();
    ASSERT_EQ(cache.Refresh(nullptr, false).Take(), 0);
    // Builds the position index while both entries are still in it. The checks at the end then
    // show that the failure takes them out of an index already in use.
    ASSERT_EQ(cache.GetByIndex(0, nullptr, nullptr, u"", nullptr, false, true).Take(), 0);
    EXPECT_EQ(cache.FindIndex(u"Elm", u"", false, true), -1) << "not cached yet";
    enumerator->SetFileUtility(nullptr);  // every thumbnail now answers 110
    // A thumbnail that fails is not a failure of the call: Cache still answers 0 after both
    // entries failed.
    ASSERT_EQ(cache.Cache(nullptr).Take(), 0);
    EXPECT_EQ(Listed(cache, true, true), Names{});
    EXPECT_FALSE(cache.IsFileDuplicate(u"Ash"));
    EXPECT_EQ(cache.GetItemCount(), 0);
    EXPECT_EQ(cache.GetByIndex(0, nullptr, nullptr, u"", nullptr, false, true).Take(), 101);
}

// A load the user cancels ends Update with the cancel raised to its caller.
TEST_F(CacheManager, ACancelledLoadEscapesUpdate) {
    Resource(Folder("A"), "Ash.png");
    // Writes the cache file, so that the reader has something to load and the cancel strikes
    // during that load.
    ASSERT_EQ(Manager().Update(nullptr).Take(), 0);
    CCacheMgr reader(CCacheMgr::eVornels, nullptr, enumerator, locations.p);
    CStatusControl status;
    status.m_bCancel = 1;
    try {
        reader.Update(&status).Take();
        ADD_FAILURE() << "no exception";
    } catch (const CQException& e) {
        EXPECT_EQ(e.GetErrorCode(), 100);
    }
    // The cancelled load must not count as done, so the reader still reports itself as not loaded.
    EXPECT_FALSE(reader.IsLoaded());
}
