// The headless window system under the module's dialogs: windows and the
// controls of a dialog template, CDialog with its modal loop, dialog data
// exchange, fonts, icons and message boxes. No pixels are drawn; a dialog's
// own logic runs for real and a driver (afxdriver.h) plays the user.
#pragma once
#include <string>
#include <vector>
#include "afxcmd.h"
#include "afxstr.h"
#include "winfont.h"


// ---------------------------------------------------------------------------
// Dialog templates: what the language resource data holds for one dialog.
struct DLGITEMTEMPLATEDATA {
    UINT id = 0;
    std::u16string className;  // "Button", "Edit", "Static", "ComboBox", "ListBox", "SysListView32", "msctls_trackbar32"
    DWORD style = 0;           // WS_GROUP starts a radio group; WS_DISABLED, WS_VISIBLE as in Win32
    std::u16string text;
    RECT rect{};
    int textLimit = 0;         // edits: 0 means no limit
};

struct DLGTEMPLATEDATA {
    UINT id = 0;
    std::u16string caption;
    RECT rect{};
    std::vector<DLGITEMTEMPLATEDATA> items;
};

// Templates come from the current resource handle; a missing template makes
// DoModal answer -1.
BOOL AfxLoadDialogTemplate(UINT id, DLGTEMPLATEDATA& out);
// Templates registered here win over the loader (tests, hosts without resources).
void AfxRegisterDialogTemplate(const DLGTEMPLATEDATA& tpl);
void AfxUnregisterDialogTemplate(UINT id);

// ---------------------------------------------------------------------------
class CFont {
public:
    CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    ~CFont();
    BOOL CreateFontIndirect(const LOGFONTW* lf);
    BOOL CreatePointFont(int pointSizeTimes10, LPCWSTR face);
    BOOL DeleteObject();
    int GetLogFont(LOGFONTW* lf) const;
    HFONT GetSafeHandle() const { return m_hObject; }
    operator HFONT() const { return m_hObject; }
    // A lasting wrapper for a font handle (the one a window reports).
    static CFont* FromHandle(HFONT font);

private:
    HFONT m_hObject = nullptr;
    bool m_owned = false;
};

class CDataExchange;
HWND GetDlgItem(HWND dialog, int id);

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }

    // The object attached to a window, or a wrapper that lives as long as the window.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);
    BOOL Attach(HWND hwnd);
    HWND Detach();
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow() { return Detach(); }

    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    CWnd* GetOwner() const { return GetParent(); }
    BOOL IsWindow() const;

    void SetWindowText(LPCWSTR text);
    void GetWindowText(CString& text) const;
    int GetWindowText(LPWSTR buffer, int max) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int id, LPCWSTR text);
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;

    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    HICON SetIcon(HICON icon, BOOL big);
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    void Invalidate(BOOL erase = TRUE) {}
    void UpdateWindow() {}
    // The headless screen is each dialog's client area: controls keep their
    // rectangles in their dialog's client coordinates, so a control's window
    // rectangle needs no change.
    void ScreenToClient(LPRECT) const {}
    BOOL EnableToolTips(BOOL enable = TRUE) { return enable; }
    CWnd* SetFocus();
    static CWnd* GetFocus();
    void GotoDlgCtrl(CWnd* control) { if (control) control->SetFocus(); }
    virtual BOOL DestroyWindow();

    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId) const;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);

    virtual void DoDataExchange(CDataExchange* pDX) {}
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // A control's own notification, seen by the control object before its
    // parent gets the WM_COMMAND (the reflected form).
    virtual void OnChildNotify(UINT code) {}
    // Default handling of messages no map entry took.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    void OnDestroy() {}
    void OnPaint() {}
    void OnClose();
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) {}
    void OnSize(UINT type, int cx, int cy) {}

    DECLARE_MESSAGE_MAP()
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    void EndDialog(int result);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT GetTemplateId() const { return m_nIDTemplate; }
    bool IsEnded() const { return m_bEnded; }
    // Tells one modal run from another (a dialog object may run again).
    uint64_t GetModalSerial() const { return m_modalSerial; }
    CWnd* m_pParentWnd = nullptr;
    UINT m_nIDHelp = 0;

protected:
    UINT m_nIDTemplate = 0;

private:
    bool CreateFromTemplate(const DLGTEMPLATEDATA& tpl);
    void RunModalLoop();
    void PumpPosted();
    void DestroyAll();
    int m_nModalResult = -1;
    bool m_bEnded = false;
    uint64_t m_modalSerial = 0;
    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// Controls.
