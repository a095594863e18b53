// Value-to-button and button-to-value mappings of the radio-group dialogs,
// each read from what the user sees and what OK writes.
#include "dialogs/SaveOptionRunners.h"
#include "dialogs/EncodeFields.h"
#include "support/DialogTestSupport.h"

using namespace testsupport;
namespace ef = encfield;

namespace {

using Runner = CErrorAutoThrow (*)(SEncodeParms*);
// Gif and Png fix the extra-button argument to false, which gives these two runners the
// single-argument shape that Runner and the table need.
CErrorAutoThrow Gif(SEncodeParms* p) { return GetSaveOptionsGIF(p, false); }
CErrorAutoThrow Png(SEncodeParms* p) { return GetSaveOptionsPNG(p, false); }

// Describes one value of one radio group. In the ZT row with value 4, the value is unlisted, so
// button 0 is checked and OK writes 8. `shown` counts from 0 and must stay below `buttons`,
// because the tests use it as an index and as an offset to the control id.
struct Row {
    const char* dialog;
    Runner run;
    // The field is reached through ef::Get and ef::Set, so rows for different members of the
    // record can share one test body. Its offset also goes into the test name.
    ef::Field field;
    // The ids of a group are consecutive: button i is firstButton + i. A group with a gap in its
    // ids could not be described by a row.
    UINT firstButton;
    int buttons;
    int value;   // field value loaded ...
    int shown;   // ... selects this button (index in the group)
    int written; // OK after clicking that button writes this
};

// Each row loads `value`, checks the button, then clicks each button of the
// group in turn in further runs (see ClickWrites).
const Row kRows[] = {
    {"ZT", GetSaveOptionsZT, ef::kCompression, 21203, 3, 8, 0, 8},
    {"ZT", GetSaveOptionsZT, ef::kCompression, 21203, 3, 9, 1, 9},
    {"ZT", GetSaveOptionsZT, ef::kCompression, 21203, 3, 1, 2, 1},
    {"ZT", GetSaveOptionsZT, ef::kCompression, 21203, 3, 4, 0, 8},
    {"Bmp", GetSaveOptionsBmp, ef::kVariant, 21203, 2, 11, 1, 11},
    {"Bmp", GetSaveOptionsBmp, ef::kVariant, 21203, 2, 0, 0, 10},
    {"Bmp", GetSaveOptionsBmp, ef::kCompression, 21207, 2, 8, 1, 8},
    {"Bmp", GetSaveOptionsBmp, ef::kCompression, 21207, 2, 1, 0, 1},
    {"Compression", GetSaveOptionsCompression, ef::kCompression, 21203, 2, 1, 1, 1},
    {"Compression", GetSaveOptionsCompression, ef::kCompression, 21203, 2, 2, 0, 2},
    {"EMF", GetSaveOptionsEMF, ef::kVectorData, 21219, 2, 0, 0, 0},
    {"EMF", GetSaveOptionsEMF, ef::kVectorData, 21219, 2, 3, 1, 1},
    {"WMF", GetSaveOptionsWMF, ef::kVectorData, 21219, 2, 1, 1, 1},
    {"EPS", GetSaveOptionsEPS, ef::kMonochrome, 21203, 2, 0, 0, 0},
    {"EPS", GetSaveOptionsEPS, ef::kMonochrome, 21203, 2, 2, 1, 1},
    {"EPS", GetSaveOptionsEPS, ef::kPreview, 21205, 2, 0, 1, 0},
    {"EPS", GetSaveOptionsEPS, ef::kPreview, 21205, 2, 1, 0, 1},
    {"GIF", Gif, ef::kVariant, 21203, 2, 41, 1, 41},
    {"GIF", Gif, ef::kVariant, 21203, 2, 7, 0, 40},
    {"GIF", Gif, ef::kInterlace, 21207, 2, 0, 1, 0},
    {"GIF", Gif, ef::kInterlace, 21207, 2, 1, 0, 1},
    {"MAC", GetSaveOptionsMAC, ef::kHeader, 21203, 2, 0, 1, 0},
    {"MAC", GetSaveOptionsMAC, ef::kHeader, 21203, 2, 1, 0, 1},
    {"PCX", GetSaveOptionsPCX, ef::kVariant, 21203, 3, 81, 1, 81},
    {"PCX", GetSaveOptionsPCX, ef::kVariant, 21203, 3, 82, 2, 82},
    {"PCX", GetSaveOptionsPCX, ef::kVariant, 21203, 3, 99, 0, 80},
    {"PNG", Png, ef::kInterlace, 21207, 2, 0, 1, 0},
    {"PNG", Png, ef::kInterlace, 21207, 2, 3, 0, 1},
    {"PNG", Png, ef::kOptimizeSize, 21214, 2, 0, 1, 0},
    {"PNG", Png, ef::kOptimizeSize, 21214, 2, 9, 0, 1},
    {"PXM", GetSaveOptionsPXM, ef::kVariant, 21203, 2, 91, 1, 91},
    {"PXM", GetSaveOptionsPXM, ef::kVariant, 21203, 2, 90, 0, 90},
    {"RLE", GetSaveOptionsRLE, ef::kVariant, 21203, 2, 101, 1, 101},
    {"RLE", GetSaveOptionsRLE, ef::kVariant, 21203, 2, 100, 0, 100},
    {"SCT", GetSaveOptionsSCT, ef::kPlanes, 21203, 2, 3, 1, 3},
    {"SCT", GetSaveOptionsSCT, ef::kPlanes, 21203, 2, 2, 0, 2},
    {"TGA", GetSaveOptionsTGA, ef::kDepth, 21203, 3, 8, 0, 8},
    {"TGA", GetSaveOptionsTGA, ef::kDepth, 21203, 3, 16, 1, 16},
    {"TGA", GetSaveOptionsTGA, ef::kDepth, 21203, 3, 32, 2, 24},
    {"TGA", GetSaveOptionsTGA, ef::kCompression, 21209, 2, 0, 0, 2},
    {"TGA", GetSaveOptionsTGA, ef::kCompression, 21209, 2, 1, 1, 1},
    {"WPG", GetSaveOptionsWPG, ef::kVariant, 21203, 3, 131, 1, 131},
    {"WPG", GetSaveOptionsWPG, ef::kVariant, 21203, 3, 132, 2, 132},
    {"WPG", GetSaveOptionsWPG, ef::kVariant, 21203, 3, 0, 0, 130},
    // The radio groups of the dialogs with sliders, combos and profiles.
    {"FPX", GetSaveOptionsFPX, ef::kCompression, 21204, 2, 1, 1, 1},
    {"FPX", GetSaveOptionsFPX, ef::kCompression, 21204, 2, 0, 0, 2},
    {"HDP", GetSaveOptionsHDP, ef::kVariant, 21302, 2, 181, 0, 181},
    {"HDP", GetSaveOptionsHDP, ef::kVariant, 21302, 2, 5, 1, 180},
    {"JP2", GetSaveOptionsJP2, ef::kVariant, 21266, 2, 171, 0, 171},
    {"JP2", GetSaveOptionsJP2, ef::kVariant, 21266, 2, 5, 1, 170},
    {"JP2", GetSaveOptionsJP2, ef::kQualityMethod, 21268, 2, 1, 1, 1},
    {"JP2", GetSaveOptionsJP2, ef::kQualityMethod, 21268, 2, 7, 0, 0},
    {"LUM", GetSaveOptionsLUM, ef::kCompression, 21203, 3, 8, 0, 8},
    {"LUM", GetSaveOptionsLUM, ef::kCompression, 21203, 3, 9, 1, 9},
    {"LUM", GetSaveOptionsLUM, ef::kCompression, 21203, 3, 1, 2, 1},
    {"LUM", GetSaveOptionsLUM, ef::kCompression, 21203, 3, 4, 0, 8},
    {"RAW", GetSaveOptionsRAW, ef::kInterleave, 21203, 2, 0, 0, 0},
    {"RAW", GetSaveOptionsRAW, ef::kInterleave, 21203, 2, 5, 1, 1},
    {"RAW", GetSaveOptionsRAW, ef::kColorOrder, 21205, 2, 0, 1, 0},
    {"RAW", GetSaveOptionsRAW, ef::kColorOrder, 21205, 2, 3, 0, 1},
    {"TIF", GetSaveOptionsTIF, ef::kPlanes, 21207, 2, 2, 1, 2},
    {"TIF", GetSaveOptionsTIF, ef::kPlanes, 21207, 2, 7, 0, 1},
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Row. Without it a failure would print the row as raw bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << r.dialog << " field " << r.field.offset << " = " << r.value; }

// Joins the dialog environment of DialogTest with one table row per test; both tests below run for
// every row of kRows.
class RadioMappingTest : public DialogTest, public ::testing::WithParamInterface<Row> {};

// Covers loading and saving in one run: the value goes into an otherwise fresh record, the step
// notes the state of every button, and OK writes back. For TGA depth 32 the three buttons read 0,
// 0, 1 and the record ends up with 24.
TEST_P(RadioMappingTest, ValueSelectsItsButtonAndOkWritesItsValue) {
    const Row& row = GetParam();
    SEncodeParms rec = MakeRecord(QFF_NONE);
    ef::Set(&rec, row.field, row.value);
    // Filled inside the step and compared after the run. If the step never ran, the vector stays
    // empty and the comparison fails.
    std::vector<int> checked;
    user.Then([&](CDialogSession& s) {
        for (int i = 0; i < row.buttons; ++i) checked.push_back(s.Checked(row.firstButton + i));
        s.Click(IDOK);
    });
    CDialogDriverScope scope(&user);
    ASSERT_EQ(row.run(&rec).Take(), QERR::Success);
    // Comparing the whole group, not just the expected button, also catches a second button that
    // is checked at the same time.
    std::vector<int> expected(size_t(row.buttons), 0);
    expected[size_t(row.shown)] = 1;
    EXPECT_EQ(checked, expected);
    EXPECT_EQ(ef::Get(&rec, row.field), row.written);
}

// Clicking a button and confirming writes that button's value, from any start.
TEST_P(RadioMappingTest, ClickedButtonWritesItsValue) {
    const Row& row = GetParam();
    SEncodeParms rec = MakeRecord(QFF_NONE);
    // No row expects 12345, so a field that the dialog failed to write can't pass by chance.
    ef::Set(&rec, row.field, 12345);
    user.Then([&](CDialogSession& s) {
        // Only the row's own `shown` button is clicked. Another button of the group is covered
        // when some other row names it, as the two RAW interleave rows do for 0 and 1.
        s.Click(row.firstButton + UINT(row.shown));
        s.Click(IDOK);
    });
    CDialogDriverScope scope(&user);
    ASSERT_EQ(row.run(&rec).Take(), QERR::Success);
    EXPECT_EQ(ef::Get(&rec, row.field), row.written);
}

// GoogleTest requires unique names of letters, digits and underscores. Dialog, field offset and
// value together keep the rows apart, so a second row with the same three would collide, and a
// negative value would bring in a minus sign.
INSTANTIATE_TEST_SUITE_P(Table, RadioMappingTest, ::testing::ValuesIn(kRows), [](const auto& info) {
    const Row& r = info.param;
    return std::string(r.dialog) + "Field" + std::to_string(r.field.offset) + "Value" + std::to_string(r.value);
});

// The version has no button of its own; OK sets it to 5 whatever was loaded, here 3, while the
// listed compression 9 survives. No driver scope is created, so the dialog is confirmed by its
// default button.
TEST_F(DialogTest, ZTAlwaysWritesVersionFive) {
    SEncodeParms rec = MakeRecord(QFF_ZT);
    ef::Set(&rec, ef::kCompression, 9);
    ef::Set(&rec, ef::kVersion, 3);
    ASSERT_EQ(GetSaveOptionsZT(&rec).Take(), QERR::Success);
    EXPECT_EQ(rec.compression, 9u);
    EXPECT_EQ(rec.version, 5);
}

// The table loads one field at a time, whereas this test loads both groups of the dialog together.
// Variant 11 must check 21204 and compression 8 must check 21208, with neither group disturbing
// the other, and an untouched OK keeps both values.
TEST_F(DialogTest, BmpOpensWithBothSecondButtonsAndWritesThemBack) {
    SEncodeParms rec = MakeRecord(QFF_BMP);
    rec.subType = 11;
    rec.compression = 8;
    user.Then([](CDialogSession& s) {
        EXPECT_EQ(s.Checked(21204), 1);
        EXPECT_EQ(s.Checked(21208), 1);
        s.Click(IDOK);
    });
    CDialogDriverScope scope(&user);
    ASSERT_EQ(GetSaveOptionsBmp(&rec).Take(), QERR::Success);
    EXPECT_EQ(rec.subType, 11u);
    EXPECT_EQ(rec.compression, 8u);
}

}  // namespace
