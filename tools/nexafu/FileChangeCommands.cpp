// nexafu transform FILE flip-h|flip-v|rotate-90|rotate-180|rotate-270 turns
// a JPEG file without loss, in place; nexafu metadata FILE --date TIME
// [--exif FILE] hands a date (and an EXIF block read from a file) to the
// codec of FILE's format. Both go through the facade as the editor does.
#include "FileChangeCommands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FacadeSession.h"
#include "FileTransform.h"
#include "NexaMemory.h"
#include "atlcomtime.h"
#include "wstr.h"

namespace {

// Changes existing files in place, either by turning a picture or by updating its metadata. Both
// commands check their arguments and the files' existence first and start a facade session only
// when those hold, then turn the request's result into an exit code through the shared report
// functions. The metadata route also parses a date and may load an EXIF file into a memory block,
// which it owns until the request has returned.
constexpr const char* kTransformUsage =
    "usage: nexafu transform FILE flip-h|flip-v|rotate-90|rotate-180|rotate-270\n"
    "  turns or flips a JPEG file without loss, in place\n";
constexpr const char* kMetadataUsage =
    "usage: nexafu metadata FILE --date YYYY-MM-DD[THH:MM[:SS]] [--exif FILE]\n"
    "  hands the date (and the EXIF block in --exif's file) to the codec of FILE's format\n";

struct STransformName {
    const char* name;
    EFileTransform transform;
};
constexpr STransformName kTransformNames[] = {{"flip-h", eTransformFlipHorizontal},
                                              {"flip-v", eTransformFlipVertical},
                                              {"rotate-90", eTransformRotate90},
                                              {"rotate-180", eTransformRotate180},
                                              {"rotate-270", eTransformRotate270}};

// Names must match exactly, including case; null means the word is no known transform.
const STransformName* FindTransform(const char* word) {
    for (const STransformName& named : kTransformNames)
        if (std::strcmp(named.name, word) == 0) return &named;
    return nullptr;
}

// "YYYY-MM-DD", optionally followed by "T" or a space and "HH:MM[:SS]".
bool ParseDate(const char* text, COleDateTime& date) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    // The %n stores how many characters were read and is not part of the returned count, so 3
    // means a full date. For "2024-03-05T10:20" used becomes 10 and rest points at the T.
    if (std::sscanf(text, "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3) return false;
    const char* rest = text + used;
    if (*rest == 'T' || *rest == ' ') {
        int timeUsed = 0;
        if (std::sscanf(rest + 1, "%2d:%2d%n", &hour, &minute, &timeUsed) != 2) return false;
        // Steps over the separator and the time: "T10:20" has timeUsed 5, so rest moves 6
        // characters, to the end or to the colon before the seconds.
        rest += 1 + timeUsed;
        if (*rest == ':') {
            int secondsUsed = 0;
            if (std::sscanf(rest + 1, "%2d%n", &second, &secondsUsed) != 1) return false;
            rest += 1 + secondsUsed;
        }
    }
    // Anything left over is refused, so "2024-03-05x" is not taken as a date.
    if (*rest) return false;
    date = COleDateTime(year, month, day, hour, minute, second);
    // The scan checks only the shape. A month of 13 gets this far and is rejected by the date's
    // own status.
    return date.GetStatus() == COleDateTime::valid;
}

// The file's bytes in a new block; an empty block when it cannot be read.
QMMBlock ReadBlock(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return QMMBlock();
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return QMMBlock();
    QMMBlock block = _QMM_GlobalAlloc(QMM_GHND, bytes.size(), __FILE__, __LINE__);
    void* data = block ? _QMM_GlobalLock(block, __FILE__, __LINE__) : nullptr;
    if (!data) return QMMBlock();
    // The bytes are copied while the block is locked, because the address is obtained from the
    // lock.
    std::memcpy(data, bytes.data(), bytes.size());
    _QMM_GlobalUnlock(block, __FILE__, __LINE__);
    return block;
}

bool IsFile(const char* path) {
    // Passing an error code keeps the query from throwing; a path that cannot be examined simply
    // counts as no file.
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

// The facade of a session; prints why when there is none.
IFileUtility* FacadeOf(CFacadeSession& session) {
    if (!session.Facade()) std::printf("facade: %s\n", session.Failure().c_str());
    return session.Facade();
}

}  // namespace

int RunTransformCommand(int argc, char** argv) {
    if (AskedForHelp(argc, argv)) return CommandUsage(kTransformUsage, true);
    // The count is tested before argv[1] is read. A wrong count and an unknown transform both
    // leave null and lead to the same usage message.
    const STransformName* named = argc == 2 ? FindTransform(argv[1]) : nullptr;
    if (!named) return CommandUsage(kTransformUsage, false);
    if (!IsFile(argv[0])) return ReportRequest(QERR::FileNotFound);
    CFacadeSession session;
    IFileUtility* facade = FacadeOf(session);
    if (!facade) return 1;
    if (const QiroErrorCode code = facade->TransformFile(nexa::Utf8ToUtf16(argv[0]).c_str(), named->transform).Take())
        return ReportRequest(code);
    std::printf("%s: %s\n", named->name, argv[0]);
    return 0;
}

int RunMetadataCommand(int argc, char** argv) {
    if (AskedForHelp(argc, argv)) return CommandUsage(kMetadataUsage, true);
    const char* file = nullptr;
    const char* dateText = nullptr;
    const char* exifFile = nullptr;
    for (int i = 0; i < argc; ++i) {
        // Options are tested before the bare file name, and a second bare word is refused. A
        // repeated --date or --exif keeps the last value.
        if (std::strcmp(argv[i], "--date") == 0 && i + 1 < argc) dateText = argv[++i];
        else if (std::strcmp(argv[i], "--exif") == 0 && i + 1 < argc) exifFile = argv[++i];
        else if (argv[i][0] != '-' && !file) file = argv[i];
        else return CommandUsage(kMetadataUsage, false);
    }
    if (!file || !dateText) return CommandUsage(kMetadataUsage, false);
    COleDateTime date;
    if (!ParseDate(dateText, date)) return ReportRequest(QERR::InvalidArgument);
    if (!IsFile(file) || (exifFile && !IsFile(exifFile))) return ReportRequest(QERR::FileNotFound);
    QMMBlock exif = exifFile ? ReadBlock(exifFile) : QMMBlock();
    // An empty block is an error only when --exif was given; without it, the empty block is passed
    // on to the request.
    if (exifFile && !exif) return ReportRequest(QERR::InvalidArgument);

    CFacadeSession session;
    IFileUtility* facade = FacadeOf(session);
    // Starts as failure so that a missing facade needs no branch of its own. From here on there is
    // one way out, which lets the block be freed on every path.
    int status = 1;
    if (facade) {
        const std::u16string path = nexa::Utf8ToUtf16(file);
        // The format comes from identifying the file rather than from an option, and the same ID
        // is then passed to the metadata request.
        const EQiroFileFormats format = facade->IdentifyFile(path.c_str(), QFF_NONE);
        if (format == QFF_NONE) {
            status = ReportRequest(QERR::WrongFileType);
        } else {
            status = ReportRequest(facade->UpdateMetadataEx(path.c_str(), &date, exif, nullptr, format).Take());
            if (status == 0) std::printf("metadata: %s (format %u)\n", file, unsigned(format));
        }
    }
    // Freed only after the request has returned, since the block was handed to it.
    if (exif) _QMM_GlobalFree(exif, __FILE__, __LINE__);
    return status;
}
