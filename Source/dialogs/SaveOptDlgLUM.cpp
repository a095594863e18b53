// The native-format save-option dialog: compression, the version combo with
// its compatible entry kept in the registry, and the profile check that only
// versions from the sixth entry on allow.
#include "DialogIds.h"
#include "NativeVersionSetting.h"
#include "SaveOptionDialogs.h"
#include "dialogs/SaveOptionRunners.h"
#include "ColorSpec.h"

using namespace encfield;
using namespace dlgid;

namespace {
// Lets the user pick compression, file version and profile embedding for the native format. The
// version travels as a combo entry: EntryOfVersion turns the record's number into one and
// VersionOfEntry turns it back. Two entries share version 10, so a flag kept outside the record
// tells them apart, read in LoadFields and written in StoreFields. Each change of version also
// goes through UpdateProfileCheck, which can withdraw the profile choice.
constexpr Pair kCompressionIn[] = {{8, 0}, {9, 1}, {1, 2}}, kCompressionOut[] = {{0, 8}, {1, 9}};
// Choice 2 comes from record value 1 and has no outgoing pair, so the fallback 1 writes it back.
constexpr Mapping kCompressionMap{kCompression, Map(kCompressionIn, 0), Map(kCompressionOut, 1)};

// The version combo's entries: strings 88 to 97, 99, 100, 101.
constexpr UINT kVersionStrings[] = {88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 99, 100, 101};
constexpr int kCompatibleEntry = 8;
// Entries from here on allow an embedded profile.
constexpr int kFirstProfileEntry = 5;

// Version field to combo entry, with the compatible entry for version 10.
int EntryOfVersion(int version, bool compatible) {
    // Versions 3 to 9 sit at entries 0 to 6; version 8, for example, is entry 5.
    if (version >= 3 && version <= 9) return version - 3;
    switch (version) {
    case 10: return compatible ? kCompatibleEntry : 7;
    // Shares the compatible entry, so it is stored as version 10 with the flag set.
    case 11: return 8;
    case 12: return 9;
    // A record with version 0 opens on the same entry as 13 and is stored as 13.
    case 0: case 13: return 10;
    case 14: return 11;
    case 15: return 12;
    // Versions outside the table survive if the index is left alone: 16 becomes 13 here, and
    // VersionOfEntry adds the 3 back.
    default: return version - 3;
    }
}

struct VersionOut {
    int version;
    DWORD compatible;
};
VersionOut VersionOfEntry(int entry) {
    if (entry >= 0 && entry <= 6) return {entry + 3, 0};
    switch (entry) {
    case 7: return {10, 0};
    case 8: return {10, 1};
    case 9: return {12, 0};
    case 10: return {13, 0};
    case 11: return {14, 0};
    case 12: return {15, 0};
    default: return {entry + 3, 0};
    }
}
}  // namespace

BEGIN_MESSAGE_MAP(CSaveOptDlgLUM, CSaveOptDlg)
    ON_CBN_SELCHANGE(kLUMVersion, OnVersionChange)
    ON_BN_CLICKED(kLUMEmbedProfile, OnEmbedProfile)
END_MESSAGE_MAP()

CSaveOptDlgLUM::CSaveOptDlgLUM() : CSaveOptDlg(kLUM) {}

void CSaveOptDlgLUM::LoadFields(const SEncodeParms* rec) {
    kCompressionMap.Load(rec, m_compression);
    kEmbedMap.Load(rec, m_embedProfile);
    m_versionIndex = EntryOfVersion(Get(rec, kVersion), ReadNativeCompatibleChoice() != 0);
}

void CSaveOptDlgLUM::StoreFields(SEncodeParms* rec) {
    kCompressionMap.Store(rec, m_compression);
    kEmbedMap.Store(rec, m_embedProfile);
    VersionOut out = VersionOfEntry(m_versionIndex);
    Set(rec, kVersion, out.version);
    // Written on every OK, so confirming any entry other than 8 clears the flag.
    WriteNativeCompatibleChoice(out.compatible);
}

void CSaveOptDlgLUM::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, kLUMCompression, m_compression);
    DDX_Control(pDX, kLUMVersion, m_versionCombo);
}

BOOL CSaveOptDlgLUM::OnInitDialog() {
    CDialog::OnInitDialog();
    FillWithFormatLibraryStrings(m_versionCombo, kVersionStrings, m_versionIndex);
    ShowCheck(kLUMEmbedProfile, m_embedProfile);
    CColorManager* colors = CColorManager::Instance();
    SetDlgItemText(kLUMProfileName, ProfileDisplayName(colors ? colors->GetColorWorkingSpace() : CString()));
    // Has to follow ShowCheck, since it may clear the box that was just set.
    UpdateProfileCheck();
    return TRUE;
}

void CSaveOptDlgLUM::UpdateProfileCheck() {
    CWnd* check = GetDlgItem(kLUMEmbedProfile);
    if (!check) return;
    // Version 7 is entry 4 and loses the profile; version 8 is entry 5 and may have one. Going
    // back to a later version enables the box but leaves it unchecked.
    if (m_versionIndex < kFirstProfileEntry) {
        check->EnableWindow(FALSE);
        CheckDlgButton(kLUMEmbedProfile, BST_UNCHECKED);
        m_embedProfile = 0;
    } else {
        check->EnableWindow(TRUE);
    }
}

void CSaveOptDlgLUM::OnVersionChange() {
    m_versionIndex = m_versionCombo.GetCurSel();
    // With no selection the last entry is taken; an empty combo leaves -1, which also turns the
    // profile off.
    if (m_versionIndex < 0 && m_versionCombo.GetCount() > 0) m_versionIndex = m_versionCombo.GetCount() - 1;
    UpdateProfileCheck();
}

void CSaveOptDlgLUM::OnEmbedProfile() { m_embedProfile = ReadCheck(kLUMEmbedProfile); }

CErrorAutoThrow GetSaveOptionsLUM(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgLUM>(p); }
