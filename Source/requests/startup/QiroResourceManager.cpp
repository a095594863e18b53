// The scoped guard that makes a module's language resources current.
#include "requests/startup/QiroResourceManager.h"
#include "NexaLanguage.h"

// The lock is taken before the current handle is read and replaced, and is held until the
// destructor runs.
CQiroResourceManager::CQiroResourceManager(const CString& moduleName) {
    CConnectLanguage& language = CConnectLanguage::Instance();
    language.GetResLock();
    if (AfxGetModuleState()->m_pCurrentWinApp) m_previousResources = AfxGetResourceHandle();
    m_installedResources = language.GetModuleResourceHandle(moduleName);
    // When the module has no resource handle, the current one stays in place.
    if (m_installedResources) AfxSetResourceHandle(m_installedResources);
}

CQiroResourceManager::~CQiroResourceManager() {
    CConnectLanguage::Instance().FreeResLock();
    if (m_previousResources) AfxSetResourceHandle(m_previousResources);
}
