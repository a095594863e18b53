// The language service.
#include <atomic>
#include "NexaLanguage.h"
#include "nexa_platform.h"

namespace {
// Module name whose call-back runs on this thread.
thread_local const CString* t_linking = nullptr;

// Cuts the folder, the last extension and a leading "lib" in either case: "C:\x\Foo.1.dll" gives
// "Foo.1". A name is not cut to nothing: "lib.so" stays "lib", and a dot in first place is not
// taken for an extension.
CString FileStem(const CString& file) {
    int slash = std::max(file.ReverseFind(u'/'), file.ReverseFind(u'\\'));
    CString name = file.Mid(slash + 1);
    int dot = name.ReverseFind(u'.');
    if (dot > 0) name = name.Left(dot);
    if (name.GetLength() > 3 && name.Left(3).CompareNoCase(u"lib") == 0) name = name.Mid(3);
    return name;
}
CString JoinPath(const CString& folder, const CString& name) {
    if (folder.IsEmpty()) return name;
    WCHAR last = folder[folder.GetLength() - 1];
    return last == u'\\' || last == u'/' ? folder + name : folder + u"\\" + name;
}
}  // namespace

CConnectLanguage& CConnectLanguage::Instance() {
    // Never destroyed: modules may take the lock while the process ends.
    static auto* instance = new CConnectLanguage;
    return *instance;
}

CConnectLanguage::CConnectLanguage() { InitializeCriticalSection(&m_resLock); }

void CConnectLanguage::GetResLock() {
    // The count changes only while the section is held, here after entering and in FreeResLock
    // before leaving, so waiting threads are not counted. Each nested level on one thread adds
    // one.
    EnterCriticalSection(&m_resLock);
    ++m_resLockCount;
}
void CConnectLanguage::FreeResLock() {
    --m_resLockCount;
    LeaveCriticalSection(&m_resLock);
}
int CConnectLanguage::GetResLockCount() const { return m_resLockCount; }

CString CConnectLanguage::GetPath() const {
    std::lock_guard guard(m_lock);
    return m_path;
}
CString CConnectLanguage::GetAltPath() const {
    std::lock_guard guard(m_lock);
    return m_altPath;
}
void CConnectLanguage::SetPath(const CString& path) {
    {
        std::lock_guard guard(m_lock);
        m_path = path;
    }
    // Called after the guard's scope has ended, so other threads can still use the service while
    // the call-backs load their libraries.
    LinkAll();
}
void CConnectLanguage::SetAltPath(const CString& path) {
    std::lock_guard guard(m_lock);
    m_altPath = path;
}

void CConnectLanguage::StoreCB(PFN_LINKSTANDARD linkStandard, const CString& moduleName) {
    std::lock_guard guard(m_lock);
    for (auto& entry : m_callbacks)
        if (entry.first.CompareNoCase(moduleName) == 0) {
            // Names match without regard to case, and a replaced call-back keeps its place in the
            // calling order.
            entry.second = linkStandard;
            return;
        }
    m_callbacks.emplace_back(moduleName, linkStandard);
}

void CConnectLanguage::RemoveCB(const CString& moduleName) {
    std::lock_guard guard(m_lock);
    std::erase_if(m_callbacks, [&](const auto& entry) { return entry.first.CompareNoCase(moduleName) == 0; });
}

void CConnectLanguage::LinkAll() {
    std::vector<std::pair<CString, PFN_LINKSTANDARD>> callbacks;
    CString path;
    {
        std::lock_guard guard(m_lock);
        // The loop runs over a copy, without m_lock. A call-back may therefore call StoreCB or
        // RemoveCB, which would otherwise change the vector under the loop; the names that
        // t_linking points to also live in this copy.
        callbacks = m_callbacks;
        path = m_path;
    }
    for (const auto& [name, linkStandard] : callbacks) {
        // A module that was unloaded without removing its call-back is skipped.
        if (!linkStandard || !nexa::ModuleFromAddress(reinterpret_cast<const void*>(linkStandard))) continue;
        // Saved because a call-back may itself reach LinkAll, for instance through SetPath; the
        // outer module's name must be back in place when the inner round ends.
        const CString* previous = t_linking;
        t_linking = &name;
        linkStandard(path);
        t_linking = previous;
    }
}

HINSTANCE CConnectLanguage::FindRequestedModule(const CString& folder, const CString& fileName) {
    if (fileName.IsEmpty()) return nullptr;
    std::vector<CString> folders;
    // A given folder replaces the search list and is not merely tried first. The lock covers just
    // the copying of the list, not the loading below. Nothing here unloads the library that is
    // found, so its handle passes to the caller.
    if (!folder.IsEmpty()) folders.push_back(folder);
    else {
        std::lock_guard guard(m_lock);
        folders = m_searchFolders;
    }
    for (const CString& candidate : folders)
        if (HMODULE module = LoadLibraryExW(JoinPath(candidate, fileName), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
            return module;
    return nullptr;
}

void CConnectLanguage::AddSearchFolder(const CString& folder) {
    std::lock_guard guard(m_lock);
    m_searchFolders.push_back(folder);
}

void CConnectLanguage::AddModuleInfo(const CString& moduleFile, const CString&, const CString& resourcePath, const CString&,
                                     int resourceKind, HINSTANCE resources, const CString&, bool linked, const CString&) {
    std::lock_guard guard(m_lock);
    ModuleInfo info;
    // t_linking is set per thread, so a report made from another thread than the call-back's is
    // filed under the file stem. The loop below keeps one record per name, ignoring case: a later
    // report overwrites the earlier one whole.
    info.moduleName = t_linking ? *t_linking : FileStem(moduleFile);
    info.moduleFile = moduleFile;
    info.resourcePath = resourcePath;
    info.resources = resources;
    info.resourceKind = resourceKind;
    info.linked = linked;
    for (ModuleInfo& existing : m_modules)
        if (existing.moduleName.CompareNoCase(info.moduleName) == 0) {
            existing = info;
            return;
        }
    m_modules.push_back(info);
}

HINSTANCE CConnectLanguage::GetModuleResourceHandle(const CString& moduleName) const {
    std::lock_guard guard(m_lock);
    for (const ModuleInfo& info : m_modules)
        if (info.moduleName.CompareNoCase(moduleName) == 0) return info.resources;
    return nullptr;
}

std::vector<CConnectLanguage::ModuleInfo> CConnectLanguage::GetModuleInfos() const {
    std::lock_guard guard(m_lock);
    return m_modules;
}
