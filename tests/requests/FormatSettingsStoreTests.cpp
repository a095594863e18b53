// The per-format settings store: defaults, profile reads and writes, range rules.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "EncodeParms.h"
#include "HostAppHook.h"
#include "requests/settings/FormatSettingsStore.h"

namespace {

// The tests drive a settings store through a recording hook that holds a profile and logs each
// profile call. A test seeds the profile or the record, calls Read or Write for a direction and a
// format, and then compares the record's fields and the logged entries. The log helpers keep call
// order, so the expected lists fix the order of the entries as well as their values.
constexpr int kDec = CFormatSettingsStore::kDecoding;
constexpr int kEnc = CFormatSettingsStore::kEncoding;

std::string Utf8(const CString& text) { return text.Utf8(); }

// "Get" calls of a store read, as "entry=offered default".
std::vector<std::string> Reads(const CRecordingAppHook& hook) {
    std::vector<std::string> out;
    for (const SProfileCall& call : hook.Calls())
        if (call.kind == SProfileCall::GetInt || call.kind == SProfileCall::GetString)
            out.push_back(Utf8(call.entry) + "=" + Utf8(call.value));
    return out;
}

// Here the logged value is the one being stored, whereas for a read it is the default that was
// offered.
std::vector<std::string> Writes(const CRecordingAppHook& hook) {
    std::vector<std::string> out;
    for (const SProfileCall& call : hook.Calls())
        if (call.kind == SProfileCall::WriteInt || call.kind == SProfileCall::WriteString)
            out.push_back(Utf8(call.entry) + "=" + Utf8(call.value));
    return out;
}

// Looks at the first logged call only, and gives an empty string when nothing was logged.
std::string Section(const CRecordingAppHook& hook) {
    return hook.Calls().empty() ? std::string() : Utf8(hook.Calls().front().section);
}

SEncodeParms Fresh(EQiroFileFormats format) {
    SEncodeParms parms;
    EncodeParmsInit(parms, format);
    return parms;
}

}  // namespace

TEST(SettingsStore, JpegEncodeOnAnEmptyProfileGivesTheDefaults) {
    CRecordingAppHook hook;
    SEncodeParms parms;
    // The fill pattern makes any byte that Read fails to set or clear stand out, since a zeroed
    // record would hide it.
    std::memset(&parms, 0x5A, sizeof parms);
    // A read keeps the shared array pointers, so the fill pattern must not stay in them as if they
    // were addresses.
    parms.sharedArray = nullptr;
    parms.sharedArrayRefs = nullptr;
    CFormatSettingsStore store;
    ASSERT_EQ(store.Read(&hook, kEnc, QFF_JPG, &parms, nullptr).Take(), 0);
    EXPECT_EQ(Section(hook), "Encoding\\JPG");
    EXPECT_EQ(Reads(hook), (std::vector<std::string>{"CompressionFactor=20", "CompressionMath=0", "Prompt=1",
                                                      "Variant=70", "ChromaSubSampling=0", "EXIF=1"}));
    EXPECT_EQ(parms.size, 1888u);
    EXPECT_EQ(parms.formatId, QFF_JPG);
    EXPECT_EQ(parms.subType, 70u);
    EXPECT_EQ(parms.quality, 20);
    EXPECT_EQ(parms.exif, 1);
    EXPECT_EQ(parms.showImportOptions, 1);
    // Everything the options do not cover is cleared.
    EXPECT_EQ(parms.compression, 0u);
    EXPECT_EQ(parms.autoRotate, 0);
    // The record is 1888 bytes long, so index 1887 is its last byte and shows that clearing
    // reaches the end.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&parms)[1887], 0);
}

// EMF reads the same MetaFile section as WMF, yet the record must come back with its own format ID
// and not the one whose settings it borrowed.
TEST(SettingsStore, MetafileDecodeServesFormat16AndKeepsItsId) {
    CRecordingAppHook hook;
    SEncodeParms parms = Fresh(QFF_EMF);
    CFormatSettingsStore store;
    ASSERT_EQ(store.Read(&hook, kDec, QFF_EMF, &parms, nullptr).Take(), 0);
    EXPECT_EQ(Section(hook), "Decoding\\MetaFile");
    EXPECT_EQ(Reads(hook), (std::vector<std::string>{"Prompt=1", "ImageHeight=100", "ImageWidth=100",
                                                      "ImportVector=1", "ApplySmoothing=1"}));
    EXPECT_EQ(parms.formatId, QFF_EMF);
    EXPECT_EQ(parms.rawWidth, 100u);
    EXPECT_EQ(parms.vector, 1);
}

