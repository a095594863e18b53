// The common controls: buttons, statics, edits, combo and list boxes, list
// views, sliders and tooltips, each working on its window's state.
#include <algorithm>
#include <utility>
#include "WindowState.h"
#include "afxresources.h"

using namespace nexa::ui;

namespace {
Window* Of(const CWnd* w) { return Live(w->m_hWnd); }
// Accepts a null window, so callers can pass the result of Of without a test of their own.
bool ValidIndex(const Window* w, int index) { return w && index >= 0 && index < int(w->items.size()); }
}  // namespace

// --- buttons and statics ----------------------------------------------------
int CButton::GetCheck() const {
    Window* w = Of(this);
    return w ? w->check : 0;
}
void CButton::SetCheck(int check) {
    Window* w = Of(this);
    if (!w) return;
    // Checking a radio button first clears its whole group, then the line below sets this one.
    // Unchecking leaves the others as they are.
    if (ButtonType(w) == BS_AUTORADIOBUTTON && check)
        for (Window* r : RadioGroup(w)) r->check = 0;
    w->check = check;
}
UINT CButton::GetButtonStyle() const {
    Window* w = Of(this);
    return w ? (w->style & BS_TYPEMASK) : 0;
}
HICON CButton::SetIcon(HICON icon) { return CWnd::SetIcon(icon, TRUE); }
HICON CButton::GetIcon() const {
    Window* w = Of(this);
    return w ? w->icon : nullptr;
}
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
    Window* w = Of(this);
    if (!w) return nullptr;
    HBITMAP old = w->bitmap;
    w->bitmap = bitmap;
    return old;
}

void CMFCButton::SetImage(UINT bitmapId, UINT) {
    // The image comes from the current resources; without it the button has none.
    HICON image = bitmapId ? AfxLoadResourceIcon(bitmapId) : nullptr;
    // The id is kept only if the icon loaded, so m_imageId and the icon shown agree; a null icon
    // also removes an earlier image.
    m_imageId = image ? bitmapId : 0;
    SetIcon(image);
}

HICON CStatic::SetIcon(HICON icon) { return CWnd::SetIcon(icon, TRUE); }
HICON CStatic::GetIcon() const {
    Window* w = Of(this);
    return w ? w->icon : nullptr;
}

// --- edits ------------------------------------------------------------------
void CEdit::SetLimitText(UINT max) {
    if (Window* w = Of(this)) w->limit = int(max);
}
UINT CEdit::GetLimitText() const {
    Window* w = Of(this);
    // A stored limit of 0 means no limit and is reported as 0x7FFFFFFE, while 0 is returned for a
    // dead window.
    return w ? (w->limit ? UINT(w->limit) : 0x7FFFFFFEu) : 0;
}
void CEdit::SetSel(int start, int end, BOOL) {
    Window* w = Of(this);
    if (!w) return;
    int n = int(w->text.size());
    // A negative start drops the selection and puts the caret at the end of the text.
    if (start < 0) { w->selStart = w->selEnd = n; return; }
    // A negative or too large end means the end of the text, so (0, -1) on "hello" selects 0 to 5.
    if (end < 0 || end > n) end = n;
    w->selStart = std::min(start, n);
    w->selEnd = end;
    // Keeps the start at or before the end, which readers of the selection rely on: (5, 2) is
    // stored as 2 to 5.
    if (w->selStart > w->selEnd) std::swap(w->selStart, w->selEnd);
}
void CEdit::GetSel(int& start, int& end) const {
    Window* w = Of(this);
    start = w ? w->selStart : 0;
    end = w ? w->selEnd : 0;
}
DWORD CEdit::GetSel() const {
    int s, e;
    GetSel(s, e);
    // The start goes in the low word and the end in the high word, so 2 to 5 gives 0x00050002.
    // Positions beyond 16 bits need the other overload.
    return DWORD(MAKELONG(s, e));
}
void CEdit::ReplaceSel(LPCWSTR text, BOOL) {
    Window* w = Of(this);
    if (!w) return;
    std::u16string insert(text ? text : u"");
    // A number edit drops everything but digits from the new text, so "1a2" goes in as "12".
    if (w->style & ES_NUMBER)
        insert.erase(std::remove_if(insert.begin(), insert.end(), [](char16_t c) { return c < u'0' || c > u'9'; }), insert.end());
    std::u16string t = w->text;
    // The text may have become shorter since the selection was stored, so both ends are brought
    // back inside it, with the end not before the start.
    int s = std::clamp(w->selStart, 0, int(t.size())), e = std::clamp(w->selEnd, s, int(t.size()));
    t.erase(size_t(s), size_t(e - s));
    // The limit is applied after the selection is removed. With limit 5 and "cd" selected in
    // "abcd", "ab" remains and "wxyz" is cut to "wxy". Text already at the limit takes nothing.
    if (w->limit > 0 && int(t.size() + insert.size()) > w->limit)
        insert.resize(size_t(std::max(0, w->limit - int(t.size()))));
    t.insert(size_t(s), insert);
    w->text = t;
    // The caret lands just after what was really inserted, which may be shorter than what was
    // passed.
    w->selStart = w->selEnd = s + int(insert.size());
    // Comes last, so a handler reads the new text and selection.
    Notify(w, EN_CHANGE);
}

