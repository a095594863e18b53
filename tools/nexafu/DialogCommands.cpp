// nexafu names and nexafu options: a batch of file names from a template,
// and a format's save options as its dialog sets them. Both go through the
// module's facade as the editor does; the dialog is answered by a scripted
// user (the clicks given) and then its default button.
#include "DialogCommands.h"
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "EncodeParms.h"
#include "FileUtility.h"
#include "IFileNmFmt.h"
#include "afxdriver.h"

namespace {

// The module's facade for one command.
class CFacade final {
public:
    CFacade() : m_ready(CFileUtility::CreateSingleton(true).Take() == 0) {}
    ~CFacade() {
        if (m_ready) CFileUtility::DeleteSingleton();
    }
    CFacade(const CFacade&) = delete;
    CFacade& operator=(const CFacade&) = delete;
    bool Ready() const { return m_ready; }
    CFileUtility& Get() const { return CFileUtility::Instance(); }

private:
    bool m_ready = false;
};

int NamesUsage() {
    std::fprintf(stderr, "usage: nexafu names [--plain] [--value TEXT]... TEMPLATE DOCUMENT...\n");
    return 2;
}

int RunNames(int argc, char** argv) {
    bool dashes = true;
    std::vector<CString> values;
    int i = 0;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--plain") == 0) dashes = false;
        else if (std::strcmp(argv[i], "--value") == 0 && i + 1 < argc) values.emplace_back(argv[++i]);
        else return NamesUsage();
    }
    if (argc - i < 2) return NamesUsage();
    CFacade facade;
    IFileNmFmt* formatter = nullptr;
    if (!facade.Ready() || static_cast<IFileUtility&>(facade.Get()).GetFileNameFormatter(&formatter).Take() != 0 || !formatter) {
        std::printf("names: no file-name formatter\n");
        return 1;
    }
    formatter->SetFormat(CString(argv[i])).Take();
    for (int d = i + 1; d < argc; ++d) {
        if (!values.empty()) {
            std::vector<CString> copy = values;
            formatter->SetTokenStrings(copy);
        }
        CString name = formatter->BuildName(CString(argv[d]), dashes);
        std::printf("%s\n", name.Utf8().c_str());
    }
    formatter->Release();
    return 0;
}

// The fields the save-option dialogs edit, with the dialogs that edit them.
struct SField {
    const char* name;
    size_t offset;
    int width;  // 1, 2 (signed when negative) or 4 bytes
    const char* dialogs;
};
const SField kFields[] = {
    {"Variant", offsetof(SEncodeParms, subType), 4, " Bmp GIF HDP JP2 JPG PCX PXM RLE WPG "},
    {"Compression", offsetof(SEncodeParms, compression), 4, " ZT Bmp Compression FPX LUM TGA TIF "},
    {"CompressionFactor", offsetof(SEncodeParms, quality), -2, " FPX HDP JP2 JPG "},
    {"EXIF", offsetof(SEncodeParms, exif), 1, " JPG "},
    {"ChromaSubSampling", offsetof(SEncodeParms, chromaSubsampling), 4, " JPG "},
    {"Planes", offsetof(SEncodeParms, planes), 4, " SCT TIF "},
    {"Header", offsetof(SEncodeParms, header), 1, " MAC "},
    {"Interlace", offsetof(SEncodeParms, interlace), 1, " GIF PNG "},
    {"OptimizeSize", offsetof(SEncodeParms, optimizeSize), 1, " PNG "},
    {"Depth", offsetof(SEncodeParms, depth), 1, " TGA "},
    {"Version", offsetof(SEncodeParms, version), 2, " LUM ZT "},
    {"VectorData", offsetof(SEncodeParms, vector), 1, " EMF WMF "},
    {"Interleave", offsetof(SEncodeParms, interleave), 1, " RAW "},
    {"Invert", offsetof(SEncodeParms, invert), 1, " RAW "},
    {"ColorOrder", offsetof(SEncodeParms, colorOrder), 1, " RAW "},
    {"HeaderSize", offsetof(SEncodeParms, rawHeaderSize), 4, " RAW "},
    {"Monochrome", offsetof(SEncodeParms, monochrome), 1, " EPS "},
    {"Preview", offsetof(SEncodeParms, preview), 1, " EPS "},
    {"CodeStream", offsetof(SEncodeParms, codeStream), 1, " JP2 "},
    {"CompressionSize", offsetof(SEncodeParms, compressionSize), 4, " JP2 "},
    {"QualityMethod", offsetof(SEncodeParms, qualityMethod), 4, " JP2 "},
    {"EmbedProfile", offsetof(SEncodeParms, embedProfile), 1, " JPG LUM TIF "},
};