TEST(SettingsStore, StoredValuesFollowRangeAndMappingRules) {
    // Each row stores one text value and looks at the raw bytes it ends up in. PCD's ImageSize
    // keeps 6 but turns 7 and -5 into -1. PostScript's ImageMode maps 0 and 1 to 150 and 151, and
    // an unknown 5 to 152, the sub-type of its default 2. A switch stored as 9 becomes 1. Values
    // too wide for their field lose the high bits: 300 - 256 = 44 in one byte, and 70000 - 65536 =
    // 4464 in two.
    struct Case {
        int direction;
        EQiroFileFormats format;
        const char16_t* section;
        const char16_t* entry;
        const char16_t* stored;
        // Byte offset of the field within the record; a layout change moves it, and the rows have
        // to follow.
        size_t offset;
        int width;
        int64_t expected;
    } cases[] = {
        {kDec, QFF_PCD, u"Decoding\\PCD", u"ImageSize", u"7", 32, 4, -1},
        {kDec, QFF_PCD, u"Decoding\\PCD", u"ImageSize", u"-5", 32, 4, -1},
        {kDec, QFF_PCD, u"Decoding\\PCD", u"ImageSize", u"6", 32, 4, 6},
        {kDec, QFF_EPS, u"Decoding\\PostScript", u"ImageMode", u"5", 8, 4, 152},
        {kDec, QFF_EPS, u"Decoding\\PostScript", u"ImageMode", u"0", 8, 4, 150},
        {kDec, QFF_EPS, u"Decoding\\PostScript", u"ImageMode", u"1", 8, 4, 151},
        {kEnc, QFF_PNG, u"Encoding\\PNG", u"OptimizeSize", u"9", 42, 1, 1},
        {kEnc, QFF_TGA, u"Encoding\\TGA", u"Depth", u"300", 43, 1, 44},  // cut to the field
        {kEnc, QFF_JPG, u"Encoding\\JPG", u"CompressionFactor", u"-3", 20, 2, -3},
        {kEnc, QFF_LUM, u"Encoding\\LUM", u"Version", u"70000", 44, 2, 70000 & 0xFFFF},
    };
    for (const Case& c : cases) {
        // A new hook for each row keeps a value stored by one case out of the next.
        CRecordingAppHook hook;
        hook.Profile().WriteString(c.section, c.entry, c.stored);
        SEncodeParms parms = Fresh(c.format);
        CFormatSettingsStore store;
        ASSERT_EQ(store.Read(&hook, c.direction, c.format, &parms, nullptr).Take(), 0);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&parms) + c.offset;
        int64_t value = 0;
        if (c.width == 1) value = bytes[0];
        // The stored text decides the sign: "-3" is read back as a signed 16-bit value, while
        // "70000" must stay the unsigned 4464.
        if (c.width == 2) value = c.stored[0] == u'-' ? int16_t(bytes[0] | bytes[1] << 8) : (bytes[0] | bytes[1] << 8);
        // The bytes are joined lowest first and the sum is converted to a signed value, so four
        // 0xFF bytes give -1. The top byte is widened to unsigned before the shift to keep it out
        // of the sign bit of an int.
        if (c.width == 4) value = int32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24);
        EXPECT_EQ(value, c.expected) << nexa::Utf16ToUtf8(c.entry) << "=" << nexa::Utf16ToUtf8(c.stored);
    }
}

