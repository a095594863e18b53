// nexafu formats and nexafu identify: what the read and write lists hold
// and what they make of files, through a facade set up as the editor sets
// it up.
#include "RegistryCommands.h"
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include "FacadeSession.h"

namespace {

constexpr const char* kFormatsUsage = "usage: nexafu formats\n";
constexpr const char* kIdentifyUsage = "usage: nexafu identify FILE...\n";
// RunIdentifyCommand picks between these two codes itself when identification gives no format:
// this one for a file that exists, the next for one that cannot be found.
constexpr QiroErrorCode kNotRecognised = 103;
constexpr QiroErrorCode kNoSuchFile = 201;

std::string Utf8(const CString& text) { return text.Utf8(); }

// The format's extensions, its default first, joined by ",".
std::string ExtensionsOf(CFileFormat& list, EQiroFileFormats format) {
    // The format's extensions sit in one unbroken run of the list, so a first index and a count
    // describe them. A format whose run cannot be read gives an empty string.
    uint16_t defaultIndex = 0, first = 0, count = 0;
    if (list.GetQIDExtensionInfo(format, &defaultIndex, &first, &count).Take() != 0) return {};
    std::string joined;
    // With first 5 and count 3 this visits 5, 6 and 7; a count of 0 visits nothing.
    for (uint16_t i = first; i < first + count; ++i) {
        // Declared inside the loop so that each extension starts from a zeroed buffer and keeps
        // nothing of the one before.
        WCHAR text[kExtensionCapacity] = {};
        if (list.GetExtensionInfo(i, nullptr, text, nullptr, QFF_NONE).Take() != 0) continue;
        // The comma goes in only once a text has been read and another stands before it, so a
        // skipped entry leaves no stray comma.
        if (!joined.empty()) joined += ',';
        joined += nexa::Utf16ToUtf8(text);
    }
    return joined;
}

// Asks the facade about both directions, not the list being printed, so a row of the read list
// also shows whether the format can be written.
const char* SupportOf(IFileUtility& facade, EQiroFileFormats format) {
    const bool read = facade.GetFormatReadSupport(format);
    const bool write = facade.GetFormatWriteSupport(format);
    return read && write ? "read, write" : read ? "read" : write ? "write" : "none";
}

void PrintList(IFileUtility& facade, const char* name, CFileFormat& list) {
    std::printf("%s list: %u formats\n", name, unsigned(list.GetNumFormats()));
    // List indexes count from 1, so the last valid one equals GetNumFormats and the test must be
    // <=. An index that gives no format is passed over, and the rows can then be fewer than the
    // heading says.
    for (uint16_t index = 1; index <= list.GetNumFormats(); ++index) {
        EQiroFileFormats format = QFF_NONE;
        if (list.IndexToQID(index, &format).Take() != 0) continue;
        CString description;
        list.GetFormatDescription(format, u'|', &description, false).Take();
        std::printf("  %u\t%s\t%s\t%s\n", unsigned(format), Utf8(description).c_str(),
                    ExtensionsOf(list, format).c_str(), SupportOf(facade, format));
    }
    // The filter string may be null; it is then printed as empty and never reaches the conversion.
    const WCHAR* filters = list.GetFormatFiltersString();
    std::printf("%s filter string: %s\n", name, filters ? nexa::Utf16ToUtf8(filters).c_str() : "");
}

}  // namespace

int RunFormatsCommand(int argc, char** argv) {
    if (AskedForHelp(argc, argv)) return CommandUsage(kFormatsUsage, true);
    if (argc != 0) return CommandUsage(kFormatsUsage, false);
    // The facade pointer comes from the session, so the session has to stay in scope until the
    // last list is printed.
    CFacadeSession session;
    IFileUtility* facade = session.Facade();
    if (!facade) {
        std::printf("facade: %s\n", session.Failure().c_str());
        return 1;
    }
    PrintList(*facade, "read", *facade->GetReadFormats());
    PrintList(*facade, "write", *facade->GetWriteFormats());
    return 0;
}

int RunIdentifyCommand(int argc, char** argv) {
    if (AskedForHelp(argc, argv)) return CommandUsage(kIdentifyUsage, true);
    if (argc == 0) return CommandUsage(kIdentifyUsage, false);
    CFacadeSession session;
    IFileUtility* facade = session.Facade();
    if (!facade) {
        std::printf("facade: %s\n", session.Failure().c_str());
        return 1;
    }
    // One file that fails sets this to 1 for good, but the remaining files are still handled.
    int status = 0;
    for (int i = 0; i < argc; ++i) {
        const EQiroFileFormats format = facade->IdentifyFile(nexa::Utf8ToUtf16(argv[i]).c_str(), QFF_NONE);
        PrintShownToUser();
        if (format == QFF_NONE) {
            // Identification answers 0 for both; the caller tells them apart.
            std::error_code ignored;
            // The overload with an error code does not throw. It answers false when the path
            // cannot be examined, so such a path is reported with kNoSuchFile.
            const QiroErrorCode code = std::filesystem::exists(argv[i], ignored) ? kNotRecognised : kNoSuchFile;
            std::printf("%s: error %d: %s\n", argv[i], code, nexa::Utf16ToUtf8(QiroErrorText(code)).c_str());
            status = 1;
            continue;
        }
        CString description;
        facade->GetReadFormats()->GetFormatDescription(format, u'|', &description, false).Take();
        std::printf("%s: %u %s\n", argv[i], unsigned(format), Utf8(description).c_str());
    }
    return status;
}
