// The application object and the module state.
#include "afxwin.h"
#include "nexa_platform.h"

namespace {
// The state is built on first use, so a global application object constructed before this file's
// own globals still finds it ready.
AFX_MODULE_STATE& ProcessState() {
    static AFX_MODULE_STATE state;
    return state;
}
// Null means that this thread has chosen no state, and AfxGetModuleState then falls back to the
// process state.
thread_local AFX_MODULE_STATE* t_current = nullptr;

// "/x/libName.so" -> "Name".
CString ModuleStem(HMODULE module) {
    WCHAR path[520] = {};
    if (!module || GetModuleFileNameW(module, path, 520) == 0) return CString();
    CString name(path);
    // A missing separator gives -1, so the later of the two wins, and with neither present Mid(0)
    // keeps the whole name.
    int slash = std::max(name.ReverseFind(u'/'), name.ReverseFind(u'\\'));
    name = name.Mid(slash + 1);
    int dot = name.ReverseFind(u'.');
    // Position 0 is left alone so that a name starting with its one dot isn't emptied. Just the
    // last extension goes: "libName.so.1" ends up as "Name.so".
    if (dot > 0) name = name.Left(dot);
    // The length test keeps a module called plain "lib" from losing its whole name.
    if (name.GetLength() > 3 && name.Left(3) == CString(u"lib")) name = name.Mid(3);
    return name;
}
}  // namespace

BOOL CException::GetErrorMessage(LPWSTR buffer, UINT maxChars, UINT* helpContext) const {
    // The base exception has no text: it clears the help context and leaves an empty string in the
    // buffer, so a caller that ignores the FALSE still reads a terminated string.
    if (helpContext) *helpContext = 0;
    if (buffer && maxChars) buffer[0] = 0;
    return FALSE;
}

AFX_MODULE_STATE* AfxGetModuleState() { return t_current ? t_current : &ProcessState(); }
AFX_MODULE_STATE* AfxGetStaticModuleState() { return &ProcessState(); }

// A null state leaves the current one in force. The destructor puts back the saved pointer either
// way, so nested scopes must end in reverse order on the thread that opened them.
AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_previous(t_current) {
    if (state) t_current = state;
}
AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { t_current = m_previous; }

CWinApp::CWinApp(LPCWSTR appName) {
    HINSTANCE instance = nexa::ModuleFromAddress(this);
    m_appName = appName ? CString(appName) : ModuleStem(instance);
    // Points into m_appName's own buffer, so it must be taken after the name is set and goes stale
    // if that string is changed later. The module state holds the same pointer.
    m_pszAppName = m_appName.GetString();
    m_hInstance = instance;
    AFX_MODULE_STATE* state = AfxGetModuleState();
    state->m_pCurrentWinApp = this;
    state->m_hCurrentInstanceHandle = instance;
    state->m_hCurrentResourceHandle = instance;
    state->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp() {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    // A later application object may have taken over the state, and then it must stay. Otherwise
    // every field is reset, because the name pointer would outlive the string it points into.
    if (state->m_pCurrentWinApp != this) return;
    *state = AFX_MODULE_STATE();
}

// Opens no help window; it records the last request and counts them.
void CWinApp::WinHelp(DWORD_PTR data, UINT command) {
    m_lastHelpData = data;
    m_lastHelpCommand = command;
    ++m_helpRequests;
}

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

namespace {
thread_local CWinThread* t_thread = nullptr;
}
// A thread that has set no object of its own gets the application object.
CWinThread* AfxGetThread() { return t_thread ? t_thread : AfxGetApp(); }
void AfxSetThread(CWinThread* thread) { t_thread = thread; }
HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
void AfxSetResourceHandle(HINSTANCE resources) { AfxGetModuleState()->m_hCurrentResourceHandle = resources; }
LPCWSTR AfxGetAppName() { return AfxGetModuleState()->m_lpszCurrentAppName; }