// --- combo and list boxes ---------------------------------------------------
namespace {
int Add(CWnd* c, int index, LPCWSTR text) {
    Window* w = Of(c);
    return w ? InsertItem(w, index, text ? text : u"") : -1;
}
// Returns the number of items left, or -1 for a bad index. A negative int passed as UINT turns
// negative again in the cast and is refused.
int Delete(CWnd* c, UINT index) {
    Window* w = Of(c);
    if (!ValidIndex(w, int(index))) return -1;
    w->items.erase(w->items.begin() + index);
    // The selection stays on its item: with item 3 selected, deleting item 1 moves it to 2, and
    // deleting item 3 itself leaves -1.
    if (w->curSel == int(index)) w->curSel = -1;
    else if (w->curSel > int(index)) --w->curSel;
    return int(w->items.size());
}
void Reset(CWnd* c) {
    if (Window* w = Of(c)) { w->items.clear(); w->curSel = -1; }
}
int Count(const CWnd* c) {
    Window* w = Of(c);
    return w ? int(w->items.size()) : -1;
}
int CurSel(const CWnd* c) {
    Window* w = Of(c);
    return w ? w->curSel : -1;
}
int SetSel(CWnd* c, int index) {
    Window* w = Of(c);
    if (!w) return -1;
    // Any index outside the list clears the selection, and the result is then -1, whether clearing
    // was meant or not.
    w->curSel = ValidIndex(w, index) ? index : -1;
    // A combo box shows its selected item, so its own text follows the selection and becomes empty
    // without one.
    if (w->kind == Kind::ComboBox) w->text = w->curSel >= 0 ? w->items[size_t(w->curSel)].text : std::u16string();
    return ValidIndex(w, index) ? index : -1;
}
// Returns the text length, so 0 is a valid item with empty text and -1 a bad index.
int Text(const CWnd* c, int index, CString& out) {
    Window* w = Of(c);
    if (!ValidIndex(w, index)) { out.Empty(); return -1; }
    out = CString(std::u16string_view(w->items[size_t(index)].text));
    return out.GetLength();
}
int TextLen(const CWnd* c, int index) {
    Window* w = Of(c);
    return ValidIndex(w, index) ? int(w->items[size_t(index)].text.size()) : -1;
}
int Find(const CWnd* c, int startAfter, LPCWSTR text, bool exact) {
    Window* w = Of(c);
    return w && text ? FindItem(w, startAfter, text, exact) : -1;
}
// The -1 for a bad index looks the same as an item whose data is -1, so check the index first
// where that matters.
DWORD_PTR Data(const CWnd* c, int index) {
    Window* w = Of(c);
    return ValidIndex(w, index) ? w->items[size_t(index)].data : DWORD_PTR(-1);
}
int SetData(CWnd* c, int index, DWORD_PTR data) {
    Window* w = Of(c);
    if (!ValidIndex(w, index)) return -1;
    w->items[size_t(index)].data = data;
    return 0;
}

// An explicit position is kept even in a sorted list.
int InsertUnsorted(CWnd* list, int index, LPCWSTR text, DWORD sortStyle) {
    Window* w = Of(list);
    // An index equal to the count is allowed and adds at the end; anything larger is refused
    // rather than clamped.
    if (!w || index > int(w->items.size())) return -1;
    DWORD saved = w->style;
    // The sort style is taken off for this one insertion only and put back below, so later
    // additions are sorted as before.
    w->style &= ~sortStyle;
    int at = Add(list, index, text);
    w->style = saved;
    return at;
}
}  // namespace

