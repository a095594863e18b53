// The category database: assignments and queries, the type's file path, and
// the category file byte for byte, read back, rewritten and refused.
#include <gtest/gtest.h>
#include "CacheTestSupport.h"
#include <cstring>

using namespace cachetest;

namespace {

// Fills category managers through Add and Remove, turns them into file bytes and loads those into
// other managers, so the format is held by literal bytes as well as by round trips. A file is a
// header, a pool of resource strings, a pool of category names and a list of records. Each record
// has four 32-bit positions, three into the first pool and one into the second. A failed read must
// change nothing, which is checked by comparing the bytes written before and after it.
std::vector<CString> Listed(const CStringArray& array) {
    std::vector<CString> items;
    for (INT_PTR i = 0; i < array.GetSize(); ++i) items.push_back(array[i]);
    return items;
}

std::vector<CString> CategoriesOf(const CCategoryMgr& manager, const CString& a, const CString& b, const CString& c) {
    CStringArray out;
    // The stale entry shows that GetCategories replaces what the array held instead of adding to
    // it.
    out.Add(u"stale");
    manager.GetCategories(a, b, c, out);
    return Listed(out);
}

std::vector<CString> AllCategories(const CCategoryMgr& manager) {
    CStringArray out;
    manager.GetAllCategories(out);
    return Listed(out);
}

Bytes Header() {
    Bytes bytes;
    // The header is two bytes a character without a terminator, unlike the pool strings, which
    // take one byte a character.
    PutWide(bytes, CCategoryMgr::sm_szCategoryFileIDString);
    return bytes;
}

// The database of Leaf.dat filed under Nature, as written.
Bytes LeafFile() {
    Bytes bytes = Header();
    PutU32(bytes, 3);  // resource pool, case-insensitive order
    for (const char* text : {"", "D:\\Lib", "Leaf.dat"}) {
        // Length prefixes count bytes. The empty third part of the key is a string like the others
        // and takes position 0 in the sorted pool.
        PutU32(bytes, uint32_t(std::strlen(text)));
        bytes.insert(bytes.end(), text, text + std::strlen(text));
    }
    // The category pool starts here: one name of six bytes.
    PutU32(bytes, 1);
    PutU32(bytes, 6);
    for (char ch : std::string("Nature")) bytes.push_back(uint8_t(ch));
    PutU32(bytes, 1);
    // Positions 1, 2 and 0 are D:\Lib, Leaf.dat and the empty string; the last 0 is Nature in the
    // other pool.
    for (uint32_t value : {1u, 2u, 0u, 0u}) PutU32(bytes, value);
    return bytes;
}

}  // namespace

TEST(CategoryFile, AnEmptyDatabaseIsTheHeaderAndThreeZeroCounts) {
    CTestCategoryMgr empty;
    Bytes expected = Header();
    for (int i = 0; i < 3; ++i) PutU32(expected, 0);
    const Bytes written = Written(empty);
    // 26 header characters make 52 bytes, and three counts of 4 make 12.
    EXPECT_EQ(written.size(), 64u);
    EXPECT_EQ(written, expected);

    CTestCategoryMgr read;
    // Filled beforehand, so the read has to replace the old content and not merge with it.
    read.Add(u"D:\\Lib", u"Oak.dat", u"", u"Trees");
    ASSERT_TRUE(Read(read, written));
    EXPECT_TRUE(AllCategories(read).empty());
    EXPECT_EQ(Written(read), expected);
}

TEST(CategoryFile, OneAssignmentIsWrittenByteForByteAndReadsBackAlike) {
    CTestCategoryMgr manager;
    manager.Add(u"D:\\Lib", u"Leaf.dat", u"", u"Nature");
    const Bytes written = Written(manager);
    // 52 for the header, 30 for the first pool, 14 for the second, 4 for the record count and 16
    // for the record.
    EXPECT_EQ(written.size(), 116u);
    EXPECT_EQ(written, LeafFile());

    CTestCategoryMgr read;
    ASSERT_TRUE(Read(read, written));
    EXPECT_EQ(CategoriesOf(read, u"d:\\lib", u"leaf.dat", u""), std::vector<CString>{u"Nature"});
    EXPECT_EQ(Written(read), written);
}

