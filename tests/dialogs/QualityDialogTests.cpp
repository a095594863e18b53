// The save-option dialogs with sliders, combos, profile checks and numeric
// edits: clamping, enabling rules, combo contents and the native-format
// version table with its registry value.
#include "ColorSpec.h"
#include "QFFStrings.h"
#include "dialogs/SaveOptionRunners.h"
#include "support/DialogTestSupport.h"

using namespace testsupport;

namespace {

// Path below HKEY_CURRENT_USER, shared by ReadCompatible and by the version table, which seeds the
// value through SetUserDword. Both sides have to name the same key, or the table would check a
// value the dialog never saw.
constexpr const WCHAR* kLumKey = u"Software\\Tavix\\Lumora\\D15\\Encoding\\LUM\\";

// An absent value and a stored 0 both return 0, so a caller that must tell them apart passes
// `present`. The && chain queries only a key that was opened, and the handle is closed even when
// the query fails.
DWORD ReadCompatible(bool* present = nullptr) {
    HKEY key = nullptr;
    DWORD value = 0, size = sizeof value;
    bool ok = RegOpenKeyExW(HKEY_CURRENT_USER, kLumKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS &&
              RegQueryValueExW(key, u"LUMX3Compatible", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
                  ERROR_SUCCESS;
    if (key) RegCloseKey(key);
    if (present) *present = ok;
    return ok ? value : 0;
}

// Fixture for dialogs that show a profile name. A test queues its steps on `user` first and then
// calls the runner, which plays them against the open dialog. The colour manager is set up after
// the base SetUp. The working-space name holds two dots on purpose: the dialogs show "Wide
// Gamut.v2", so just the last extension is cut.
class QualityDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        CColorManager* colors = CColorManager::Create();
        colors->SetColorWorkingSpace(u"Wide Gamut.v2.icc");
        colors->SetCMYKProfile(u"Press Coated.icc");
    }
    // The driver scope lasts for this one call, so a test can queue new steps and call Jpg again.
    // The false keeps the extra button out of the dialog.
    CErrorAutoThrow Jpg(SEncodeParms* rec) { CDialogDriverScope scope(&user); return GetSaveOptionsJPG(rec, false); }
};

struct QualityCase {
    int16_t field;
    const char16_t* shown;
    int16_t written;
};

// The record's quality is clamped on loading, before the user touches anything: 250 opens as 99 in
// both edit and slider, and OK writes 99 back. Zero and the negative -5 both become 1, while 40
// passes through unchanged.
TEST_F(QualityDialogTest, JpgQualityIsClampedIntoOneToNinetyNine) {
    for (QualityCase c : {QualityCase{0, u"1", 1}, QualityCase{250, u"99", 99}, QualityCase{-5, u"1", 1},
                          QualityCase{40, u"40", 40}}) {
        SEncodeParms rec = MakeRecord(QFF_JPG);
        rec.quality = c.field;
        user.Then([&](CDialogSession& s) {
            EXPECT_EQ(s.Text(21212), CString(c.shown));
            EXPECT_EQ(s.Position(21211), _wtoi(c.shown));
            // Two characters are enough for 99 and keep 100 from being typed. A 0 can still be
            // typed, which is why the range also needs checking when the edit is left or Enter is
            // pressed.
            EXPECT_EQ(s.Limit(21212), 2);
            EXPECT_EQ(s.RangeMin(21211), 1);
            EXPECT_EQ(s.RangeMax(21211), 99);
            s.Click(IDOK);
        });
        ASSERT_EQ(Jpg(&rec).Take(), QERR::Success);
        EXPECT_EQ(rec.quality, c.written);
    }
}

// Slider and edit update each other at once: scrolling to 72 rewrites the text, and typing 33
// moves the slider. A typed 0 is repaired to 1 only when the focus moves away, so the Focus call
// has to come before the text check, and OK then writes 1.
TEST_F(QualityDialogTest, SliderAndEditStayInStep) {
    SEncodeParms rec = MakeRecord(QFF_JPG);
    rec.quality = 50;
    user.Then([](CDialogSession& s) {
        s.Scroll(21211, 72);
        EXPECT_EQ(s.Text(21212), CString(u"72"));
        s.Replace(21212, u"33");
        EXPECT_EQ(s.Position(21211), 33);
        s.Replace(21212, u"0");
        s.Focus(21299);  // leaving the edit puts the value back in range
        EXPECT_EQ(s.Text(21212), CString(u"1"));
        s.Click(IDOK);
    });
    ASSERT_EQ(Jpg(&rec).Take(), QERR::Success);
    EXPECT_EQ(rec.quality, 1);
}

// Enter confirms without moving the focus, so the repair seen in SliderAndEditStayInStep does not
// happen and the 0 reaches validation. MFC's integer range message appears once, the dialog stays
// open with the focus in the edit, and the second step cancels it. The record keeps 50.
TEST_F(QualityDialogTest, OutOfRangeQualityIsRefusedOnEnterAndNeverReachesTheRecord) {
    SEncodeParms rec = MakeRecord(QFF_JPG);
    rec.quality = 50;
    user.Then([](CDialogSession& s) {
            s.Replace(21212, u"0");
            s.PressEnter();
        })
        .Then([](CDialogSession& s) {
            EXPECT_TRUE(s.IsOpen());
            EXPECT_EQ(s.FocusId(), 21212u);
            s.Click(IDCANCEL);
        });
    EXPECT_EQ(Jpg(&rec).Take(), QERR::Cancelled);
    EXPECT_EQ(rec.quality, 50);
    ASSERT_EQ(AfxGetDialogJournal().messageBoxes.size(), 1u);
    EXPECT_EQ(AfxGetDialogJournal().messageBoxes[0].stringId, AFX_IDP_PARSE_INT_RANGE);
}

// Entry 2, loaded from variant 72, turns off slider, edit, subsampling combo and EXIF check. Entry
// 1 gives the slider back but leaves the EXIF check off, and entry 0 enables all four. The rules
// are re-evaluated on each choice, and OK writes the last one, 70.
TEST_F(QualityDialogTest, JpgEncodingDecidesWhatIsEnabled) {
    SEncodeParms rec = MakeRecord(QFF_JPG);
    rec.subType = 72;
    user.Then([](CDialogSession& s) {
        EXPECT_EQ(s.Selection(21250), 2);
        for (UINT id : {21211u, 21212u, 21276u, 21293u}) EXPECT_FALSE(s.Enabled(id)) << id;
        s.Choose(21250, 1);
        EXPECT_FALSE(s.Enabled(21293));
        EXPECT_TRUE(s.Enabled(21211));
        s.Choose(21250, 0);
        for (UINT id : {21211u, 21212u, 21276u, 21293u}) EXPECT_TRUE(s.Enabled(id)) << id;
        s.Click(IDOK);
    });
    ASSERT_EQ(Jpg(&rec).Take(), QERR::Success);
    EXPECT_EQ(rec.subType, 70u);
}

// Variants 70, 71 and 72 map to entries 0, 1 and 2 and back. The unlisted 9 falls back to entry 0,
// so even an untouched OK rewrites it to 70.
TEST_F(QualityDialogTest, JpgVariantSelectsItsEncodingEntryBothWays) {
    struct Case {
        uint32_t variant;
        int entry;
        uint32_t written;
    };
    for (Case c : {Case{70, 0, 70}, Case{71, 1, 71}, Case{72, 2, 72}, Case{9, 0, 70}}) {
        SEncodeParms rec = MakeRecord(QFF_JPG);
        rec.subType = c.variant;
        // Starts at -2 because -1 already means "no selection"; a step that never ran therefore
        // can't pass for an empty combo.
        int shown = -2;
        user.Then([&](CDialogSession& s) {
            shown = s.Selection(21250);
            s.Click(IDOK);
        });
        ASSERT_EQ(Jpg(&rec).Take(), QERR::Success);
        EXPECT_EQ(shown, c.entry) << c.variant;
        EXPECT_EQ(rec.subType, c.written) << c.variant;
    }
}

// Unlike the encoding combo, the subsampling combo has no fallback: 20 lies outside its 12
// entries, nothing is selected, and OK leaves the 20 in the record. The second run reuses that
// record and shows that a real choice is written as its index, 3.
TEST_F(QualityDialogTest, JpgCombosHoldTheFormatLibrarysTexts) {
    SEncodeParms rec = MakeRecord(QFF_JPG);
    rec.chromaSubsampling = 20;
    user.Then([](CDialogSession& s) {
        EXPECT_EQ(s.Count(21250), 3);
        EXPECT_EQ(s.ItemText(21250, 0), CString(u"Standard"));
        EXPECT_EQ(s.ItemText(21250, 2), CString(u"Lossless"));
        EXPECT_EQ(s.Count(21276), 12);
        for (int i = 0; i < 12; ++i) EXPECT_FALSE(s.ItemText(21276, i).IsEmpty()) << i;
        EXPECT_EQ(s.Selection(21276), -1);  // 20 has no entry
        s.Click(IDOK);
    });
    ASSERT_EQ(Jpg(&rec).Take(), QERR::Success);
    EXPECT_EQ(rec.chromaSubsampling, 20u);

    user.Then([](CDialogSession& s) {
        s.Choose(21276, 3);
        s.Click(IDOK);
    });
    ASSERT_EQ(Jpg(&rec).Take(), QERR::Success);
    EXPECT_EQ(rec.chromaSubsampling, 3u);
}

// Each combo lists the file-formats library's strings in its own order; the
// version combo skips string 98.
TEST_F(QualityDialogTest, CombosListTheFormatLibraryStringsInOrder) {
    struct Case {
        // A plain function pointer. The captureless lambdas in the table convert to it, which lets
        // the two-argument JPG runner stand beside the LUM one.
        CErrorAutoThrow (*run)(SEncodeParms*);
        UINT combo;
        std::vector<UINT> strings;
    };
    const Case cases[] = {
        {[](SEncodeParms* p) { return GetSaveOptionsJPG(p, false); }, 21250, {85, 86, 87}},
        {[](SEncodeParms* p) { return GetSaveOptionsJPG(p, false); }, 21276, {73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84}},
        {GetSaveOptionsLUM, 21294, {88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 99, 100, 101}},
    };
    for (const auto& c : cases) {
        std::vector<CString> expected;
        for (UINT id : c.strings) {
            // The zeroed buffer is one character longer than the length passed on, so a text of
            // 255 characters still ends in a null.
            WCHAR text[256] = {};
            LoadQFFString(id, text, 255);
            expected.emplace_back(text);
        }
        std::vector<CString> shown;
        user.Then([&](CDialogSession& s) {
            // Reading up to the dialog's own count, not the expected one, makes a missing or
            // surplus entry show up as a difference between the two vectors.
            for (int i = 0; i < s.Count(c.combo); ++i) shown.push_back(s.ItemText(c.combo, i));
            s.Click(IDCANCEL);
        });
        SEncodeParms rec = MakeRecord(QFF_NONE);
        CDialogDriverScope scope(&user);
        EXPECT_EQ(c.run(&rec).Take(), QERR::Cancelled);
        EXPECT_EQ(shown, expected) << c.combo;
    }
}

// Any non-zero EXIF value counts as checked, so 9 shows as 1. One click clears each box, and OK
// writes 0 to both fields.
TEST_F(QualityDialogTest, JpgProfileAndExifChecks) {
    SEncodeParms rec = MakeRecord(QFF_JPG);
    rec.embedProfile = 1;
    rec.exif = 9;
    user.Then([](CDialogSession& s) {
        EXPECT_EQ(s.Text(21300), CString(u"Wide Gamut.v2"));
        EXPECT_EQ(s.Checked(21299), 1);
        EXPECT_EQ(s.Checked(21293), 1);
        s.Click(21299);
        s.Click(21293);
        s.Click(IDOK);
    });
    ASSERT_EQ(Jpg(&rec).Take(), QERR::Success);
    EXPECT_EQ(rec.embedProfile, 0);
    EXPECT_EQ(rec.exif, 0);
}

// A name without a dot is shown whole. The manager is destroyed only after the first run, and the
// second dialog must then open with an empty text instead of failing. The checks sit inside the
// steps, so the return values are not examined.
TEST_F(QualityDialogTest, ProfileStaticWithoutColourManagerOrDotInTheName) {
    SEncodeParms rec = MakeRecord(QFF_JPG);
    CColorManager::Instance()->SetColorWorkingSpace(u"NoDotProfile");
    user.Then([](CDialogSession& s) {
        EXPECT_EQ(s.Text(21300), CString(u"NoDotProfile"));
        s.Click(IDCANCEL);
    });
    Jpg(&rec).Take();
    CColorManager::Destroy();
    user.Then([](CDialogSession& s) {
        EXPECT_EQ(s.Text(21300), CString(u""));
        s.Click(IDCANCEL);
    });
    Jpg(&rec).Take();
}

// One row of the native version table: what the record and registry hold before the dialog, what
// it selects, and what both hold after OK.
struct LumVersionCase {
    int version;
    DWORD compatible;  // registry value before the dialog
    int entry;         // selected entry, -1 for none
    int written;       // version after an untouched OK
    DWORD compatibleAfter;
};

// Versions 3 to 9 sit at entry version - 3, so 9 is entry 6. Version 10 owns two entries, told
// apart by the registry value: 7 for 0 and 8 for 1. Version 11 also opens entry 8 and is written
// as 10 with the value 1. Version 0 is treated as 13. Versions without an entry (1, 2, 16) are
// kept, but OK still resets the registry value, as the 16 row shows by going from 1 to 0.
TEST_F(QualityDialogTest, NativeVersionTableBothWaysWithTheRegistryValue) {
    const LumVersionCase cases[] = {
        {3, 0, 0, 3, 0},   {9, 0, 6, 9, 0},   {10, 0, 7, 10, 0}, {10, 1, 8, 10, 1}, {11, 0, 8, 10, 1},
        {12, 0, 9, 12, 0}, {0, 0, 10, 13, 0}, {13, 0, 10, 13, 0}, {14, 0, 11, 14, 0}, {15, 0, 12, 15, 0},
        {2, 0, -1, 2, 0},  {1, 0, -1, 1, 0},  {16, 1, -1, 16, 0},
    };
    for (const auto& c : cases) {
        // Seeded anew for each row, since the OK of the row before has written the same value.
        SetUserDword(kLumKey, u"LUMX3Compatible", c.compatible);
        SEncodeParms rec = MakeRecord(QFF_LUM);
        rec.version = uint16_t(c.version);
        int shown = -2;
        user.Then([&](CDialogSession& s) {
            shown = s.Selection(21294);
            EXPECT_EQ(s.Count(21294), 13);
            s.Click(IDOK);
        });
        CDialogDriverScope scope(&user);
        ASSERT_EQ(GetSaveOptionsLUM(&rec).Take(), QERR::Success);
        EXPECT_EQ(shown, c.entry) << "version " << c.version;
        EXPECT_EQ(rec.version, c.written) << "version " << c.version;
        EXPECT_EQ(ReadCompatible(), c.compatibleAfter) << "version " << c.version;
    }
}

// Entry 8 is chosen twice. With Cancel the registry value is not even created; with OK the version
// becomes 10 and the value 1. The test relies on the value being absent at the start.
TEST_F(QualityDialogTest, NativeVersionChoiceAndCancelLeavesTheRegistryAlone) {
    SEncodeParms rec = MakeRecord(QFF_LUM);
    rec.version = 12;
    user.Then([](CDialogSession& s) {
        s.Choose(21294, 8);
        s.Click(IDCANCEL);
    });
    {
        // The inner block ends this driver scope before the second run creates its own.
        CDialogDriverScope scope(&user);
        EXPECT_EQ(GetSaveOptionsLUM(&rec).Take(), QERR::Cancelled);
    }
    // Starts as true so that the check passes only if ReadCompatible really reported the value
    // missing.
    bool present = true;
    ReadCompatible(&present);
    EXPECT_FALSE(present);

    user.Then([](CDialogSession& s) {
        s.Choose(21294, 8);
        s.Click(IDOK);
    });
    CDialogDriverScope scope(&user);
    ASSERT_EQ(GetSaveOptionsLUM(&rec).Take(), QERR::Success);
    EXPECT_EQ(rec.version, 10);
    EXPECT_EQ(ReadCompatible(), 1u);
}

// Version 5 opens at entry 2, where the profile check is disabled and cleared although the record
// asks for a profile, so OK writes 0. The profile name stays visible. In the second run entry 9
// enables the check, and because the record now holds 0, one click sets it.
TEST_F(QualityDialogTest, NativeProfileCheckOnlyFromTheSixthEntry) {
    SEncodeParms rec = MakeRecord(QFF_LUM);
    rec.version = 5;
    rec.embedProfile = 1;
    user.Then([](CDialogSession& s) {
        EXPECT_EQ(s.Selection(21294), 2);
        EXPECT_FALSE(s.Enabled(21296));
        EXPECT_EQ(s.Checked(21296), 0);
        EXPECT_EQ(s.Text(21295), CString(u"Wide Gamut.v2"));
        s.Click(IDOK);
    });
    {
        CDialogDriverScope scope(&user);
        ASSERT_EQ(GetSaveOptionsLUM(&rec).Take(), QERR::Success);
    }
    EXPECT_EQ(rec.embedProfile, 0);

    user.Then([](CDialogSession& s) {
        s.Choose(21294, 9);
        EXPECT_TRUE(s.Enabled(21296));
        s.Click(21296);
        s.Click(IDOK);
    });
    CDialogDriverScope scope(&user);
    ASSERT_EQ(GetSaveOptionsLUM(&rec).Take(), QERR::Success);
    EXPECT_EQ(rec.embedProfile, 1);
    EXPECT_EQ(rec.version, 12);
}

// The planes choice decides which profile is named: 2 shows the CMYK profile, anything else the
// working space. Unlisted values are normalised on OK: compression 5 opens on button 21203 and is
// written as 3, and planes 7 becomes 1.
TEST_F(QualityDialogTest, TiffCompressionAndColourModelWithTheirProfile) {
    struct Case {
        uint32_t compression;
        UINT shownButton;
        uint32_t planes;
        const char16_t* profile;
        uint32_t compressionAfter;
    };
    for (Case c : {Case{5, 21203, 1, u"Wide Gamut.v2", 3}, Case{1, 21209, 2, u"Press Coated", 1},
                   Case{10, 21205, 7, u"Wide Gamut.v2", 10}, Case{8, 21206, 1, u"Wide Gamut.v2", 8}}) {
        SEncodeParms rec = MakeRecord(QFF_TIF);
        rec.compression = c.compression;
        rec.planes = c.planes;
        user.Then([&](CDialogSession& s) {
            EXPECT_EQ(s.Checked(c.shownButton), 1) << c.compression;
            EXPECT_EQ(s.Text(21298), CString(c.profile));
            s.Click(IDOK);
        });
        CDialogDriverScope scope(&user);
        ASSERT_EQ(GetSaveOptionsTIF(&rec).Take(), QERR::Success);
        EXPECT_EQ(rec.compression, c.compressionAfter);
        EXPECT_EQ(rec.planes, c.planes == 2 ? 2u : 1u);
    }
    // A fresh record for the live switch: the text follows each click between 21208 and 21207, and
    // the last click, 21208, makes OK write 2.
    SEncodeParms rec = MakeRecord(QFF_TIF);
    user.Then([](CDialogSession& s) {
        s.Click(21208);
        EXPECT_EQ(s.Text(21298), CString(u"Press Coated"));
        s.Click(21207);
        EXPECT_EQ(s.Text(21298), CString(u"Wide Gamut.v2"));
        s.Click(21208);
        s.Click(IDOK);
    });
    CDialogDriverScope scope(&user);
    ASSERT_EQ(GetSaveOptionsTIF(&rec).Take(), QERR::Success);
    EXPECT_EQ(rec.planes, 2u);
}

// Variant 171 disables everything in kAll, and a size of 0 is already shown as 1. Button 21267
// selects 170 and opens the method group, where the first method enables 21271 and the second the
// size edit 21270. The clicks must keep this order, because 21269 is disabled until 21267 is
// chosen.
TEST_F(QualityDialogTest, Jp2VariantAndMethodEnableTheirControls) {
    constexpr UINT kAll[] = {21268, 21269, 21271, 21273, 21274, 21275, 21270};
    SEncodeParms rec = MakeRecord(QFF_JP2);
    rec.subType = 171;
    rec.compressionSize = 0;
    user.Then([&](CDialogSession& s) {
        for (UINT id : kAll) EXPECT_FALSE(s.Enabled(id)) << id;
        EXPECT_EQ(s.Text(21270), CString(u"1"));
        s.Click(21267);
        EXPECT_TRUE(s.Enabled(21271));
        EXPECT_FALSE(s.Enabled(21270));
        s.Click(21269);
        EXPECT_FALSE(s.Enabled(21271));
        EXPECT_TRUE(s.Enabled(21270));
        s.Replace(21270, u"5000");
        s.Click(21272);
        s.Click(IDOK);
    });
    CDialogDriverScope scope(&user);
    ASSERT_EQ(GetSaveOptionsJP2(&rec).Take(), QERR::Success);
    EXPECT_EQ(rec.subType, 170u);
    EXPECT_EQ(rec.qualityMethod, 1u);
    EXPECT_EQ(rec.compressionSize, 5000u);
    EXPECT_EQ(rec.codeStream, 1);
}

// The size edit has a lower limit of 1, restored when it loses the focus. Moving to 21272 before
// OK triggers that, so the typed 0 is written as 1.
TEST_F(QualityDialogTest, Jp2SizeBelowOneIsPutBackWhenTheEditIsLeft) {
    SEncodeParms rec = MakeRecord(QFF_JP2);
    rec.subType = 170;
    rec.qualityMethod = 1;
    rec.compressionSize = 300;
    user.Then([](CDialogSession& s) {
        EXPECT_EQ(s.Text(21270), CString(u"300"));
        EXPECT_TRUE(s.Enabled(21270));
        EXPECT_FALSE(s.Enabled(21271));
        s.Replace(21270, u"0");
        s.Focus(21272);
        EXPECT_EQ(s.Text(21270), CString(u"1"));
        s.Click(IDOK);
    });
    CDialogDriverScope scope(&user);
    ASSERT_EQ(GetSaveOptionsJP2(&rec).Take(), QERR::Success);
    EXPECT_EQ(rec.compressionSize, 1u);
}

TEST_F(QualityDialogTest, FpxAndHdpQualityFollowsTheirFirstGroup) {
    struct Case {
        CErrorAutoThrow (*run)(SEncodeParms*);
        // A pointer to member lets one loop load `compression` for FPX and `subType` for HDP.
        uint32_t SEncodeParms::*field;
        uint32_t value;
        UINT slider, edit;
        bool enabled;
        UINT toggle;
        std::vector<UINT> extras;  // labels that follow the quality controls
    };
    const std::vector<UINT> kHdpExtras = {21306, 21307, 21308};
    for (Case c : {Case{GetSaveOptionsFPX, &SEncodeParms::compression, 2, 21211, 21212, true, 21205, {}},
                   Case{GetSaveOptionsFPX, &SEncodeParms::compression, 1, 21211, 21212, false, 21204, {}},
                   Case{GetSaveOptionsHDP, &SEncodeParms::subType, 181, 21305, 21304, false, 21303, kHdpExtras},
                   Case{GetSaveOptionsHDP, &SEncodeParms::subType, 180, 21305, 21304, true, 21302, kHdpExtras}}) {
        SEncodeParms rec = MakeRecord(QFF_NONE);
        rec.*c.field = c.value;
        rec.quality = 60;
        user.Then([&](CDialogSession& s) {
            EXPECT_EQ(s.Enabled(c.slider), c.enabled);
            EXPECT_EQ(s.Enabled(c.edit), c.enabled);
            for (UINT id : c.extras) EXPECT_EQ(s.Enabled(id), c.enabled) << id;
            // `toggle` is the other button of the group, so each state must flip: FPX value 2
            // starts enabled and 21205 disables it, HDP 181 starts disabled and 21303 enables it.
            // For FPX `extras` is empty and its loops do nothing.
            s.Click(c.toggle);
            EXPECT_EQ(s.Enabled(c.slider), !c.enabled);
            for (UINT id : c.extras) EXPECT_EQ(s.Enabled(id), !c.enabled) << id;
            s.Click(IDCANCEL);
        });
        CDialogDriverScope scope(&user);
        EXPECT_EQ(c.run(&rec).Take(), QERR::Cancelled);
    }
}

// The header size is capped at 32767 on loading, so 40000 never shows. Any non-zero `invert`
// checks its box and comes back as 1. Colour order 0 belongs to the second button, 21206, and
// clicking 21204 sets `interleave` to 1.
TEST_F(QualityDialogTest, RawSaveOptionsHeaderSizeAndFlags) {
    SEncodeParms rec = MakeRecord(QFF_RAW);
    rec.rawHeaderSize = 40000;
    rec.invert = 7;
    rec.colorOrder = 0;
    user.Then([](CDialogSession& s) {
        EXPECT_EQ(s.Text(21202), CString(u"32767"));
        EXPECT_EQ(s.Checked(21201), 1);
        EXPECT_EQ(s.Checked(21206), 1);
        s.Replace(21202, u"128");
        s.Click(21204);
        s.Click(IDOK);
    });
    CDialogDriverScope scope(&user);
    ASSERT_EQ(GetSaveOptionsRAW(&rec).Take(), QERR::Success);
    EXPECT_EQ(rec.rawHeaderSize, 128u);
    EXPECT_EQ(rec.invert, 1);
    EXPECT_EQ(rec.interleave, 1);
    EXPECT_EQ(rec.colorOrder, 0);
}

}  // namespace
