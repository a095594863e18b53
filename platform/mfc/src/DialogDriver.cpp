// The driver seat: the session a driver acts through, the scripted driver,
// the journal and message boxes answered by the driver or the default button.
#include <algorithm>
#include "WindowState.h"
#include "afxdriver.h"
#include "NexaErrorCodes.h"

using namespace nexa::ui;

namespace {
// Stands in for the user of dialogs and message boxes. A message box call becomes a record,
// AskMessageBox takes its answer from the installed driver or from the default button, and the
// finished record goes into the journal. A scripted driver plays queued steps, each acting on a
// dialog through a CDialogSession, which checks a control, moves the focus, changes state and
// sends the notifications a real user would cause. Those notifications run the dialog's handlers
// inside the call, and a handler may destroy the dialog, so handles are tested with Live again
// before the window is used further.
IDialogDriver* g_driver = nullptr;

std::u16string Num(long long v) { return nexa::Utf8ToUtf16(std::to_string(v)); }

// The button a message box's Enter key gives.
int DefaultAnswer(UINT flags) {
    // Rows follow the numeric order of the MB_ type values, from MB_OK to MB_RETRYCANCEL, and
    // columns are the first, second and third button. Types with fewer buttons repeat the last
    // one, so a default beyond the end still gives a button the box has.
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},          {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL},     {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    UINT type = flags & MB_TYPEMASK;
    // Types beyond the table count as a plain OK box, which matches the default case of
    // MessageBoxOffers.
    if (type >= std::size(buttons)) type = 0;
    // MB_DEFBUTTON2 is 0x100, so the shift gives column 1: with MB_YESNO (row 4) the answer is
    // IDNO. The cap at 2 keeps a fourth default button inside the row.
    UINT def = std::min<UINT>((flags & MB_DEFMASK) >> 8, 2);
    return buttons[type][def];
}

}  // namespace

namespace nexa::ui {
// Must agree with the button table in DefaultAnswer: a new box type needs an entry in both.
bool MessageBoxOffers(UINT flags, int answer) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
    case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
    case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO: return answer == IDYES || answer == IDNO;
    case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
    default: return answer == IDOK;
    }
}

// Zero means "no answer", both when no driver is installed and when the driver declines, and leads
// to the default button.
int AskMessageBox(AfxMessageBoxRecord& box) {
    int answer = g_driver ? g_driver->AnswerMessageBox(box) : 0;
    if (answer != 0 && !MessageBoxOffers(box.flags, answer)) {
        AfxReportDialogFailure(u"a message box was answered with a button it does not have: " + Num(answer));
        // An impossible answer is noted as a failure and then dropped, so the caller still gets a
        // button that its box has.
        answer = 0;
    }
    box.answer = answer ? answer : DefaultAnswer(box.flags);
    // Recorded only after the answer is set, so the journal entry holds the button that was really
    // returned.
    AfxGetDialogJournal().messageBoxes.push_back(box);
    return box.answer;
}
}  // namespace nexa::ui

// Only the pointer is kept, so the driver must outlive its use here. Passing null goes back to
// default buttons.
void AfxSetDialogDriver(IDialogDriver* driver) { g_driver = driver; }
IDialogDriver* AfxGetDialogDriver() { return g_driver; }

// Built on first use, so message boxes raised during static initialisation find a journal too.
AfxDialogJournal& AfxGetDialogJournal() {
    static AfxDialogJournal journal;
    return journal;
}

void AfxReportDialogFailure(std::u16string_view what) {
    AfxGetDialogJournal().failures.emplace_back(what);
    OutputDebugStringW((u"dialog: " + std::u16string(what) + u"\n").c_str());
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    AfxMessageBoxRecord box;
    box.text = text ? text : u"";
    // A null caption gives "Error", as the Windows call does.
    box.caption = caption ? caption : u"Error";
    box.flags = type;
    return AskMessageBox(box);
}

