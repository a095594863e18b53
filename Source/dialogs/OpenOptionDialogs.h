// The open-side dialogs the module's readers show: the missing-font
// replacement and the drop-file helper.
#pragma once
#include "NexaControls.h"
#include "afxdlg.h"

// Asks which installed face replaces a missing one. The caller sets the
// missing face, a sample text and the font-list language before DoModal;
// after any end but IDCANCEL, GetReplaceFontChoice gives the answer.
class CReplaceFontDlg final : public CDialog {
public:
    CReplaceFontDlg();
    CString m_missingFace;
    CString m_sampleText;
    CCustComboBox m_fontCombo;
    int m_attached = 0;
    int m_language = 0;

    // Runs with the module's language resources current and their lock held.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

// Runs one short modal loop: closes itself (IDCANCEL) right after its first paint.
class CDropFileDummyDlg final : public CDialog {
public:
    explicit CDropFileDummyDlg(CWnd* parent);
    // Runs with the module's language resources current and their lock held.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

private:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};
