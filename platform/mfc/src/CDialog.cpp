// CDialog and its modal loop: the template becomes windows, WM_INITDIALOG and
// one paint run, then posted messages and the driver's steps alternate until
// EndDialog; WM_DESTROY comes while the controls still exist.
#include <map>
#include "WindowState.h"
#include "afxdriver.h"
#include "afxresources.h"

using namespace nexa::ui;

namespace {
std::map<UINT, DLGTEMPLATEDATA>& Registered() {
    static std::map<UINT, DLGTEMPLATEDATA> templates;
    return templates;
}
}  // namespace

// Registering an ID again replaces its earlier template.
void AfxRegisterDialogTemplate(const DLGTEMPLATEDATA& tpl) { Registered()[tpl.id] = tpl; }
void AfxUnregisterDialogTemplate(UINT id) { Registered().erase(id); }

// Registered templates win over the module's resources, so a host can stand in its own dialog
// under an existing ID. On failure the output is left as it was.
BOOL AfxLoadDialogTemplate(UINT id, DLGTEMPLATEDATA& out) {
    if (auto it = Registered().find(id); it != Registered().end()) {
        out = it->second;
        return TRUE;
    }
    const nexa::res::DialogTemplate* found = AfxFindDialogTemplate(id);
    if (!found) return FALSE;
    out = DLGTEMPLATEDATA{};
    out.id = found->id;
    out.caption = found->caption;
    out.rect = found->rect;
    for (const auto& c : found->controls)
        out.items.push_back(DLGITEMTEMPLATEDATA{UINT(c.id), c.className, c.style, c.text, c.rect, c.limit});
    return TRUE;
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_pParentWnd(parent), m_nIDHelp(templateId), m_nIDTemplate(templateId) {}

CDialog::~CDialog() { DestroyAll(); }

// Returning TRUE asks DoModal to focus the first usable tab stop; an override that sets the focus
// itself returns FALSE to keep it.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed transfer from the controls keeps the dialog open for another try.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Sets the result and a flag but destroys nothing, so a handler can go on using the controls after
// calling it. The first result wins; later calls are ignored.
void CDialog::EndDialog(int result) {
    if (m_bEnded) return;
    m_bEnded = true;
    m_nModalResult = result;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog();
    // Closing a dialog window is its Cancel.
    if (message == WM_CLOSE) SendMessage(WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
    return 0;
}

bool CDialog::CreateFromTemplate(const DLGTEMPLATEDATA& tpl) {
    Window* dlg = CreateDialogWindow(tpl);
    Attach(H(dlg));
    return true;
}

// Delivers messages in the order they were posted and stops as soon as the dialog has ended,
// leaving the others in the queue.
void CDialog::PumpPosted() {
    Window* self = Live(m_hWnd);
    while (self && !m_bEnded && !self->posted.empty()) {
        // The message is copied and removed before it is sent, because its handler may post more
        // or destroy the window. For the same reason the window is looked up again after each one.
        Posted p = self->posted.front();
        self->posted.pop_front();
        SendMessageW(p.hwnd, p.message, p.wParam, p.lParam);
        self = Live(m_hWnd);
    }
}

namespace {
// The button the Enter key presses: the default push button, else OK.
Window* DefaultButton(Window* dlg) {
    for (Window* c : dlg->children)
        if (ButtonType(c) == BS_DEFPUSHBUTTON && c->enabled && c->visible) return c;
    // OK has to be enabled and visible as well; if it is not, null makes the modal loop report the
    // dialog as stuck.
    Window* ok = Child(dlg, IDOK);
    return ok && ok->enabled && ok->visible ? ok : nullptr;
}
}  // namespace

// Each round empties the posted queue, then either asks the driver for one step or, with no
// driver, presses the default button once. A dialog that neither way can finish is reported and
// cancelled, so the loop doesn't wait for input that won't come.
void CDialog::RunModalLoop() {
    while (true) {
        PumpPosted();
        if (m_bEnded || !Live(m_hWnd)) break;
        if (IDialogDriver* driver = AfxGetDialogDriver()) {
            CDialogSession session(*this);
            bool more = driver->Step(session);
            // A step may end the dialog through a posted message, so the queue is emptied before
            // the driver's "no more steps" is taken as a failure.
            PumpPosted();
            if (m_bEnded) break;
            if (!more) {
                AfxReportDialogFailure(u"the driver ran out of steps while dialog " +
                                       nexa::Utf8ToUtf16(std::to_string(m_nIDTemplate)) + u" was open");
                EndDialog(IDCANCEL);
            }
            continue;
        }
        Window* def = DefaultButton(Live(m_hWnd));
        if (def) {
            SetFocusWindow(def);
            SendMessage(WM_COMMAND, MAKELONG(def->id, BN_CLICKED), reinterpret_cast<LPARAM>(H(def)));
            PumpPosted();
        }
        // Still open here means that there was no usable button, or its handler refused to close,
        // for instance because OnOK failed to read the controls. Pressing again would bring the
        // same outcome.
        if (!m_bEnded) {
            AfxReportDialogFailure(u"the default button left dialog " + nexa::Utf8ToUtf16(std::to_string(m_nIDTemplate)) +
                                   u" open");
            EndDialog(IDCANCEL);
        }
    }
}

// The window may already be gone, hence the lookup. Clearing the handle lets DoModal run again on
// the same object.
void CDialog::DestroyAll() {
    if (Window* w = Live(m_hWnd)) Destroy(w);
    m_hWnd = nullptr;
}

// Runs the dialog from template to teardown and returns the EndDialog value. It gives -1 when the
// dialog is already open or its template isn't found, and also when the window disappears before
// EndDialog is called.
INT_PTR CDialog::DoModal() {
    DLGTEMPLATEDATA tpl;
    if (m_hWnd || !AfxLoadDialogTemplate(m_nIDTemplate, tpl)) return -1;
    static uint64_t serials = 0;
    // Every run gets a new number, even of the same object, which is how the answer script knows
    // that it hasn't yet pressed Enter for this one.
    m_modalSerial = ++serials;
    m_bEnded = false;
    m_nModalResult = -1;
    Window* previousFocus = FocusWindow();
    CreateFromTemplate(tpl);
    AfxGetDialogJournal().dialogs.push_back(m_nIDTemplate);
    if (SendMessage(WM_INITDIALOG, 0, 0)) {
        // The init handler may have destroyed the window, so it is looked up again, and an empty
        // list stands in when it is gone.
        Window* self = Live(m_hWnd);
        for (Window* c : self ? self->children : std::vector<Window*>{})
            if ((c->style & WS_TABSTOP) && c->enabled && c->visible) { SetFocusWindow(c); break; }
    }
    if (!m_bEnded && Live(m_hWnd)) SendMessage(WM_PAINT, 0, 0);
    RunModalLoop();
    if (Live(m_hWnd)) SendMessage(WM_DESTROY, 0, 0);
    DestroyAll();
    // The window that had the focus may have been destroyed while the dialog ran, so it is checked
    // before the focus goes back.
    SetFocusWindow(Live(H(previousFocus)));
    return m_nModalResult;
}

// ---------------------------------------------------------------------------
CPaintDC::CPaintDC(CWnd* wnd) : m_wnd(wnd) { m_hDC = reinterpret_cast<HDC>(wnd ? wnd->m_hWnd : nullptr); }
CPaintDC::~CPaintDC() { m_hDC = nullptr; }