// Floats are kept in the profile as text in which a whole number retains its point: 0 is "0." and
// 11 is "11.". PageSizeX1 is listed with 0. although 8.5 is stored, because the list shows offered
// defaults; the stored value shows up in pageSize[0].
TEST(SettingsStore, FloatsTravelAsRunTimeText) {
    CRecordingAppHook hook;
    hook.Profile().WriteString(u"Decoding\\PostScript", u"PageSizeX1", u"8.5");
    SEncodeParms parms = Fresh(QFF_EPS);
    CFormatSettingsStore store;
    ASSERT_EQ(store.Read(&hook, kDec, QFF_EPS, &parms, nullptr).Take(), 0);
    EXPECT_EQ(Reads(hook), (std::vector<std::string>{"Prompt=1", "PageSizeX1=0.", "PageSizeX2=8.5", "PageSizeY1=0.",
                                                      "PageSizeY2=11.", "Resolution=72", "Antialiasing=1",
                                                      "RenderTrans=1", "ImageMode=2"}));
    EXPECT_FLOAT_EQ(parms.pageSize[0], 8.5f);
    EXPECT_FLOAT_EQ(parms.pageSize[3], 11.0f);
    EXPECT_EQ(parms.subType, 152u);

    hook.ClearCalls();
    parms.pageSize[1] = 11.0f;
    // 160 is outside the sub-types 150 to 152 that ImageMode maps to, and it is written as 2, the
    // same choice an unknown stored mode ends in.
    parms.subType = 160;
    // Write has no format argument, so the record has to carry the right format ID.
    ASSERT_EQ(store.Write(&hook, kDec, &parms, nullptr).Take(), 0);
    // Page sizes, resolution and switches come before the sub-type.
    EXPECT_EQ(Writes(hook), (std::vector<std::string>{"Prompt=1", "PageSizeX1=8.5", "PageSizeX2=11.",
                                                       "PageSizeY1=0.", "PageSizeY2=11.", "Resolution=72",
                                                       "Antialiasing=1", "RenderTrans=1", "ImageMode=2"}));
}

TEST(SettingsStore, SectionsWithAndWithoutABase) {
    struct Case {
        int direction;
        EQiroFileFormats format;
        // Null selects the direction's own name, Encoding or Decoding; a given base takes its
        // place, so JPG under "Batch" becomes "Batch\\JPG". Some formats add no part of their own
        // and use the bare base. The direction matters too: TIF has its own section for encoding
        // but shares General for decoding.
        const char16_t* base;
        const char* section;
    } cases[] = {
        {kEnc, QFF_JPG, nullptr, "Encoding\\JPG"},     {kEnc, QFF_JPG, u"Batch", "Batch\\JPG"},
        {kEnc, QFF_ZT, nullptr, "Encoding"},           {kEnc, QFF_MPO, nullptr, "Encoding"},
        {kEnc, QFF_PNS, u"Batch", "Batch"},            {kDec, QFF_RAWCAMERA, nullptr, "Decoding\\General"},
        {kDec, QFF_TIF, nullptr, "Decoding\\General"}, {kEnc, QFF_TIF, nullptr, "Encoding\\TIFF"},
        {kDec, QFF_RAW, nullptr, "Decoding\\RAW"},     {kDec, QFF_WMF, nullptr, "Decoding\\MetaFile"},
        {kDec, EQiroFileFormats(38), nullptr, "Decoding\\PostScript"},
        {kEnc, EQiroFileFormats(39), nullptr, "Encoding\\PBM"},
    };
    for (const Case& c : cases) {
        CRecordingAppHook hook;
        SEncodeParms parms = Fresh(c.format);
        CFormatSettingsStore store;
        ASSERT_EQ(store.Read(&hook, c.direction, c.format, &parms, c.base).Take(), 0);
        EXPECT_EQ(Section(hook), c.section) << c.format;
    }
}

