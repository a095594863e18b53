// A format list with its protected parts in reach, and checks of the table's
// invariants that every test can run after a change.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "FileFormatList.h"
#include "wstr.h"

// Exposes a format list's protected table to tests and turns its contents into plain vectors and
// strings they can compare. Tests change the list through Add and Redefine, then read it back
// through the list's own lookup calls or straight from the locked table block. Take copies the raw
// block so that two states can be compared, while ExpectConsistent walks the records and
// recomputes offsets and totals. Code that reads the table directly does so between Lock and
// Unlock.
class TestFormatList final : public CFileFormatList {
public:
    using CFileFormatList::GetExtension;
    using CFileFormatList::GetFormatDescription;
    using CFileFormatList::GetMSIFilterByQID;
    using CFileFormatList::InternalExtensionToQID;
    using CFileFormatList::MSIExtensionToQID;
    using CFileFormatList::QIDToFmtdata;
    using CFileFormatList::Table;
    using CFileFormatVirtualList::CompareExtensions;
    // The member is assigned from a static function, so one value serves every list; a test that
    // sets it has to put it back or later tests in the same process see it.
    static void SetPreferred(const WCHAR* preferred) { m_pszPrefExt = preferred; }

    void SetForm(EDescriptionForm form) { m_form = form; }
    uint16_t LockCount() const { return m_lockCount; }

    // Adds a format with the common arguments; answers the code.
    QiroErrorCode Add(uint32_t id, const std::u16string& description, const std::u16string& builtIn,
                      const std::u16string& user = u"", const std::u16string& preferred = u"", bool plain = false,
                      FFMT_TYPE type = FFMT_TYPE_STANDARD) {
        // AddFormat takes the preferred extension before the built-in and user ones, while Add
        // takes it after them, so keep the reordering when changing either list. The ID is cast
        // unchecked, which lets tests use numbers without an enumerator.
        return AddFormat(EQiroFileFormats(id), type, FFMT_SUPPORT_BOTH, false, false, description.c_str(),
                         preferred.c_str(), builtIn.c_str(), user.c_str(), nullptr, plain)
            .Take();
    }
    // The description comes in by value because RedefineFormat gets a writable pointer to it; the
    // caller's string stays as it was.
    QiroErrorCode Redefine(uint32_t id, std::u16string description, const std::u16string& builtIn,
                           const std::u16string& user = u"", const std::u16string& preferred = u"",
                           bool plain = false) {
        return RedefineFormat(EQiroFileFormats(id), description.data(), preferred.c_str(), builtIn.c_str(),
                              user.c_str(), plain)
            .Take();
    }

    // The whole table block and the counts, for byte-for-byte comparisons.
    struct Snapshot {
        std::vector<uint8_t> bytes;
        // These counts are read from the list and not from the copied block, so they are compared
        // separately.
        uint16_t formats, extensions, filters;
        bool operator==(const Snapshot&) const = default;
    };
    // The bytes are copied out before Unlock, so a snapshot stays usable while the list goes on
    // changing.
    Snapshot Take() {
        Snapshot s{{}, GetNumFormats(), GetNumExtensions(), m_numMSIFilters};
        EXPECT_TRUE(Lock());
        auto* bytes = reinterpret_cast<const uint8_t*>(Table());
        s.bytes.assign(bytes, bytes + sizeof(SFormatTable));
        Unlock();
        return s;
    }

