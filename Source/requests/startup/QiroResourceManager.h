// A scoped guard that holds the language lock and makes a named module's
// language resources the current MFC resources while it lives.
#pragma once
#include "afxwin.h"

class CQiroResourceManager {
public:
    explicit CQiroResourceManager(const CString& moduleName);
    virtual ~CQiroResourceManager();
    CQiroResourceManager(const CQiroResourceManager&) = delete;
    CQiroResourceManager& operator=(const CQiroResourceManager&) = delete;

private:
    HINSTANCE m_previousResources = nullptr;  // null when no application object was current
    HINSTANCE m_installedResources = nullptr;
};
