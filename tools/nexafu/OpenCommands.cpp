// nexafu info and nexafu open: a file's information, and the file opened
// flat into a raster (by path, or from a memory file with --memory), through
// a facade set up as the editor sets it up.
#include "OpenCommands.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <iterator>
#include <vector>
#include "EncodeParms.h"
#include "FacadeSession.h"
#include "ImageInfo.h"
#include "QFile.h"
#include "QRowIterator.h"
#include "StatusSink.h"

namespace {

// Both commands open a facade session, have it read one file and print the same header from the
// SImageInfo it fills. The info command asks for the information alone, while the open command
// also decodes into a raster, from a path or from bytes first copied into a memory file. The
// header and image lines are printed when the code is zero, and the code then goes through
// ReportRequest to become the return value.
constexpr const char* kInfoUsage = "usage: nexafu info FILE\n";
constexpr const char* kOpenUsage = "usage: nexafu open FILE [--format N] [--memory]\n";


const char* UnitName(uint32_t unit) { return unit == 1 ? "inch" : unit == 2 ? "centimetre" : "unit"; }

void PrintHeader(const SImageInfo& info) {
    const SGraphicAttributes& a = info.attributes;
    std::printf("format: %u\n", unsigned(info.encodeParms.formatId));
    std::printf("size: %d x %d\n", a.width, a.height);
    std::printf("bits per pixel: %u\n", unsigned(a.bitsPerPixel));
    std::printf("greyscale: %s\n", a.greyscale ? "yes" : "no");
    std::printf("colours: %u\n", unsigned(a.colorCount));
    // The line is left out when no positive resolution is given, and a unit number other than 1 or
    // 2 is printed as the bare word unit.
    if (a.resolution > 0) std::printf("resolution: %g per %s\n", a.resolution, UnitName(a.unit));
    std::printf("file size: %llu\n", static_cast<unsigned long long>(a.fileSize));
    // The sign carries the meaning: a negative index says there is no transparent colour, while 0
    // is a real index and is printed.
    if (info.gridGuide.transparentIndex < 0) std::printf("transparent colour: none\n");
    else std::printf("transparent colour: index %d\n", info.gridGuide.transparentIndex);
}

// False means that the file could not be opened. An empty file succeeds and leaves the vector
// empty.
bool ReadWhole(const char* path, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A memory file holding the bytes, as the editor hands one to a memory open.
bool FillMemoryFile(CQFileMemory& file, const std::vector<char>& bytes) {
    if (file.Open(vcQFile::modeWrite).Take() != 0) return false;
    DWORD written = 0;
    // The count written is compared with the full size, so a short write fails. So does a size
    // beyond 32 bits, which the DWORD cast cuts down and which then no longer equals the count.
    const bool ok = file.Write(bytes.data(), DWORD(bytes.size()), &written).Take() == 0 && written == bytes.size();
    // Closed after writing on success and failure alike, so the file is handed on in the closed
    // state.
    file.Close().Take();
    return ok;
}

}  // namespace

int RunInfoCommand(int argc, char** argv) {
    if (AskedForHelp(argc, argv)) return CommandUsage(kInfoUsage, true);
    // The sub-command's name is already removed, so the one argument expected is the file at index
    // 0.
    if (argc != 1) return CommandUsage(kInfoUsage, false);
    CFacadeSession session;
    if (!session.Facade()) {
        std::printf("facade: %s\n", session.Failure().c_str());
        return 1;
    }
    SImageInfo info;
    SProgress progress(std::string("reading ") + argv[0]);
    const std::u16string path = nexa::Utf8ToUtf16(argv[0]);
    const QiroErrorCode code =
        session.Facade()->OpenImageInfo(path.c_str(), info, QFF_NONE, &progress.status, false, false).Take();
    if (code == 0) PrintHeader(info);
    return ReportRequest(code);
}

int RunOpenCommand(int argc, char** argv) {
    if (AskedForHelp(argc, argv)) return CommandUsage(kOpenUsage, true);
    const char* file = nullptr;
    // Kept when no --format is given, so the facade gets no particular format from the command
    // line.
    EQiroFileFormats format = QFF_NONE;
    bool memory = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            // The number must use up the whole argument: 12 is accepted, while 12x stops at the x
            // and -1 is negative, so both give the usage message.
            if (*end || value < 0) return CommandUsage(kOpenUsage, false);
            format = EQiroFileFormats(value);
        } else if (std::strcmp(argv[i], "--memory") == 0) {
            memory = true;
        } else if (!file && argv[i][0] != '-') {
            file = argv[i];
        } else {
            return CommandUsage(kOpenUsage, false);
        }
    }
    if (!file) return CommandUsage(kOpenUsage, false);

    CFacadeSession session;
    if (!session.Facade()) {
        std::printf("facade: %s\n", session.Failure().c_str());
        return 1;
    }
    // Image, info and parameters are declared outside the branches because both ways of opening
    // fill them and the printing below reads them.
    CRowIterator image;
    SImageInfo info;
    CEncodeParmsHolder parms;
    SProgress progress(std::string("reading ") + file);
    QiroErrorCode code = 0;
    if (memory) {
        std::vector<char> bytes;
        CQFileMemory memoryFile;
        // A failure to open the file is reported as not found, whatever the cause, because
        // ReadWhole returns no more than true or false.
        if (!ReadWhole(file, bytes)) return ReportRequest(QERR::FileNotFound);
        if (!FillMemoryFile(memoryFile, bytes)) return ReportRequest(QERR::OutOfMemory);
        // The call ends inside this block, while the memory file it reads from is still alive.
        code = session.Facade()
                   ->OpenImageFlatMem(&memoryFile, image, format, parms.Get(), &info, &progress.status, nullptr)
                   .Take();
    } else {
        const std::u16string path = nexa::Utf8ToUtf16(file);
        code = session.Facade()
                   ->OpenImageFlat(path.c_str(), image, format, parms.Get(), &info, false, &progress.status, nullptr,
                                   false, false, false)
                   .Take();
    }
    if (code == 0) {
        PrintHeader(info);
        // These figures come from the decoded raster, not from the file's header, so its bits per
        // pixel can differ from those printed above.
        std::printf("image: %d x %d, %d bits a pixel, pixel format %d\n", image.GetWidth(), image.GetHeight(),
                    image.GetBPP(), int(image.GetPixelFormat()));
    }
    return ReportRequest(code);
}
