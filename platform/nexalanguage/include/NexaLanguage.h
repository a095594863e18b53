// The editor's language service: where language resource libraries are
// (language path, alternate path, search folders), which resources serve
// each module, the lock held while a module's resources are current, and
// the call-backs through which modules link their language resources.
//
// A module registers its call-back with StoreCB; when the host sets a
// language path, the service calls every stored call-back, which loads the
// module's library (a language resource data file, see nexa_resources.h)
// and reports it with AddModuleInfo. GetModuleResourceHandle then answers
// that library for the module's name.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <vector>
#include "afxstr.h"
#include "windows.h"

typedef void (*PFN_LINKSTANDARD)(CString language);

class CConnectLanguage final {
public:
    static CConnectLanguage& Instance();

    // Lock held while a module's resources are current (recursive).
    void GetResLock();
    void FreeResLock();
    // Levels currently held by all threads (for checks).
    int GetResLockCount() const;

    CString GetPath() const;
    CString GetAltPath() const;
    // Setting the language path links every stored module anew.
    void SetPath(const CString& path);
    void SetAltPath(const CString& path);

    // Registers (or replaces) the call-back of a module name.
    void StoreCB(PFN_LINKSTANDARD linkStandard, const CString& moduleName);
    void RemoveCB(const CString& moduleName);
    // Calls every stored call-back whose code is still loaded.
    void LinkAll();

    // Own search for a language library: `folder` when non-empty, else
    // the service's search folders in order; loaded as data. Null when no
    // folder has it.
    HINSTANCE FindRequestedModule(const CString& folder, const CString& fileName);
    void AddSearchFolder(const CString& folder);

    // Records which resources serve a module. During a call-back the record
    // is kept under the call-back's module name, else under the stem of
    // `moduleFile` ("/x/libName.so" -> "Name").
    void AddModuleInfo(const CString& moduleFile, const CString& moduleVersion, const CString& resourcePath,
                       const CString& resourceVersion, int resourceKind, HINSTANCE resources,
                       const CString& languageName, bool linked, const CString& reserved);
    // The resources recorded for a module name (ignoring case); null when none.
    HINSTANCE GetModuleResourceHandle(const CString& moduleName) const;

    struct ModuleInfo {
        CString moduleName;
        CString moduleFile;
        CString resourcePath;
        HINSTANCE resources = nullptr;
        int resourceKind = 0;
        bool linked = false;
    };
    std::vector<ModuleInfo> GetModuleInfos() const;

private:
    CConnectLanguage();
    CRITICAL_SECTION m_resLock;
    std::atomic<int> m_resLockCount{0};
    mutable std::recursive_mutex m_lock;
    CString m_path;
    CString m_altPath;
    std::vector<CString> m_searchFolders;
    std::vector<std::pair<CString, PFN_LINKSTANDARD>> m_callbacks;
    std::vector<ModuleInfo> m_modules;
};
