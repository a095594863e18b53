// CCmdTarget dispatch, CWnd over window handles, and fonts.
#include <map>
#include "WindowState.h"
#include "afxdriver.h"

using namespace nexa::ui;

// ---------------------------------------------------------------------------
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The lone AfxSig_end entry ends a search of this map at once, and the null base function ends
    // the walk in FindMessageEntry, so this map closes the chain.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

// Searches from the map GetMessageMap returns towards the base maps and takes the first match, so
// an entry nearer the derived class hides a later one for the same message. The code and id count
// only for WM_COMMAND.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
            if (e->nMessage != message) continue;
            if (message == WM_COMMAND) {
                // An entry with code 0xFFFF also answers a button click, not just its own literal
                // code.
                bool codeMatches = e->nCode == code || (e->nCode == 0xFFFFu && code == BN_CLICKED);
                // Both ends of the id range belong to it: an entry from 100 to 105 takes 100 and
                // 105 as well.
                if (!codeMatches || id < e->nID || id > e->nLastID) continue;
            }
            return e;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
namespace {
// Kept to the end of the process: fonts of static objects may outlive any
// other static here.
std::map<HFONT, std::unique_ptr<CFont>>& FontWrappers() {
    static auto* wrappers = new std::map<HFONT, std::unique_ptr<CFont>>;
    return *wrappers;
}
// 72 points to the inch, times ten, because sizes arrive in tenths of a point.
constexpr int kTenthsPerInch = 720;
}  // namespace

CFont::~CFont() { DeleteObject(); }

// Refuses when a font is already held, so DeleteObject has to come first or the old handle would
// be lost. Only a handle created here is marked as owned.
BOOL CFont::CreateFontIndirect(const LOGFONTW* lf) {
    if (!lf || m_hObject) return FALSE;
    m_hObject = CreateFontIndirectW(lf);
    m_owned = m_hObject != nullptr;
    return m_owned;
}

BOOL CFont::CreatePointFont(int pointSizeTimes10, LPCWSTR face) {
    LOGFONTW lf{};
    HDC screen = ::GetDC(nullptr);
    // A negative height asks for the character height rather than the cell height. A size of 90 (9
    // points) at 96 dots per inch gives 90 * 96 / 720 = 12, stored as -12.
    lf.lfHeight = -(pointSizeTimes10 * GetDeviceCaps(screen, LOGPIXELSY) / kTenthsPerInch);
    ::ReleaseDC(nullptr, screen);
    lf.lfWeight = 400;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy_bounded(lf.lfFaceName, LF_FACESIZE, face ? face : u"");
    return CreateFontIndirect(&lf);
}

BOOL CFont::DeleteObject() {
    if (!m_hObject) return FALSE;
    if (m_owned) {
        // The shared wrapper goes before the handle is freed: the system may give the same handle
        // value to a new font, and FromHandle would then find the stale wrapper.
        FontWrappers().erase(m_hObject);
        ::DeleteObject(m_hObject);
    }
    m_hObject = nullptr;
    m_owned = false;
    return TRUE;
}

int CFont::GetLogFont(LOGFONTW* lf) const { return lf && m_hObject ? GetObjectW(m_hObject, sizeof(LOGFONTW), lf) : 0; }

// Repeated calls for one handle give the same wrapper, which the map owns. Callers must not delete
// it, and it is gone once the owning CFont deletes the font.
CFont* CFont::FromHandle(HFONT font) {
    if (!font) return nullptr;
    // Indexing adds an empty slot for a handle not seen before, and the next step fills it.
    auto& slot = FontWrappers()[font];
    if (!slot) {
        slot = std::make_unique<CFont>();
        slot->m_hObject = font;
    }
    return slot.get();
}

// ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd() { Detach(); }

// Finds only an object tied by Attach and never makes a wrapper, so a live window without such an
// object gives null too.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    Window* w = Live(hwnd);
    return w ? w->attached : nullptr;
}

// The attached object comes first; otherwise the window gets one wrapper, made on first use, which
// the window owns and later calls return again.
CWnd* CWnd::FromHandle(HWND hwnd) {
    Window* w = Live(hwnd);
    if (!w) return nullptr;
    if (w->attached) return w->attached;
    if (!w->wrapper) {
        w->wrapper = std::make_unique<CWnd>();
        // The handle is set directly instead of through Attach, so w->attached stays null and a
        // real object can still attach later.
        w->wrapper->m_hWnd = hwnd;
    }
    return w->wrapper.get();
}

