// nexafu gradients FILE [--save OUT]: the facade's gradient decoder loads
// FILE and each gradient is printed with its stops; with --save the
// gradients go through the facade's encoder into OUT. A file that breaks
// after whole gradients prints those, then its error.
#include "GradientsCommand.h"
#include <cstdio>
#include <cstring>
#include <string>
#include "FacadeSession.h"
#include "IGradientDecoder.h"
#include "IGradientEncoder.h"
#include "wstr.h"

namespace {

// The arguments are parsed first, then a facade session supplies a decoder that loads the input,
// and the resulting list is printed and, if an output was named, handed to an encoder. One list
// held by SHostGradients carries the data through listing, printing and saving, and its stop lists
// are freed when that holder goes out of scope. A truncated-file result is held back until the
// gradients have been printed. The objects obtained from the session are declared after it, so
// they are released before it ends.
constexpr const char* kUsage =
    "usage: nexafu gradients FILE [--save OUT]\n"
    "  prints each gradient's name and stops; --save writes them to OUT through the encoder.\n";

// The host's side of a gradient list: it owns the stop lists it is given.
struct SHostGradients {
    CGradientList list;
    // Deletes both stop lists of each gradient. Copying this struct would give two owners of the
    // same lists and delete them twice, so it has to stay a single local.
    ~SHostGradients() {
        for (POSITION at = list.GetHeadPosition(); at;) {
            // GetNext returns the current entry and moves the position on, so the loop needs no
            // separate step.
            SGradientData& gradient = list.GetNext(at);
            delete gradient.colorStops;
            delete gradient.transparencyStops;
        }
    }
};

std::string ColorText(uint32_t color) {
    // The two marker values are compared before the hexadecimal form, since they stand for the
    // host's current colours and would otherwise print as plain numbers.
    if (color == kGradientForegroundColor) return "foreground";
    if (color == kGradientBackgroundColor) return "background";
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(color));
    return text;
}

void PrintGradients(const CGradientList& list) {
    int number = 0;
    for (POSITION at = list.GetHeadPosition(); at;) {
        const SGradientData& gradient = list.GetNext(at);
        std::printf("gradient %d: %s\n", ++number, gradient.name.Utf8().c_str());
        for (POSITION s = gradient.colorStops->GetHeadPosition(); s;) {
            const SColor& stop = gradient.colorStops->GetNext(s);
            std::printf("  colour %s, values %u %u\n", ColorText(stop.color).c_str(), unsigned(stop.value1),
                        unsigned(stop.value2));
        }
        for (POSITION s = gradient.transparencyStops->GetHeadPosition(); s;) {
            const STransparency& stop = gradient.transparencyStops->GetNext(s);
            std::printf("  opacity %u, values %u %u\n", unsigned(stop.opacity), unsigned(stop.value1),
                        unsigned(stop.value2));
        }
    }
}

template <class Object>
struct SReleased {
    // Filled through its address by the facade call, and released once at scope end if it was set.
    Object* object = nullptr;
    ~SReleased() {
        if (object) object->Release();
    }
};

}  // namespace

int RunGradientsCommand(int argc, char** argv) {
    if (AskedForHelp(argc, argv)) return CommandUsage(kUsage, true);
    const char* input = nullptr;
    const char* output = nullptr;
    for (int i = 0; i < argc; ++i) {
        // A --save with nothing after it, or a second one, fails this test and, as it starts with
        // a dash, ends in the usage message.
        if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc && !output) output = argv[++i];
        else if (argv[i][0] != '-' && !input) input = argv[i];
        else return CommandUsage(kUsage, false);
    }
    if (!input) return CommandUsage(kUsage, false);

    CFacadeSession session;
    if (!session.Facade()) {
        std::printf("facade: %s\n", session.Failure().c_str());
        return 1;
    }
    SReleased<IGradientDecoder> decoder;
    if (const QiroErrorCode made = session.Facade()->GetGradientDecoder(&decoder.object).Take())
        return ReportRequest(made);
    const QiroErrorCode loaded = decoder.object->LoadFile(nexa::Utf8ToUtf16(input).c_str()).Take();
    SHostGradients host;
    // A truncated file passes here so that its whole gradients can still be listed; other errors
    // stop before anything is printed.
    if (loaded != 0 && loaded != QERR::TruncatedFile) return ReportRequest(loaded);
    if (const QiroErrorCode listed = decoder.object->GetAllGradients(host.list).Take()) return ReportRequest(listed);
    PrintGradients(host.list);
    // Returning here also keeps a partial list from being written to OUT when the input was
    // truncated.
    if (loaded != 0) return ReportRequest(loaded);
    if (!output) return 0;

    SReleased<IGradientEncoder> encoder;
    if (const QiroErrorCode made = session.Facade()->GetGradientEncoder(&encoder.object).Take())
        return ReportRequest(made);
    const QiroErrorCode saved = encoder.object->SaveFile(nexa::Utf8ToUtf16(output).c_str(), host.list).Take();
    if (saved == 0) std::printf("written: %s (%d gradients)\n", output, int(host.list.GetCount()));
    return ReportRequest(saved);
}
