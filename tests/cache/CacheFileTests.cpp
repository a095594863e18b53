// The cache file byte by byte: the empty file, one entry with its records
// and pixels, the path field, name lengths, shared source blocks; loading
// with every refusal; a save that fails or is killed leaves the old file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include "CacheMgrTestSupport.h"
#include "CacheTestSupport.h"
#include "cache/objects/CacheSurrogate.h"
#include "nexa_filefaults.h"
#include "nexa_platform.h"
#include "winmapping.h"

using namespace cachemgrtest;
using cachetest::Bytes;
using cachetest::LittleEndian;
using cachetest::ObjectRecord;
using cachetest::PutRecord;
using cachetest::PutWide;

namespace {

// The fixed header: 30 bytes of identifier, 520 of path, then at 550 the version, at 554 the entry
// count, at 558 the type, a zero byte, and a last 4-byte field at 560. The first record follows at
// 564.
constexpr size_t kHeader = 564;
// Zero bytes that end a saved file, after the pixels.
constexpr size_t kTrailer = 4095;

Bytes FileBytes(const fs::path& path) {
    const std::string text = ReadAll(path);
    return Bytes(text.begin(), text.end());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    filetest::WriteAll(path, std::string(bytes.begin(), bytes.end()));
}

// The header a manager of type `type` writes for its file `path`.
Bytes Header(std::u16string_view path, uint32_t entries, uint8_t type = 0) {
    Bytes bytes;
    PutWide(bytes, u"QIRO PREF CACHE");
    // Room for 260 UTF-16 units. The loop copies at most 259 of them, so the last one stays zero
    // for the longest path.
    Bytes field(520, 0);
    for (size_t i = 0; i < path.size() && i < 259; ++i) {
        field[2 * i] = uint8_t(path[i]);
        field[2 * i + 1] = uint8_t(path[i] >> 8);
    }
    // CR and LF go behind the path's terminating zero. A path of 257 puts them in units 258 and
    // 259, the last two; with 258 the LF would fall outside the field.
    if (path.size() <= 257) {
        field[2 * (path.size() + 1)] = 0x0D;
        field[2 * (path.size() + 2)] = 0x0A;
    }
    bytes.insert(bytes.end(), field.begin(), field.end());
    cachetest::PutU32(bytes, 2);
    cachetest::PutU32(bytes, entries);
    bytes.push_back(type);
    bytes.push_back(0);
    cachetest::PutU32(bytes, 1);
    return bytes;
}

// The source block of a path with a last-write time.
Bytes SourceBlock(std::u16string_view path, uint64_t time) {
    // Tag 1 opens the block and tag 2 closes it. Between them stand the path (128), the time in
    // eight bytes (129) and an empty 130. For an eight-character path that makes 2 + 18 + 10 + 2 +
    // 2 = 34 bytes.
    Bytes record, text;
    PutWide(text, path);
    PutRecord(record, 1);
    PutRecord(record, 128, text);
    PutRecord(record, 129, LittleEndian(time, 8));
    PutRecord(record, 130);
    PutRecord(record, 2);
    return record;
}

// A thumbnail read from its record and attached to `pixels`.
CComPtr<CCacheableThumbnail> Attached(Bytes& pixels, uint32_t width, uint32_t height, uint32_t format,
                                      int64_t stride) {
    CComPtr<CCacheableThumbnail> thumbnail(new CCacheableThumbnail);
    Bytes record = ObjectRecord(width, height, format, stride);
    CMemFile file(record.data(), UINT(record.size()));
    // These checks are EXPECT because the ASSERT macros return without a value and so cannot be
    // used in a function that returns one.
    EXPECT_EQ(thumbnail->SerializeInObj(&file).Take(), 0);
    EXPECT_EQ(thumbnail->AttachBlob(pixels.data(), int(pixels.size())).Take(), 0);
    return thumbnail;
}

// Makes the source through the enumerator. The default time has eight different bytes, so a
// swapped byte or half shows up in the file comparison.
CComPtr<CCacheableThumbnailFile> Source(CCacheableThumbnailEnumerator* enumerator, const CString& path,
                                        uint64_t time = 0x0102030405060708ull) {
    VCacheableFile* made = nullptr;
    EXPECT_EQ(enumerator->MakeFileSource(path, FILETIME{DWORD(time), DWORD(time >> 32)}, &made).Take(), 0);
    CComPtr<CCacheableThumbnailFile> file;
    // Attach takes over the reference that came with the new object; an assignment would add a
    // second one and leak it.
    file.Attach(static_cast<CCacheableThumbnailFile*>(made));
    return file;
}

// The tags of the top-level records, in order.
std::vector<int> TopLevelTags(const Bytes& bytes) {
    std::vector<int> tags;
    size_t at = kHeader;
    int depth = 0;  // inside a source (1..2) or object (3..196) block
    while (at + 2 <= bytes.size()) {
        const int tag = bytes[at];
        // A record is a tag byte, a length byte and the data. The length byte 0xFF says that the
        // real length follows in two bytes, low byte first: 256 is stored as FF 00 01.
        size_t length = bytes[at + 1], head = 2;
        if (length == 0xFF) {
            length = bytes[at + 2] | (bytes[at + 3] << 8);
            head = 4;
        }
        // Listed before the depth changes, so the tag that opens a block appears in the result
        // while its contents and its closing tag do not.
        if (depth == 0) tags.push_back(tag);
        if (tag == 1) depth = 1;
        if (tag == 2 || tag == 196) depth = 0;
        if (tag == 3) depth = 2;
        at += head + length;
        // The end record stops the walk; the bytes after it are pixels and trailer, not records.
        if (depth == 0 && tag == 0) break;
    }
    return tags;
}

// Fixture for tests that compare whole files. It gives them a manager with a short relative file
// name, so the path stored in the header does not depend on where the test folder lies, and undoes
// the changes of folder and mapping afterwards.
class CacheFile : public CacheLibraryTest {
protected:
    // A manager whose file is "a.LumCache" in the test's folder (a path of
    // ten characters as it knows it).
    CCacheMgr& Relative() {
        // Made on first use. A test that resets `relative` gets a fresh manager for the same file
        // from the next call.
        if (!relative) {
            // The folder the test started in comes back at TearDown: later tests name files relative to it.
            if (!m_startFolder) m_startFolder = std::make_unique<nexa::CKeptCurrentDirectory>();
            EXPECT_EQ(::chdir(m_folder.c_str()), 0);
            relative = std::make_unique<CCacheMgr>(CCacheMgr::eVornels, nullptr, enumerator, u"a.LumCache");
        }
        return *relative;
    }
    void TearDown() override {
        // The manager goes before the folder changes back, since its file name is relative to the
        // test's folder.
        relative.reset();
        if (m_startFolder) {
            EXPECT_TRUE(m_startFolder->Restore());
        }
        // The setting outlives the test that made it, so it is cleared here even if that test
        // stopped early.
        nexa::SetFileMappingFails(false);
        CacheLibraryTest::TearDown();
    }
    std::unique_ptr<CCacheMgr> relative;
    std::unique_ptr<nexa::CKeptCurrentDirectory> m_startFolder;
};

}  // namespace

