// Window handles: creation from templates, the window tree, focus,
// notifications and the state rules of buttons, edits and lists.
#include "WindowState.h"
#include <algorithm>
#include <set>

namespace nexa::ui {
namespace {

// Holds the window tree of the headless system and the behaviour of its controls. A handle is the
// address of a Window, and the set of live windows decides whether it may still be used. Create
// adds a window to the set and to its parent, and Destroy takes it out again. Focus changes,
// clicks and text changes pass through Notify, which tells the control's object first and then
// sends WM_COMMAND to the parent. Handlers run inside these calls and may destroy windows.
std::set<Window*>& LiveSet() {
    static std::set<Window*> live;
    return live;
}
Window* g_focus = nullptr;

Kind KindOf(std::u16string_view cls) {
    struct Entry { const char16_t* name; Kind kind; };
    static const Entry table[] = {
        {u"button", Kind::Button},        {u"edit", Kind::Edit},
        {u"static", Kind::Static},        {u"combobox", Kind::ComboBox},
        {u"listbox", Kind::ListBox},      {u"syslistview32", Kind::ListView},
        {u"msctls_trackbar32", Kind::Slider}, {u"scrollbar", Kind::ScrollBar},
        {u"tooltips_class32", Kind::ToolTip},
    };
    std::u16string folded(cls);
    // Class names match without regard to case; the table entries must therefore be in lower case.
    for (auto& c : folded) c = nexa::FoldCase(c);
    for (const auto& e : table)
        if (folded == e.name) return e.kind;
    return Kind::Other;
}

}  // namespace

Window* Live(HWND hwnd) {
    Window* w = W(hwnd);
    // Looks the address up without reading through it, so a handle of a destroyed window can be
    // tested.
    return w && LiveSet().count(w) ? w : nullptr;
}

Window* Create(Window* parent, const DLGITEMTEMPLATEDATA& item) {
    auto* w = new Window;
    w->id = item.id;
    w->className = item.className;
    w->kind = KindOf(item.className);
    w->style = item.style;
    w->text = item.text;
    w->rect = item.rect;
    w->enabled = !(item.style & WS_DISABLED);
    w->visible = true;
    w->limit = item.textLimit;
    w->parent = parent;
    // Controls inherit the dialog's font, so the parent has to exist first.
    w->font = parent ? parent->font : DefaultDialogFont();
    if (parent) parent->children.push_back(w);
    LiveSet().insert(w);
    return w;
}

// Controls are made in template order, and Child and RadioGroup rely on that order.
Window* CreateDialogWindow(const DLGTEMPLATEDATA& tpl) {
    DLGITEMTEMPLATEDATA self;
    self.id = tpl.id;
    self.className = u"#32770";
    self.text = tpl.caption;
    self.rect = tpl.rect;
    Window* dlg = Create(nullptr, self);
    // The dialog class is not in the table of KindOf, so the kind is set by hand; DialogOf depends
    // on it.
    dlg->kind = Kind::Dialog;
    NotePopup(dlg);
    for (const auto& item : tpl.items) Create(dlg, item);
    return dlg;
}

// Takes the children down first, from the back. Each one removes itself from this list, which is
// what ends the loop.
void Destroy(Window* w) {
    if (!Live(H(w))) return;
    while (!w->children.empty()) Destroy(w->children.back());
    if (w->parent) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
    // Clears what still points here, in buddies, focus and window objects, before the memory goes;
    // otherwise they would keep a dangling address.
    for (Window* other : LiveSet())
        if (other->buddy == w) other->buddy = nullptr;
    if (g_focus == w) g_focus = nullptr;
    if (w->attached) w->attached->m_hWnd = nullptr;
    if (w->wrapper) w->wrapper->m_hWnd = nullptr;
    LiveSet().erase(w);
    delete w;
}

Window* Child(Window* dialog, UINT id) {
    if (!dialog) return nullptr;
    // Looks at direct children only, and the first wins if an id occurs twice.
    for (Window* c : dialog->children)
        if (c->id == id) return c;
    return nullptr;
}

Window* DialogOf(Window* w) {
    while (w && w->kind != Kind::Dialog) w = w->parent;
    return w;
}

Window* FocusWindow() { return g_focus; }

void SetFocusWindow(Window* w) {
    if (g_focus == w) return;
    Window* old = g_focus;
    // Set before the notifications, so a handler that asks for the focus sees the new window.
    g_focus = w;
    if (old && old->kind == Kind::Edit) Notify(old, EN_KILLFOCUS);
    if (w && w->kind == Kind::Edit) {
        // Gaining the focus selects the whole text, as tabbing into an edit does.
        w->selStart = 0;
        w->selEnd = int(w->text.size());
        Notify(w, EN_SETFOCUS);
    }
}

void Notify(Window* control, UINT code) {
    // Saved before the object is told, because its handler may destroy the control; after that
    // only the handle may be tested.
    HWND self = H(control);
    if (control->attached) control->attached->OnChildNotify(code);
    if (!Live(self) || !control->parent) return;
    SendMessageW(H(control->parent), WM_COMMAND, MAKELONG(control->id, code), reinterpret_cast<LPARAM>(self));
}

void SetText(Window* w, std::u16string_view text) {
    w->text.assign(text);
    if (w->kind == Kind::Edit) {
        // New text puts the caret at the start. EN_CHANGE is sent even if the text is the same as
        // before.
        w->selStart = w->selEnd = 0;
        Notify(w, EN_CHANGE);
    }
}

// Gives -1 for anything but a button, which matches no button style.
int ButtonType(const Window* w) { return w->kind == Kind::Button ? int(w->style & BS_TYPEMASK) : -1; }
bool IsRadio(const Window* w) { int t = ButtonType(w); return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

std::vector<Window*> RadioGroup(Window* member) {
    std::vector<Window*> group;
    Window* parent = member ? member->parent : nullptr;
    if (!parent) return group;
    auto& list = parent->children;
    auto at = std::find(list.begin(), list.end(), member);
    // Back to the control that starts the group, then forward to the next start.
    auto first = at;
    while (first != list.begin() && !((*first)->style & WS_GROUP)) --first;
    for (auto it = first; it != list.end(); ++it) {
        // WS_GROUP marks the first control of a group, so the next one that carries it belongs to
        // another group. Controls in between that are not radio buttons are passed over.
        if (it != first && ((*it)->style & WS_GROUP)) break;
        if (IsRadio(*it)) group.push_back(*it);
    }
    return group;
}

void ClickButton(Window* b) {
    switch (ButtonType(b)) {
    case BS_AUTOCHECKBOX: b->check = b->check ? 0 : 1; break;
    // Cycles 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: b->check = (b->check + 1) % 3; break;
    case BS_AUTORADIOBUTTON:
        // Checks the clicked button and clears the rest of its group. Buttons without an auto
        // style keep their state and only notify.
        for (Window* r : RadioGroup(b)) r->check = (r == b);
        break;
    default: break;
    }
    // Sent after the change, so the handler reads the new state.
    Notify(b, BN_CLICKED);
}

int FindItem(const Window* w, int startAfter, std::u16string_view text, bool exact) {
    int n = int(w->items.size());
    if (n == 0) return -1;
    // An index out of range means a search from the top.
    int start = (startAfter < -1 || startAfter >= n) ? -1 : startAfter;
    // Wraps round and tries the starting entry last: with three entries and startAfter 1, the
    // order is 2, 0, 1.
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        const auto& t = w->items[size_t(i)].text;
        bool hit = exact ? (t.size() == text.size() && nexa::CompareNoCase(t.c_str(), std::u16string(text).c_str()) == 0)
                         : (t.size() >= text.size() && nexa::CompareNoCase(t.c_str(), std::u16string(text).c_str(), text.size()) == 0);
        if (hit) return i;
    }
    return -1;
}

int InsertItem(Window* w, int index, std::u16string_view text) {
    // A sorted list ignores the given index.
    bool sorted = (w->kind == Kind::ComboBox && (w->style & CBS_SORT)) || (w->kind == Kind::ListBox && (w->style & LBS_SORT));
    int n = int(w->items.size());
    if (index < 0 || index > n) index = n;
    if (sorted) {
        std::u16string t(text);
        index = 0;
        while (index < n && nexa::CompareNoCase(w->items[size_t(index)].text.c_str(), t.c_str()) <= 0) ++index;
    }
    Item item;
    item.text.assign(text);
    w->items.insert(w->items.begin() + index, std::move(item));
    // Keeps the same entry selected: with entry 2 selected, an insertion at 1 moves the selection
    // to 3. No selection, -1, stays as it is.
    if (w->curSel >= index) ++w->curSel;
    return index;
}

HFONT DefaultDialogFont() {
    // Made once and never freed, so the handle stays valid for windows that share it. The size is
    // in tenths of a point, so 80 is 8 points.
    static CFont* font = [] {
        auto* f = new CFont;
        f->CreatePointFont(80, u"Sans");
        return f;
    }();
    return font->GetSafeHandle();
}

}  // namespace nexa::ui

using namespace nexa::ui;

BOOL IsWindow(HWND hwnd) { return Live(hwnd) != nullptr; }

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Live(hwnd);
    if (!w) return 0;
    // Windows without an attached object are served through the wrapper from FromHandle, so every
    // live window has a WindowProc to call.
    CWnd* target = w->attached ? w->attached : CWnd::FromHandle(hwnd);
    return target->WindowProc(message, wParam, lParam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Live(hwnd);
    if (!w) return FALSE;
    // Messages for a dialog and its controls go through the dialog's own
    // queue, which its modal loop empties; others wait in the thread's.
    if (Window* dlg = DialogOf(w)) {
        dlg->posted.push_back({hwnd, message, wParam, lParam});
    } else {
        PostToThread(hwnd, message, wParam, lParam);
    }
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = Live(hwnd);
    if (!w) return FALSE;
    bool wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    // Returns the earlier state, not success: nonzero if the window was disabled before.
    return wasDisabled;
}

HWND GetDlgItem(HWND dialog, int id) { return H(Child(Live(dialog), UINT(id))); }
