// Dialog data exchange and validation. A failed exchange has already shown
// its message; Fail puts the focus on the control at fault and abandons the
// exchange, so UpdateData answers FALSE and the dialog stays open.
#include <limits>
#include "WindowState.h"
#include "afxdriver.h"

using namespace nexa::ui;

namespace {

const char16_t* DefaultText(UINT id) {
    switch (id) {
    case AFX_IDP_PARSE_INT: return u"Please enter an integer.";
    case AFX_IDP_PARSE_INT_RANGE: return u"Please enter an integer between %1 and %2.";
    case AFX_IDP_PARSE_STRING_SIZE: return u"Please enter no more than %1 characters.";
    default: return u"";
    }
}

// The stand-in's own message, with %1 and %2 filled in.
std::u16string Message(UINT id, const std::u16string& a = {}, const std::u16string& b = {}) {
    CString loaded;
    // A string resource comes first; the built-in text serves only when loading fails.
    std::u16string t = loaded.LoadString(id) ? loaded.Str() : std::u16string(DefaultText(id));
    for (auto [key, value] : {std::pair{u"%1", &a}, std::pair{u"%2", &b}}) {
        auto at = t.find(key);
        // Only the first occurrence of each mark is filled, so limits 1 and 10 give "between 1 and
        // 10".
        if (at != std::u16string::npos) t.replace(at, 2, *value);
    }
    return t;
}

std::u16string Num(long long v) { return nexa::Utf8ToUtf16(std::to_string(v)); }

void Show(UINT id, const std::u16string& text) {
    AfxMessageBoxRecord box;
    box.text = text;
    box.stringId = id;
    box.flags = MB_OK | MB_ICONEXCLAMATION;
    AskMessageBox(box);
}

// Signed decimal with surrounding spaces, as the exchange reads numbers.
bool ParseInt(const std::u16string& text, long long lo, long long hi, long long& out) {
    // Spaces and tabs are trimmed by moving both ends inwards, so " -42 " yields -42. The caller's
    // out is written only on success.
    size_t i = 0, n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    while (n > i && (text[n - 1] == u' ' || text[n - 1] == u'\t')) --n;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    // Blank text or a lone sign is not a number.
    if (i >= n) return false;
    long long v = 0;
    for (; i < n; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return false;
        v = v * 10 + (text[i] - u'0');
        // The cap lies well above any 32-bit value and stops long input before v can overflow; the
        // real limits are tested afterwards.
        if (v > (1ll << 40)) return false;
    }
    v = negative ? -v : v;
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

HWND CDataExchange::PrepareCtrl(int id) {
    Window* w = Child(Live(m_pDlgWnd->m_hWnd), UINT(id));
    if (!w) {
        // Fail throws, so the lines below run only with a control that was found.
        AfxReportDialogFailure(u"data exchange with a missing control " + Num(id));
        Fail();
    }
    m_lastControl = H(w);
    // Cleared for every control, so Fail does not select text in one that is no edit;
    // PrepareEditCtrl sets it again afterwards.
    m_lastIsEdit = false;
    return m_lastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND h = PrepareCtrl(id);
    m_lastIsEdit = true;
    return h;
}

// Never returns: the exception unwinds DoDataExchange up to UpdateData. The focus moves only while
// saving and only if the last prepared control is still alive.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && Live(m_lastControl)) {
        Window* w = W(m_lastControl);
        SetFocusWindow(w);
        // Selects the whole text, so that typing replaces the bad entry.
        if (m_lastIsEdit) { w->selStart = 0; w->selEnd = int(w->text.size()); }
    }
    throw CUserException();
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    // An attached control is not prepared again, so a later failure keeps
    // the focus where it was rather than moving it to this control.
    if (control.m_hWnd) return;
    HWND h = pDX->PrepareCtrl(id);
    // Fails when the window already belongs to another object, since Attach allows just one.
    if (!control.SubclassWindow(h)) {
        AfxReportDialogFailure(u"control " + Num(id) + u" is already attached");
        pDX->Fail();
    }
}

namespace {
template <class T>
void ExchangeInteger(CDataExchange* pDX, int id, T& value) {
    Window* w = W(pDX->PrepareEditCtrl(id));
    if (pDX->m_bSaveAndValidate) {
        long long v;
        // The limits of T set the range, so "-1" passes for an int but not for a UINT.
        if (!ParseInt(w->text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v)) {
            Show(AFX_IDP_PARSE_INT, Message(AFX_IDP_PARSE_INT));
            pDX->Fail();
        }
        // Reached only after a good parse, so a failed exchange leaves the old value alone.
        value = T(v);
    } else {
        SetText(w, Num(value));
    }
}
}  // namespace

void DDX_Text(CDataExchange* pDX, int id, int& value) { ExchangeInteger(pDX, id, value); }
void DDX_Text(CDataExchange* pDX, int id, UINT& value) { ExchangeInteger(pDX, id, value); }

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    Window* w = W(pDX->PrepareEditCtrl(id));
    if (pDX->m_bSaveAndValidate) value = CString(std::u16string_view(w->text));
    else SetText(w, value.View());
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    Window* w = W(pDX->PrepareCtrl(id));
    if (pDX->m_bSaveAndValidate) value = w->check;
    else w->check = (value >= 0 && value <= 2) ? value : 0;
}

// The value is a position in the button's group, not a control id: the third button is 2. Saving
// gives -1 when none is checked, and loading -1 clears them all.
void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    Window* first = W(pDX->PrepareCtrl(id));
    std::vector<Window*> group = RadioGroup(first);
    if (pDX->m_bSaveAndValidate) value = -1;
    for (size_t i = 0; i < group.size(); ++i) {
        if (pDX->m_bSaveAndValidate) {
            // The test for a negative value keeps the first checked button.
            if (group[i]->check && value < 0) value = int(i);
        } else {
            group[i]->check = int(i) == value;
        }
    }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    Window* w = W(pDX->PrepareCtrl(id));
    if (pDX->m_bSaveAndValidate) index = w->curSel;
    else w->curSel = (index >= 0 && index < int(w->items.size())) ? index : -1;
}

// Call it right after the DDX_Text of the same field: Fail puts the focus on the control prepared
// last. Both limits are allowed values, and loading is not checked.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int min, int max) {
    if (!pDX->m_bSaveAndValidate || (value >= min && value <= max)) return;
    Show(AFX_IDP_PARSE_INT_RANGE, Message(AFX_IDP_PARSE_INT_RANGE, Num(min), Num(max)));
    pDX->Fail();
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int max) {
    if (pDX->m_bSaveAndValidate) {
        // A text of exactly max characters still passes.
        if (value.GetLength() <= max) return;
        Show(AFX_IDP_PARSE_STRING_SIZE, Message(AFX_IDP_PARSE_STRING_SIZE, Num(max)));
        pDX->Fail();
    }
}