// The error library's boxes are message boxes of this driver too.
namespace {
int ErrorMessageBox(LPCWSTR text, LPCWSTR caption, UINT flags) { return MessageBoxW(nullptr, text, caption, flags); }
// The initialiser runs for its side effect: it registers the function, and the comma operator then
// yields a value to store. The variable itself is never read.
[[maybe_unused]] const bool g_errorBoxesInstalled = (QiroSetMessageBox(&ErrorMessageBox), true);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
    AfxMessageBoxRecord box;
    box.text = text ? text : u"";
    box.flags = type;
    return AskMessageBox(box);
}

int AfxMessageBox(UINT stringId, UINT type, UINT) {
    AfxMessageBoxRecord box;
    CString loaded;
    // If the string cannot be loaded the text stays as it was, but the id is still recorded, so
    // the journal shows which message was asked for.
    if (loaded.LoadString(stringId)) box.text = loaded.Str();
    box.stringId = stringId;
    box.flags = type;
    return AskMessageBox(box);
}

// ---------------------------------------------------------------------------
CScriptedDialogDriver& CScriptedDialogDriver::Then(StepFn step) {
    // Steps run in the order they were added, one for each call of Step. Returning the driver lets
    // calls be chained.
    m_steps.push_back(std::move(step));
    return *this;
}

// Answers form a queue of their own, used up by message boxes and independent of the steps. A
// queued 0 asks for the default button of that box.
CScriptedDialogDriver& CScriptedDialogDriver::Answer(int button) {
    m_answers.push_back(button);
    return *this;
}

// False tells the caller that the script has run out.
bool CScriptedDialogDriver::Step(CDialogSession& session) {
    if (m_next >= m_steps.size()) return false;
    // The step may run a nested dialog that takes further steps.
    StepFn step = m_steps[m_next++];
    // The index has already moved on and the step is a local copy, so a nested call to Step takes
    // the following one and may even add steps.
    step(session);
    return true;
}

int CScriptedDialogDriver::AnswerMessageBox(const AfxMessageBoxRecord&) {
    // Once the answers are used up, 0 leaves the remaining boxes to their default buttons.
    return m_nextAnswer < m_answers.size() ? m_answers[m_nextAnswer++] : 0;
}

// ---------------------------------------------------------------------------
HWND CDialogSession::Usable(UINT id, const char* action) {
    // The common gate for user actions: gives the handle of a control a user could operate, or
    // reports why not and returns null. The action text only serves the failure message.
    Window* w = Child(Live(m_dialog.m_hWnd), id);
    const char16_t* why = !w ? u"missing" : !w->visible ? u"hidden" : !w->enabled ? u"disabled" : nullptr;
    // Comes last so that it overrides the other reasons: on an ended dialog the state of the
    // control no longer matters.
    if (m_dialog.IsEnded()) why = u"on a closed dialog";
    if (why) {
        AfxReportDialogFailure(nexa::Utf8ToUtf16(action) + u" control " + Num(id) + u": " + why);
        return nullptr;
    }
    return H(w);
}

bool CDialogSession::Click(UINT id) {
    HWND h = Usable(id, "click");
    if (!h) return false;
    Window* w = W(h);
    // Pressing a button moves the focus first, so an edit being left sends EN_KILLFOCUS before
    // BN_CLICKED arrives. A group box takes no focus.
    if (w->kind == Kind::Button && ButtonType(w) != BS_GROUPBOX) SetFocusWindow(w);
    // The focus change may have run a handler that closed the dialog. The user's action did
    // happen, so this still counts as success.
    if (!Live(h)) return true;
    if (w->kind == Kind::Button) ClickButton(w);
    return true;
}

// Types at the caret like a keyboard: into the current selection if the edit has the focus,
// otherwise after the existing text.
bool CDialogSession::Type(UINT id, std::u16string_view text) {
    HWND h = Usable(id, "type into");
    if (!h || W(h)->kind != Kind::Edit) return false;
    if (FocusWindow() != W(h)) {
        SetFocusWindow(W(h));
        if (!Live(h)) return true;
        // Gaining the focus selects the whole text, which typing would then overwrite. Moving the
        // caret to the end makes "ab" plus "c" give "abc".
        W(h)->selStart = W(h)->selEnd = int(W(h)->text.size());
    }
    CDlgItem<CEdit> edit(&m_dialog, int(id));
    edit->ReplaceSel(std::u16string(text).c_str());
    return true;
}