TEST(CategoryFile, PoolsAreCompactedAndSortedAndRecordsFollowTheKeys) {
    CTestCategoryMgr manager;
    manager.Add(u"D:\\Lib", u"Oak.dat", u"", u"trees");
    // Added in the middle, so that removing it leaves unused slots inside both pools for the
    // writer to close up.
    manager.Add(u"D:\\Lib", u"Gone.dat", u"", u"Gone");
    manager.Add(u"D:\\Lib", u"Leaf.dat", u"", u"Nature");
    manager.Add(u"D:\\Lib", u"Oak.dat", u"", u"Nature");
    ASSERT_TRUE(manager.Remove(u"D:\\Lib", u"Gone.dat", u"", u"Gone"));

    CTestCategoryMgr read;
    ASSERT_TRUE(Read(read, Written(manager)));
    EXPECT_EQ(AllCategories(read), (std::vector<CString>{u"Nature", u"trees"}));
    // Sorting the pools renumbers the positions but keeps the order of one key's assignments:
    // trees was added first and stays first.
    EXPECT_EQ(CategoriesOf(read, u"D:\\Lib", u"Oak.dat", u""), (std::vector<CString>{u"trees", u"Nature"}));
    EXPECT_TRUE(CategoriesOf(read, u"D:\\Lib", u"Gone.dat", u"").empty());
    // Written pools: "", "D:\Lib", "Leaf.dat", "Oak.dat" and "Nature", "trees".
    const Bytes written = Written(read);
    // A string costs 4 bytes plus its length and a record 16. Nothing of Gone is left among the
    // 168 bytes.
    EXPECT_EQ(written.size(), 52u + 4 + 4 + 10 + 12 + 11 + 4 + 10 + 9 + 4 + 3 * 16);
    EXPECT_EQ(Written(read), written);
}

TEST(CategoryFile, StringsTheNarrowingMakesEqualAreMergedOnRead) {
    // U+0141 keeps its low byte 0x41: both names come back as "Aa.dat".
    CTestCategoryMgr manager;
    manager.Add(u"D:\\Lib", u"\u0141a.dat", u"", u"Nature");
    manager.Add(u"D:\\Lib", u"aa.dat", u"", u"Oak");
    CTestCategoryMgr read;
    ASSERT_TRUE(Read(read, Written(manager)));
    // Both assignments now share one key. Had the pool kept two equal strings, a lookup that finds
    // one slot would miss the other's category.
    EXPECT_EQ(CategoriesOf(read, u"D:\\Lib", u"AA.DAT", u""), (std::vector<CString>{u"Nature", u"Oak"}));
    EXPECT_TRUE(read.Remove(u"D:\\Lib", u"aa.dat", u"", u"Nature"));
    EXPECT_TRUE(read.Remove(u"D:\\Lib", u"aa.dat", u"", u"Oak"));
    EXPECT_TRUE(AllCategories(read).empty());
}

struct SBadFile {
    const char* name;
    Bytes bytes;
};

std::vector<SBadFile> BadFiles() {
    std::vector<SBadFile> files;
    const Bytes good = LeafFile();
    for (size_t i = 0; i < 26; ++i) {
        Bytes bytes = good;
        // Flips one bit in the low byte of each header character in turn, so a comparison that
        // stops early would let one through.
        bytes[2 * i] ^= 0x20;
        files.push_back({"header character differs", bytes});
    }
    // Takes every proper prefix, from no bytes to one short of the whole, so the end falls inside
    // each kind of field once.
    for (size_t length = 0; length < good.size(); ++length)
        files.push_back({"cut short", Bytes(good.begin(), good.begin() + std::ptrdiff_t(length))});
    Bytes negative = Header();
    // Read as a signed number this is -2, which must not be taken for a huge count or an empty
    // pool.
    PutU32(negative, 0xFFFFFFFE);
    files.push_back({"negative pool count", negative});
    Bytes huge = Header();
    PutU32(huge, 1);
    // The string claims 2147483647 bytes and one follows; the length has to be checked against the
    // data.
    PutU32(huge, 0x7FFFFFFF);
    huge.push_back('x');
    files.push_back({"string ended by the file", huge});
    Bytes outside = Header();
    PutU32(outside, 5);
    for (int i = 0; i < 5; ++i) {
        PutU32(outside, 1);
        outside.push_back(uint8_t('a' + i));
    }
    PutU32(outside, 1);
    PutU32(outside, 1);
    outside.push_back('N');
    PutU32(outside, 1);
    // The pool has positions 0 to 4, so 7 is out of range. The rest of the file is well formed,
    // which leaves the position as the sole reason to refuse it.
    for (uint32_t value : {0u, 7u, 1u, 0u}) PutU32(outside, value);
    files.push_back({"position 7 of a pool of 5", outside});
    return files;
}