TEST_F(CacheFile, AnEmptySaveIs4661BytesAndReadsBackAndRewritesAlike) {
    CCacheMgr& cache = Relative();
    ASSERT_EQ(cache.Save(nullptr).Take(), 0);
    Bytes expected = Header(u"a.LumCache", 0);
    // The first two zeros are the end record, tag 0 with length 0; the rest is the trailer. 564 +
    // 2 + 4095 = 4661.
    expected.resize(expected.size() + 2 + kTrailer, 0);
    const Bytes written = FileBytes(m_folder / "a.LumCache");
    EXPECT_EQ(written.size(), 4661u);
    EXPECT_EQ(written, expected);
    // Saving after a load checks that what was read is written back unchanged.
    ASSERT_EQ(cache.Load(nullptr).Take(), 0);
    EXPECT_TRUE(cache.IsLoaded());
    EXPECT_EQ(cache.GetItemCount(), 0);
    ASSERT_EQ(cache.Save(nullptr).Take(), 0);
    EXPECT_EQ(FileBytes(m_folder / "a.LumCache"), expected);
}

TEST_F(CacheFile, OneEntryIs4751BytesWithRecordsAt564AndPixelsAt640) {
    CCacheMgr& cache = Relative();
    Bytes pixels(16);
    // All bytes differ, so pixels that are shifted or in the wrong row order cannot pass.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(0xA0 + i);
    auto source = Source(enumerator, u"D:\\L\\a.x");
    // Two rows of eight bytes, 16 in all; the negative stride means that the rows run bottom-up.
    auto thumbnail = Attached(pixels, 2, 2, 7, -8);
    ASSERT_EQ(cache.Add(source, thumbnail, false, false).Take(), 0);
    ASSERT_EQ(cache.Save(nullptr).Take(), 0);

    // The layout in offsets: source block 564 to 597, tag 3 at 598, object record 600 to 629, tag
    // 4 with the pixel size at 630, tag 6 at 636, end record at 638. The 16 pixel bytes start at
    // 640, and the trailer brings the file to 4751.
    Bytes expected = Header(u"a.LumCache", 1);
    const Bytes block = SourceBlock(u"D:\\L\\a.x", 0x0102030405060708ull);
    expected.insert(expected.end(), block.begin(), block.end());
    PutRecord(expected, 3);
    const Bytes object = ObjectRecord(2, 2, 7, -8);
    expected.insert(expected.end(), object.begin(), object.end());
    PutRecord(expected, 4, LittleEndian(16, 4));
    PutRecord(expected, 6);
    PutRecord(expected, 0);
    ASSERT_EQ(expected.size(), 640u) << "the records end at 639";
    expected.insert(expected.end(), pixels.begin(), pixels.end());
    expected.resize(expected.size() + kTrailer, 0);
    const Bytes written = FileBytes(m_folder / "a.LumCache");
    ASSERT_EQ(written.size(), 4751u);
    EXPECT_EQ(written, expected);

    // Read back: the thumbnail points into the mapped file, bottom-up.
    CCacheMgr reader(CCacheMgr::eVornels, nullptr, enumerator, u"a.LumCache");
    ASSERT_EQ(reader.Load(nullptr).Take(), 0);
    CComPtr<ICacheableObject> loaded;
    // Asked for in upper case although the source is a.x, which checks that the lookup ignores
    // case.
    ASSERT_EQ(reader.Find(u"A", nullptr, &loaded.p).Take(), 0);
    void* lowest = nullptr;
    loaded->GetBlob(&lowest);
    ASSERT_NE(lowest, nullptr);
    EXPECT_EQ(std::memcmp(lowest, pixels.data(), pixels.size()), 0);
    // The reader saves over the very file its pixels were loaded from, so this also checks that
    // they survive the replacement.
    ASSERT_EQ(reader.Save(nullptr).Take(), 0);
    const Bytes rewritten = FileBytes(m_folder / "a.LumCache");
    // Goes up to the shorter length and names each wrong byte; the size check after the loop
    // catches a file that is too short or too long.
    for (size_t i = 0; i < std::min(rewritten.size(), expected.size()); ++i)
        if (rewritten[i] != expected[i]) ADD_FAILURE() << "byte " << i << ": " << int(rewritten[i]) << " not " << int(expected[i]);
    EXPECT_EQ(rewritten.size(), expected.size());
}

