// The duplicate report dialog: its rows, the clipboard copy, the layout on
// resizing and the copy button's tooltip.
#include "cache/dialogs/CacheDuplicatesDlg.h"
#include <algorithm>
#include <cstring>
#include "afxdriver.h"
#include "dialogs/DialogResources.h"
#include "winclip.h"

namespace {

// Shows name and path pairs in a two-column list, copies them as text and keeps the layout in step
// with the window. OnInitDialog fills the list in the order of the pairs, so a row number is also
// an index into them, which SelectedText depends on. It also records the opening geometry, from
// which OnSize computes each later layout and OnSizing takes the smallest window size. WindowProc
// passes sizing and tooltip messages on by hand; the copy button and WM_SIZE come through the
// message map.
constexpr UINT kIcon = 200;
constexpr int kNameColumnPercent = 30;

CString Loaded(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

BEGIN_MESSAGE_MAP(CCacheDuplicatesDlg, CDialog)
    ON_BN_CLICKED(CCacheDuplicatesDlg::kCopyButton, OnCopy)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CCacheDuplicatesDlg::CCacheDuplicatesDlg(const Pairs* pairs, const CString& title, CWnd* parent)
    : CDialog(IDD, parent), m_pairs(pairs), m_title(title) {}

void CCacheDuplicatesDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kButton, m_button);
    DDX_Control(pDX, kFirstText, m_firstText);
    DDX_Control(pDX, kSecondText, m_secondText);
    DDX_Control(pDX, kThirdText, m_thirdText);
    DDX_Control(pDX, IDCANCEL, m_cancel);
    DDX_Control(pDX, kCopyButton, m_copy);
    DDX_Control(pDX, kList, m_list);
}

RECT CCacheDuplicatesDlg::ControlRect(int id) const {
    // Stays all zero when the control does not exist. Otherwise the rectangle is in client
    // coordinates, as MoveWindow expects for a child window.
    RECT r{};
    if (CWnd* control = GetDlgItem(id)) {
        control->GetWindowRect(&r);
        ScreenToClient(&r);
    }
    return r;
}

BOOL CCacheDuplicatesDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches m_list to its window; the list cannot be
    // used before it.
    CDialog::OnInitDialog();
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, Loaded(kNameHeading), LVCFMT_LEFT);
    m_list.InsertColumn(1, Loaded(kPathHeading), LVCFMT_LEFT);
    int row = 0;
    for (const auto& [name, path] : *m_pairs) {
        const int item = m_list.InsertItem(row++, name);
        m_list.SetItemText(item, 1, path);
    }
    RECT listClient{};
    m_list.GetClientRect(&listClient);
    const int nameWidth = Width(listClient) * kNameColumnPercent / 100;
    m_list.SetColumnWidth(0, nameWidth);
    // The second column takes the remainder, not 70 percent, so rounding leaves no gap: a client
    // width of 333 gives 99 and 234. OnSize tests for this exact sum.
    m_list.SetColumnWidth(1, Width(listClient) - nameWidth);

    // These rectangles must be taken before the user can resize the window, since they are the
    // base for each later layout.
    GetWindowRect(&m_initialWindow);
    GetClientRect(&m_initialClient);
    m_initialList = ControlRect(kList);
    for (size_t i = 0; i < kMoved; ++i) m_initialMoved[i] = ControlRect(kMovedControls[i]);

    SetWindowText(m_title);
    {
        CDialogResourceScope images(u"NexaXUI");
        // The resource handle is asked for while the scope above is alive, so the icon load has to
        // stay inside these braces.
        SetIcon(LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kIcon)), TRUE);
    }
    EnableToolTips(TRUE);
    return TRUE;
}

CString CCacheDuplicatesDlg::SelectedText() {
    CString text;
    const auto append = [&](size_t row) {
        if (row >= m_pairs->size()) return;
        text += (*m_pairs)[row].first;
        text += u"\t";
        text += (*m_pairs)[row].second;
        text += u"\r\n";
    };
    int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
    // With nothing selected the whole report is copied, one line per pair with a tab between name
    // and path.
    if (selected < 0) {
        for (size_t row = 0; row < m_pairs->size(); ++row) append(row);
    } else {
        for (; selected >= 0; selected = m_list.GetNextItem(selected, LVNI_SELECTED)) append(size_t(selected));
    }
    return text;
}