TEST(CategoryFile, AFalseReadLeavesTheManagerAsItWas) {
    for (const SBadFile& file : BadFiles()) {
        SCOPED_TRACE(::testing::Message() << file.name << ", " << file.bytes.size() << " bytes");
        CTestCategoryMgr manager;
        manager.Add(u"D:\\Lib", u"Oak.dat", u"", u"Trees");
        // The written bytes serve as a snapshot; a reader that filled the live pools before
        // finding the fault would change them.
        const Bytes before = Written(manager);
        EXPECT_FALSE(Read(manager, file.bytes));
        EXPECT_EQ(Written(manager), before);
        EXPECT_TRUE(manager.HasCategory(u"D:\\Lib", u"Oak.dat", u"", u"Trees"));
    }
}

TEST(CategoryAssignments, MatchingIgnoresCaseAndRemoveTakesOneAssignmentAtATime) {
    CCategoryMgr manager;
    manager.Add(u"D:\\Lib", u"Leaf.dat", u"", u"Nature");
    // The repeated assignment is stored again, not merged, so two removals are needed before the
    // category is gone.
    manager.Add(u"D:\\Lib", u"Leaf.dat", u"", u"Nature");
    EXPECT_EQ(CategoriesOf(manager, u"d:\\lib", u"LEAF.DAT", u""), (std::vector<CString>{u"Nature", u"Nature"}));
    // Remove needs the whole key and the category to match; otherwise it returns false and changes
    // nothing.
    EXPECT_FALSE(manager.Remove(u"D:\\Lib", u"Oak.dat", u"", u"Nature"));
    EXPECT_FALSE(manager.Remove(u"D:\\Lib", u"Leaf.dat", u"", u"Trees"));
    EXPECT_TRUE(manager.Remove(u"D:\\Lib", u"Leaf.dat", u"", u"nature"));
    EXPECT_TRUE(manager.HasCategory(u"D:\\Lib", u"Leaf.dat", u"", u"Nature"));
    EXPECT_EQ(AllCategories(manager), std::vector<CString>{u"Nature"});
    EXPECT_TRUE(manager.Remove(u"D:\\Lib", u"Leaf.dat", u"", u"Nature"));
    EXPECT_FALSE(manager.HasCategory(u"D:\\Lib", u"Leaf.dat", u"", u"Nature"));
    EXPECT_TRUE(AllCategories(manager).empty());
    EXPECT_TRUE(CategoriesOf(manager, u"D:\\Lib", u"Leaf.dat", u"").empty());
}

TEST(CategoryAssignments, ACopyIsDeepAndTheFirstSpellingIsKept) {
    CCategoryMgr manager;
    manager.Add(u"D:\\Lib", u"Leaf.dat", u"", u"Nature");
    CCategoryMgr copy(manager);
    // Another spelling finds the strings already in the pools, so the list shows Nature once and
    // in its first form.
    copy.Add(u"d:\\lib", u"leaf.dat", u"", u"NATURE");
    copy.Add(u"D:\\Lib", u"Leaf.dat", u"", u"Trees");
    // The additions to the copy don't show here, so the two share no pools or records.
    EXPECT_EQ(AllCategories(manager), std::vector<CString>{u"Nature"});
    EXPECT_EQ(AllCategories(copy), (std::vector<CString>{u"Nature", u"Trees"}));
    manager = copy;
    EXPECT_TRUE(manager.HasCategory(u"D:\\Lib", u"Leaf.dat", u"", u"trees"));
}