bool CDialogSession::Replace(UINT id, std::u16string_view text) {
    HWND h = Usable(id, "type into");
    if (!h || W(h)->kind != Kind::Edit) return false;
    SetFocusWindow(W(h));
    if (!Live(h)) return true;
    // Selects everything explicitly, because SetFocusWindow does nothing when the edit already has
    // the focus and the old selection would remain.
    W(h)->selStart = 0;
    W(h)->selEnd = int(W(h)->text.size());
    CDlgItem<CEdit> edit(&m_dialog, int(id));
    edit->ReplaceSel(std::u16string(text).c_str());
    return true;
}

bool CDialogSession::Focus(UINT id) {
    HWND h = Usable(id, "focus");
    if (!h) return false;
    SetFocusWindow(W(h));
    return true;
}

// Picks an entry by its zero-based index, as a user would from the list. An index outside the list
// is reported and changes nothing.
bool CDialogSession::Choose(UINT id, int index) {
    HWND h = Usable(id, "choose in");
    if (!h) return false;
    Window* w = W(h);
    if ((w->kind != Kind::ComboBox && w->kind != Kind::ListBox) || index < 0 || index >= int(w->items.size())) {
        AfxReportDialogFailure(u"choose entry " + Num(index) + u" of control " + Num(id) + u": no such entry");
        return false;
    }
    SetFocusWindow(w);
    if (!Live(h)) return true;
    w->curSel = index;
    if (w->kind == Kind::ComboBox) {
        // The text is updated before the notification, so a CBN_SELCHANGE handler reads the new
        // entry.
        w->text = w->items[size_t(index)].text;
        Notify(w, CBN_SELCHANGE);
        if (Live(h)) Notify(w, CBN_CLOSEUP);
    } else {
        Notify(w, LBN_SELCHANGE);
    }
    return true;
}

bool CDialogSession::ChooseText(UINT id, std::u16string_view text) {
    Window* w = Child(Live(m_dialog.m_hWnd), id);
    // Ignores case but needs the whole text to match. A missing control keeps -1 and goes on to
    // Choose, where Usable reports it as missing.
    int index = w ? FindItem(w, -1, text, true) : -1;
    if (w && index < 0) {
        AfxReportDialogFailure(u"choose \"" + std::u16string(text) + u"\" in control " + Num(id) + u": no such entry");
        return false;
    }
    return Choose(id, index);
}

bool CDialogSession::Scroll(UINT id, int pos) {
    HWND h = Usable(id, "scroll");
    if (!h || W(h)->kind != Kind::Slider) return false;
    Window* w = W(h);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. With a range of 0 to 100, a position of 300 becomes 100.
    w->pos = std::clamp(pos, w->rangeMin, std::max(w->rangeMin, w->rangeMax));
    SetFocusWindow(w);
    HWND dialog = m_dialog.m_hWnd;
    // Mimics a finished drag: the dialog first gets the new position, then the end of the scroll
    // with position 0. The first handler may destroy the slider, hence the check in each round.
    for (UINT code : {UINT(SB_THUMBPOSITION), UINT(SB_ENDSCROLL)}) {
        if (!Live(h)) break;
        SendMessageW(dialog, WM_HSCROLL, MAKELONG(code, code == SB_THUMBPOSITION ? W(h)->pos : 0), reinterpret_cast<LPARAM>(h));
    }
    return true;
}

bool CDialogSession::Resize(int cx, int cy) {
    if (m_dialog.IsEnded() || !Live(m_dialog.m_hWnd)) return false;
    RECT r;
    m_dialog.GetWindowRect(&r);
    // The top left corner stays in place; only the size changes.
    m_dialog.MoveWindow(r.left, r.top, cx, cy);
    return true;
}