class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetButtonStyle() const;
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
    HBITMAP SetBitmap(HBITMAP bitmap);
};

class CMFCButton : public CButton {
public:
    // Gives the button an image of the current resource module; 0 clears it.
    void SetImage(UINT bitmapId, UINT hotId = 0);
    UINT GetImageId() const { return m_imageId; }

private:
    UINT m_imageId = 0;
};

class CStatic : public CWnd {
public:
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
};

class CEdit : public CWnd {
public:
    void SetLimitText(UINT max);
    void LimitText(int max = 0) { SetLimitText(UINT(max)); }
    UINT GetLimitText() const;
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
    void Clear() { ReplaceSel(u""); }
    int LineScroll(int lines, int chars = 0) { return TRUE; }
};

class CScrollBar : public CWnd {};

class CComboBox : public CWnd {
public:
    int AddString(LPCWSTR text);
    int InsertString(int index, LPCWSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    int FindString(int startAfter, LPCWSTR text) const;
    int FindStringExact(int startAfter, LPCWSTR text) const;
    int SelectString(int startAfter, LPCWSTR text);
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
};

class CListBox : public CWnd {
public:
    int AddString(LPCWSTR text);
    int InsertString(int index, LPCWSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int FindString(int startAfter, LPCWSTR text) const;
    int FindStringExact(int startAfter, LPCWSTR text) const;
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
};

class CListCtrl : public CWnd {
public:
    int InsertColumn(int index, LPCWSTR heading, int format = 0, int width = -1);
    BOOL SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    DWORD SetExtendedStyle(DWORD style);
    DWORD GetExtendedStyle() const;
    int InsertItem(int index, LPCWSTR text);
    BOOL SetItemText(int item, int subItem, LPCWSTR text);
    CString GetItemText(int item, int subItem) const;
    int GetItemCount() const;
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    int GetNextItem(int start, int flags) const;
};

class CSliderCtrl : public CWnd {
public:
    void SetRange(int min, int max, BOOL redraw = FALSE);
    void SetRangeMin(int min, BOOL redraw = FALSE);
    void SetRangeMax(int max, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int pos);
    int GetPos() const;
    void SetTicFreq(int freq);
    int GetTicFreq() const;
    int SetPageSize(int size);
    int GetPageSize() const;
    int SetLineSize(int size);
    int GetLineSize() const;
    CWnd* SetBuddy(CWnd* buddy, BOOL location = TRUE);
    CWnd* GetBuddy(BOOL location = TRUE) const;
};

class CToolTipCtrl : public CWnd {
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL AddTool(CWnd* control, LPCWSTR text);
    void Activate(BOOL active) {}
};

class CPaintDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC();
    HDC m_hDC = nullptr;

private:
    CWnd* m_wnd;
};

// A short-lived view of a dialog's control as a control class, without
// attaching an object to it (the control keeps its own object, if any).
template <class T>
class CDlgItem final {
public:
    CDlgItem(const CWnd* parent, int id) { m_control.m_hWnd = ::GetDlgItem(parent->m_hWnd, id); }
    ~CDlgItem() { m_control.m_hWnd = nullptr; }
    CDlgItem(const CDlgItem&) = delete;
    CDlgItem& operator=(const CDlgItem&) = delete;
    T* operator->() { return &m_control; }
    T& operator*() { return m_control; }
    explicit operator bool() const { return m_control.m_hWnd != nullptr; }

private:
    T m_control;
};

// ---------------------------------------------------------------------------
// Dialog data exchange.
class CUserException {
public:
    virtual ~CUserException() = default;
};

class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Puts the focus on the last prepared control and abandons the exchange.
    [[noreturn]] void Fail();

private:
    HWND m_lastControl = nullptr;
    bool m_lastIsEdit = false;
};

void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Text(CDataExchange* pDX, int id, CString& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int min, int max);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int max);

// String IDs of the data-exchange messages (their texts are the stand-in's own).
#define AFX_IDP_PARSE_INT 0xF110u
#define AFX_IDP_PARSE_INT_RANGE 0xF111u
#define AFX_IDP_PARSE_STRING_SIZE 0xF112u

// ---------------------------------------------------------------------------
// Free functions of the window system.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = (UINT)-1);
BOOL IsWindow(HWND hwnd);
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL EnableWindow(HWND hwnd, BOOL enable);
HWND GetDlgItem(HWND dialog, int id);