TEST_F(CacheFile, ThePathFieldHoldsThePathAZeroCrLfAndZeros) {
    // Ten characters as the manager knows the path.
    ASSERT_EQ(Relative().Save(nullptr).Take(), 0);
    const Bytes written = FileBytes(m_folder / "a.LumCache");
    Bytes expected;
    // The length of 13 is given because the literal contains a zero, which would otherwise end it
    // after ten characters.
    PutWide(expected, std::u16string_view(u"a.LumCache\0\r\n", 13));
    expected.resize(520, 0);
    // Bytes 30 to 549 are the path field, directly behind the identifier.
    EXPECT_EQ(Bytes(written.begin() + 30, written.begin() + 550), expected);

    // Long paths: CR LF only while both fit after the zero (259 is the
    // longest the file stand-in takes, as Win32).
    const std::u16string base = HostPath(m_folder / "").GetString();
    // 257 is the longest path with room for CR and LF; 258 and 259 must be stored without them.
    for (size_t length : {257u, 258u, 259u}) {
        SCOPED_TRACE(length);
        const size_t name = length - base.size();
        ASSERT_LT(name, 256u);
        // The suffix ".LumCache" has nine characters, so the padding brings the whole path to
        // exactly `length`.
        const std::u16string path = base + std::u16string(name - 9, u'p') + u".LumCache";
        ASSERT_EQ(path.size(), length);
        CCacheMgr cache(CCacheMgr::eVornels, nullptr, enumerator, path.c_str());
        ASSERT_EQ(cache.Save(nullptr).Take(), 0);
        const Bytes header = Header(path, 0);
        const Bytes saved = FileBytes(nexa::ToNativePath(path));
        EXPECT_EQ(Bytes(saved.begin(), saved.begin() + kHeader), header);
        const size_t units = std::min<size_t>(length, 259);
        EXPECT_EQ(saved[30 + 2 * units] | saved[31 + 2 * units], 0);
        // At length 257 this is byte 546, the CR. At 259 it is byte 550, already the version
        // field, whose 2 is not a CR either.
        EXPECT_EQ(saved[30 + 2 * (units + 1)] == 0x0D, length <= 257);
    }
}

