// MFC lists and archives: the list's order and node reuse, the archive's
// count encoding, and list serialisation of plain elements, with the
// end-of-file exception a short archive raises.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "afxtempl.h"

namespace {

// Checks the MFC list on its own, then the count encoding of CArchive, then both together when a
// list is serialised through a memory file. A list stores its count followed by the raw bytes of
// its elements, and loading reads the count and appends that many. SPair suits this because its
// fields fill 8 bytes with no padding, so the expected bytes are fully known. Failures arrive as
// exceptions whose cause is compared.
struct SPair {
    uint32_t a;
    uint16_t b;
    uint16_t c;
};

template <class T>
std::vector<T> Items(const CList<T, T&>& list) {
    // GetNext returns the element and moves the position on, which becomes null after the tail and
    // ends the loop.
    std::vector<T> items;
    for (POSITION at = list.GetHeadPosition(); at;) items.push_back(list.GetNext(at));
    return items;
}

TEST(MfcList, OrderRemovalAndReuseAcrossBlocks) {
    // Nodes come in blocks of 3, so the 8 elements below need three blocks.
    CList<int, int&> list(3);
    for (int i = 0; i < 7; ++i) list.AddTail(i);
    int first = -1;
    list.AddHead(first);
    EXPECT_EQ(list.GetCount(), 8);
    EXPECT_EQ(list.RemoveHead(), -1);
    EXPECT_EQ(list.RemoveTail(), 6);
    // With -1 and 6 gone the list is 0 to 5, so index 2 is the value 2.
    list.RemoveAt(list.FindIndex(2));
    EXPECT_EQ(Items(list), (std::vector<int>{0, 1, 3, 4, 5}));
    // Five elements remain, which makes index 5 the first one past the end.
    EXPECT_EQ(list.FindIndex(5), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    int seven = 7;
    list.AddTail(seven);  // a freed node comes back
    EXPECT_EQ(list.GetTail(), 7);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    list.AddTail(seven);
    EXPECT_EQ(Items(list), std::vector<int>{7});
}

TEST(MfcList, ElementsWithResourcesAreCopiedAndDestroyed) {
    CList<std::string, std::string&> list;
    for (int i = 0; i < 25; ++i) {
        // 40 characters exceed the inline buffer of the usual string classes, so these elements
        // own heap memory that must be released.
        std::string text(40, char('a' + i % 26));
        list.AddTail(text);
    }
    list.RemoveHead();
    EXPECT_EQ(list.GetHead(), std::string(40, 'b'));
    EXPECT_EQ(list.GetCount(), 24);
}  // the sanitizer build reports a string left alive

struct SCountCase {
    const char* name;
    // The expected encoding, low byte first.
    DWORD_PTR count;
    std::vector<uint8_t> bytes;
};

class ArchiveCount : public testing::TestWithParam<SCountCase> {};

// A count below 0xFFFF takes 2 bytes. Otherwise 0xFFFF is written as an escape and 4 bytes follow;
// if those would be 0xFFFFFFFF or more, they become a second escape before 8 bytes. So 0xFFFF
// itself needs 6 bytes, and 0x100000000 needs 2 + 4 + 8 = 14.
TEST_P(ArchiveCount, StoresAndLoadsTheCount) {
    CMemFile file;
    CArchive store(&file, CArchive::store);
    store.WriteCount(GetParam().count);
    // The storing archive is still open, so its bytes must reach the file without waiting for a
    // close.
    EXPECT_EQ(file.Bytes(), GetParam().bytes);
    file.SeekToBegin();
    CArchive load(&file, CArchive::load);
    EXPECT_EQ(load.ReadCount(), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, ArchiveCount,
    testing::Values(SCountCase{"Zero", 0, {0, 0}}, SCountCase{"LargestWord", 0xFFFE, {0xFE, 0xFF}},
                    SCountCase{"EscapedWord", 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
                    SCountCase{"LargestDword", 0xFFFFFFFE, {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}},
                    SCountCase{"Wide", 0x100000000ull, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0}}),
    [](const testing::TestParamInfo<SCountCase>& info) { return std::string(info.param.name); });

TEST(ArchiveList, StoresTheCountThenEachElementsBytes) {
    CList<SPair, SPair&> list;
    SPair one{0x11223344, 5, 6};
    SPair two{0xFFFFFFFF, 7, 8};
    list.AddTail(one);
    list.AddTail(two);
    CMemFile file;
    CArchive store(&file, CArchive::store);
    list.Serialize(store);
    // Two bytes of count and two elements of 8 bytes make 18, with the fields low byte first.
    const std::vector<uint8_t> expected{2, 0, 0x44, 0x33, 0x22, 0x11, 5, 0, 6, 0, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 8, 0};
    EXPECT_EQ(file.Bytes(), expected);

    file.SeekToBegin();
    CArchive load(&file, CArchive::load);
    CList<SPair, SPair&> loaded;
    SPair kept{1, 2, 3};
    loaded.AddTail(kept);  // loading appends
    loaded.Serialize(load);
    ASSERT_EQ(loaded.GetCount(), 3);
    EXPECT_EQ(loaded.GetTail().a, 0xFFFFFFFFu);
    EXPECT_EQ(loaded.GetTail().c, 8);
}

TEST(ArchiveList, AShortArchiveRaisesEndOfFileAfterTheWholeElements) {
    // A count of 3 and one and a half elements.
    std::vector<uint8_t> bytes{3, 0, 1, 0, 0, 0, 2, 0, 3, 0, 9, 9, 9};
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive load(&file, CArchive::load);
    CList<SPair, SPair&> list;
    int cause = -1;
    try {
        list.Serialize(load);
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        // The exception is caught by pointer, so the handler has to delete it.
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile);
    // The elements are added one by one as they are read: the first stays in the list, and the
    // half-read second is not added.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead().b, 2);
}

TEST(ArchiveList, DirectionsAreKeptApart) {
    CMemFile file;
    CArchive load(&file, CArchive::load);
    int cause = -1;
    try {
        load.Write("x", 1);
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::readOnly);
    uint8_t fixed[2];
    // A file laid over a caller's buffer can't grow, so a third byte fails. This exception is
    // thrown as an object, not a pointer, and needs no Delete.
    CMemFile small(fixed, 2);
    EXPECT_THROW(small.Write("abc", 3), CFileException);
}

}  // namespace
