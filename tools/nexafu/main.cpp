// nexafu: drives the file-utilities module as the editor does. It loads the
// module by name from its own folder, sets the language path (its own
// folder, or --language DIR) so the module links its language resources,
// and reports what the module linked.
#include <cstdio>
#include <cstring>
#include <string>
#include "NexaLanguage.h"
#include "QiroWindowMessages.h"
#include "nexa_platform.h"
#include "windows.h"

namespace {

std::string Utf8(const WCHAR* text) { return nexa::Utf16ToUtf8(text ? text : u""); }

CString ExecutableFolder() {
    WCHAR path[1024] = {};
    GetModuleFileNameW(nullptr, path, 1024);
    CString folder(path);
    return folder.Left(std::max(folder.ReverseFind(u'/'), folder.ReverseFind(u'\\')));
}

int Usage() {
    std::fprintf(stderr, "usage: nexafu [--language DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    CString languagePath = ExecutableFolder();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--language") == 0 && i + 1 < argc) languagePath = CString(argv[++i]);
        else return Usage();
    }

    HMODULE module = LoadLibraryW(u"NexaFileUtil.dll");
    if (!module) {
        std::printf("module: not loaded (error %u)\n", unsigned(GetLastError()));
        return 1;
    }
    WCHAR modulePath[1024] = {};
    GetModuleFileNameW(module, modulePath, 1024);
    std::printf("module: loaded %s\n", Utf8(modulePath).c_str());
    std::printf("LinkStandard: %s\n", GetProcAddress(module, "LinkStandard") ? "exported" : "missing");

    CConnectLanguage& language = CConnectLanguage::Instance();
    language.SetPath(languagePath);
    std::printf("language path: %s\n", languagePath.Utf8().c_str());
    bool linked = false;
    for (const CConnectLanguage::ModuleInfo& info : language.GetModuleInfos()) {
        if (info.moduleName.CompareNoCase(u"NexaFileUtil") != 0) continue;
        linked = info.resources != nullptr;
        if (linked) std::printf("language resources: linked %s\n", info.resourcePath.Utf8().c_str());
    }
    if (!linked) std::printf("language resources: none found, the module's own serve\n");

    std::printf("window messages:\n");
    for (const WCHAR* name : QiroWindowMessages::kNames)
        std::printf("  0x%04X %s\n", RegisterWindowMessageW(name), Utf8(name).c_str());

    FreeLibrary(module);
    return 0;
}
