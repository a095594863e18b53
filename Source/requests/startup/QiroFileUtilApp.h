// The module's application object. Loading the module constructs it and
// runs InitInstance (which links the language call-back); unloading runs
// ExitInstance. There is no DllMain here: load- and unload-time
// initialisers in QiroFileUtilApp.cpp stand in for it.
#pragma once
#include "afxwin.h"
#include "NexaFileUtilExport.h"

class CQiroFileUtilApp final : public CWinApp {
public:
    CQiroFileUtilApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
};

// This module's instance handle, set by InitInstance (null before).
HINSTANCE QiroModuleInstance();

// The module's name with the language service, and its language library's suffix.
inline constexpr const WCHAR* kQiroModuleName = u"NexaFileUtil";
inline constexpr const WCHAR* kQiroLanguageSuffix = u"rc.dll";

extern "C" NEXAFILEUTIL_API void LinkStandard(CString language);
