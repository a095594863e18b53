// Adding and redefining formats: description lines, sorted pieces,
// extension order, and every limit refused with the table unchanged.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "FormatListTestSupport.h"

namespace {

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

// One line to build from the same two extensions. `plain` leaves the extensions out, and `outSize`
// counts the closing NUL, so 8 leaves room for the seven characters "JPEG (*".
struct LineCase {
    const char* what;
    CFileFormatVirtualList::EDescriptionForm form;
    FFMT_TYPE type;
    bool plain;
    uint16_t outSize;
    std::u16string expected;
};

TEST(FormatListStorage, DescriptionLineBuilder) {
    TestFormatList list;
    InitList(list);
    tEXTDATA records[2] = {};
    wcscpy16(records[0].text, u"jpg");
    wcscpy16(records[1].text, u"jif");
    // With the extensions first they are upper-cased and lose their "*.". The suffix for the type
    // follows the description wherever that stands, and is kept even in a plain line.
    const LineCase cases[] = {
        {"form 1", CFileFormatVirtualList::eDescriptionFirst, FFMT_TYPE_STANDARD, false, 1024, u"JPEG (*.jpg,*.jif)"},
        {"form 0", CFileFormatVirtualList::eExtensionsFirst, FFMT_TYPE_STANDARD, false, 1024, u"JPG,JIF - JPEG"},
        {"form 2", CFileFormatVirtualList::eDescriptionOnly, FFMT_TYPE_STANDARD, false, 1024, u"JPEG"},
        {"plain", CFileFormatVirtualList::eDescriptionFirst, FFMT_TYPE_STANDARD, true, 1024, u"JPEG"},
        {"office suffix", CFileFormatVirtualList::eDescriptionFirst, FFMT_TYPE_MSI_FILTER, false, 1024,
         u"JPEG (import filter) (*.jpg,*.jif)"},
        {"plug-in suffix, form 0", CFileFormatVirtualList::eExtensionsFirst, FFMT_TYPE_EXTERNAL, false, 1024,
         u"JPG,JIF - JPEG (plug-in)"},
        {"plain with suffix", CFileFormatVirtualList::eDescriptionFirst, FFMT_TYPE_EXTERNAL, true, 1024,
         u"JPEG (plug-in)"},
        {"cut to the output size", CFileFormatVirtualList::eDescriptionFirst, FFMT_TYPE_STANDARD, false, 8,
         u"JPEG (*"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        list.SetForm(c.form);
        WCHAR out[1025];
        // The buffer is one element longer than the largest outSize. Refilled on each pass, it
        // shows at out[outSize] whether the builder wrote past its limit.
        std::fill(std::begin(out), std::end(out), u'x');
        ASSERT_EQ(list.GetFormatDescription(records, 2, u"JPEG", out, c.type, c.outSize, c.plain).Take(), 0);
        EXPECT_EQ(std::u16string(out), c.expected);
        EXPECT_EQ(out[c.outSize], u'x');
    }
}

TEST(FormatListStorage, LinesAndPiecesThroughTheList) {
    TestFormatList list;
    InitList(list);
    ASSERT_EQ(list.Add(26, u"JPEG", u"*.jpg;*.JIF"), 0);
    EXPECT_EQ(list.Lines(), (std::vector<std::u16string>{u"JPEG (*.jpg,*.jif)"}));
    EXPECT_EQ(list.Patterns(26), u"*.jpg;*.jif");
    ASSERT_TRUE(list.Lock());
    const WCHAR* text = list.GetFormatFilters();
    // A piece is the line, a NUL, the patterns and another NUL: 18 + 1 + 11 + 1 = 31. The length
    // is given explicitly because the NULs inside would otherwise end the expected string early.
    EXPECT_EQ(std::u16string(text, list.GetFormatFilterStrLen()),
              std::u16string(u"JPEG (*.jpg,*.jif)\0*.jpg;*.jif\0", 31));
    list.Unlock();
    list.ExpectConsistent();
}

// `preferred` names the extension that goes first, with or without its dot, and it may come from
// the user's list. Left empty, it makes the first built-in extension the preferred one, while a
// single space means none, so "zz;b;a" is simply sorted to a, b, zz.
struct OrderCase {
    const char* what;
    std::u16string builtIn, user, preferred;
    std::vector<std::u16string> expected;
};

TEST(FormatListStorage, PreferredExtensionFirstThenIgnoringCase) {
    const OrderCase cases[] = {
        {"first built-in is preferred", u".jpg;.JPEG;.jfif;.jpe", u"", u"", {u"jpg", u"jfif", u"jpe", u"jpeg"}},
        {"preferred list wins", u".jpg;.jpeg;.jfif;.jpe", u"", u"jpe", {u"jpe", u"jfif", u"jpeg", u"jpg"}},
        {"preferred from the user's list", u".b;.c", u".a", u".c", {u"c", u"a", u"b"}},
        {"no preferred extension", u"zz;b;a", u"", u" ", {u"a", u"b", u"zz"}},
        {"built-in list may hold what users may not", u".a*b;.c:d", u"", u"", {u"a*b", u"c:d"}},
        {"user extensions with invalid characters are skipped", u".a", u".b*;.c:;.d", u"", {u"a", u"d"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestFormatList list;
        InitList(list);
        ASSERT_EQ(list.Add(7, u"Format", c.builtIn, c.user, c.preferred), 0);
        EXPECT_EQ(list.Extensions(7), c.expected);
        // The patterns are rebuilt from the expected extensions, so the stored text must follow
        // the same order as the records.
        std::u16string patterns;
        for (const auto& e : c.expected) patterns += (patterns.empty() ? u"*." : u";*.") + e;
        EXPECT_EQ(list.Patterns(7), patterns);
    }
}

TEST(FormatListStorage, ThirtyTwoRecordsAtMost) {
    TestFormatList list;
    InitList(list);
    std::u16string builtIn, user;
    // Forty elements of three characters make 120, below the limit of 160, so the length of the
    // list is not what holds the count at 32.
    for (int i = 0; i < 40; ++i) builtIn += u"." + std::u16string(1, char16_t(u'A' + i)) + u";";
    ASSERT_EQ(list.Add(3, u"Many", builtIn), 0);
    EXPECT_EQ(list.Extensions(3).size(), 32u);

    ASSERT_EQ(list.Add(4, u"Some", u".a;.b", u".c;.d;.e"), 0);
    EXPECT_EQ(list.Extensions(4).size(), 5u);
    list.ExpectConsistent();
}

struct InsertCase {
    const char* what;
    std::vector<std::u16string> added;
    std::vector<uint32_t> expectedIds;
};

// A line goes after those it ties with, and a line that is the beginning of another counts as a
// tie. That is why "JPEG" and "JPEG 2000" keep the order in which they were added, either way
// round.
TEST(FormatListStorage, SortedInsertion) {
    const InsertCase cases[] = {
        {"shorter line goes after the longer it begins", {u"JPEG 2000", u"JPEG"}, {1, 2}},
        {"longer line goes after the shorter", {u"JPEG", u"JPEG 2000"}, {1, 2}},
        {"equal lines keep their order", {u"Same", u"Same"}, {1, 2}},
        {"case is ignored", {u"Banana", u"apple"}, {2, 1}},
        {"inserted in the middle", {u"Alpha", u"Gamma", u"Beta"}, {1, 3, 2}},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestFormatList list;
        InitList(list);
        // IDs follow the order of adding, so expectedIds shows where each line ended up. The lines
        // are plain because an extension part such as " (*.ea)" would otherwise decide between
        // "JPEG" and "JPEG 2000".
        for (size_t i = 0; i < c.added.size(); ++i)
            ASSERT_EQ(list.Add(uint32_t(i + 1), c.added[i], u".e" + std::u16string(1, char16_t(u'a' + i)), u"",
                               u"", true),
                      0);
        EXPECT_EQ(list.Ids(), c.expectedIds);
        list.ExpectConsistent();
    }
}

// One change that must be refused with 101. It is a callable so that each case can run on a newly
// built list.
struct RefusalCase {
    const char* what;
    std::function<QiroErrorCode(TestFormatList&)> change;
};

TEST(FormatListStorage, RefusalsLeaveTheTableByteIdentical) {
    const std::u16string longList = u"." + Repeat(u'x', 160) + u";";  // 162 characters
    std::u16string sixLong;
    // The six elements make 972 characters, fewer than the 1024 that the other long list reaches.
    // The piece names each extension twice, though: a line of 986, patterns of 977 and two NULs
    // give 1965.
    for (int i = 0; i < 6; ++i) sixLong += u"." + Repeat(char16_t(u'a' + i), 160) + u";";
    // The limit of 160 applies to both canonical lists together: two lists of 80 fit as given, but
    // a dot and a semicolon make each 82, which adds up to 164. An element with nothing usable,
    // such as "*.", is dropped, and a format left without extensions is refused.
    const RefusalCase cases[] = {
        {"description of 71", [](TestFormatList& l) { return l.Add(9, Repeat(u'd', 71), u".a"); }},
        {"null description",
         [](TestFormatList& l) {
             return l.AddFormat(EQiroFileFormats(9), FFMT_TYPE_STANDARD, FFMT_SUPPORT_BOTH, false, false, nullptr,
                                u"", u".a", u"", nullptr, false)
                 .Take();
         }},
        {"list of 162", [&](TestFormatList& l) { return l.Add(9, u"D", longList); }},
        {"canonical lists above 160", [](TestFormatList& l) { return l.Add(9, u"D", Repeat(u'a', 80), Repeat(u'b', 80)); }},
        {"no extension survives", [](TestFormatList& l) { return l.Add(9, u"D", u"*.;"); }},
        {"format ID 0", [](TestFormatList& l) { return l.Add(0, u"D", u".a"); }},
        {"bar in a description", [](TestFormatList& l) { return l.Add(9, u"A|B", u".a"); }},
        {"redefine an unknown format", [](TestFormatList& l) { return l.Redefine(99, u"D", u".a"); }},
        {"redefine with only an extension of 161",
         [](TestFormatList& l) { return l.Redefine(1, u"First", u"." + Repeat(u'y', 161)); }},
        {"redefine with a list too long for the work text",
         [](TestFormatList& l) {
             // Elements of nine characters are added until 1024 is reached or passed: 114 of them
             // make 1026.
             std::u16string list;
             while (list.size() < 1024) list += u".abcdefg;";
             return l.Redefine(1, u"First", list);
         }},
        {"redefine with a piece too long for the work text",
         [&](TestFormatList& l) { return l.Redefine(2, u"Second", sixLong); }},
        {"redefine with a description of 71", [](TestFormatList& l) { return l.Redefine(1, Repeat(u'd', 71), u".a"); }},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestFormatList list;
        InitList(list);
        ASSERT_EQ(list.Add(1, u"First", u".a;.b"), 0);
        ASSERT_EQ(list.Add(2, u"Second", u".c", u".d"), 0);
        TestFormatList::Snapshot before = list.Take();
        EXPECT_EQ(c.change(list), 101);
        EXPECT_TRUE(list.Take() == before);
    }
}

TEST(FormatListStorage, BoundariesThatAreAccepted) {
    TestFormatList list;
    InitList(list);
    EXPECT_EQ(list.Add(1, Repeat(u'd', 70), u".a"), 0);
    EXPECT_EQ(list.Add(2, u"Long", u"." + Repeat(u'x', 158) + u";"), 0);  // canonical lists of 160
    // Through RedefineFormat an extension of 160 is kept and one of 161 skipped.
    ASSERT_EQ(list.Redefine(2, u"Long", u"." + Repeat(u'x', 160) + u";." + Repeat(u'y', 161) + u";.z"), 0);
    // The list given to Redefine had 162 + 163 + 2 = 327 characters, so the limit of 160 on a new
    // format's lists doesn't apply to a redefinition. There each extension is measured alone.
    EXPECT_EQ(list.Extensions(2), (std::vector<std::u16string>{Repeat(u'x', 160), u"z"}));
    list.ExpectConsistent();
}

TEST(FormatListStorage, TheHundredAndFiftyFirstFormatIsRefused) {
    TestFormatList list;
    InitList(list);
    // The formats share one description and one extension, so duplicates are accepted and the
    // number of formats is what stops the adding.
    for (uint32_t id = 1; id <= 150; ++id) ASSERT_EQ(list.Add(id, u"F", u".e"), 0) << id;
    TestFormatList::Snapshot before = list.Take();
    EXPECT_EQ(list.Add(151, u"F", u".e"), 101);
    EXPECT_TRUE(list.Take() == before);
    list.ExpectConsistent();
}

// A plain piece of exactly `length` characters: line, NUL, "*." pattern, NUL.
QiroErrorCode AddPieceOfLength(TestFormatList& list, uint32_t id, int length) {
    // The two NULs and "*." take 4 characters, so description and extension share length - 4. The
    // description stops at length - 5 to leave at least one for the extension: length 6 gives 1
    // and 1, length 229 gives 70 and 155.
    int description = std::min(70, length - 5);
    int extension = length - 4 - description;
    return list.Add(id, Repeat(u'd', description), u"." + Repeat(u'e', extension), u"", u"", true);
}

TEST(FormatListStorage, FilterTextCapKeepsTwoNuls) {
    for (int over : {0, 1}) {
        SCOPED_TRACE(over);
        TestFormatList list;
        InitList(list);
        uint32_t id = 1;
        int remaining = SFormatTable::kMaxFilterLength;
        // Each piece's list stays within the 160 canonical characters.
        while (remaining > 231) {
            // Holding back 6, the smallest possible piece, makes sure that one last piece can fill
            // the rest. From 232, for example, 226 are used and 6 remain; taking 229 would leave
            // 3, too few for a piece.
            int piece = std::min(229, remaining - 6);
            ASSERT_EQ(AddPieceOfLength(list, id++, piece), 0);
            remaining -= piece;
        }
        if (over == 0) {
            ASSERT_EQ(AddPieceOfLength(list, id++, remaining), 0);
            ASSERT_TRUE(list.Lock());
            EXPECT_EQ(list.GetFormatFilterStrLen(), SFormatTable::kMaxFilterLength);
            list.Unlock();
            TestFormatList::Snapshot full = list.Take();
            EXPECT_EQ(AddPieceOfLength(list, id, 6), 101);
            EXPECT_TRUE(list.Take() == full);
            // A redefinition that would grow the text is refused as well.
            EXPECT_EQ(list.Redefine(1, Repeat(u'd', 70), u"." + Repeat(u'e', 155) + u";.f", u"", u"", true), 101);
            EXPECT_TRUE(list.Take() == full);
        } else {
            TestFormatList::Snapshot before = list.Take();
            // One character too many must be refused because of the text cap alone. Even with the
            // largest remainder, 231, the piece of 232 has an extension of 158 and so a canonical
            // list of 160, which is still allowed.
            EXPECT_EQ(AddPieceOfLength(list, id, remaining + 1), 101);
            EXPECT_TRUE(list.Take() == before);
        }
        list.ExpectConsistent();
    }
}

// `target` is the ID to redefine, and `lines` holds all three lines in sorted order afterwards, so
// that damage to the neighbours of a resized piece shows too.
struct RedefineCase {
    const char* what;
    uint32_t target;
    std::u16string builtIn;
    std::vector<std::u16string> lines;
};

TEST(FormatListStorage, RedefineGrowsAndShrinksMiddleAndLastPieces) {
    const RedefineCase cases[] = {
        {"middle grows", 2, u".bb;.bc;.bd", {u"Alpha (*.aa)", u"Beta (*.bb,*.bc,*.bd)", u"Gamma (*.ga,*.gb)"}},
        {"middle shrinks", 2, u".b", {u"Alpha (*.aa)", u"Beta (*.b)", u"Gamma (*.ga,*.gb)"}},
        {"last grows", 3, u".ga;.gb;.gc;.gd", {u"Alpha (*.aa)", u"Beta (*.ba,*.bb)", u"Gamma (*.ga,*.gb,*.gc,*.gd)"}},
        {"last shrinks", 3, u".g", {u"Alpha (*.aa)", u"Beta (*.ba,*.bb)", u"Gamma (*.g)"}},
        {"first shrinks", 1, u".a", {u"Alpha (*.a)", u"Beta (*.ba,*.bb)", u"Gamma (*.ga,*.gb)"}},
    };
    const std::u16string names[] = {u"", u"Alpha", u"Beta", u"Gamma"};
    for (const RedefineCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestFormatList list;
        InitList(list);
        // Added out of order, so extension groups and pieces differ in order.
        ASSERT_EQ(list.Add(3, u"Gamma", u".ga;.gb"), 0);
        ASSERT_EQ(list.Add(1, u"Alpha", u".aa"), 0);
        ASSERT_EQ(list.Add(2, u"Beta", u".ba;.bb"), 0);
        ASSERT_EQ(list.Redefine(c.target, names[c.target], c.builtIn), 0);
        EXPECT_EQ(list.Lines(), c.lines);
        list.ExpectConsistent();
        for (uint32_t id = 1; id <= 3; ++id) {
            // The dots in the new list give the expected count for the redefined format. The
            // others keep theirs: 1 for Alpha, 2 for Beta and Gamma.
            EXPECT_EQ(list.Extensions(id).size(), id == c.target ? std::count(c.builtIn.begin(), c.builtIn.end(), u'.')
                                                                 : (id == 1 ? 1 : 2));
        }
        // Redefining back restores the original table.
        TestFormatList original;
        // The second list is built by the same calls in the same order, because the order of the
        // extension groups depends on it. Equal snapshots show that resizing a piece and undoing
        // it leaves no trace.
        InitList(original);
        ASSERT_EQ(original.Add(3, u"Gamma", u".ga;.gb"), 0);
        ASSERT_EQ(original.Add(1, u"Alpha", u".aa"), 0);
        ASSERT_EQ(original.Add(2, u"Beta", u".ba;.bb"), 0);
        const std::u16string back[] = {u"", u".aa", u".ba;.bb", u".ga;.gb"};
        ASSERT_EQ(list.Redefine(c.target, names[c.target], back[c.target]), 0);
        TestFormatList::Snapshot a = list.Take(), b = original.Take();
        EXPECT_TRUE(a == b);
    }
}

TEST(FormatListStorage, UserExtensionsAlreadyHeldForTheFormatAreSkipped) {
    TestFormatList list;
    InitList(list);
    ASSERT_EQ(list.Add(5, u"Five", u".a"), 0);
    // The same format again: its user extension "a" is already in the table.
    ASSERT_EQ(list.Add(5, u"Five again", u".b", u".a;.c"), 0);
    ASSERT_TRUE(list.Lock());
    FMTDATA_LIST* second = list.QIDToFmtdata(EQiroFileFormats(5));
    ASSERT_NE(second, nullptr);
    list.Unlock();
    // Both records with ID 5 are accepted. The second adds "b" and "c" but not "a", so the table
    // ends at 1 + 2 = 3 extensions.
    EXPECT_EQ(list.GetNumExtensions(), 3);
}

TEST(FormatListStorage, HandleCopiesAreTheListsOwn) {
    TestFormatList list;
    InitList(list);
    std::u16string handle = u"plugin.handle";
    ASSERT_EQ(list.AddFormat(EQiroFileFormats(1200), FFMT_TYPE_EXTERNAL, FFMT_SUPPORT_READ, false, false, u"Ext", u"",
                             u".ext", u"", handle.c_str(), false)
                  .Take(),
              0);
    // The caller's string changes after the call, so the old text can be read back below just
    // because the list made its own copy.
    handle = u"changed";
    ASSERT_TRUE(list.Lock());
    FMTDATA_LIST* record = list.QIDToFmtdata(EQiroFileFormats(1200));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::u16string(record->handle), u"plugin.handle");
    list.Unlock();
    EXPECT_TRUE(list.IsFormatExternal(EQiroFileFormats(1200)));
    EXPECT_EQ(list.ReleaseExternals().Take(), 0);
    // ReleaseExternals clears the handle but keeps the format's record. The record is looked up
    // again because the earlier pointer must not be relied on after its lock was released.
    ASSERT_TRUE(list.Lock());
    EXPECT_EQ(list.QIDToFmtdata(EQiroFileFormats(1200))->handle, nullptr);
    list.Unlock();
}

}  // namespace