    std::vector<std::u16string> Lines() {
        std::vector<std::u16string> lines;
        // Format indexes are 1-based and include the last one, unlike the table's record indexes,
        // which start at 0.
        for (uint16_t i = 1; i <= GetNumFormats(); ++i) {
            WCHAR line[kDescriptionLineCapacity];
            EXPECT_EQ(IndexToIdString(i, line, false).Take(), 0);
            lines.emplace_back(line);
        }
        return lines;
    }
    std::vector<uint32_t> Ids() {
        std::vector<uint32_t> ids;
        for (uint16_t i = 1; i <= GetNumFormats(); ++i) {
            EQiroFileFormats id;
            EXPECT_EQ(IndexToQID(i, &id).Take(), 0);
            ids.push_back(id);
        }
        return ids;
    }
    // The description line has to be received as well, but only the patterns are returned.
    std::u16string Patterns(uint32_t id) {
        WCHAR line[kDescriptionLineCapacity], patterns[kDescriptionLineCapacity];
        EXPECT_EQ(QIDToIdString(EQiroFileFormats(id), line, false, patterns).Take(), 0);
        return patterns;
    }
    std::vector<std::u16string> Extensions(uint32_t id) {
        std::vector<std::u16string> out;
        uint16_t def = 0, first = 0, count = 0;
        EXPECT_EQ(GetQIDExtensionInfo(EQiroFileFormats(id), &def, &first, &count).Take(), 0);
        // The group is the half-open range from first to first + count; first = 4 and count = 3
        // visit 4, 5 and 6.
        for (uint16_t i = first; i < first + count; ++i) {
            WCHAR text[kExtensionCapacity];
            EQiroFileFormats owner;
            EXPECT_EQ(GetExtensionInfo(i, &owner, text, nullptr, QFF_NONE).Take(), 0);
            EXPECT_EQ(uint32_t(owner), id);
            out.emplace_back(text);
        }
        return out;
    }

    // Pieces follow each other in record order from `start`, each is its
    // line, a NUL, its patterns and a NUL; the text ends in NULs only, and
    // each format's extension records are one contiguous group of its ID.
    void ExpectConsistent(int start = 0) {
        // ASSERT leaves the function here, so the table is not touched when the lock fails.
        ASSERT_TRUE(Lock());
        SFormatTable* t = Table();
        // A caller whose filter text begins before the first piece passes that length as the
        // start.
        int offset = start;
        size_t extensionTotal = 0;
        for (uint16_t i = 0; i < GetNumFormats(); ++i) {
            const FMTDATA_LIST& r = t->formats[i];
            EXPECT_EQ(r.pieceOffset, offset) << "format " << i;
            // With a line of 5 units and patterns of 3, the piece is 5 + 1 + 3 + 1 = 10 long, with
            // its NULs at 5 and 9.
            EXPECT_EQ(t->filterText[r.pieceOffset + r.lineLength], u'\0');
            EXPECT_EQ(t->filterText[r.pieceOffset + r.pieceLength - 1], u'\0');
            // Finds a NUL inside the line, which the check at the line's end alone would miss.
            EXPECT_EQ(int(wcslen16(t->filterText + r.pieceOffset)), r.lineLength);
            EXPECT_EQ(r.firstExtension, r.defaultExtension);
            for (uint16_t e = r.firstExtension; e < r.firstExtension + r.extensionCount; ++e)
                EXPECT_EQ(t->extensions[e].formatId, r.formatId) << "extension " << e;
            offset += r.pieceLength;
            extensionTotal += r.extensionCount;
        }
        EXPECT_EQ(int(t->filterLength), offset);
        EXPECT_LE(t->filterLength, uint32_t(SFormatTable::kMaxFilterLength));
        for (int i = int(t->filterLength); i < SFormatTable::kFilterCapacity; ++i)
            ASSERT_EQ(t->filterText[i], u'\0') << "after the end at " << i;
        // A record that belongs to no format's group makes the count larger than this sum.
        EXPECT_EQ(extensionTotal, GetNumExtensions());
        for (int e = GetNumExtensions(); e < SFormatTable::kMaxExtensions; ++e)
            ASSERT_EQ(t->extensions[e].formatId, 0u) << "stale record " << e;
        Unlock();
    }
};

// A list with a fresh block.
inline void InitList(TestFormatList& list) { ASSERT_EQ(list.InitializeList().Take(), 0); }
