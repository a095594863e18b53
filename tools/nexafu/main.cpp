// nexafu: drives the file-utilities module as the editor does. It loads the
// module by name from its own folder, sets the language path (its own
// folder, or --language DIR) so the module links its language resources,
// and reports what the module linked. The facade commands call the linked
// interface.
#include <cstdio>
#include <cstring>
#include "CacheCommand.h"
#include "ConvertCommand.h"
#include "DialogCommands.h"
#include "FacadeCommand.h"
#include "FileChangeCommands.h"
#include "GradientsCommand.h"
#include "LayersCommand.h"
#include "OpenCommands.h"
#include "PreserveCommands.h"
#include "RegistryCommands.h"
#include "ThumbnailCommand.h"
#include "HostModule.h"
#include "QiroWindowMessages.h"

namespace {
// Usage that was asked for goes to stdout with exit code 0; after a wrong argument it goes to
// stderr with 2, so a script can tell them apart.
int Usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: nexafu [--language DIR] [facade [--ui] [--profile FILE] | formats | identify FILE... |\n"
                 "              info FILE | open FILE [--format N] [--memory] | layers FILE [--alpha] [--silent] [--raw-json JSON] |\n"
                 "              convert IN OUT [--yes|--no] [--set FIELD=VALUE]... [--format N] [--layered] |\n"
                 "              gradients FILE [--save OUT] | names ... | options ... |\n"
                 "              preserve FILE [--move] [--capture] | restore FILE | cleanup FILE [--folder] |\n"
                 "              transform FILE flip-h|flip-v|rotate-90|rotate-180|rotate-270 |\n"
                 "              metadata FILE --date TIME [--exif FILE] |\n"
                 "              thumbnail FILE OUT.png --size WxH |\n"
                 "              cache update|list|search|duplicates|category ...]\n");
    return asked ? 0 : 2;
}

// The sub-commands that run a request through the facade.
struct SRequestCommand {
    const char* name;
    // Gets the words after the sub-command's name, so its argv[0] is the first argument and its
    // argc may be 0.
    int (*run)(int, char**);
};
// A new request command needs its row here to be found, and its line in the usage text above,
// which is kept by hand.
constexpr SRequestCommand kRequestCommands[] = {{"formats", &RunFormatsCommand},
                                                {"identify", &RunIdentifyCommand},
                                                {"info", &RunInfoCommand},
                                                {"open", &RunOpenCommand},
                                                {"convert", &RunConvertCommand},
                                                 {"gradients", &RunGradientsCommand},
                                                 {"preserve", &RunPreserveCommand},
                                                 {"restore", &RunRestoreCommand},
                                                 {"cleanup", &RunCleanupCommand},
                                                 {"layers", &RunLayersCommand},
                                                 {"transform", &RunTransformCommand},
                                                 {"metadata", &RunMetadataCommand},
                                                 {"thumbnail", &RunThumbnailCommand},
                                                 {"cache", &RunCacheCommand}};

// Matches the whole word, case included. The pointer leads into the constant table and stays
// valid; null tells main to try the other kinds of command.
const SRequestCommand* FindRequestCommand(const char* word) {
    for (const SRequestCommand& command : kRequestCommands)
        if (std::strcmp(command.name, word) == 0) return &command;
    return nullptr;
}
}  // namespace

int main(int argc, char** argv) {
    // The program's own folder serves unless --language replaces it; if that is given more than
    // once, the last one counts.
    CString languagePath = CHostModule::ExecutableFolder();
    // 0 can stand for "not given" in these three because argv[0] is the program's name and the
    // scan starts at 1.
    int facadeArgument = 0;
    int dialogArgument = 0;
    int requestArgument = 0;
    const SRequestCommand* request = nullptr;
    // The scan stops at the first sub-command and leaves the words after it unread. So --language
    // must come before the sub-command, and a --help after it is left to that command.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) return Usage(true);
        // Without a folder after it, --language is not taken here and goes on to the tests below
        // like any other word.
        if (std::strcmp(argv[i], "--language") == 0 && i + 1 < argc) languagePath = CString(argv[++i]);
        else if ((request = FindRequestCommand(argv[i]))) {
            // `request` is assigned anew for each word tested, so it is non-null after the loop
            // only when this break ended it.
            requestArgument = i;
            break;
        }
        else if (std::strcmp(argv[i], "facade") == 0) {
            facadeArgument = i;
            break;
        } else if (IsDialogCommand(argv[i])) {
            dialogArgument = i;
            break;
        } else return Usage();
    }

    // Loaded only after the arguments have been accepted, so a usage error or --help never loads
    // the module. It is a local of main and so stays in place while a sub-command runs.
    CHostModule module;
    if (!module.IsLoaded()) {
        std::printf("module: not loaded (error %u)\n", unsigned(module.LoadError()));
        return 1;
    }
    std::printf("module: loaded %s\n", module.FileName().Utf8().c_str());
    std::printf("LinkStandard: %s\n", module.Export("LinkStandard") ? "exported" : "missing");

    std::printf("language path: %s\n", languagePath.Utf8().c_str());
    // Linking comes before any sub-command is run, so that the language resources are in place for
    // it. Finding none is reported but does not end the program.
    if (module.LinkLanguage(languagePath))
        std::printf("language resources: linked %s\n", module.LinkedResourcePath().Utf8().c_str());
    else
        std::printf("language resources: none found, the module's own serve\n");

    // A dialog command is handed its own name as the first word, unlike the two kinds below.
    // "nexafu names a b" has argc 4 and passes 3 words from "names"; "nexafu identify a b" passes
    // 2, from "a".
    if (dialogArgument) return RunDialogCommand(argc - dialogArgument, argv + dialogArgument);
    if (request) return request->run(argc - requestArgument - 1, argv + requestArgument + 1);
    if (facadeArgument) return RunFacadeCommand(argc - facadeArgument - 1, argv + facadeArgument + 1);

    // Reached only when no sub-command was given. Registering a name that is already registered
    // returns the same number, so the list shows the values that others in the session get for
    // these names.
    std::printf("window messages:\n");
    for (const WCHAR* name : QiroWindowMessages::kNames)
        std::printf("  0x%04X %s\n", RegisterWindowMessageW(name), nexa::Utf16ToUtf8(name).c_str());
    return 0;
}