// 127 characters are 254 bytes, which one length byte can hold. 128 are 256 bytes and need the
// long form, the marker 0xFF and two bytes of length.
TEST_F(CacheFile, NamesOf127And128CharactersTakeOneAndThreeLengthBytes) {
    CCacheMgr& cache = Relative();
    const std::u16string short127(127, u'n'), long128(128, u'm');
    CComPtr<ICacheableObject> first(new CCacheSurrogate(short127.c_str()));
    CComPtr<ICacheableObject> second(new CCacheSurrogate(long128.c_str()));
    auto source = Source(enumerator, u"D:\\L\\a.x");
    ASSERT_EQ(cache.Add(source, first, false, true).Take(), 0);
    ASSERT_EQ(cache.Add(source, second, false, true).Take(), 0);
    ASSERT_EQ(cache.Save(nullptr).Take(), 0);
    const Bytes written = FileBytes(m_folder / "a.LumCache");
    // The name record of the first entry follows the source block, at 564 + 34 = 598.
    const size_t names = kHeader + SourceBlock(u"D:\\L\\a.x", 0x0102030405060708ull).size();
    EXPECT_EQ(written[names], 7);
    EXPECT_EQ(written[names + 1], 254);
    // Past the first name record (2 + 254 bytes) and two empty records, which puts the second name
    // at 858.
    const size_t secondName = names + 2 + 254 + 2 /*tag 5*/ + 2 /*tag 6*/;
    ASSERT_EQ(written[secondName], 7);
    EXPECT_EQ(written[secondName + 1], 0xFF);
    EXPECT_EQ(written[secondName + 2] | (written[secondName + 3] << 8), 256);

    // A load and a save must keep both forms of the length as they were.
    CCacheMgr reader(CCacheMgr::eVornels, nullptr, enumerator, u"a.LumCache");
    ASSERT_EQ(reader.Load(nullptr).Take(), 0);
    ASSERT_EQ(reader.Save(nullptr).Take(), 0);
    EXPECT_EQ(FileBytes(m_folder / "a.LumCache"), written);
}