TEST(SettingsStore, WriteOrdersAndWhatIsNeverWritten) {
    struct Case {
        int direction;
        EQiroFileFormats format;
        // The expected entries in the exact order they are stored, which can differ from the order
        // of reading.
        std::vector<std::string> writes;
    } cases[] = {
        {kEnc, QFF_JP2, {"CompressionFactor=75", "Prompt=1", "Variant=170", "CodeStream=0", "QualityMethod=0",
                         "CompressionSize=100000"}},
        {kEnc, QFF_EPS, {"Monochrome=1", "Preview=1", "Prompt=1"}},
        {kEnc, QFF_LUM, {"Compression=9", "Prompt=1", "Version=15"}},
        // The RAW camera switches and AlphaChannel are read but never stored.
        {kDec, QFF_RAWCAMERA, {"Prompt=1"}},
        {kEnc, QFF_PNG, {"Interlace)=0", "OptimizeSize=1", "Prompt=1"}},
    };
    for (const Case& c : cases) {
        CRecordingAppHook hook;
        SEncodeParms parms = Fresh(c.format);
        CFormatSettingsStore store;
        // Reading from an empty profile first fills the record with the defaults, so the values
        // written below are those defaults.
        ASSERT_EQ(store.Read(&hook, c.direction, c.format, &parms, nullptr).Take(), 0);
        // Drops the log of that read, leaving just the calls Write makes.
        hook.ClearCalls();
        ASSERT_EQ(store.Write(&hook, c.direction, &parms, nullptr).Take(), 0);
        EXPECT_EQ(Writes(hook), c.writes) << c.format;
    }
}

TEST(SettingsStore, WrittenValuesReadBack) {
    CRecordingAppHook hook;
    SEncodeParms parms = Fresh(QFF_JPG);
    parms.quality = -7;
    parms.subType = 71;
    // A switch is stored as 0 or 1, so this 3 reaches the profile as 1 and is read back as 1.
    parms.exif = 3;
    CFormatSettingsStore store;
    ASSERT_EQ(store.Write(&hook, kEnc, &parms, nullptr).Take(), 0);
    EXPECT_EQ(Utf8(hook.Profile().GetString(u"Encoding\\JPG", u"CompressionFactor", u"")), "-7");
    EXPECT_EQ(Utf8(hook.Profile().GetString(u"Encoding\\JPG", u"EXIF", u"")), "1");
    // A second record with another format ID proves that the values come from the profile and the
    // format from the argument.
    SEncodeParms back = Fresh(QFF_NONE);
    ASSERT_EQ(store.Read(&hook, kEnc, QFF_JPG, &back, nullptr).Take(), 0);
    EXPECT_EQ(back.quality, -7);
    EXPECT_EQ(back.subType, 71u);
    EXPECT_EQ(back.exif, 1);
}

TEST(SettingsStore, RefusalsAndTheSharedArray) {
    CRecordingAppHook hook;
    CFormatSettingsStore store;
    SEncodeParms parms = Fresh(QFF_JPG);
    EXPECT_EQ(store.Read(&hook, kEnc, QFF_JPG, nullptr, nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(store.Write(&hook, kEnc, nullptr, nullptr).Take(), QERR::InvalidArgument);
    // A list without a hook yet: refused, the record untouched.
    parms.quality = 33;
    EXPECT_EQ(store.Read(nullptr, kEnc, QFF_JPG, &parms, nullptr).Take(), QERR::InvalidArgument);
    EXPECT_EQ(parms.quality, 33);
    // A direction without a name and no base: the first value answers 101.
    EXPECT_EQ(store.Read(&hook, 7, QFF_JPG, &parms, nullptr).Take(), QERR::InvalidArgument);
    // None of the refused calls got as far as the hook, so a refusal leaves no partial reads or
    // writes behind.
    EXPECT_TRUE(hook.Calls().empty());
    // Starts non-empty so that the check below shows the name being cleared on failure.
    CString name = u"x";
    EXPECT_EQ(CFormatSettingsStore::GetValueName(42, name).Take(), QERR::InvalidArgument);
    EXPECT_TRUE(name.IsEmpty());

    // The live shared array survives a clearing read.
    uint8_t* array = new uint8_t[4];
    // Array and counter are handed to the record with one reference, and the release at the end
    // gives them up; the test deletes neither itself.
    auto* refs = new uint32_t(1);
    parms.sharedArray = array;
    parms.sharedArrayRefs = refs;
    ASSERT_EQ(store.Read(&hook, kEnc, QFF_JPG, &parms, nullptr).Take(), 0);
    EXPECT_EQ(parms.sharedArray, array);
    EXPECT_EQ(parms.sharedArrayRefs, refs);
    EncodeParmsRelease(parms);
}
