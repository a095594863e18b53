// The TIFF save-option dialog: compression and colour model, and the
// profile that goes with the model (working space for RGB, CMYK profile).
#include "DialogIds.h"
#include "SaveOptionDialogs.h"
#include "dialogs/SaveOptionRunners.h"
#include "ColorSpec.h"

using namespace encfield;
using namespace dlgid;

namespace {
// Offers compression and colour model for TIFF files and shows the name of the profile that fits
// the model. The radio choices reach their members through data exchange on OK, while the profile
// check is copied at each click. Both model buttons call ShowProfileName, so the name follows the
// selection at once.
constexpr Pair kCompressionIn[] = {{3, 0}, {6, 1}, {10, 2}, {8, 3}, {1, 4}},
               kCompressionOut[] = {{0, 3}, {1, 6}, {2, 10}, {3, 8}};
constexpr Pair kPlanesIn[] = {{1, 0}, {2, 1}}, kPlanesOut[] = {{0, 1}};
// Choice 4 has no outgoing pair and is stored as the fallback 1, the value it was loaded from.
constexpr Mapping kCompressionMap{kCompression, Map(kCompressionIn, 0), Map(kCompressionOut, 1)};
// Model 0 is stored as 1 and model 1 as the fallback 2.
constexpr Mapping kPlanesMap{kPlanes, Map(kPlanesIn, 0), Map(kPlanesOut, 2)};
}  // namespace

BEGIN_MESSAGE_MAP(CSaveOptDlgTIF, CSaveOptDlg)
    ON_BN_CLICKED(kTIFColorModel, ShowProfileName)
    ON_BN_CLICKED(kTIFCmyk, ShowProfileName)
    ON_BN_CLICKED(kTIFEmbedProfile, OnEmbedProfile)
END_MESSAGE_MAP()

CSaveOptDlgTIF::CSaveOptDlgTIF() : CSaveOptDlg(kTIF) {}

void CSaveOptDlgTIF::LoadFields(const SEncodeParms* rec) {
    kCompressionMap.Load(rec, m_compression);
    kPlanesMap.Load(rec, m_colorModel);
    kEmbedMap.Load(rec, m_embedProfile);
}

void CSaveOptDlgTIF::StoreFields(SEncodeParms* rec) {
    kCompressionMap.Store(rec, m_compression);
    kPlanesMap.Store(rec, m_colorModel);
    kEmbedMap.Store(rec, m_embedProfile);
}

void CSaveOptDlgTIF::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, kTIFCompression, m_compression);
    DDX_Radio(pDX, kTIFColorModel, m_colorModel);
}

BOOL CSaveOptDlgTIF::OnInitDialog() {
    CDialog::OnInitDialog();
    ShowCheck(kTIFEmbedProfile, m_embedProfile);
    // Needs the radio buttons already set, which the data exchange in CDialog::OnInitDialog has
    // done.
    ShowProfileName();
    m_embedProfile = ReadCheck(kTIFEmbedProfile);
    return TRUE;
}

void CSaveOptDlgTIF::ShowProfileName() {
    CColorManager* colors = CColorManager::Instance();
    // Stays empty when there is no colour manager or neither model is selected.
    CString name;
    // Asks the buttons and not m_colorModel, which still holds the old choice until OK.
    if (colors && IsDlgButtonChecked(kTIFColorModel)) name = colors->GetColorWorkingSpace();
    else if (colors && IsDlgButtonChecked(kTIFCmyk)) name = colors->GetCMYKProfile();
    SetDlgItemText(kTIFProfileName, ProfileDisplayName(name));
}

void CSaveOptDlgTIF::OnEmbedProfile() { m_embedProfile = ReadCheck(kTIFEmbedProfile); }

CErrorAutoThrow GetSaveOptionsTIF(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgTIF>(p); }
