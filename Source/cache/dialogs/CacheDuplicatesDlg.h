// The duplicate report: resources whose names a listing shows only once,
// with their paths, a button that copies them to the clipboard, and a
// layout that grows with the dialog but never below its opening size.
#pragma once
#include <utility>
#include <vector>
#include "afxdlg.h"

class CCacheDuplicatesDlg : public CDialog {
public:
    using Pairs = std::vector<std::pair<CString, CString>>;
    enum { IDD = 21439 };
    enum EControl : int {
        kButton = 21288,
        kFirstText = 21289,
        kSecondText = 21290,
        kThirdText = 21291,
        kCopyButton = 21286,
        kList = 21287,
    };
    enum EString : UINT { kNameHeading = 21440, kPathHeading = 21441, kNoClipboard = 21443, kCopyTip = 21459 };

    // `pairs` is sorted and without repeats; it belongs to the caller.
    CCacheDuplicatesDlg(const Pairs* pairs, const CString& title, CWnd* parent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnCopy();
    void OnSize(UINT type, int cx, int cy);
    void OnSizing(UINT edge, RECT* proposed);
    BOOL OnToolTipText(NMHDR* notification);

    // The text the copy button puts on the clipboard for the current selection.
    CString SelectedText();

private:
    // The controls that move with the dialog's lower right, in one table.
    static constexpr int kMovedControls[] = {IDCANCEL, kCopyButton, kButton, kFirstText, kSecondText, kThirdText};
    static constexpr size_t kMoved = sizeof kMovedControls / sizeof kMovedControls[0];

    RECT ControlRect(int id) const;

    const Pairs* m_pairs;
    CButton m_button;
    CStatic m_firstText;
    CStatic m_secondText;
    CStatic m_thirdText;
    CButton m_cancel;
    CButton m_copy;
    CListCtrl m_list;
    RECT m_initialWindow{};
    RECT m_initialClient{};
    RECT m_initialList{};
    RECT m_initialMoved[kMoved]{};
    CString m_title;

    DECLARE_MESSAGE_MAP()
};