// Keeps the tie one to one: it fails, changing nothing, if the window is dead, this object already
// has a window, or the window already has an object.
BOOL CWnd::Attach(HWND hwnd) {
    Window* w = Live(hwnd);
    if (!w || m_hWnd || w->attached) return FALSE;
    w->attached = this;
    m_hWnd = hwnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    // The window may have died before its object, hence the lookup. Comparing with this keeps a
    // mere wrapper from cutting another object's tie.
    if (Window* w = Live(hwnd); w && w->attached == this) w->attached = nullptr;
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) { return Attach(hwnd); }

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, int(id))) : FALSE;
}

BOOL CWnd::IsWindow() const { return Live(m_hWnd) != nullptr; }

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

int CWnd::GetDlgCtrlID() const {
    Window* w = Live(m_hWnd);
    return w ? int(w->id) : 0;
}

CWnd* CWnd::GetParent() const {
    Window* w = Live(m_hWnd);
    return w && w->parent ? FromHandle(H(w->parent)) : nullptr;
}

void CWnd::SetWindowText(LPCWSTR text) {
    if (Window* w = Live(m_hWnd)) nexa::ui::SetText(w, text ? text : u"");
}

void CWnd::GetWindowText(CString& text) const {
    Window* w = Live(m_hWnd);
    text = w ? CString(std::u16string_view(w->text)) : CString();
}

int CWnd::GetWindowText(LPWSTR buffer, int max) const {
    if (!buffer || max <= 0) return 0;
    Window* w = Live(m_hWnd);
    std::u16string t = w ? w->text : std::u16string();
    // One place is kept for the terminator: with max 5, "Dialog" is cut to "Dial" and 4 is
    // returned.
    int n = std::min(int(t.size()), max - 1);
    std::copy(t.begin(), t.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

int CWnd::GetWindowTextLength() const {
    Window* w = Live(m_hWnd);
    return w ? int(w->text.size()) : 0;
}

void CWnd::SetDlgItemText(int id, LPCWSTR text) {
    if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    // Emptied first, so a missing control leaves an empty string and length 0 rather than the
    // caller's old text.
    text.Empty();
    if (CWnd* c = GetDlgItem(id)) c->GetWindowText(text);
    return text.GetLength();
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    CString t;
    // The same bits print differently: 0xFFFFFFFF becomes -1 when signed and 4294967295 when not.
    if (isSigned) t.Format(u"%d", int(value)); else t.Format(u"%u", value);
    SetDlgItemText(id, t);
}

// Failure returns 0, just as the text "0" does, so only translated tells them apart; it may be
// null. A minus sign is accepted only when isSigned is set, a plus sign not at all.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    CString t;
    GetDlgItemText(id, t);
    t.Trim();
    std::u16string s = t.Str();
    size_t i = 0;
    bool negative = false;
    if (isSigned && i < s.size() && s[i] == u'-') { negative = true; ++i; }
    if (i >= s.size()) { if (translated) *translated = FALSE; return 0; }
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9') { if (translated) *translated = FALSE; return 0; }
        v = v * 10 + (s[i] - u'0');
        // Checked after each digit, so v is at most 4294967295 before the next one and the
        // multiplication cannot overflow.
        if (v > 0xFFFFFFFFll) { if (translated) *translated = FALSE; return 0; }
    }
    if (negative) v = -v;
    if (isSigned && (v > INT32_MAX || v < INT32_MIN)) { if (translated) *translated = FALSE; return 0; }
    if (translated) *translated = TRUE;
    // A negative number travels as its 32-bit pattern: "-5" returns 4294967291, which the caller
    // casts back to int.
    return UINT(v);
}

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }

BOOL CWnd::IsWindowEnabled() const {
    Window* w = Live(m_hWnd);
    return w && w->enabled;
}

// The result is the earlier visibility, not success.
BOOL CWnd::ShowWindow(int cmd) {
    Window* w = Live(m_hWnd);
    if (!w) return FALSE;
    bool was = w->visible;
    w->visible = cmd != SW_HIDE;
    // A hidden window must not keep the focus, so it is given up here.
    if (!w->visible && FocusWindow() == w) SetFocusWindow(nullptr);
    return was;
}

BOOL CWnd::IsWindowVisible() const {
    for (Window* w = Live(m_hWnd); w; w = w->parent)
        if (!w->visible) return FALSE;
    // A dead handle skips the loop altogether, so it has to be told apart from a visible window
    // here.
    return Live(m_hWnd) != nullptr;
}

