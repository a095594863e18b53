// The FPX, HDP and JP2 save-option dialogs: a quality slider with its edit,
// radio groups, and which controls each choice enables.
#include "DialogIds.h"
#include "SaveOptionDialogs.h"
#include "dialogs/SaveOptionRunners.h"

using namespace encfield;
using namespace dlgid;

namespace {
// Each pair is {from, to}: the In tables turn a record value into a button index, the Out tables
// turn the index back. A value that is not listed takes the fallback given as Map's second
// argument below.
constexpr Pair kFPXOut[] = {{0, 2}};
constexpr Pair kHDPIn[] = {{181, 0}}, kHDPOut[] = {{0, 181}};
constexpr Pair kJP2In[] = {{171, 0}}, kJP2Out[] = {{0, 171}};

// A record value of 1 loads as index 1 and anything else as 0; index 0 stores 2 and index 1 stores
// 1. A record holding 0 therefore holds 2 after a load and a store.
constexpr Mapping kFPXCompressionMap{kCompression, Map(kOneIsOne, 0), Map(kFPXOut, 1)};
// 181 loads as index 0 and any other value as 1; index 0 stores 181 and index 1 stores 180.
constexpr Mapping kHDPVariantMap{kVariant, Map(kHDPIn, 1), Map(kHDPOut, 180)};
constexpr Mapping kJP2VariantMap{kVariant, Map(kJP2In, 1), Map(kJP2Out, 170)};
constexpr Mapping kJP2MethodMap{kQualityMethod, Map(kOneIsOne, 0), Map(kOneIsOne, 0)};
constexpr Mapping kJP2CodeStreamMap{kCodeStream, Map(kZeroIsZero, 1), Map(kZeroIsZero, 1)};
// The size is a number and not a choice, so it is copied both ways; the JP2 dialog keeps its lower
// limit itself.
constexpr Mapping kSizeMap{kCompressionSize, Copy(), Copy()};

// An id that the template does not contain is skipped, because GetDlgItem then returns null.
void EnableItem(CWnd* dialog, UINT id, bool enable) {
    if (CWnd* c = dialog->GetDlgItem(int(id))) c->EnableWindow(enable);
}
}  // namespace

// --- FPX ----------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CSaveOptDlgFPX, CSaveOptDlg)
    ON_BN_CLICKED(kFPXCompression, OnCompression)
    ON_BN_CLICKED(kFPXNoCompression, OnNoCompression)
    ON_EN_CHANGE(kQualityEdit, OnQualityChange)
    ON_EN_KILLFOCUS(kQualityEdit, OnQualityKillFocus)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CSaveOptDlgFPX::CSaveOptDlgFPX() : CSaveOptDlg(kFPX) {}

void CSaveOptDlgFPX::LoadFields(const SEncodeParms* rec) {
    kFPXCompressionMap.Load(rec, m_compression);
    kQualityMap.Load(rec, m_quality);
}

void CSaveOptDlgFPX::StoreFields(SEncodeParms* rec) {
    kFPXCompressionMap.Store(rec, m_compression);
    kQualityMap.Store(rec, m_quality);
}

// No DDX line moves the quality number, so the range check tests the member as the edit handlers
// left it. When saving, a failed check throws out of the exchange and the radio index after it is
// not read.
void CSaveOptDlgFPX::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kQualityEdit, m_qualityEdit);
    DDV_MinMaxInt(pDX, m_quality, 1, 99);
    DDX_Radio(pDX, kFPXCompression, m_compression);
}

BOOL CSaveOptDlgFPX::OnInitDialog() {
    CDialog::OnInitDialog();
    // Has to follow CDialog::OnInitDialog, whose UpdateData(FALSE) attaches m_qualityEdit to its
    // window through DDX_Control.
    m_qualityControls.SetUp(this, kQualitySlider);
    // Index 0 is the kFPXCompression button, the one choice for which quality matters.
    m_qualityControls.Enable(m_compression == 0);
    return TRUE;
}

// --- HDP ----------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CSaveOptDlgHDP, CSaveOptDlg)
    ON_BN_CLICKED(kHDPVariant, OnFirstVariant)
    ON_BN_CLICKED(kHDPVariant2, OnSecondVariant)
    ON_EN_CHANGE(kHDPQualityEdit, OnQualityChange)
    ON_EN_KILLFOCUS(kHDPQualityEdit, OnQualityKillFocus)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CSaveOptDlgHDP::CSaveOptDlgHDP() : CSaveOptDlg(kHDP) {}

void CSaveOptDlgHDP::LoadFields(const SEncodeParms* rec) {
    kHDPVariantMap.Load(rec, m_variant);
    kQualityMap.Load(rec, m_quality);
}

void CSaveOptDlgHDP::StoreFields(SEncodeParms* rec) {
    kHDPVariantMap.Store(rec, m_variant);
    kQualityMap.Store(rec, m_quality);
}

void CSaveOptDlgHDP::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kHDPQualityEdit, m_qualityEdit);
    DDV_MinMaxInt(pDX, m_quality, 1, 99);
    DDX_Radio(pDX, kHDPVariant, m_variant);
}

