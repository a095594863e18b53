// nexafu preserve FILE [--move] [--capture]: keeps a copy of FILE (or moves
// it) in the hidden preserve folder beside it. nexafu restore FILE puts the
// copy back in FILE's place; nexafu cleanup FILE [--folder] deletes the copy
// (and the emptied folder). Each takes the object from the facade's
// GetAutoPreserveFile, as the editor does before it overwrites a file.
#include "PreserveCommands.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "AutoPreserveFile.h"
#include "FacadeSession.h"

namespace {

struct SPreserveArguments {
    const char* file = nullptr;
    bool move = false;
    bool capture = false;
    bool folder = false;
};

// The options one sub-command takes, and its usage line.
struct SPreserveCommand {
    const char* usage;
    bool takesMove;
    bool takesFolder;
};
constexpr SPreserveCommand kPreserve{"usage: nexafu preserve FILE [--move] [--capture]\n"
                                     "  keeps a copy of FILE beside it (--move: moves FILE there)\n",
                                     true, false};
constexpr SPreserveCommand kRestore{"usage: nexafu restore FILE [--capture]\n"
                                    "  puts the kept copy back in FILE's place\n",
                                    false, false};
constexpr SPreserveCommand kCleanup{"usage: nexafu cleanup FILE [--folder] [--capture]\n"
                                    "  deletes the kept copy (--folder: and the emptied folder)\n",
                                    false, true};

int Usage(const SPreserveCommand& command, bool asked) {
    std::fputs(command.usage, asked ? stdout : stderr);
    return asked ? 0 : 2;
}

// -1 when the arguments were read, else the exit code.
int ReadArguments(const SPreserveCommand& command, int argc, char** argv, SPreserveArguments& args) {
    for (int i = 0; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "--help") == 0) return Usage(command, true);
        if (command.takesMove && std::strcmp(word, "--move") == 0) args.move = true;
        else if (command.takesFolder && std::strcmp(word, "--folder") == 0) args.folder = true;
        else if (std::strcmp(word, "--capture") == 0) args.capture = true;
        else if (word[0] != '-' && !args.file) args.file = word;
        else return Usage(command, false);
    }
    return args.file ? -1 : Usage(command, false);
}

// Runs `step` on the file's auto-preserve object; a false answer reports `failure`.
template <class Step>
int RunOnPreserveObject(const SPreserveCommand& command, int argc, char** argv, Step&& step) {
    SPreserveArguments args;
    if (const int done = ReadArguments(command, argc, argv, args); done >= 0) return done;
    CFacadeSession session;
    if (!session.Facade()) {
        std::printf("facade: %s\n", session.Failure().c_str());
        return 1;
    }
    CAutoPreserveFile* made = nullptr;
    const CString file(args.file);
    if (const QiroErrorCode code = session.Facade()->GetAutoPreserveFile(file, &made, args.capture).Take())
        return ReportRequest(code);
    std::unique_ptr<CAutoPreserveFile> preserve(made);
    return ReportRequest(step(*preserve, args));
}

}  // namespace

int RunPreserveCommand(int argc, char** argv) {
    return RunOnPreserveObject(kPreserve, argc, argv, [](CAutoPreserveFile& preserve, const SPreserveArguments& args) {
        if (!preserve.OriginalExists()) return QERR::FileNotFound;
        if (!preserve.Preserve(args.move ? 0 : 1, false)) return QERR::SaveFailed;
        std::printf("%s: %s\n", args.move ? "moved aside" : "preserved", args.file);
        return QERR::Success;
    });
}

int RunRestoreCommand(int argc, char** argv) {
    return RunOnPreserveObject(kRestore, argc, argv, [](CAutoPreserveFile& preserve, const SPreserveArguments& args) {
        if (!preserve.Restore(0)) return QERR::SaveFailed;
        std::printf("restored: %s\n", args.file);
        return QERR::Success;
    });
}

int RunCleanupCommand(int argc, char** argv) {
    return RunOnPreserveObject(kCleanup, argc, argv, [](CAutoPreserveFile& preserve, const SPreserveArguments& args) {
        if (!preserve.Cleanup(args.folder ? 1 : 0)) return QERR::SaveFailed;
        std::printf("cleaned up: %s\n", args.file);
        return QERR::Success;
    });
}
