// nexafu thumbnail FILE OUT.png --size WxH: a 24-bit thumbnail within W x H
// of a flat or layered file, read as the resource cache reads it, and saved
// through the module's flat save as a PNG.
#include "ThumbnailCommand.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "EncodeParms.h"
#include "FacadeSession.h"
#include "ImageInfo.h"
#include "QRowIterator.h"
#include "StatusSink.h"

namespace {

constexpr const char* kUsage = "usage: nexafu thumbnail FILE OUT.png --size WxH\n";
constexpr long kLargestSide = 32767;

struct SThumbnailArguments {
    const char* input = nullptr;
    const char* output = nullptr;
    int32_t width = 0, height = 0;
};

// Reads one side and leaves `end` at the first character after the number. No digits leaves `end`
// at `text`, and a number too large for long comes back as long's limit, so both are refused.
// `side` is written only on success.
bool ReadSide(const char* text, char** end, int32_t& side) {
    const long value = std::strtol(text, end, 10);
    if (*end == text || value < 1 || value > kLargestSide) return false;
    side = int32_t(value);
    return true;
}

// "WxH", both sides from 1 to the largest raster side.
bool ReadSize(const char* text, SThumbnailArguments& args) {
    char* end = nullptr;
    // For "320x240" the first read stops at the x and the second starts at "240" and must reach
    // the end of the string. "320x" and "320x240px" are both refused.
    if (!ReadSide(text, &end, args.width) || *end != 'x') return false;
    const char* height = end + 1;
    return ReadSide(height, &end, args.height) && *end == 0;
}

bool ReadArguments(int argc, char** argv, SThumbnailArguments& args) {
    for (int i = 0; i < argc; ++i) {
        // A --size that is the last word fails this test and is refused by the next branch as an
        // unknown option.
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (!ReadSize(argv[++i], args)) return false;
        } else if (argv[i][0] == '-') {
            return false;
        } else if (!args.input) {
            args.input = argv[i];
        } else if (!args.output) {
            args.output = argv[i];
        } else {
            return false;
        }
    }
    // ReadSide accepts nothing below 1, so a width still at 0 means that --size was not given.
    return args.input && args.output && args.width > 0;
}

}  // namespace

int RunThumbnailCommand(int argc, char** argv) {
    if (AskedForHelp(argc, argv)) return CommandUsage(kUsage, true);
    SThumbnailArguments args;
    if (!ReadArguments(argc, argv, args)) return CommandUsage(kUsage, false);

    CFacadeSession session;
    if (!session.Facade()) {
        std::printf("facade: %s\n", session.Failure().c_str());
        return 1;
    }
    IFileUtility& facade = *session.Facade();
    CRowIterator thumbnail;
    {
        SImageInfo info;
        const SDibSpecs size{SDibSpecs::kSize, args.width, args.height, 24, 0};
        // The inner block ends this progress object before anything more is printed; its sink's
        // destructor then closes a line left open on the terminal.
        SProgress progress(std::string("reading ") + args.input);
        // Held in a named variable so that the pointer from c_str() stays valid throughout the
        // read.
        const std::u16string input = nexa::Utf8ToUtf16(args.input);
        const QiroErrorCode read =
            facade.OpenImageThumbnail(input.c_str(), size, thumbnail, info, QFF_NONE, &progress.status).Take();
        if (read != 0) return ReportRequest(read);
    }
    // A read can answer 0 and still attach no raster, so this is tested apart from the error code,
    // before the size is printed or the raster saved.
    if (!thumbnail.IsAttached()) {
        std::printf("no thumbnail: %s\n", args.input);
        return 1;
    }
    std::printf("thumbnail: %d x %d, %d bits a pixel\n", thumbnail.GetWidth(), thumbnail.GetHeight(),
                thumbnail.GetBPP());

    // The holder is made for PNG and filled from the write list's save options before the save
    // uses it. If the options cannot be had, the command ends without calling the save.
    CEncodeParmsHolder parms(QFF_PNG);
    if (const QiroErrorCode stored =
            facade.GetWriteFormats()->GetFormatSaveOptions(QFF_PNG, parms.Get(), nullptr, false, false, true).Take())
        return ReportRequest(stored);
    SProgress progress(std::string("writing ") + args.output);
    const std::u16string output = nexa::Utf8ToUtf16(args.output);
    const QiroErrorCode saved =
        facade.SaveImageFlat(output.c_str(), thumbnail, parms.Get(), nullptr, nullptr, &progress.status, nullptr, false)
            .Take();
    // Only a save that answered 0 is announced; ReportRequest turns the code into the exit status
    // either way.
    if (saved == 0) std::printf("written: %s\n", args.output);
    return ReportRequest(saved);
}
