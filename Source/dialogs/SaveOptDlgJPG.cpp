// The JPG save-option dialog: quality slider, encoding and subsampling
// combos filled from the file-formats library, EXIF and profile checks, and
// the extra button when the caller allows it.
#include "DialogIds.h"
#include "SaveOptionDialogs.h"
#include "dialogs/SaveOptionRunners.h"
#include "ColorSpec.h"

using namespace encfield;
using namespace dlgid;

namespace {
// Translates the JPG fields of a save record into control states and back. LoadFields fills the
// members before any window exists, OnInitDialog shows them, and the handlers keep most of them
// current while the user works. StoreFields runs just after OK, so a cancelled dialog leaves the
// record as it was. The encoding decides which other controls are usable, and ApplyEncoding
// applies that both at the start and after each change.
constexpr Pair kVariantIn[] = {{70, 0}, {71, 1}, {72, 2}}, kVariantOut[] = {{0, 70}, {2, 72}};
// The last argument of each Map is the fallback. A record value of 72 loads as entry 2 and is
// stored as 72 again, while entry 1 has no pair in the outgoing table and so becomes 71.
constexpr Mapping kVariantMap{kVariant, Map(kVariantIn, 0), Map(kVariantOut, 71)};
constexpr Mapping kExifMap{kExif, Map(kZeroIsZero, 1), Map(kZeroIsZero, 1)};
constexpr Mapping kSubsamplingMap{kChromaSubSampling, Copy(), Copy()};

// The order matters: the position of a string is the combo index kept in m_encoding, which
// kVariantMap and ApplyEncoding rely on.
constexpr UINT kEncodingStrings[] = {85, 86, 87};
// The index goes into the record unchanged through kSubsamplingMap, so moving a string would
// change what is saved.
constexpr UINT kSubsamplingStrings[] = {73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84};
}  // namespace

BEGIN_MESSAGE_MAP(CSaveOptDlgJPG, CSaveOptDlg)
    ON_CBN_SELCHANGE(kJPGSubsampling, OnSubsamplingChange)
    ON_CBN_SELCHANGE(kJPGEncoding, OnEncodingChange)
    ON_BN_CLICKED(kJPGEmbedProfile, OnEmbedProfile)
    ON_EN_CHANGE(kQualityEdit, OnQualityChange)
    ON_EN_KILLFOCUS(kQualityEdit, OnQualityKillFocus)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CSaveOptDlgJPG::CSaveOptDlgJPG() : CSaveOptDlg(kJPG) {}

void CSaveOptDlgJPG::LoadFields(const SEncodeParms* rec) {
    kVariantMap.Load(rec, m_encoding);
    kQualityMap.Load(rec, m_quality);
    kExifMap.Load(rec, m_exif);
    kSubsamplingMap.Load(rec, m_subsampling);
    kEmbedMap.Load(rec, m_embedProfile);
}

void CSaveOptDlgJPG::StoreFields(SEncodeParms* rec) {
    kVariantMap.Store(rec, m_encoding);
    kQualityMap.Store(rec, m_quality);
    kExifMap.Store(rec, m_exif);
    kSubsamplingMap.Store(rec, m_subsampling);
    kEmbedMap.Store(rec, m_embedProfile);
}

void CSaveOptDlgJPG::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kQualityEdit, m_qualityEdit);
    DDX_Control(pDX, kJPGSubsampling, m_subsamplingCombo);
    DDX_Control(pDX, kJPGEncoding, m_encodingCombo);
    // Tests the member, not the text of the edit, because no DDX_Text reads the quality here;
    // m_qualityControls works on m_quality.
    DDV_MinMaxInt(pDX, m_quality, 1, 99);
    DDX_Check(pDX, kJPGExif, m_exif);
}

BOOL CSaveOptDlgJPG::OnInitDialog() {
    // Must come first: its data exchange attaches the edit and both combos that the lines below
    // use.
    CDialog::OnInitDialog();
    m_qualityControls.SetUp(this, kQualitySlider);
    SetUpExtraButton();

    FillWithFormatLibraryStrings(m_encodingCombo, kEncodingStrings, m_encoding);
    FillWithFormatLibraryStrings(m_subsamplingCombo, kSubsamplingStrings, m_subsampling);

    ShowCheck(kJPGEmbedProfile, m_embedProfile);
    CColorManager* colors = CColorManager::Instance();
    SetDlgItemText(kJPGProfileName, ProfileDisplayName(colors ? colors->GetColorWorkingSpace() : CString()));
    ApplyEncoding();
    // Brings the member to 0 or 1, as ShowCheck shows a check mark for any nonzero value.
    m_embedProfile = ReadCheck(kJPGEmbedProfile);
    return TRUE;
}

void CSaveOptDlgJPG::ApplyEncoding() {
    // Disabling the box does not clear it, so a check mark set earlier is still read on OK.
    if (CWnd* exif = GetDlgItem(kJPGExif)) exif->EnableWindow(m_encoding == 0);
    bool lossy = m_encoding != 2;
    m_qualityControls.Enable(lossy);
    m_subsamplingCombo.EnableWindow(lossy);
}

void CSaveOptDlgJPG::OnSubsamplingChange() {
    int sel = m_subsamplingCombo.GetCurSel();
    // GetCurSel gives -1 when nothing is selected, which counts as the first entry.
    m_subsampling = sel < 0 ? 0 : sel;
}

void CSaveOptDlgJPG::OnEncodingChange() {
    int sel = m_encodingCombo.GetCurSel();
    m_encoding = sel < 0 ? 0 : sel;
    ApplyEncoding();
}

void CSaveOptDlgJPG::OnEmbedProfile() { m_embedProfile = ReadCheck(kJPGEmbedProfile); }

CErrorAutoThrow GetSaveOptionsJPG(SEncodeParms* p, bool allow) { return RunSaveOptions<CSaveOptDlgJPG>(p, allow); }