void CWnd::SetFont(CFont* font, BOOL) {
    // The window keeps the bare handle, not the CFont, so the caller has to keep the font alive
    // while the window uses it.
    if (Window* w = Live(m_hWnd)) w->font = font ? font->GetSafeHandle() : nullptr;
}

// Returns the shared wrapper for the handle, not the CFont object that was passed to SetFont.
CFont* CWnd::GetFont() const {
    Window* w = Live(m_hWnd);
    return w ? CFont::FromHandle(w->font) : nullptr;
}

HICON CWnd::SetIcon(HICON icon, BOOL) {
    Window* w = Live(m_hWnd);
    if (!w) return nullptr;
    HICON old = w->icon;
    w->icon = icon;
    return old;
}

void CWnd::GetWindowRect(LPRECT rect) const {
    Window* w = Live(m_hWnd);
    if (rect) *rect = w ? w->rect : RECT{};
}

void CWnd::GetClientRect(LPRECT rect) const {
    Window* w = Live(m_hWnd);
    if (rect) *rect = w ? RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top} : RECT{};
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
    Window* w = Live(m_hWnd);
    if (!w) return;
    w->rect = RECT{x, y, x + width, y + height};
    // Sent after the rectangle is stored, so a size handler already reads the new one. WindowProc
    // unpacks the width from the low word and the height from the high word.
    if (w->kind == Kind::Dialog) SendMessage(WM_SIZE, 0, MAKELONG(width, height));
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
    if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

CWnd* CWnd::SetFocus() {
    // Read before the focus moves, or the window would report itself as the previous one.
    CWnd* old = GetFocus();
    if (Window* w = Live(m_hWnd)) SetFocusWindow(w);
    return old;
}

CWnd* CWnd::GetFocus() { return FromHandle(H(FocusWindow())); }

BOOL CWnd::DestroyWindow() {
    Window* w = Live(m_hWnd);
    if (!w) return FALSE;
    // Sent while the window still exists, so handlers can reach it and its controls.
    SendMessage(WM_DESTROY);
    Destroy(w);
    return TRUE;
}

void CWnd::CheckDlgButton(int id, UINT check) {
    if (Window* b = Child(Live(m_hWnd), UINT(id))) b->check = int(check);
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    Window* b = Child(Live(m_hWnd), UINT(id));
    return b ? UINT(b->check) : 0;
}

// Works on direct children with ids in the inclusive range; a checkId outside the range clears
// them all.
void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
    Window* self = Live(m_hWnd);
    if (!self) return;
    for (Window* c : self->children)
        if (int(c->id) >= firstId && int(c->id) <= lastId) c->check = int(c->id) == checkId;
}

// The first checked button in child order wins, and 0 means none.
int CWnd::GetCheckedRadioButton(int firstId, int lastId) const {
    Window* self = Live(m_hWnd);
    if (!self) return 0;
    for (Window* c : self->children)
        if (int(c->id) >= firstId && int(c->id) <= lastId && c->check) return int(c->id);
    return 0;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return SendMessageW(m_hWnd, message, wParam, lParam); }
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) { return PostMessageW(m_hWnd, message, wParam, lParam); }

// The exchange reports failure by throwing from CDataExchange::Fail, and that becomes FALSE here.
// Fields stored before the failing one keep their new values.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) { return MessageBoxW(m_hWnd, text, caption, type); }

void CWnd::OnClose() { DefWindowProc(WM_CLOSE, 0, 0); }

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, HIWORD(wParam), LOWORD(wParam));
    if (!e) return FALSE;
    (this->*(e->pfn))();
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) return 0;
        return DefWindowProc(message, wParam, lParam);
    }
    // For messages other than WM_COMMAND the search ignores code and id, so zeros will do.
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
    if (!e) return DefWindowProc(message, wParam, lParam);
    // The signature tells which member pointer of the entry is valid and how to unpack the
    // parameters for it.
    switch (e->nSig) {
    case AfxSig_vv: (this->*(e->pfn))(); break;
    case AfxSig_vwwW: {
        // The handler only compares the pointer with its own controls.
        auto* bar = reinterpret_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lParam)));
        (this->*(e->pfnScroll))(LOWORD(wParam), HIWORD(wParam), bar);
        break;
    }
    case AfxSig_vww: (this->*(e->pfnSize))(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    default: break;
    }
    return 0;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) { return 0; }
