// The missing-font dialog and the module-wide memory of its answer: the
// replacement face and whether it serves every further missing face.
#include "DialogIds.h"
#include "DialogResources.h"
#include "dialogs/OpenOptionDialogs.h"
#include "dialogs/SaveOptionRunners.h"

using namespace dlgid;

namespace {
struct RememberedFont {
    bool useForAll = false;
    CString face;
    int reserved = 0;
};
RememberedFont& Remembered() {
    static RememberedFont remembered;
    return remembered;
}
}  // namespace

void GetReplaceFontChoice(bool* useForAll, CString& face, int* reserved) {
    if (useForAll) *useForAll = Remembered().useForAll;
    face = Remembered().face;
    if (reserved) *reserved = Remembered().reserved;
}

void ResetReplaceFontChoice() { Remembered() = RememberedFont{}; }

BEGIN_MESSAGE_MAP(CReplaceFontDlg, CDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CReplaceFontDlg::CReplaceFontDlg() : CDialog(kReplaceFont) {}

INT_PTR CReplaceFontDlg::DoModal() {
    CDialogResourceScope scope;
    return CDialog::DoModal();
}

BOOL CReplaceFontDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* icon = GetDlgItem(kFontIcon)) icon->SetIcon(LoadIconW(nullptr, IDI_EXCLAMATION), TRUE);
    SetDlgItemText(kFontMissingName, m_missingFace);
    SetDlgItemText(kFontSample, m_sampleText);
    // OnDestroy undoes this attachment and sets the flag back to 0, so the same object can be run
    // again.
    if (m_attached == 0) {
        m_fontCombo.AttachToControl(kFontCombo, this);
        m_fontCombo.SetCurrentLanguage(m_language);
        m_attached = 1;
    }
    // Without Arial in the list the search gives -1, and SetCurSel(-1) leaves nothing selected.
    m_fontCombo.SetCurSel(m_fontCombo.FindStringExact(-1, u"Arial"));
    CheckDlgButton(kFontUseForAll, BST_UNCHECKED);
    return FALSE;
}

void CReplaceFontDlg::OnOK() {
    // Zeroed first, so a call that fills in no face leaves an empty name for the check below.
    LOGFONTW font{};
    m_fontCombo.GetSelFont(font);
    Remembered().face = font.lfFaceName;
    if (Remembered().face.IsEmpty()) {
        CString text;
        {
            CDialogResourceScope scope;
            text.LoadString(kStrNoFontChosen);
        }
        MessageBox(text, u"Error", MB_ICONERROR);
        m_fontCombo.SetFocus();
        // Skipping CDialog::OnOK keeps the dialog open for another try.
        return;
    }
    Remembered().useForAll = IsDlgButtonChecked(kFontUseForAll) == BST_CHECKED;
    CDialog::OnOK();
}

void CReplaceFontDlg::OnDestroy() {
    if (m_attached) {
        // Emptied and detached while the control's window still exists.
        m_fontCombo.ResetContent();
        m_fontCombo.DetachFromControl();
        m_attached = 0;
    }
    CWnd::OnDestroy();
}