struct SFormatDialog {
    const char* name;
    uint32_t format;
    const char* dialog;
};
const SFormatDialog kFormats[] = {
    {"zt", 2, "ZT"},    {"bmp", 3, "Bmp"},  {"dib", 14, "Bmp"},  {"emf", 16, "EMF"},  {"eps", 17, "EPS"},
    {"fpx", 18, "FPX"}, {"gif", 20, "GIF"}, {"iff", 22, "Compression"}, {"jp2", 25, "JP2"}, {"jpg", 26, "JPG"},
    {"lbm", 29, "Compression"}, {"mac", 32, "MAC"}, {"pbm", 35, "PXM"}, {"pcx", 37, "PCX"}, {"pgm", 39, "PXM"},
    {"png", 42, "PNG"}, {"ppm", 43, "PXM"}, {"lum", 45, "LUM"}, {"raw", 47, "RAW"}, {"rgb", 48, "Compression"},
    {"rle", 49, "RLE"}, {"sct", 50, "SCT"}, {"tga", 52, "TGA"}, {"tif", 53, "TIF"}, {"wmf", 56, "WMF"},
    {"wpg", 57, "WPG"}, {"hdp", 72, "HDP"}, {"mpo", 76, "JPG"}, {"jps", 77, "JPG"}, {"pns", 78, "PNG"},
};

const SFormatDialog* FindFormat(const char* text) {
    char* end = nullptr;
    unsigned long number = std::strtoul(text, &end, 10);
    for (const auto& f : kFormats)
        if ((end && *end == 0 && f.format == number) || strcasecmp(f.name, text) == 0) return &f;
    return nullptr;
}

bool EditedBy(const SField& field, const char* dialog) {
    return std::strstr(field.dialogs, (std::string(" ") + dialog + " ").c_str()) != nullptr;
}

int ReadField(const SEncodeParms& rec, const SField& f) {
    const auto* p = reinterpret_cast<const BYTE*>(&rec) + f.offset;
    switch (f.width) {
    case 1: return *p;
    case 2: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case -2: { int16_t v; std::memcpy(&v, p, 2); return v; }
    default: { int32_t v; std::memcpy(&v, p, 4); return v; }
    }
}

void WriteField(SEncodeParms& rec, const SField& f, int value) {
    auto* p = reinterpret_cast<BYTE*>(&rec) + f.offset;
    switch (f.width) {
    case 1: *p = BYTE(value); break;
    case 2: case -2: { uint16_t v = uint16_t(value); std::memcpy(p, &v, 2); break; }
    default: std::memcpy(p, &value, 4); break;
    }
}

int OptionsUsage() {
    std::fprintf(stderr,
                 "usage: nexafu options FORMAT [--set FIELD=VALUE]... [--click CONTROL]... [--cancel] [--answers FILE]\n");
    return 2;
}

int RunOptions(int argc, char** argv) {
    if (argc < 1) return OptionsUsage();
    const SFormatDialog* format = FindFormat(argv[0]);
    if (!format) {
        std::printf("options: no save-option dialog for format %s\n", argv[0]);
        return 1;
    }
    SEncodeParms rec;
    std::memset(&rec, 0, sizeof rec);
    rec.size = SEncodeParms::kSize;
    rec.formatId = EQiroFileFormats(format->format);
    CScriptedDialogDriver user;
    CAnswerScriptDriver answers;
    bool cancel = false, scripted = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc) {
            std::string assignment = argv[++i];
            size_t eq = assignment.find('=');
            const SField* field = nullptr;
            for (const auto& f : kFields)
                if (eq != std::string::npos && assignment.compare(0, eq, f.name) == 0 && eq == std::strlen(f.name)) field = &f;
            if (!field) return OptionsUsage();
            WriteField(rec, *field, std::atoi(assignment.c_str() + eq + 1));
        } else if (std::strcmp(argv[i], "--click") == 0 && i + 1 < argc) {
            UINT id = UINT(std::strtoul(argv[++i], nullptr, 10));
            user.Then([id](CDialogSession& s) { s.Click(id); });
        } else if (std::strcmp(argv[i], "--cancel") == 0) {
            cancel = true;
        } else if (std::strcmp(argv[i], "--answers") == 0 && i + 1 < argc) {
            std::ifstream file(argv[++i]);
            std::stringstream text;
            text << file.rdbuf();
            std::string error;
            if (!file || !answers.Parse(text.str(), &error)) {
                std::printf("options: cannot use the answers in %s %s\n", argv[i], error.c_str());
                return 1;
            }
            scripted = true;
        } else {
            return OptionsUsage();
        }
    }
    user.Then([cancel](CDialogSession& s) { s.Click(cancel ? IDCANCEL : IDOK); });

    CFacade facade;
    if (!facade.Ready()) {
        std::printf("options: no facade\n");
        return 1;
    }
    QiroErrorCode result;
    {
        CDialogDriverScope scope(scripted ? static_cast<IDialogDriver*>(&answers) : &user);
        result = facade.Get().GetWriteFormats()->GetFormatSaveOptions(rec.formatId, &rec, nullptr, true, false, false).Take();
    }
    std::printf("dialog: %s, result %d\n", format->dialog, result);
    for (const auto& failure : AfxGetDialogJournal().failures)
        std::printf("failure: %s\n", nexa::Utf16ToUtf8(failure).c_str());
    for (const auto& f : kFields)
        if (EditedBy(f, format->dialog)) std::printf("%s = %d\n", f.name, ReadField(rec, f));
    return result == 0 ? 0 : 1;
}

}  // namespace

bool IsDialogCommand(const char* word) { return std::strcmp(word, "names") == 0 || std::strcmp(word, "options") == 0; }

int RunDialogCommand(int argc, char** argv) {
    if (std::strcmp(argv[0], "names") == 0) return RunNames(argc - 1, argv + 1);
    return RunOptions(argc - 1, argv + 1);
}
