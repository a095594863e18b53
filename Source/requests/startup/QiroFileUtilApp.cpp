// Module start: at load the window messages are registered, the
// application object is constructed and InitInstance runs; it registers
// LinkStandard with the language service, keeps the module's instance
// handle and starts the compositor. At unload ExitInstance runs before the
// application object is destroyed.
#include "requests/startup/QiroFileUtilApp.h"
#include "NexaLanguage.h"
#include "imaging/CompositorStartup.h"
#include "requests/startup/WindowMessages.h"
#include "requests/support/OperationGuard.h"

namespace {
HINSTANCE g_moduleInstance = nullptr;

// Built in this order at load, destroyed in the reverse order at unload.
const bool g_messagesRegistered = (WindowMessages::Registered(), true);
CQiroFileUtilApp theApp;

class ModuleLifetime final {
public:
    ModuleLifetime() { theApp.InitInstance(); }
    ~ModuleLifetime() { theApp.ExitInstance(); }
};
ModuleLifetime g_lifetime;
}  // namespace

HINSTANCE QiroModuleInstance() { return g_moduleInstance; }

CQiroFileUtilApp::CQiroFileUtilApp() : CWinApp(nullptr) {}

BOOL CQiroFileUtilApp::InitInstance() {
    CConnectLanguage::Instance().StoreCB(&LinkStandard, kQiroModuleName);
    g_moduleInstance = m_hInstance;
    // Start-up must not fail the load.
    nexa::Quietly([] { CompositorStartup(0).Take(); });
    return TRUE;
}

int CQiroFileUtilApp::ExitInstance() { return CWinApp::ExitInstance(); }
