// nexafu: drives the file-utilities module as the editor does. It loads the
// module by name from its own folder, sets the language path (its own
// folder, or --language DIR) so the module links its language resources,
// and reports what the module linked. The facade commands call the linked
// interface.
#include <cstdio>
#include <cstring>
#include "DialogCommands.h"
#include "FacadeCommand.h"
#include "HostModule.h"
#include "QiroWindowMessages.h"

namespace {
int Usage() {
    std::fprintf(stderr, "usage: nexafu [--language DIR] [facade [--ui] [--profile FILE] | names ... | options ...]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    CString languagePath = CHostModule::ExecutableFolder();
    int facadeArgument = 0;
    int dialogArgument = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--language") == 0 && i + 1 < argc) languagePath = CString(argv[++i]);
        else if (std::strcmp(argv[i], "facade") == 0) {
            facadeArgument = i;
            break;
        } else if (IsDialogCommand(argv[i])) {
            dialogArgument = i;
            break;
        } else return Usage();
    }

    CHostModule module;
    if (!module.IsLoaded()) {
        std::printf("module: not loaded (error %u)\n", unsigned(module.LoadError()));
        return 1;
    }
    std::printf("module: loaded %s\n", module.FileName().Utf8().c_str());
    std::printf("LinkStandard: %s\n", module.Export("LinkStandard") ? "exported" : "missing");

    std::printf("language path: %s\n", languagePath.Utf8().c_str());
    if (module.LinkLanguage(languagePath))
        std::printf("language resources: linked %s\n", module.LinkedResourcePath().Utf8().c_str());
    else
        std::printf("language resources: none found, the module's own serve\n");

    if (dialogArgument) return RunDialogCommand(argc - dialogArgument, argv + dialogArgument);
    if (facadeArgument) return RunFacadeCommand(argc - facadeArgument - 1, argv + facadeArgument + 1);

    std::printf("window messages:\n");
    for (const WCHAR* name : QiroWindowMessages::kNames)
        std::printf("  0x%04X %s\n", RegisterWindowMessageW(name), nexa::Utf16ToUtf8(name).c_str());
    return 0;
}