void CCacheDuplicatesDlg::OnCopy() {
    const CString text = SelectedText();
    // Counts the terminating null that CF_UNICODETEXT needs: 10 characters take 22 bytes. An empty
    // text still gives a valid block of 2 bytes.
    const SIZE_T bytes = (SIZE_T(text.GetLength()) + 1) * sizeof(WCHAR);
    bool opened = false;
    HGLOBAL block = nullptr;
    bool handedOver = false;
    if (OpenClipboard(m_hWnd)) {
        opened = true;
        if (EmptyClipboard()) block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, bytes);
        if (void* locked = block ? GlobalLock(block) : nullptr) {
            std::memcpy(locked, text.GetString(), bytes);
            GlobalUnlock(block);
            // After a successful call the system owns the block, and it must not be freed here. If
            // the call fails the block is still ours and is released below.
            handedOver = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        }
    }
    if (!handedOver) {
        // Closed before the message box, which would otherwise keep the clipboard from other
        // programs until the user answers.
        if (opened) CloseClipboard();
        opened = false;
        if (block) GlobalFree(block);
        AfxMessageBox(kNoClipboard, MB_OK);
    }
    if (opened) CloseClipboard();
}

void CCacheDuplicatesDlg::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (!m_list.m_hWnd) return;  // before the dialog opened
    // Measured from the opening size, not the last one, so rounding does not add up over many
    // steps. Growing from 400 by 300 to 500 by 360 gives dx 100 and dy 60: the list grows by both,
    // and the other controls move 50 right and 60 down.
    const int dx = cx - Width(m_initialClient), dy = cy - Height(m_initialClient);
    if (dx < 0 || dy < 0) return;
    RECT listClient{};
    m_list.GetClientRect(&listClient);
    // Must be asked before the list is resized. If the user has dragged the columns to another
    // total width, their widths are left alone.
    const bool columnsFill = m_list.GetColumnWidth(0) + m_list.GetColumnWidth(1) == Width(listClient);
    m_list.MoveWindow(m_initialList.left, m_initialList.top, Width(m_initialList) + dx, Height(m_initialList) + dy,
                      FALSE);
    if (columnsFill) {
        m_list.GetClientRect(&listClient);
        m_list.SetColumnWidth(1, Width(listClient) - m_list.GetColumnWidth(0));
    }
    for (size_t i = 0; i < kMoved; ++i) {
        CWnd* control = GetDlgItem(kMovedControls[i]);
        if (!control) continue;
        const RECT& r = m_initialMoved[i];
        control->MoveWindow(r.left + dx / 2, r.top + dy, Width(r), Height(r), FALSE);
    }
    // The moves above do not repaint, so the dialog is drawn once, with everything in place.
    if (IsWindowVisible()) {
        Invalidate(TRUE);
        UpdateWindow();
    }
}

void CCacheDuplicatesDlg::OnSizing(UINT edge, RECT* proposed) {
    if (!proposed) return;
    const int minWidth = Width(m_initialWindow), minHeight = Height(m_initialWindow);
    if (Width(*proposed) < minWidth) {
        // The edge being dragged gives way and the opposite one stays. With a minimum of 400 and a
        // right edge at 600, a left edge dragged to 300 is put back to 200.
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) proposed->left = proposed->right - minWidth;
        if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT)
            proposed->right = proposed->left + minWidth;
    }
    if (Height(*proposed) < minHeight) {
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) proposed->top = proposed->bottom - minHeight;
        if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT)
            proposed->bottom = proposed->top + minHeight;
    }
}

BOOL CCacheDuplicatesDlg::OnToolTipText(NMHDR* notification) {
    auto* tip = reinterpret_cast<TOOLTIPTEXTW*>(notification);
    UINT_PTR id = notification->idFrom;
    // With this flag idFrom holds a window handle, not a control number, and has to be translated
    // before the comparison.
    if (tip->uFlags & TTF_IDISHWND) {
        CWnd* control = CWnd::FromHandle(reinterpret_cast<HWND>(id));
        id = control ? UINT_PTR(control->GetDlgCtrlID()) : 0;
    }
    if (id != UINT_PTR(kCopyButton)) return FALSE;
    const CString text = Loaded(kCopyTip);
    // Cut to leave room for the null. The text goes into the notification's own buffer because the
    // local string is gone when the tooltip reads it.
    const size_t length = std::min<size_t>(size_t(text.GetLength()), sizeof tip->szText / sizeof(WCHAR) - 1);
    std::memcpy(tip->szText, text.GetString(), length * sizeof(WCHAR));
    tip->szText[length] = 0;
    tip->lpszText = tip->szText;
    return TRUE;
}

// Sizing and notifications have no entries in the message maps here.
LRESULT CCacheDuplicatesDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZING) {
        OnSizing(UINT(wParam), reinterpret_cast<RECT*>(lParam));
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        auto* notification = reinterpret_cast<NMHDR*>(lParam);
        if (notification && notification->code == TTN_NEEDTEXTW) return OnToolTipText(notification);
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
