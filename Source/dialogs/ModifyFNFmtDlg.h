// CModifyFNFmtDlg: the file-name template editor with its live preview.
#pragma once
#include "DialogIds.h"
#include "afxdlg.h"

// A forward declaration is enough here, because the header only holds a pointer to the class.
class CFileNmFmt;

// The item data of both token lists.
struct SFNFmtToken {
    CString text;
    CString parameter;
    uint32_t kind;
};

class CModifyFNFmtDlg final : public CDialog {
public:
    explicit CModifyFNFmtDlg(CWnd* parent);
    // Null until something assigns it; the constructor takes only the parent window.
    CFileNmFmt* m_pFormatter = nullptr;
    CString m_template;
    int m_dashState = 0;
    CMFCButton m_upButton;
    CMFCButton m_downButton;

    // Returns the member and not the state of a control, so the answer can still be read once the
    // dialog window is gone.
    int GetDashState() const { return m_dashState; }
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void FillAvailableTokens();
    void AddTokenItem(CListBox& list, int index, const SFNFmtToken& token);
    SFNFmtToken* SelectedToken();
    void ShowItemEditors();
    void UpdateMoveButtons();
    void UpdatePreview();
    CString BuildTemplate();
    void FreeItems(UINT listId);
    void MoveSelected(int delta);
    void ReadDashState();

    void OnAdd();
    void OnRemove();
    // Up and down share one routine and differ only in the sign they pass.
    void OnUp() { MoveSelected(-1); }
    void OnDown() { MoveSelected(+1); }
    void OnTemplateSelChange() { ShowItemEditors(); }
    // Date, time and case changes run through one handler, which tells them apart by the combo's
    // control id.
    void OnDateChange() { OnOptionChange(dlgid::kDateCombo); }
    void OnTimeChange() { OnOptionChange(dlgid::kTimeCombo); }
    void OnCaseChange() { OnOptionChange(dlgid::kCaseCombo); }
    void OnOptionChange(UINT comboId);
    void OnTextChange();
    void OnCounterChange();
    void OnDashClicked();
    void OnHelpButton();
    void OnDestroy();

    CFont* m_parentFont = nullptr;
    DECLARE_MESSAGE_MAP()
};