TEST_F(CacheFile, EntriesSharingASourceObjectShareOneSourceBlock) {
    CCacheMgr& cache = Relative();
    auto shared = Source(enumerator, u"D:\\L\\a.x");
    // The same path and time as `shared` but a separate object. It gets a block of its own, which
    // shows that blocks are shared by object and not by content.
    auto again = Source(enumerator, u"D:\\L\\a.x");
    for (const char16_t* name : {u"one", u"two"})
        ASSERT_EQ(cache.Add(shared, CComPtr<ICacheableObject>(new CCacheSurrogate(name)), false, true).Take(), 0);
    ASSERT_EQ(cache.Add(again, CComPtr<ICacheableObject>(new CCacheSurrogate(u"three")), false, true).Take(), 0);
    ASSERT_EQ(cache.Save(nullptr).Take(), 0);
    const std::vector<int> tags = TopLevelTags(FileBytes(m_folder / "a.LumCache"));
    // One source block (1) serves the entries "one" and "two", each written as 7, 5, 6. A second
    // block comes before "three", and 0 ends the list.
    EXPECT_EQ(tags, (std::vector<int>{1, 7, 5, 6, 7, 5, 6, 1, 7, 5, 6, 0}));
}

// Files that cannot be loaded, or load with some thumbnails refused.
TEST_F(CacheFile, LoadRefusalsAndRefusedThumbnails) {
    const std::u16string path = u"D:\\L\\a.x";
    // Builds a file with one entry. `pixelBytes` is the size that tag 4 claims and `pixelsPresent`
    // is what really follows, so a test can make the two disagree. No trailer is added.
    const auto oneEntry = [&](const Bytes& objectRecord, uint32_t pixelBytes, size_t pixelsPresent) {
        Bytes file = Header(u"a.LumCache", 1);
        const Bytes block = SourceBlock(path, 5);
        file.insert(file.end(), block.begin(), block.end());
        PutRecord(file, 3);
        file.insert(file.end(), objectRecord.begin(), objectRecord.end());
        PutRecord(file, 4, LittleEndian(pixelBytes, 4));
        PutRecord(file, 6);
        PutRecord(file, 0);
        file.resize(file.size() + pixelsPresent, 0x5A);
        return file;
    };
    // The sound file from which the damaged ones are made, each by changing a single header byte.
    const Bytes good = oneEntry(ObjectRecord(2, 2, 7, -8), 16, 16);
    Bytes foreignType = good;
    // The type byte; the manager under test writes 0 there.
    foreignType[558] = 1;
    Bytes wrongIdentifier = good;
    wrongIdentifier[2] = 'X';
    Bytes wrongVersion = good;
    // The low byte of the version, which is 2 in a good file.
    wrongVersion[550] = 3;
    Bytes tag4Length5 = Header(u"a.LumCache", 1);
    // Tag 4 carries a four-byte size; one byte more must stop the load.
    PutRecord(tag4Length5, 4, LittleEndian(16, 5));
    Bytes bigStride = ObjectRecord(2, 2, 7, 0);
    std::memcpy(&bigStride[26], LittleEndian(0x80000000ull, 8).data(), 8);
    // Damage to the header or to the record structure refuses the whole file: `load` is the
    // expected error and no entry is there. A thumbnail that cannot be used costs just its pixels;
    // the load succeeds and the entry stays, unattached.
    const struct {
        const char* name;
        Bytes file;
        QiroErrorCode load;
        bool found;     // the entry is there
        bool attached;  // with its pixels
    } cases[] = {
        {"good", good, 0, true, true},
        {"foreign type", foreignType, 103, false, false},
        {"wrong identifier", wrongIdentifier, 103, false, false},
        {"wrong version", wrongVersion, 103, false, false},
        {"header cut in the identifier", Bytes(good.begin(), good.begin() + 20), 202, false, false},
        {"header cut in the version", Bytes(good.begin(), good.begin() + 552), 202, false, false},
        {"header cut in the last field", Bytes(good.begin(), good.begin() + 563), 202, false, false},
        {"tag 4 of length 5", tag4Length5, 216, false, false},
        {"width 40000", oneEntry(ObjectRecord(40000, 2, 7, 120000), 240000, 16), 0, true, false},
        {"stride INT64_MIN", oneEntry(ObjectRecord(2, 2, 7, INT64_MIN), 16, 16), 0, true, false},
        {"stride over 2 GB", oneEntry(bigStride, 16, 16), 0, true, false},
        {"pixel block past the end", oneEntry(ObjectRecord(2, 2, 7, -8), 16, 15), 0, true, false},
        {"no pixel section or trailer", oneEntry(ObjectRecord(2, 2, 7, -8), 16, 0), 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(m_folder / "a.LumCache", c.file);
        // Every case starts with a new manager, so nothing loaded by the one before can show
        // through.
        relative.reset();
        CCacheMgr& cache = Relative();
        EXPECT_EQ(cache.Load(nullptr).Take(), c.load);
        EXPECT_EQ(cache.IsLoaded(), c.load == 0);
        CComPtr<ICacheableObject> object;
        // Starts the walk over the entries; GetNext then answers false when the load left none.
        cache.GetFirstCachedItem(CString(), false, true).Take();
        const bool found = cache.GetNext(nullptr, &object.p, nullptr);
        EXPECT_EQ(found, c.found);
        if (found) {
            EXPECT_EQ(object->IsCached(), c.attached);
            // Starts at -1 so that the 0 expected below must have been set by GetBlobSize.
            int size = -1;
            object->GetBlobSize(size).Take();
            // Picks the cases by the start of their names, "width" or "stride". A renamed case
            // would silently lose the size check.
            const bool refused = std::string(c.name).rfind("width", 0) == 0 || std::string(c.name).rfind("stride", 0) == 0;
            if (refused) {
                EXPECT_EQ(size, 0) << "a refused record leaves the thumbnail empty";
            }
        }
    }
}

TEST_F(CacheFile, AFailedMappingLoadsThroughAMemoryBlock) {
    CCacheMgr& cache = Relative();
    Bytes pixels(16, 0x33);
    ASSERT_EQ(cache.Add(Source(enumerator, u"D:\\L\\a.x"), Attached(pixels, 2, 2, 7, -8), false, false).Take(), 0);
    ASSERT_EQ(cache.Save(nullptr).Take(), 0);
    // Set after the save, so it affects just the reader's load, which must deliver the same pixels
    // without a mapping.
    nexa::SetFileMappingFails(true);
    CCacheMgr reader(CCacheMgr::eVornels, nullptr, enumerator, u"a.LumCache");
    ASSERT_EQ(reader.Load(nullptr).Take(), 0);
    CComPtr<ICacheableObject> loaded;
    ASSERT_EQ(reader.Find(u"a", nullptr, &loaded.p).Take(), 0);
    void* lowest = nullptr;
    loaded->GetBlob(&lowest);
    ASSERT_NE(lowest, nullptr);
    EXPECT_EQ(std::memcmp(lowest, pixels.data(), pixels.size()), 0);
}

// A thumbnail the host holds across a new Load, Unload or the manager's end
// no longer points into the file that went (ASan would see the read).
TEST_F(CacheFile, AThumbnailHeldAcrossLoadStaysReadable) {
    // Kept outside the block because the fixture's manager, which was given the thumbnail, lives
    // on after it.
    Bytes pixels(16, 0x44);
    {
        CCacheMgr& cache = Relative();
        ASSERT_EQ(cache.Add(Source(enumerator, u"D:\\L\\a.x"), Attached(pixels, 2, 2, 7, -8), false, false).Take(), 0);
        ASSERT_EQ(cache.Save(nullptr).Take(), 0);
    }
    // The three ways in which a loaded file goes away. The thumbnail survives each of them through
    // the reference in `held`, so the manager has to detach its pixels first.
    for (const char* how : {"Load", "Unload", "destroyed"}) {
        SCOPED_TRACE(how);
        auto reader = std::make_unique<CCacheMgr>(CCacheMgr::eVornels, nullptr, enumerator, u"a.LumCache");
        ASSERT_EQ(reader->Load(nullptr).Take(), 0);
        CComPtr<ICacheableObject> held;
        ASSERT_EQ(reader->Find(u"a", nullptr, &held.p).Take(), 0);
        CComPtr<ICacheableThumbnail> thumbnail;
        ASSERT_EQ(held->QueryInterface(IID_ICacheableThumbnail, reinterpret_cast<void**>(&thumbnail.p)), S_OK);
        if (std::string(how) == "Load") reader->Load(nullptr).Take();
        else if (std::string(how) == "Unload") reader->Unload().Take();
        else reader.reset();
        EXPECT_FALSE(held->IsCached());
        const CRowIterator* raster = nullptr;
        thumbnail->GetThumbnail(&raster);
        // The raster is checked on its own, since a host that reads pixels through it would not
        // ask IsCached first.
        EXPECT_FALSE(raster->IsAttached());
        void* lowest = nullptr;
        held->GetBlob(&lowest);
        EXPECT_EQ(lowest, nullptr);
    }
}

TEST_F(CacheFile, AnInjectedWriteFailureLeavesTheOldCacheByteIdentical) {
    CCacheMgr& cache = Relative();
    Bytes pixels(16, 0x21);
    ASSERT_EQ(cache.Add(Source(enumerator, u"D:\\L\\a.x"), Attached(pixels, 2, 2, 7, -8), false, false).Take(), 0);
    ASSERT_EQ(cache.Save(nullptr).Take(), 0);
    const Bytes old = FileBytes(m_folder / "a.LumCache");
    // A second entry makes the cache dirty and the next file longer, so the old and the new file
    // cannot be mistaken for each other.
    ASSERT_EQ(cache.Add(Source(enumerator, u"D:\\L\\b.x"), Attached(pixels, 2, 2, 7, 8), false, false).Take(), 0);
    // As positions in the new file these lie at its start, in the header, in the records of the
    // first entry (564 to 637), in those of the second (638 to 711) and in the trailer.
    for (int64_t after : {0, 100, 600, 700, 4000}) {
        SCOPED_TRACE(after);
        nexa::SetFileFaults({after, false, false});
        EXPECT_EQ(cache.Save(nullptr).Take(), 203);
        // Cleared at once, so the fault cannot reach the checks below.
        nexa::ClearFileFaults();
        EXPECT_EQ(FileBytes(m_folder / "a.LumCache"), old);
        // The changes are still unsaved, so the cache must keep saying so after a failed save.
        EXPECT_TRUE(cache.IsDirty());
        // A failed save must not leave a file with this prefix behind in the folder.
        EXPECT_TRUE(filetest::EntriesStartingWith(m_folder, "QRO").empty());
    }
    // The same manager can still save after all the failures, so they did not damage what it
    // holds.
    ASSERT_EQ(cache.Save(nullptr).Take(), 0);
    EXPECT_FALSE(cache.IsDirty());
    EXPECT_GT(FileBytes(m_folder / "a.LumCache").size(), old.size());
}

namespace {

// A source whose record writer fails.
class CFailingSource final : public CCacheableThumbnailFile {
public:
    // Fails without writing anything, so the error comes from the record writer and not from the
    // file.
    CErrorAutoThrow SerializeOutSource(CFile*) const override { return 203; }
};

}  // namespace

TEST_F(CacheFile, ARecordWriterThatFailsEndsTheSaveWith203) {
    CCacheMgr& cache = Relative();
    ASSERT_EQ(cache.Save(nullptr).Take(), 0);
    const Bytes old = FileBytes(m_folder / "a.LumCache");
    CComPtr<CCacheableThumbnailFile> failing(new CFailingSource);
    ASSERT_EQ(cache.Add(failing, CComPtr<ICacheableObject>(new CCacheSurrogate(u"x")), false, true).Take(), 0);
    // The writer's own error must come out of Save, with the old file kept as it was.
    EXPECT_EQ(cache.Save(nullptr).Take(), 203);
    EXPECT_EQ(FileBytes(m_folder / "a.LumCache"), old);
    EXPECT_TRUE(cache.IsDirty());
}

TEST_F(CacheFile, WithoutAFileNameOrEnumeratorSaveAndLoadAnswer110) {
    // The cast chooses the constructor that takes file locations; here there are none, so the
    // manager has no file name.
    CCacheMgr unnamed(CCacheMgr::eVornels, nullptr, enumerator, static_cast<IFileLocations*>(nullptr));
    EXPECT_EQ(unnamed.Save(nullptr).Take(), 110);
    EXPECT_EQ(unnamed.Load(nullptr).Take(), 110);
    CCacheMgr noEnumerator(CCacheMgr::eVornels, nullptr, nullptr, u"a.LumCache");
    EXPECT_EQ(noEnumerator.Load(nullptr).Take(), 110);
    // A file that is not there loads as an empty cache.
    CCacheMgr absent(CCacheMgr::eVornels, nullptr, enumerator, HostPath(m_folder / "none.LumCache"));
    EXPECT_EQ(absent.Load(nullptr).Take(), 0);
    EXPECT_TRUE(absent.IsLoaded());
}

// The overwriter's kill test on a cache save: a child saves a large cache
// and is killed at delays across the save; the file is the old or the new
// one, byte for byte.
TEST_F(CacheFile, AKilledSaveLeavesTheOldFileOrTheNewOne) {
    CCacheMgr& cache = Relative();
    ASSERT_EQ(cache.Save(nullptr).Take(), 0);
    const Bytes old = FileBytes(m_folder / "a.LumCache");
    // 96 rows of 288 bytes make 27,648 bytes. With 400 entries the file has about 11 MB, enough
    // for a save to last long enough to be interrupted.
    Bytes pixels(96 * 3 * 96, 0x77);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(cache.Add(Source(enumerator, CString(("D:\\L\\" + std::to_string(i) + ".x").c_str())),
                            Attached(pixels, 96, 96, 7, 288), false, false)
                      .Take(),
                  0);
    // The child saves its own copy of the manager, so the parent's stays unsaved and each round
    // writes the same content. _exit ends the child without running the exit handlers and output
    // flushing inherited from the test program.
    const auto save = [&] {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(cache.Save(nullptr).Take() == 0 ? 0 : 1);
        return child;
    };
    const auto wait = [](pid_t child) {
        int status = 0;
        // A signal can interrupt the wait, which is then repeated.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    };
    // One undisturbed save is timed to scale the delays below, and its result is the new file to
    // compare with.
    const auto started = std::chrono::steady_clock::now();
    const int status = wait(save());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto whole = std::chrono::steady_clock::now() - started;
    const Bytes fresh = FileBytes(m_folder / "a.LumCache");
    ASSERT_NE(fresh, old);
    int sawOld = 0;
    // The delays run from 0 to 39 * 1.1 / 40, about 1.07 times a whole save, so the kills cover it
    // from start to end. The loop stops at the first failure.
    for (int step = 0; step < 40 && !HasFailure(); ++step) {
        // Puts the old file back, since a round that got through has replaced it.
        WriteBytes(m_folder / "a.LumCache", old);
        const pid_t child = save();
        std::this_thread::sleep_for(whole * (step * 1.1 / 40));
        ::kill(child, SIGKILL);
        // The file is read after the child is gone. Until this call the child keeps its process
        // id, so the signal is harmless if it had already finished.
        wait(child);
        const Bytes now = FileBytes(m_folder / "a.LumCache");
        EXPECT_TRUE(now == old || now == fresh) << "step " << step << ": " << now.size() << " bytes";
        sawOld += now == old;
        // A killed child cannot clean up after itself, so its leftovers are removed here before
        // the next round.
        for (const auto& name : filetest::EntriesStartingWith(m_folder, "QRO")) fs::remove(m_folder / name);
    }
    // At least one kill must have come before the file was replaced; otherwise the rounds would
    // have compared finished saves only.
    EXPECT_GT(sawOld, 0);
}