int CComboBox::AddString(LPCWSTR text) { return Add(this, -1, text); }
int CComboBox::InsertString(int index, LPCWSTR text) { return InsertUnsorted(this, index, text, CBS_SORT); }
int CComboBox::DeleteString(UINT index) { return Delete(this, index); }
// The combo box also holds the text of its selection, which Reset does not touch, so it is cleared
// separately.
void CComboBox::ResetContent() { Reset(this); if (Window* w = Of(this)) w->text.clear(); }
int CComboBox::GetCount() const { return Count(this); }
int CComboBox::GetCurSel() const { return CurSel(this); }
int CComboBox::SetCurSel(int index) { return SetSel(this, index); }
int CComboBox::GetLBText(int index, CString& text) const { return Text(this, index, text); }
int CComboBox::GetLBTextLen(int index) const { return TextLen(this, index); }
int CComboBox::FindString(int startAfter, LPCWSTR text) const { return Find(this, startAfter, text, false); }
int CComboBox::FindStringExact(int startAfter, LPCWSTR text) const { return Find(this, startAfter, text, true); }
// If nothing matches, the current selection stays as it was and -1 is returned.
int CComboBox::SelectString(int startAfter, LPCWSTR text) {
    int i = FindString(startAfter, text);
    return i >= 0 ? SetCurSel(i) : -1;
}
DWORD_PTR CComboBox::GetItemData(int index) const { return Data(this, index); }
int CComboBox::SetItemData(int index, DWORD_PTR data) { return SetData(this, index, data); }

int CListBox::AddString(LPCWSTR text) { return Add(this, -1, text); }
int CListBox::InsertString(int index, LPCWSTR text) { return InsertUnsorted(this, index, text, LBS_SORT); }
int CListBox::DeleteString(UINT index) { return Delete(this, index); }
void CListBox::ResetContent() { Reset(this); }
int CListBox::GetCount() const { return Count(this); }
int CListBox::GetCurSel() const { return CurSel(this); }
int CListBox::SetCurSel(int index) { return SetSel(this, index); }
int CListBox::GetText(int index, CString& text) const { return Text(this, index, text); }
int CListBox::GetTextLen(int index) const { return TextLen(this, index); }
int CListBox::FindString(int startAfter, LPCWSTR text) const { return Find(this, startAfter, text, false); }
int CListBox::FindStringExact(int startAfter, LPCWSTR text) const { return Find(this, startAfter, text, true); }
DWORD_PTR CListBox::GetItemData(int index) const { return Data(this, index); }
int CListBox::SetItemData(int index, DWORD_PTR data) { return SetData(this, index, data); }

