// Lookups by extension, ID and index; canonising lists; the nested lock;
// office import-filter records; Flush and Reset.
#include <string>
#include <vector>
#include "FormatListTestSupport.h"

namespace {

// Each test starts with a fresh list of five formats chosen to tell the lookups apart: "tif" is
// listed by format 5 alone, and 501 and 502 both lie above 500 though just 501 has the office
// filter type. A failed assertion in SetUp keeps the test body from running.
class FormatListLookup : public ::testing::Test {
protected:
    void SetUp() override {
        InitList(list);
        ASSERT_EQ(list.Add(5, u"Camera RAW", u".nef;.tif"), 0);
        ASSERT_EQ(list.Add(26, u"JPEG", u".jpg;.jpeg"), 0);
        ASSERT_EQ(list.Add(42, u"PNG", u".png"), 0);
        ASSERT_EQ(list.Add(501, u"Office", u".cgm", u"", u"", false, FFMT_TYPE_MSI_FILTER), 0);
        ASSERT_EQ(list.Add(502, u"Not office", u".pct"), 0);
    }
    TestFormatList list;
};

// One lookup by text. `only` restricts the search to a single format ID, with 0 for no
// restriction, and `id` is what the output must hold afterwards, 0 when the lookup fails.
struct ExtensionCase {
    const char* text;
    uint32_t only;
    QiroErrorCode code;
    uint32_t id;
};

// The text need not be a file name: "jpg" without a dot is taken as the extension itself. Case and
// trailing spaces don't matter, and of several dots the last one counts. "x.png" limited to 26
// fails although format 42 lists it.
TEST_F(FormatListLookup, ExtensionToQID) {
    const ExtensionCase cases[] = {
        {"PHOTO.TIF", 0, 0, 53},  // only camera RAW lists "tif": opened as TIFF
        {"x.nef", 0, 0, 5},
        {"photo.JPG", 0, 0, 26},
        {"jpg", 0, 0, 26},
        {"JPEG  ", 0, 0, 26},
        {"a.b.png", 0, 0, 42},
        {"photo.", 0, 101, 0},
        {"", 0, 101, 0},
        {"x.bmp", 0, 101, 0},
        {"x.png", 26, 101, 0},
        {"x.png", 42, 0, 42},
    };
    for (const ExtensionCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::u16string text = nexa::Utf8ToUtf16(c.text);
        // The 777 is a marker, so a failed lookup has to write 0 itself to pass the check on the
        // ID.
        EQiroFileFormats id = EQiroFileFormats(777);
        EXPECT_EQ(list.ExtensionToQID(text.c_str(), &id, EQiroFileFormats(c.only)).Take(), c.code);
        EXPECT_EQ(uint32_t(id), c.id);
    }
    EXPECT_EQ(list.ExtensionToQID(u"x.jpg", nullptr, QFF_NONE).Take(), 101);
}

TEST_F(FormatListLookup, InternalAndOfficeLookups) {
    EQiroFileFormats id;
    EXPECT_EQ(list.InternalExtensionToQID(u"x.tif", &id).Take(), 0);
    EXPECT_EQ(id, QFF_RAWCAMERA);  // no TIFF rule here
    EXPECT_EQ(list.MSIExtensionToQID(u"x.cgm", &id).Take(), 0);
    EXPECT_EQ(uint32_t(id), 501u);
    EXPECT_EQ(list.MSIExtensionToQID(u"x.pct", &id).Take(), 101);  // ID above 500 but not an office filter
    EXPECT_EQ(list.MSIExtensionToQID(u"x.jpg", &id).Take(), 101);
}

TEST_F(FormatListLookup, ExtensionToIndexFromEitherEnd) {
    // Two records now share ID 26, and the copy lists just "jfif". Searching for "jpg" from each
    // end gives two different indexes, so a match goes through the format ID and may answer with a
    // record whose own list lacks the extension.
    ASSERT_EQ(list.Add(26, u"JPEG copy", u".jfif"), 0);
    uint16_t index = 9;
    EXPECT_EQ(list.ExtensionToIndex(u"a.jpg", &index, false).Take(), 0);
    // Format indexes start at 1, hence the index - 1; 0 means no format and is what a failed
    // search writes.
    EXPECT_EQ(list.Ids()[index - 1], 26u);
    uint16_t last = 0;
    EXPECT_EQ(list.ExtensionToIndex(u"a.jpg", &last, true).Take(), 0);
    EXPECT_GT(last, index);
    EXPECT_EQ(list.Ids()[last - 1], 26u);
    EXPECT_EQ(list.ExtensionToIndex(u"a.xyz", &index, false).Take(), 101);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(list.ExtensionToIndex(u"a.jpg", nullptr, false).Take(), 101);
}

TEST_F(FormatListLookup, ByIdAndIndex) {
    uint16_t index = 7;
    EXPECT_EQ(list.QIDToIndex(QFF_NONE, &index).Take(), 101);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(list.QIDToIndex(QFF_PNG, &index).Take(), 0);
    EQiroFileFormats id;
    EXPECT_EQ(list.IndexToQID(index, &id).Take(), 0);
    EXPECT_EQ(id, QFF_PNG);
    EXPECT_EQ(list.IndexToQID(0, &id).Take(), 101);
    EXPECT_EQ(list.IndexToQID(uint16_t(list.GetNumFormats() + 1), &id).Take(), 101);

    WCHAR buffer[kExtensionCapacity] = u"unchanged";
    // Asking for QFF_NONE succeeds but writes nothing, so a code of 0 doesn't prove that the
    // buffer was filled.
    EXPECT_EQ(list.QIDToFirstExtension(QFF_NONE, buffer).Take(), 0);
    EXPECT_EQ(std::u16string(buffer), u"unchanged");
    EXPECT_EQ(list.QIDToFirstExtension(QFF_JPG, buffer).Take(), 0);
    EXPECT_EQ(std::u16string(buffer), u"jpg");
    EXPECT_EQ(list.QIDToFirstExtension(QFF_BMP, buffer).Take(), 101);
    EXPECT_EQ(list.IndexToFirstExtension(index, buffer).Take(), 0);
    EXPECT_EQ(std::u16string(buffer), u"png");

    FFMT_TYPE type;
    EXPECT_EQ(list.QIDToFmtType(EQiroFileFormats(501), &type).Take(), 0);
    EXPECT_EQ(type, FFMT_TYPE_MSI_FILTER);
    EXPECT_EQ(list.QIDToFmtType(QFF_BMP, &type).Take(), 101);

    WCHAR line[kDescriptionLineCapacity];
    EXPECT_EQ(list.QIDToIdString(QFF_JPG, line, true, nullptr).Take(), 0);
    EXPECT_EQ(std::u16string(line), u"JPEG (*.jpg,*.jpeg)");
    EXPECT_EQ(list.QIDToIdString(QFF_NONE, line, false, nullptr).Take(), 101);
    EXPECT_EQ(list.QIDToIdString(QFF_BMP, line, false, nullptr).Take(), 101);

    uint16_t def = 99, first = 99, count = 99;
    EXPECT_EQ(list.GetQIDExtensionInfo(QFF_BMP, &def, &first, &count).Take(), 101);
    // Unlike the index lookups, which write 0, a failure here leaves the outputs alone and the 99
    // must survive.
    EXPECT_EQ(def, 99);
    EXPECT_EQ(list.GetQIDExtensionInfo(QFF_NONE, &def, &first, &count).Take(), 101);
    CString ext;
    EXPECT_EQ(list.GetDefaultExtension(QFF_JPG, &ext).Take(), 0);
    EXPECT_EQ(ext.Str(), u"jpg");
}

// Extension records are counted from 0, unlike formats, so total - 1 is the last valid one and
// total is refused. Record 0 belongs to Camera RAW, the first format added.
TEST_F(FormatListLookup, ExtensionRecordsByIndex) {
    uint16_t total = list.GetNumExtensions();
    EQiroFileFormats id;
    WCHAR text[kExtensionCapacity];
    bool modifiable = true;
    EXPECT_EQ(list.GetExtensionInfo(0, &id, text, &modifiable, QFF_NONE).Take(), 0);
    EXPECT_EQ(id, QFF_RAWCAMERA);
    EXPECT_FALSE(modifiable);
    EXPECT_EQ(list.GetExtensionInfo(uint16_t(total - 1), nullptr, nullptr, nullptr, QFF_NONE).Take(), 0);
    EXPECT_EQ(list.GetExtensionInfo(total, &id, text, &modifiable, QFF_NONE).Take(), 101);
    EXPECT_EQ(list.GetExtensionInfo(QFF_JPG, 0, text, &modifiable).Take(), 101);

    ASSERT_TRUE(list.Lock());
    tEXTDATA* records = list.Table()->extensions;
    // The result is a position counted from 1, with 0 for no match, and case is ignored: the first
    // two records are "nef" and "tif", so "TIF" gives 2. The count bounds the search, which is why
    // "jpg", stored further on, is not found.
    EXPECT_EQ(list.GetExtension(records, 2, u"TIF"), 2);
    EXPECT_EQ(list.GetExtension(records, 2, u"jpg"), 0);
    EXPECT_EQ(list.GetExtension(records, 0, u"nef"), 0);
    list.Unlock();
}

TEST_F(FormatListLookup, FlagsAndPrimary) {
    EXPECT_FALSE(list.ExtensionListModifiable(QFF_FIXED_EXTENSIONS));
    // IDs that are not in the list, such as 0 and 9999, count as modifiable too.
    for (uint32_t id : {0u, 26u, 100u, 102u, 9999u}) EXPECT_TRUE(list.ExtensionListModifiable(EQiroFileFormats(id)));
    EXPECT_FALSE(list.IsFormatMarkedAsPrimary(QFF_JPG));
    EXPECT_EQ(list.MarkFormatAsPrimary(QFF_JPG).Take(), 0);
    EXPECT_TRUE(list.IsFormatMarkedAsPrimary(QFF_JPG));
    EXPECT_EQ(list.MarkFormatAsPrimary(QFF_BMP).Take(), 101);
    EXPECT_FALSE(list.FormatHasSaveOptions(QFF_JPG));
    ASSERT_EQ(list.AddFormat(QFF_TIF, FFMT_TYPE_STANDARD, FFMT_SUPPORT_BOTH, true, false, u"TIFF", u"", u".tiff", u"",
                             nullptr, false)
                  .Take(),
              0);
    EXPECT_TRUE(list.FormatHasSaveOptions(QFF_TIF));
    EXPECT_FALSE(list.IsFormatExternal(QFF_TIF));
}

// Each element gets a leading dot and a closing semicolon. Spaces at its start, also after its own
// dot, are dropped, while one before a semicolon stays: "a ;b" becomes ".a ;.b;". An empty element
// between semicolons yields ".;", but a final semicolon opens no further element. An asterisk gets
// no special treatment, so "*.jpg" becomes ".*.jpg;".
TEST(FormatList, CanonizeExtList) {
    struct Case {
        std::u16string in, out;
    } cases[] = {
        {u"jpg; jpeg", u".jpg;.jpeg;"}, {u"jpg;", u".jpg;"}, {u". jpg", u".jpg;"}, {u"a;;b", u".a;.;.b;"},
        {u"", u""},                     {u" ", u".;"},       {u"a ;b", u".a ;.b;"}, {u"*.jpg", u".*.jpg;"},
    };
    TestFormatList list;
    for (const Case& c : cases) {
        WCHAR out[64];
        EXPECT_EQ(list.CanonizeExtList(c.in.c_str(), out).Take(), 0);
        EXPECT_EQ(std::u16string(out), c.out) << nexa::Utf16ToUtf8(c.in);
    }
    WCHAR out[4] = u"x";
    EXPECT_EQ(list.CanonizeExtList(nullptr, out).Take(), 0);
    EXPECT_EQ(out[0], u'\0');
}

// The preferred extension sorts before the others, whichever side it is on; otherwise the order is
// alphabetical, ignoring case. So "jpg" precedes "aaa" when it is preferred.
TEST(FormatList, ExtensionComparator) {
    struct Case {
        const char16_t *a, *b, *preferred;
        int sign;
    } cases[] = {
        {u"jpg", u"jpg", u"JPG", 0},  // both preferred
        {u"jpg", u"aaa", u"jpg", -1}, {u"aaa", u"JPG", u"jpg", 1},
        {u"abc", u"ABD", u"zzz", -1}, {u"b", u"A", nullptr, 1}, {u"Same", u"same", nullptr, 0},
    };
    for (const Case& c : cases) {
        tEXTDATA a{}, b{};
        wcscpy16(a.text, c.a);
        wcscpy16(b.text, c.b);
        // The preferred text is set on the class, not passed to the comparator, so it must be in
        // place before the comparison. It is cleared after the loop so that it doesn't outlive the
        // test.
        TestFormatList::SetPreferred(c.preferred);
        int answer = TestFormatList::CompareExtensions(&a, &b);
        EXPECT_EQ((answer > 0) - (answer < 0), c.sign) << nexa::Utf16ToUtf8(c.a) << " " << nexa::Utf16ToUtf8(c.b);
    }
    TestFormatList::SetPreferred(nullptr);
}

// The extension is what follows the last dot, without trailing spaces and in its original case.
// Text without a dot gives an empty result, so the bare "jpg" that ExtensionToQID accepts is not
// resolved by this helper alone. A backslash is no boundary here.
TEST(FormatList, ExtensionExtractor) {
    struct Case {
        std::u16string text, extension;
    } cases[] = {
        {u"photo.jpg", u"jpg"}, {u"*.JPG", u"JPG"}, {u"a.b.tif  ", u"tif"}, {u"noext", u""},
        {u"trailing.", u""},    {u"", u""},         {u".png", u"png"},      {u"dir.x\\file", u"x\\file"},
    };
    CFileExtensionHelper helper;
    for (const Case& c : cases) {
        WCHAR out[kExtensionCapacity] = u"junk";
        helper.GetExtension(c.text.c_str(), out);
        EXPECT_EQ(std::u16string(out), c.extension) << nexa::Utf16ToUtf8(c.text);
    }
    // A longer extension is cut to the buffer the caller gives.
    std::u16string longName = u"a." + std::u16string(300, u'e');
    // The extra element past the capacity holds a marker that must stay untouched while the 300
    // letters are cut to kExtensionCapacity - 1 and a NUL.
    WCHAR out[kExtensionCapacity + 1];
    out[kExtensionCapacity] = u'x';
    helper.GetExtension(longName.c_str(), out);
    EXPECT_EQ(std::u16string(out).size(), size_t(kExtensionCapacity - 1));
    EXPECT_EQ(out[kExtensionCapacity], u'x');
}

TEST(FormatList, NestedLocking) {
    TestFormatList list;
    // Before it has a block a list never locks, and unlocking changes nothing.
    EXPECT_FALSE(list.Lock());
    EXPECT_FALSE(list.Unlock());
    EXPECT_EQ(list.LockCount(), 0);
    InitList(list);
    EXPECT_FALSE(list.IsLocked());

    // Locks are counted, and Unlock returns whether the list is still locked, not whether the call
    // worked. After two locks the first unlock therefore gives true and the second false.
    EXPECT_TRUE(list.Lock());
    EXPECT_TRUE(list.Lock());
    EXPECT_NE(list.GetFormatFilters(), nullptr);
    EXPECT_TRUE(list.Unlock());  // still locked and mapped
    EXPECT_TRUE(list.IsLocked());
    EXPECT_NE(list.GetFormatFilters(), nullptr);
    EXPECT_FALSE(list.Unlock());  // the second unlock unmaps
    EXPECT_FALSE(list.IsLocked());
    EXPECT_EQ(list.GetFormatFilters(), nullptr);
    EXPECT_FALSE(list.Unlock());  // below zero: nothing
    EXPECT_EQ(list.LockCount(), 0);
    // The surplus unlock must not take the count below zero, or this lock would not bring it to 1.
    EXPECT_TRUE(list.Lock());
    EXPECT_EQ(list.LockCount(), 1);
    list.Unlock();
}

TEST(FormatList, ContentSurvivesRelocationBetweenLocks) {
    // With relocation on, an address kept from an earlier lock may no longer hold, so the list has
    // to find its text again after each lock. The mode is set outside the list, so the former
    // value is put back at the end.
    bool old = QMM_SetRelocationMode(true);
    TestFormatList list;
    InitList(list);
    ASSERT_EQ(list.Add(26, u"JPEG", u".jpg"), 0);
    ASSERT_EQ(list.Add(42, u"PNG", u".png"), 0);
    EXPECT_EQ(list.Lines(), (std::vector<std::u16string>{u"JPEG (*.jpg)", u"PNG (*.png)"}));
    list.ExpectConsistent();
    QMM_SetRelocationMode(old);
}

// InitList is not called, so there is no block and Lock fails. The code 102 reports that failure,
// while a refused argument gives 101.
TEST(FormatList, WithoutABlockEverythingThatLocksAnswers102) {
    TestFormatList list;
    uint16_t index;
    EQiroFileFormats id;
    WCHAR buffer[kDescriptionLineCapacity];
    EXPECT_EQ(list.QIDToIndex(QFF_JPG, &index).Take(), 102);
    EXPECT_EQ(list.ExtensionToQID(u"a.jpg", &id, QFF_NONE).Take(), 102);
    EXPECT_EQ(list.QIDToIdString(QFF_JPG, buffer, false, nullptr).Take(), 102);
    EXPECT_EQ(list.Add(26, u"JPEG", u".jpg"), 102);
    CString ext;
    EXPECT_EQ(list.GetDefaultExtension(QFF_JPG, &ext).Take(), 102);
    // Argument checks come before the lock.
    EXPECT_EQ(list.GetDefaultExtension(QFF_NONE, &ext).Take(), 101);
    EXPECT_EQ(list.GetQIDExtensionInfo(QFF_NONE, nullptr, nullptr, nullptr).Take(), 101);
    EXPECT_EQ(list.ReleaseExternals().Take(), 101);
    EXPECT_EQ(list.FindMSIFilterByPath(u""), nullptr);
    EXPECT_FALSE(list.FormatHasSaveOptions(QFF_JPG));
    EXPECT_FALSE(list.IsLocked());
}

TEST(FormatList, OfficeFilterRecords) {
    TestFormatList list;
    InitList(list);
    // An empty path finds a free record while fewer than 50 are in use.
    EXPECT_NE(list.FindMSIFilterByPath(u""), nullptr);
    EXPECT_EQ(list.FindMSIFilterByPath(nullptr), nullptr);

    // A path may have 199 characters, and 200 is refused rather than cut. The description is
    // treated differently: the first 69 of its 100 characters are kept. The search below uses
    // capital letters to show that paths match ignoring case.
    std::u16string path199(199, u'p'), path200(200, u'p');
    EXPECT_EQ(list.AddMSIFilter(EQiroFileFormats(500), path200.c_str(), u"D", nullptr, 0).Take(), 101);
    std::u16string description(100, u'd');
    EXPECT_EQ(list.AddMSIFilter(EQiroFileFormats(500), path199.c_str(), description.c_str(), nullptr, 1).Take(), 0);
    // `filter` points into the table, so the lock is held until its last use.
    ASSERT_TRUE(list.Lock());
    tMSIFMTDATA* filter = list.FindMSIFilterByPath(std::u16string(199, u'P').c_str());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(std::u16string(filter->path), path199);
    EXPECT_EQ(std::u16string(filter->description), std::u16string(69, u'd'));
    EXPECT_EQ(filter->text[0], u'\0');
    EXPECT_EQ(filter->kind, 1);
    EXPECT_EQ(list.GetMSIFilterByQID(EQiroFileFormats(500)), filter);
    EXPECT_EQ(list.GetMSIFilterByQID(EQiroFileFormats(499)), nullptr);
    list.Unlock();

    // With the record added above, these 49 reach the limit of 50. The growing run of x makes each
    // path distinct.
    for (int i = 1; i < 50; ++i) {
        std::u16string path = u"filter" + std::u16string(size_t(i), u'x') + u".flt";
        ASSERT_EQ(list.AddMSIFilter(EQiroFileFormats(500 + i), path.c_str(), u"D", u"T", 0).Take(), 0);
    }
    EXPECT_EQ(list.AddMSIFilter(EQiroFileFormats(600), u"more.flt", u"D", u"T", 0).Take(), 101);
    EXPECT_EQ(list.FindMSIFilterByPath(u""), nullptr);  // no free record left
}

TEST(FormatList, FlushKeepsTheTextAndResetFreesTheBlock) {
    TestFormatList list;
    InitList(list);
    ASSERT_EQ(list.Add(26, u"JPEG", u".jpg"), 0);
    ASSERT_TRUE(list.Lock());
    // Flush zeroes both counts but leaves the text and its length in place, so a reader must go by
    // the counts to see that the list is empty.
    LONG length = list.GetFormatFilterStrLen();
    list.Unlock();
    list.Flush();
    EXPECT_EQ(list.GetNumFormats(), 0);
    EXPECT_EQ(list.GetNumExtensions(), 0);
    ASSERT_TRUE(list.Lock());
    EXPECT_EQ(list.GetFormatFilterStrLen(), length);
    EXPECT_EQ(std::u16string(list.GetFormatFilters()), u"JPEG (*.jpg)");
    list.Unlock();

    SQMMStats before = QMM_GetStats();
    // Reset gives back exactly one memory block, after which locking fails until the list is
    // initialised again.
    list.Reset();
    EXPECT_EQ(QMM_GetStats().liveBlocks, before.liveBlocks - 1);
    EXPECT_FALSE(list.Lock());
    InitList(list);
    EXPECT_EQ(list.Add(26, u"JPEG", u".jpg"), 0);
}

}  // namespace
