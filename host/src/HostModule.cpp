// Loading the module from a folder, finding its exports and linking its language resources.
#include "HostModule.h"

namespace {
// Both the library load and the language resource lookup use this name, so changing it affects the
// two together.
constexpr const WCHAR* kModuleName = u"NexaFileUtil";
}

CString CHostModule::ExecutableFolder() {
    WCHAR path[1024] = {};
    GetModuleFileNameW(nullptr, path, 1024);
    CString folder(path);
    // The later of the two separators marks the end of the folder, and Left drops it.
    // "C:\App\host.exe" has its last one at index 6, which gives "C:\App"; the constructor adds a
    // separator again.
    return folder.Left(std::max(folder.ReverseFind(u'/'), folder.ReverseFind(u'\\')));
}

CHostModule::CHostModule(const CString& folder) {
    CString base = folder.IsEmpty() ? ExecutableFolder() : folder;
    m_module = LoadLibraryW(base + u"\\" + kModuleName + u".dll");
    // The error is read at once, before another system call can replace it.
    if (!m_module) m_loadError = GetLastError();
}

CHostModule::~CHostModule() {
    // Pointers obtained from Export must not be used after this, since the library may be
    // unloaded.
    if (m_module) FreeLibrary(m_module);
}

CString CHostModule::FileName() const {
    WCHAR path[1024] = {};
    if (m_module) GetModuleFileNameW(m_module, path, 1024);
    return CString(path);
}

FARPROC CHostModule::Export(const char* name) const { return m_module ? GetProcAddress(m_module, name) : nullptr; }

HINSTANCE CHostModule::LinkLanguage(const CString& languagePath) {
    CConnectLanguage& language = CConnectLanguage::Instance();
    // The path has to be set before the handle is requested. It stays set on the shared instance
    // for later users.
    language.SetPath(languagePath);
    return language.GetModuleResourceHandle(kModuleName);
}

CString CHostModule::LinkedResourcePath() const {
    for (const CConnectLanguage::ModuleInfo& info : CConnectLanguage::Instance().GetModuleInfos())
        if (info.moduleName.CompareNoCase(kModuleName) == 0) return info.resourcePath;
    return CString();
}
