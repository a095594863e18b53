// Loading the file-utilities module as the editor does: by module name from
// the executable's folder (or a folder the host names), then setting the
// language path, which makes the module link its language resources.
#pragma once
#include "NexaLanguage.h"
#include "afxstr.h"
#include "windows.h"

class CHostModule final {
public:
    // Loads "NexaFileUtil.dll" (the file beside it on disk) from `folder`,
    // or from the executable's folder when `folder` is empty.
    explicit CHostModule(const CString& folder = CString());
    ~CHostModule();
    CHostModule(const CHostModule&) = delete;
    CHostModule& operator=(const CHostModule&) = delete;

    bool IsLoaded() const { return m_module != nullptr; }
    HMODULE Handle() const { return m_module; }
    DWORD LoadError() const { return m_loadError; }
    CString FileName() const;
    // Looks up an export by name; null when it is missing.
    FARPROC Export(const char* name) const;

    // Sets the language service's path (the module's call-back runs) and
    // answers the resources now recorded for the module; null when its own serve.
    HINSTANCE LinkLanguage(const CString& languagePath);
    // The resource path the language service recorded for the module.
    CString LinkedResourcePath() const;

    static CString ExecutableFolder();

private:
    HMODULE m_module = nullptr;
    DWORD m_loadError = 0;
};