// --- list views -------------------------------------------------------------
int CListCtrl::InsertColumn(int index, LPCWSTR heading, int, int width) {
    Window* w = Of(this);
    if (!w) return -1;
    // An index out of range goes to the nearest end instead of failing, and the position really
    // used is returned.
    index = std::clamp(index, 0, int(w->columns.size()));
    w->columns.insert(w->columns.begin() + index, heading ? heading : u"");
    // The heading is already in, so the widths are first brought to the old column count. The
    // insertion below then leaves both vectors equally long, with matching positions.
    w->columnWidths.resize(w->columns.size() - 1);
    w->columnWidths.insert(w->columnWidths.begin() + index, std::max(0, width));
    return index;
}
BOOL CListCtrl::SetColumnWidth(int column, int width) {
    Window* w = Of(this);
    if (!w || column < 0 || column >= int(w->columnWidths.size())) return FALSE;
    w->columnWidths[size_t(column)] = std::max(0, width);
    return TRUE;
}
int CListCtrl::GetColumnWidth(int column) const {
    Window* w = Of(this);
    return w && column >= 0 && column < int(w->columnWidths.size()) ? w->columnWidths[size_t(column)] : 0;
}
DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    Window* w = Of(this);
    if (!w) return 0;
    const DWORD old = w->extendedStyle;
    w->extendedStyle = style;
    return old;
}
DWORD CListCtrl::GetExtendedStyle() const {
    Window* w = Of(this);
    return w ? w->extendedStyle : 0;
}
int CListCtrl::InsertItem(int index, LPCWSTR text) {
    Window* w = Of(this);
    if (!w) return -1;
    // Unlike the list box insertion, this clamps: a negative index goes to the front and a large
    // one to the end.
    index = std::clamp(index, 0, int(w->items.size()));
    Item item;
    item.text = text ? text : u"";
    w->items.insert(w->items.begin() + index, std::move(item));
    return index;
}
BOOL CListCtrl::SetItemText(int item, int subItem, LPCWSTR text) {
    Window* w = Of(this);
    if (!ValidIndex(w, item) || subItem < 0) return FALSE;
    Item& it = w->items[size_t(item)];
    if (subItem == 0) { it.text = text ? text : u""; return TRUE; }
    // Subitem 0 is the item's own text, so subitem n lies at n - 1. Setting subitem 3 on an item
    // without any makes three slots, the first two empty.
    if (int(it.subItems.size()) < subItem) it.subItems.resize(size_t(subItem));
    it.subItems[size_t(subItem - 1)] = text ? text : u"";
    return TRUE;
}
CString CListCtrl::GetItemText(int item, int subItem) const {
    Window* w = Of(this);
    if (!ValidIndex(w, item) || subItem < 0) return CString();
    const Item& it = w->items[size_t(item)];
    if (subItem == 0) return CString(std::u16string_view(it.text));
    // A subitem that was never set reads as empty text, since the vector grows only as far as
    // needed.
    return subItem <= int(it.subItems.size()) ? CString(std::u16string_view(it.subItems[size_t(subItem - 1)])) : CString();
}
int CListCtrl::GetItemCount() const { return std::max(0, Count(this)); }
// Deleting the last item leaves a count of 0, which is still success, so only -1 counts as
// failure.
BOOL CListCtrl::DeleteItem(int item) { return Delete(this, UINT(item)) >= 0; }
BOOL CListCtrl::DeleteAllItems() { Reset(this); return TRUE; }
BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) { return SetData(this, item, data) == 0; }
// Gives 0 for a bad index, where the combo and list boxes give -1.
DWORD_PTR CListCtrl::GetItemData(int item) const { Window* w = Of(this); return ValidIndex(w, item) ? w->items[size_t(item)].data : 0; }
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    Window* w = Of(this);
    if (!ValidIndex(w, item)) return FALSE;
    UINT& s = w->items[size_t(item)].state;
    // Only the bits in mask change: state 5 with new state 2 and mask 3 keeps the 4 and takes the
    // 2, giving 6.
    s = (s & ~mask) | (state & mask);
    return TRUE;
}
UINT CListCtrl::GetItemState(int item, UINT mask) const {
    Window* w = Of(this);
    return ValidIndex(w, item) ? (w->items[size_t(item)].state & mask) : 0;
}
// The search begins after start, so -1 begins at the first item and passing each result back walks
// the list. Without LVNI_SELECTED, every item counts.
int CListCtrl::GetNextItem(int start, int flags) const {
    Window* w = Of(this);
    if (!w) return -1;
    for (int i = std::max(0, start + 1); i < int(w->items.size()); ++i)
        if (!(flags & LVNI_SELECTED) || (w->items[size_t(i)].state & LVIS_SELECTED)) return i;
    return -1;
}

