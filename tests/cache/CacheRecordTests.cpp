// The cache file's record coding: the three length forms, text records of
// 127 and 128 characters, and the byte operations' codes at the file's end.
#include <gtest/gtest.h>
#include "CacheTestSupport.h"

using namespace cachetest;
using namespace cachefile;

// Encodes records into a fixed memory buffer, compares the raw bytes and decodes them through a
// second CMemFile, so writer and reader are held to the literal layout as well as to each other. A
// record is a tag byte, a length and the payload; they share one file position, so the header must
// be read before its payload. Take gives the code to compare: 0 for success, 202 when input runs
// out, 203 when output has no room.
TEST(CacheRecord, LengthsTakeOneThreeOrSevenBytes) {
    const struct {
        DWORD length;
        // Lengths are stored low byte first after the marks. 0xFF marks the longer form, so 255
        // can't use one byte, and 0xFFFF marks the longest, so 65535 needs four more. 70000 is
        // 0x00011170, stored as 70 11 01 00.
        Bytes head;
    } cases[] = {{0, {9, 0}},
                 {254, {9, 254}},
                 {255, {9, 0xFF, 0xFF, 0x00}},
                 {65534, {9, 0xFF, 0xFE, 0xFF}},
                 {65535, {9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
                 {70000, {9, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const Bytes payload(c.length, 0x5A);
        // The last case writes 8 + 70000 bytes, more than the default buffer of 65536 holds.
        CWrittenFile out(1 << 17);
        ASSERT_EQ(WriteRecord(out.File(), 9, payload.data(), c.length).Take(), 0);
        Bytes written = out.Bytes_();
        ASSERT_EQ(written.size(), c.head.size() + c.length);
        EXPECT_EQ(Bytes(written.begin(), written.begin() + std::ptrdiff_t(c.head.size())), c.head);
        CMemFile in(written.data(), UINT(written.size()));
        BYTE tag = 0;
        DWORD length = 0;
        ASSERT_EQ(ReadRecordHeader(&in, tag, length).Take(), 0);
        EXPECT_EQ(tag, 9);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(CacheSkipBytes(&in, length).Take(), 0);
        EXPECT_EQ(in.GetPosition(), written.size());
    }
}

TEST(CacheRecord, NamesOf127And128CharactersTakeOneAndThreeLengthBytes) {
    for (int characters : {127, 128}) {
        SCOPED_TRACE(characters);
        const CString name(u'n', characters);
        CWrittenFile out;
        ASSERT_EQ(WriteText(out.File(), 7, name).Take(), 0);
        Bytes written = out.Bytes_();
        // Text has two bytes a character and no terminator: 127 make 254, 128 make 256 or 0x0100.
        const Bytes head = characters == 127 ? Bytes{7, 254} : Bytes{7, 0xFF, 0x00, 0x01};
        EXPECT_EQ(Bytes(written.begin(), written.begin() + std::ptrdiff_t(head.size())), head);
        EXPECT_EQ(written.size(), head.size() + 2 * size_t(characters));
        CMemFile in(written.data(), UINT(written.size()));
        BYTE tag = 0;
        DWORD length = 0;
        ASSERT_EQ(ReadRecordHeader(&in, tag, length).Take(), 0);
        CString read;
        ASSERT_EQ(ReadText(&in, length, read).Take(), 0);
        EXPECT_EQ(read, name);
    }
}

TEST(CacheRecord, TheFilesEndGives202AndAFullFile203) {
    const struct {
        const char* name;
        Bytes bytes;
    } cut[] = {{"no tag", {}},
               {"no length", {7}},
               {"no u16 length", {7, 0xFF, 0x01}},
               {"no u32 length", {7, 0xFF, 0xFF, 0xFF, 1, 0}},
               {"payload past the end", {7, 3, 'a', 0}},
               {"u32 length past the end", {7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}};
    for (const auto& c : cut) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.bytes;
        CMemFile in(bytes.data(), UINT(bytes.size()));
        BYTE tag = 0;
        DWORD length = 0;
        // The header read also checks the length against what is left: 3 announced with 2 present
        // fails before any payload is read.
        EXPECT_EQ(ReadRecordHeader(&in, tag, length).Take(), 202);
    }
    Bytes two{1, 2};
    CMemFile in(two.data(), 2);
    BYTE three[3];
    EXPECT_EQ(CacheReadBytes(&in, three, 3).Take(), 202);
    in.Seek(0, CFile::begin);
    EXPECT_EQ(CacheSkipBytes(&in, 3).Take(), 202);
    // The refused skip of 3 left the position alone, so both bytes can still be skipped.
    EXPECT_EQ(CacheSkipBytes(&in, 2).Take(), 0);
    EXPECT_EQ(CacheSkipBytes(&in, 0).Take(), 0);
    in.Seek(0, CFile::begin);
    EXPECT_EQ(CacheWriteBytes(&in, three, 3).Take(), 203);
}
