// nexafu convert IN OUT: IN opened flat, its image information handed to a
// flat save of OUT in the format --format names or OUT's extension selects
// in the write list, with that format's stored save options (no dialog) and
// --set fields on top. With --layered IN is opened into a document of the
// in-process host and the document is saved with the layered save. Each
// question the save asks is printed with its answer: --yes, --no, or the
// box's default button.
#include "ConvertCommand.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "DialogCommands.h"
#include "EncodeParms.h"
#include "FacadeSession.h"
#include "HostDocument.h"
#include "ImageInfo.h"
#include "QRowIterator.h"
#include "StatusSink.h"
#include "afxdriver.h"

namespace {

// Converts one file in a single pass through a facade session. The format is settled first, from
// --format or OUT's extension, then IN is opened, the save options are loaded and changed by
// --set, and the save runs while a driver answers its questions. The flat route carries the
// picture in a row iterator plus its image information, the layered one in a host document; both
// share the format, the options and the output path. A failed step ends the command with its exit
// code, so the save is reached only after a complete read.
constexpr const char* kUsage =
    "usage: nexafu convert IN OUT [--yes|--no] [--set FIELD=VALUE]... [--format N] [--layered]\n"
    "  FIELD as nexafu options names it; the format is OUT's extension unless --format gives its ID.\n"
    "  --layered opens IN into a document and saves the document (its layers where OUT can hold them).\n";

int Usage(bool asked) { return CommandUsage(kUsage, asked); }

// The two path pointers refer into argv and own nothing. QFF_NONE means no --format was given. The
// --set texts are kept unread because the parameters they change exist only once the format is
// known.
struct SConvertArguments {
    const char* input = nullptr;
    const char* output = nullptr;
    EQiroFileFormats format = QFF_NONE;
    CAnswerScriptDriver::Standing answer = CAnswerScriptDriver::Standing::Default;
    std::vector<std::string> fields;
    bool layered = false;
};

// 0 when read, else the exit code of the usage message.
int ReadArguments(int argc, char** argv, SConvertArguments& args) {
    // An option that takes a value also needs a following word: a trailing --set fails that test,
    // then fails the tests for bare words, and ends in the usage message. The last of several
    // --yes or --no wins.
    for (int i = 0; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "--yes") == 0) {
            args.answer = CAnswerScriptDriver::Standing::Yes;
        } else if (std::strcmp(word, "--no") == 0) {
            args.answer = CAnswerScriptDriver::Standing::No;
        } else if (std::strcmp(word, "--layered") == 0) {
            args.layered = true;
        } else if (std::strcmp(word, "--set") == 0 && i + 1 < argc) {
            args.fields.emplace_back(argv[++i]);
        } else if (std::strcmp(word, "--format") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            // The whole word must be a number above zero: "12x" stops at the x, and "" or "0"
            // gives 0, so all three are refused.
            if (*end || value <= 0) return Usage(false);
            args.format = EQiroFileFormats(value);
        } else if (word[0] != '-' && !args.input) {
            args.input = word;
        } else if (word[0] != '-' && !args.output) {
            args.output = word;
        } else {
            return Usage(false);
        }
    }
    return args.input && args.output ? 0 : Usage(false);
}

}  // namespace

int RunConvertCommand(int argc, char** argv) {
    // Help is looked for before the arguments are read, because ReadArguments would refuse --help
    // as an unknown option.
    if (AskedForHelp(argc, argv)) return Usage(true);
    SConvertArguments args;
    if (int refused = ReadArguments(argc, argv, args)) return refused;

    // Declared before the image, the document and the parameters, so it is destroyed after them
    // and the facade outlives what it filled.
    CFacadeSession session;
    if (!session.Facade()) {
        std::printf("facade: %s\n", session.Failure().c_str());
        return 1;
    }
    IFileUtility& facade = *session.Facade();
    CFileFormat* writeList = facade.GetWriteFormats();
    const std::u16string output = nexa::Utf8ToUtf16(args.output);
    // The extension is consulted only when --format was absent; the lookup then writes the ID it
    // finds into args.format.
    if (args.format == QFF_NONE && writeList->ExtensionToQID(output.c_str(), &args.format, QFF_NONE).Take() != 0) {
        std::printf("convert: no format writes %s\n", args.output);
        return 1;
    }

    CRowIterator image;
    SImageInfo info;
    CHostDocumentFactories factories;
    CComPtr<IQGLGraphic> document;
    {
        SProgress progress(std::string("reading ") + args.input);
        const std::u16string input = nexa::Utf8ToUtf16(args.input);
        QiroErrorCode opened = 0;
        if (args.layered) {
            opened = factories.CreateDocument(document.Slot()).Take();
            // A failed document creation skips the open, and its own error is the one reported.
            if (opened == 0)
                opened = facade
                             .OpenImageGraphic(input.c_str(), document, factories.Objects(), factories.Properties(),
                                               factories.Values(), &progress.status, nullptr, nullptr, QFF_NONE,
                                               nullptr, false, false, false, false, false, false)
                             .Take();
        } else {
            opened = facade
                         .OpenImageFlat(input.c_str(), image, QFF_NONE, nullptr, &info, false, &progress.status,
                                        nullptr, false, false, false)
                         .Take();
        }
        if (opened != 0) return ReportRequest(opened);
    }

    CEncodeParmsHolder parms(args.format);
    // The stored options go in before the --set fields, which would otherwise be overwritten.
    if (const QiroErrorCode stored =
            writeList->GetFormatSaveOptions(args.format, parms.Get(), nullptr, false, false, true).Take())
        return ReportRequest(stored);
    // Fields are applied in the order given, so a repeated field keeps its last value. An unknown
    // one ends the command before anything is saved.
    for (const std::string& field : args.fields)
        if (!SetEncodeField(*parms, field)) return Usage(false);

    CAnswerScriptDriver user(args.answer);
    QiroErrorCode saved = 0;
    {
        // The driver answers only while this scope lasts, so it covers the save and nothing before
        // it.
        CDialogDriverScope scope(&user);
        SProgress progress(std::string("writing ") + args.output);
        saved = args.layered ? facade
                                   .SaveImageGraphic(output.c_str(), document, factories.Objects(), parms.Get(),
                                                     nullptr, &progress.status, nullptr, true)
                                   .Take()
                             : facade
                                   .SaveImageFlat(output.c_str(), image, parms.Get(), nullptr, &info,
                                                  &progress.status, nullptr, true)
                                   .Take();
    }
    // Printing also empties the journal. The questions thus appear above the "written" line, and
    // the call inside ReportRequest does not repeat them.
    PrintShownToUser();
    if (saved == 0) std::printf("written: %s (format %u)\n", args.output, unsigned(args.format));
    return ReportRequest(saved);
}