bool CDialogSession::PressEnter() {
    Window* dlg = Live(m_dialog.m_hWnd);
    if (!dlg || m_dialog.IsEnded()) return false;
    // IDOK is the fallback when no enabled, visible button has the default style.
    UINT id = IDOK;
    for (Window* c : dlg->children)
        if (ButtonType(c) == BS_DEFPUSHBUTTON && c->enabled && c->visible) { id = c->id; break; }
    Window* button = Child(dlg, id);
    if (!button || !button->enabled) {
        AfxReportDialogFailure(u"Enter pressed without a default button");
        return false;
    }
    // The command goes straight to the dialog, so the focus does not move first as it does in
    // Click.
    m_dialog.SendMessage(WM_COMMAND, MAKELONG(id, BN_CLICKED), reinterpret_cast<LPARAM>(H(button)));
    return true;
}

void CDialogSession::Close() {
    // Sends WM_CLOSE and leaves the decision to the dialog's handler, so the dialog may still be
    // open afterwards.
    if (!m_dialog.IsEnded()) m_dialog.SendMessage(WM_CLOSE);
}

namespace {
// Null for a dead dialog as well as for an unknown id, so the queries below can be asked at any
// time and then give their neutral value.
Window* Find(const CDialog& d, UINT id) { return Child(Live(d.m_hWnd), id); }
}  // namespace

bool CDialogSession::Exists(UINT id) const { return Find(m_dialog, id) != nullptr; }
CString CDialogSession::Text(UINT id) const {
    Window* w = Find(m_dialog, id);
    return w ? CString(std::u16string_view(w->text)) : CString();
}
int CDialogSession::Checked(UINT id) const { Window* w = Find(m_dialog, id); return w ? w->check : 0; }
bool CDialogSession::Enabled(UINT id) const { Window* w = Find(m_dialog, id); return w && w->enabled; }
bool CDialogSession::Visible(UINT id) const { Window* w = Find(m_dialog, id); return w && w->visible; }
// Here -1 stands for both "nothing selected" and "no such control"; Exists tells them apart.
int CDialogSession::Selection(UINT id) const { Window* w = Find(m_dialog, id); return w ? w->curSel : -1; }
int CDialogSession::Count(UINT id) const { Window* w = Find(m_dialog, id); return w ? int(w->items.size()) : -1; }
CString CDialogSession::ItemText(UINT id, int index) const {
    Window* w = Find(m_dialog, id);
    if (!w || index < 0 || index >= int(w->items.size())) return CString();
    return CString(std::u16string_view(w->items[size_t(index)].text));
}
int CDialogSession::Position(UINT id) const { Window* w = Find(m_dialog, id); return w ? w->pos : 0; }
int CDialogSession::RangeMin(UINT id) const { Window* w = Find(m_dialog, id); return w ? w->rangeMin : 0; }
int CDialogSession::RangeMax(UINT id) const { Window* w = Find(m_dialog, id); return w ? w->rangeMax : 0; }
int CDialogSession::Limit(UINT id) const { Window* w = Find(m_dialog, id); return w ? w->limit : 0; }
void CDialogSession::Caret(UINT id, int& start, int& end) const {
    Window* w = Find(m_dialog, id);
    start = w ? w->selStart : 0;
    end = w ? w->selEnd : 0;
}
// The focus is shared by all windows, so an id is given only if the focused window belongs to this
// dialog; ids may repeat between dialogs.
UINT CDialogSession::FocusId() const {
    Window* f = FocusWindow();
    return f && DialogOf(f) == Live(m_dialog.m_hWnd) ? f->id : 0;
}
HICON CDialogSession::Icon(UINT id) const { Window* w = Find(m_dialog, id); return w ? w->icon : nullptr; }
HFONT CDialogSession::Font(UINT id) const { Window* w = Find(m_dialog, id); return w ? w->font : nullptr; }
CString CDialogSession::ToolTip(UINT id) const {
    Window* w = Find(m_dialog, id);
    return w ? CString(std::u16string_view(w->toolTip)) : CString();
}