TEST(StringPool, SlotsKeepTheirNumbersAndReferencesAreCounted) {
    CStringCollection pool;
    EXPECT_EQ(pool.Add(u"Leaf"), 0);
    EXPECT_EQ(pool.Add(u"Oak"), 1);
    EXPECT_EQ(pool.Add(u"LEAF"), 0);
    // Two Adds gave Leaf two references. The first removal leaves one and the string can still be
    // found; the second leaves none, and Find gives -1.
    pool.Remove(0);
    EXPECT_EQ(pool.Find(u"leaf"), 0);
    pool.Remove(0);
    EXPECT_EQ(pool.Find(u"Leaf"), -1);
    pool.Remove(0);  // no longer in use: ignored
    pool.Remove(7);
    // The slot kept its text without references, so AddRef can bring it back under its old number.
    // Positions held elsewhere depend on slots not moving.
    EXPECT_EQ(pool.AddRef(0), 0);
    EXPECT_EQ(pool.Find(u"Leaf"), 0);
    // Two slots exist, 0 and 1, so 2 is refused until Add creates it below.
    EXPECT_EQ(pool.AddRef(2), -1);
    EXPECT_EQ(pool.AddRef(-1), -1);
    EXPECT_EQ(pool.Add(u"Ash"), 2);
    // The list comes sorted, not in slot order, where Ash would be last.
    EXPECT_EQ(pool.GetStringsInUse(), (std::vector<CString>{u"Ash", u"Leaf", u"Oak"}));
}

struct STypeCase {
    const char* name;
    // Whether the module's resources are linked before the name is needed. Without them types 0
    // and 5 still get a name here, while type 1 gets an empty one and its path ends at the
    // folder's backslash.
    bool resources;
    int type;
    const char16_t* fileName;
};

class CategoryResourceType : public ::testing::TestWithParam<STypeCase> {};

TEST_P(CategoryResourceType, TheFileIsAskedForInLocationKind30) {
    const STypeCase& c = GetParam();
    if (c.resources) testsupport::LinkModuleResources();
    CFakeFileLocations locations;
    CCategoryMgr manager;
    ASSERT_TRUE(manager.SetResourceType(EResourceTypes(c.type), &locations));
    EXPECT_EQ(manager.GetResourceType(), c.type);
    // The location service is asked once; GetFilePath below returns the stored answer.
    ASSERT_EQ(locations.pathCalls.size(), 1u);
    EXPECT_EQ(locations.pathCalls[0].kind, 30);
    EXPECT_EQ(locations.pathCalls[0].fileName, CString(c.fileName));
    EXPECT_EQ(manager.GetFilePath(), CString(u"C:\\Locations\\30\\") + c.fileName);
}

INSTANTIATE_TEST_SUITE_P(Types, CategoryResourceType,
                         ::testing::Values(STypeCase{"Vornels", true, 0, u"Vornels.LUMCategories"},
                                           STypeCase{"MixerPages", true, 16, u"Mixer Pages.LUMCategories"},
                                           STypeCase{"Type19", true, 19, u"Zelvo.LUMCategories"},
                                           STypeCase{"BareVornels", false, 0, u"Vornels.LUMCategories"},
                                           STypeCase{"BareFrames", false, 5, u"Frames.LUMCategories"},
                                           STypeCase{"BarePatterns", false, 1, u""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CategoryResourceTypeRefused, OutsideZeroToNineteenOrWithoutLocations) {
    CFakeFileLocations locations;
    CCategoryMgr manager;
    EXPECT_FALSE(manager.SetResourceType(EResourceTypes(20), &locations));
    EXPECT_FALSE(manager.SetResourceType(EResourceTypes(-1), &locations));
    EXPECT_FALSE(manager.SetResourceType(EResourceTypes(0), nullptr));
    // The refused calls leave the type at its starting value of -1 and don't reach the location
    // service.
    EXPECT_EQ(manager.GetResourceType(), -1);
    EXPECT_TRUE(locations.pathCalls.empty());
    // Without a type there is no file to work on, and both calls count that as success.
    EXPECT_TRUE(manager.Load());
    EXPECT_TRUE(manager.Commit());
}