// --- sliders ----------------------------------------------------------------
namespace {
// The upper bound is never below the lower one, as std::clamp requires. With a minimum of 10 and a
// maximum of 5, the position becomes 10.
void ClampPos(Window* w) { w->pos = std::clamp(w->pos, w->rangeMin, std::max(w->rangeMin, w->rangeMax)); }
}  // namespace
void CSliderCtrl::SetRange(int min, int max, BOOL) {
    // Both limits are in place before the position is clamped, so it is not held to a half-changed
    // range.
    if (Window* w = Of(this)) { w->rangeMin = min; w->rangeMax = max; ClampPos(w); }
}
void CSliderCtrl::SetRangeMin(int min, BOOL) { if (Window* w = Of(this)) { w->rangeMin = min; ClampPos(w); } }
void CSliderCtrl::SetRangeMax(int max, BOOL) { if (Window* w = Of(this)) { w->rangeMax = max; ClampPos(w); } }
int CSliderCtrl::GetRangeMin() const { Window* w = Of(this); return w ? w->rangeMin : 0; }
int CSliderCtrl::GetRangeMax() const { Window* w = Of(this); return w ? w->rangeMax : 0; }
void CSliderCtrl::SetPos(int pos) { if (Window* w = Of(this)) { w->pos = pos; ClampPos(w); } }
int CSliderCtrl::GetPos() const { Window* w = Of(this); return w ? w->pos : 0; }
void CSliderCtrl::SetTicFreq(int freq) { if (Window* w = Of(this)) w->ticFreq = freq; }
int CSliderCtrl::GetTicFreq() const { Window* w = Of(this); return w ? w->ticFreq : 0; }
int CSliderCtrl::SetPageSize(int size) {
    Window* w = Of(this);
    // std::exchange stores the new size and hands back the old one.
    return w ? std::exchange(w->pageSize, size) : 0;
}
int CSliderCtrl::GetPageSize() const { Window* w = Of(this); return w ? w->pageSize : 0; }
int CSliderCtrl::SetLineSize(int size) {
    Window* w = Of(this);
    return w ? std::exchange(w->lineSize, size) : 0;
}
int CSliderCtrl::GetLineSize() const { Window* w = Of(this); return w ? w->lineSize : 0; }
CWnd* CSliderCtrl::SetBuddy(CWnd* buddy, BOOL) {
    Window* w = Of(this);
    if (!w) return nullptr;
    // Looked up before the buddy is replaced, because the caller gets the previous one.
    CWnd* old = CWnd::FromHandle(H(w->buddy));
    w->buddy = buddy ? Live(buddy->m_hWnd) : nullptr;
    return old;
}
CWnd* CSliderCtrl::GetBuddy(BOOL) const {
    Window* w = Of(this);
    return w ? CWnd::FromHandle(H(w->buddy)) : nullptr;
}

// --- tooltips -----------------------------------------------------------------
BOOL CToolTipCtrl::Create(CWnd* parent, DWORD) { return parent && parent->IsWindow(); }
// The text is stored in the control's own window, not in the tooltip object, so each control has
// one text and a second call replaces it.
BOOL CToolTipCtrl::AddTool(CWnd* control, LPCWSTR text) {
    Window* w = control ? Of(control) : nullptr;
    if (!w) return FALSE;
    w->toolTip = text ? text : u"";
    return TRUE;
}
