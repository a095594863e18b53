// Loading this module's language resource library. The language service
// calls LinkStandard whenever the host sets a language path; the library
// ("NexaFileUtil" + "rc.dll") is looked for in the language path, then the
// alternate path, then by the service's own search, and is always loaded
// as data. When none loads, the module's own resources stay current.
#include "NexaLanguage.h"
#include "afxwin.h"
#include "requests/startup/QiroFileUtilApp.h"
#include "requests/support/OperationGuard.h"

namespace {
constexpr DWORD kAsData = LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;
constexpr DWORD kFileNameChars = 520;

HINSTANCE LoadFromFolder(const CString& folder, const CString& fileName, CString& loadedPath) {
    // An unset folder names no place; it must not become the file system root.
    if (folder.IsEmpty()) return nullptr;
    CString path = folder + u"\\" + fileName;
    HINSTANCE library = LoadLibraryExW(path, nullptr, kAsData);
    if (library) loadedPath = path;
    return library;
}

CString ModuleFileName(HMODULE module) {
    WCHAR name[kFileNameChars] = {};
    GetModuleFileNameW(module, name, kFileNameChars);
    return CString(name);
}

void Link() {
    CConnectLanguage& language = CConnectLanguage::Instance();
    const CString fileName = CString(kQiroModuleName) + kQiroLanguageSuffix;
    const CString path = language.GetPath();
    const CString altPath = language.GetAltPath();
    if (path.IsEmpty()) return;

    CString loadedPath;
    HINSTANCE library = LoadFromFolder(path, fileName, loadedPath);
    if (!library) library = LoadFromFolder(altPath, fileName, loadedPath);
    if (!library) {
        library = language.FindRequestedModule(CString(), fileName);
        loadedPath = fileName;
    }

    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (library) {
        AfxSetResourceHandle(library);
        language.AddModuleInfo(ModuleFileName(QiroModuleInstance()), CString(), loadedPath, CString(), 1, library,
                               CString(), true, CString());
    } else {
        language.AddModuleInfo(ModuleFileName(AfxGetResourceHandle()), CString(), CString(), CString(), 1, nullptr,
                               CString(), true, CString());
    }
}
}  // namespace

extern "C" NEXAFILEUTIL_API void LinkStandard(CString) {
    // Nothing may unwind into the language service.
    nexa::Quietly([] { Link(); });
}