BOOL CSaveOptDlgHDP::OnInitDialog() {
    CDialog::OnInitDialog();
    // Comes before EnableQuality because it brings the quality into 1 to 99, which the range check
    // in that method's UpdateData(TRUE) demands.
    m_qualityControls.SetUp(this, kHDPSlider);
    EnableQuality(m_variant != 0);
    return TRUE;
}

// Reads the controls back into the members first, then switches the edit, the slider and the extra
// items together. A record variant of 181 loads as index 0, so the dialog opens with all of them
// disabled.
void CSaveOptDlgHDP::EnableQuality(bool enable) {
    UpdateData(TRUE);
    EnableItem(this, kHDPQualityEdit, enable);
    EnableItem(this, kHDPSlider, enable);
    for (UINT id : kHDPQualityExtras) EnableItem(this, id, enable);
}

// --- JP2 ----------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CSaveOptDlgJP2, CSaveOptDlg)
    ON_BN_CLICKED(kJP2Variant, OnFirstVariant)
    ON_BN_CLICKED(kJP2Variant2, OnMethodOrVariant)
    ON_BN_CLICKED(kJP2Method, OnMethodOrVariant)
    ON_BN_CLICKED(kJP2Method2, OnMethodOrVariant)
    ON_EN_CHANGE(kJP2QualityEdit, OnQualityChange)
    ON_EN_KILLFOCUS(kJP2QualityEdit, OnQualityKillFocus)
    ON_EN_CHANGE(kJP2SizeEdit, OnSizeChange)
    ON_EN_KILLFOCUS(kJP2SizeEdit, OnSizeKillFocus)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CSaveOptDlgJP2::CSaveOptDlgJP2() : CSaveOptDlg(kJP2) {}

void CSaveOptDlgJP2::LoadFields(const SEncodeParms* rec) {
    kJP2CodeStreamMap.Load(rec, m_codeStream);
    kJP2VariantMap.Load(rec, m_variant);
    kJP2MethodMap.Load(rec, m_method);
    kQualityMap.Load(rec, m_quality);
    kSizeMap.Load(rec, m_size);
}

// Writes every field, also those whose controls are disabled: the size goes into the record even
// when the quality method is chosen.
void CSaveOptDlgJP2::StoreFields(SEncodeParms* rec) {
    kJP2CodeStreamMap.Store(rec, m_codeStream);
    kJP2VariantMap.Store(rec, m_variant);
    kJP2MethodMap.Store(rec, m_method);
    kQualityMap.Store(rec, m_quality);
    kSizeMap.Store(rec, m_size);
}

void CSaveOptDlgJP2::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kJP2QualityEdit, m_qualityEdit);
    DDX_Control(pDX, kJP2SizeEdit, m_sizeEdit);
    DDV_MinMaxInt(pDX, m_quality, 1, 99);
    // The upper bound is the largest int, so in effect the check only refuses sizes below 1.
    DDV_MinMaxInt(pDX, m_size, 1, 2147483647);
    DDX_Radio(pDX, kJP2Variant, m_variant);
    DDX_Radio(pDX, kJP2Method, m_method);
    DDX_Check(pDX, kJP2CodeStream, m_codeStream);
}

void CSaveOptDlgJP2::ShowSize() {
    CString text;
    text.Format(u"%d", m_size);
    m_sizeEdit.SetWindowText(text);
}

BOOL CSaveOptDlgJP2::OnInitDialog() {
    CDialog::OnInitDialog();
    m_qualityControls.SetUp(this, kJP2Slider);
    // A size below 1 must be raised before EnableControls, whose UpdateData(TRUE) would otherwise
    // fail the range check and show a message while the dialog opens.
    if (m_size < 1) m_size = 1;
    ShowSize();
    EnableControls(m_variant != 0);
    return TRUE;
}

void CSaveOptDlgJP2::EnableControls(bool enable) {
    // The click has changed only the button, so m_method must be refreshed before it is tested
    // below.
    UpdateData(TRUE);
    EnableItem(this, kJP2Method, enable);
    EnableItem(this, kJP2Method2, enable);
    // Quality and size exclude each other. With the second variant and method 1 the size edit is
    // on and the quality items are off; with method 0 it is the reverse; with the first variant
    // both are off.
    bool quality = enable && m_method != 1;
    EnableItem(this, kJP2QualityEdit, quality);
    EnableItem(this, kJP2Slider, quality);
    for (UINT id : kJP2QualityExtras) EnableItem(this, id, quality);
    EnableItem(this, kJP2SizeEdit, enable && m_method == 1);
}

// Follows each keystroke without correcting it, so the user can clear the edit and type anew;
// empty text gives 0 until the focus leaves.
void CSaveOptDlgJP2::OnSizeChange() {
    CString text;
    m_sizeEdit.GetWindowText(text);
    m_size = _wtoi(text);
}

// Reads the edit again and raises anything below 1. An emptied edit gives 0, which becomes 1 and
// is shown; a valid size leaves the text alone.
void CSaveOptDlgJP2::OnSizeKillFocus() {
    OnSizeChange();
    if (m_size < 1) {
        m_size = 1;
        ShowSize();
    }
}

CErrorAutoThrow GetSaveOptionsFPX(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgFPX>(p); }
CErrorAutoThrow GetSaveOptionsHDP(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgHDP>(p); }
CErrorAutoThrow GetSaveOptionsJP2(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgJP2>(p); }
