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
#include "EncodeParmsFields.h"
#include "FileUtility.h"
#include "IFileNmFmt.h"
#include "afxdriver.h"

namespace {

// The module's facade for one command.
class CFacade final {
public:
    // The singleton is created with its user interface on, and m_ready remembers whether that
    // worked. Ready() must be asked before Get().
    CFacade() : m_ready(CFileUtility::CreateSingleton(true).Take() == 0) {}
    ~CFacade() {
        // Only a singleton this object managed to create is deleted.
        if (m_ready) CFileUtility::DeleteSingleton();
    }
    // A copy would delete the same singleton a second time.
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
    // Options end at the first word without a leading "--", which becomes the template. The text
    // after --value is taken as it stands, so it may itself begin with dashes.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--plain") == 0) dashes = false;
        else if (std::strcmp(argv[i], "--value") == 0 && i + 1 < argc) values.emplace_back(argv[++i]);
        else return NamesUsage();
    }
    // The template and at least one document must remain: with one word left, argc - i is 1 and
    // the usage is shown.
    if (argc - i < 2) return NamesUsage();
    CFacade facade;
    IFileNmFmt* formatter = nullptr;
    // Ready() comes first so that the formatter is requested only from a facade that exists. The
    // pointer is tested as well as the error code.
    if (!facade.Ready() || static_cast<IFileUtility&>(facade.Get()).GetFileNameFormatter(&formatter).Take() != 0 || !formatter) {
        std::printf("names: no file-name formatter\n");
        return 1;
    }
    formatter->SetFormat(CString(argv[i])).Take();
    for (int d = i + 1; d < argc; ++d) {
        if (!values.empty()) {
            // Each document gets a fresh copy of the --value texts, so whatever the formatter does
            // to the list it receives, the next name starts from the same values.
            std::vector<CString> copy = values;
            formatter->SetTokenStrings(copy);
        }
        CString name = formatter->BuildName(CString(argv[d]), dashes);
        std::printf("%s\n", name.Utf8().c_str());
    }
    // The formatter is given back before the facade's destructor deletes the singleton it came
    // from.
    formatter->Release();
    return 0;
}

// The fields the save-option dialogs edit, with the dialogs that edit them.
struct SField {
    const char* name;
    encfield::Field field;
    // Dialog names stand between spaces, including one before the first and one after the last.
    // EditedBy relies on both, so a new entry must keep them.
    const char* dialogs;
};
const SField kFields[] = {
    {"Variant", encfield::kVariant, " Bmp GIF HDP JP2 JPG PCX PXM RLE WPG "},
    {"Compression", encfield::kCompression, " ZT Bmp Compression FPX LUM TGA TIF "},
    {"CompressionFactor", encfield::kCompressionFactor, " FPX HDP JP2 JPG "},
    {"EXIF", encfield::kExif, " JPG "},
    {"ChromaSubSampling", encfield::kChromaSubSampling, " JPG "},
    {"Planes", encfield::kPlanes, " SCT TIF "},
    {"Header", encfield::kHeader, " MAC "},
    {"Interlace", encfield::kInterlace, " GIF PNG "},
    {"OptimizeSize", encfield::kOptimizeSize, " PNG "},
    {"Depth", encfield::kDepth, " TGA "},
    {"Version", encfield::kVersion, " LUM ZT "},
    {"VectorData", encfield::kVectorData, " EMF WMF "},
    {"Interleave", encfield::kInterleave, " RAW "},
    {"Invert", encfield::kInvert, " RAW "},
    {"ColorOrder", encfield::kColorOrder, " RAW "},
    {"HeaderSize", encfield::kHeaderSize, " RAW "},
    {"Monochrome", encfield::kMonochrome, " EPS "},
    {"Preview", encfield::kPreview, " EPS "},
    {"CodeStream", encfield::kCodeStream, " JP2 "},
    {"CompressionSize", encfield::kCompressionSize, " JP2 "},
    {"QualityMethod", encfield::kQualityMethod, " JP2 "},
    {"EmbedProfile", encfield::kEmbedProfile, " JPG LUM TIF "},
};

// Ties what the user types to the format's ID and to the dialog word that is looked up in
// SField::dialogs.
struct SFormatDialog {
    const char* name;
    EQiroFileFormats format;
    const char* dialog;
};
// Several formats may share a dialog: bmp and dib both use "Bmp", while pbm, pgm and ppm use
// "PXM". Their field lists are then the same.
const SFormatDialog kFormats[] = {
    {"zt", QFF_ZT, "ZT"}, {"bmp", QFF_BMP, "Bmp"}, {"dib", QFF_DIB, "Bmp"}, {"emf", QFF_EMF, "EMF"},
    {"eps", QFF_EPS, "EPS"}, {"fpx", QFF_FPX, "FPX"}, {"gif", QFF_GIF, "GIF"}, {"iff", QFF_IFF, "Compression"},
    {"jp2", QFF_JP2, "JP2"}, {"jpg", QFF_JPG, "JPG"}, {"lbm", QFF_LBM, "Compression"}, {"mac", QFF_MAC, "MAC"},
    {"pbm", QFF_PBM, "PXM"}, {"pcx", QFF_PCX, "PCX"}, {"pgm", QFF_PBM2, "PXM"}, {"png", QFF_PNG, "PNG"},
    {"ppm", QFF_PPM, "PXM"}, {"lum", QFF_LUM, "LUM"}, {"raw", QFF_RAW, "RAW"}, {"rgb", QFF_RGB, "Compression"},
    {"rle", QFF_RLE, "RLE"}, {"sct", QFF_SCT, "SCT"}, {"tga", QFF_TGA, "TGA"}, {"tif", QFF_TIF, "TIF"},
    {"wmf", QFF_WMF, "WMF"}, {"wpg", QFF_WPG, "WPG"}, {"hdp", QFF_HDP, "HDP"}, {"mpo", QFF_MPO, "JPG"},
    {"jps", QFF_JPS, "JPG"}, {"pns", QFF_PNS, "PNG"},
};

// Takes either a format's ID in decimal or its short name in upper or lower case, and answers null
// when neither is in the table.
const SFormatDialog* FindFormat(const char* text) {
    char* end = nullptr;
    unsigned long number = std::strtoul(text, &end, 10);
    // The number counts only if it used up the whole text. For "12abc" parsing stops at the a, so
    // only the name comparison is left.
    for (const auto& f : kFormats)
        if ((end && *end == 0 && f.format == number) || strcasecmp(f.name, text) == 0) return &f;
    return nullptr;
}

bool EditedBy(const SField& field, const char* dialog) {
    // Searching for the name with its spaces keeps it from matching inside a longer one: "JPG" is
    // sought as " JPG ", which is found in " FPX HDP JP2 JPG ".
    return std::strstr(field.dialogs, (std::string(" ") + dialog + " ").c_str()) != nullptr;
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
    // Fields start at zero, so the dialog receives zero for each one that no --set names. The size
    // and format ID are filled in before the arguments are read.
    std::memset(&rec, 0, sizeof rec);
    rec.size = SEncodeParms::kSize;
    rec.formatId = format->format;
    CScriptedDialogDriver user;
    CAnswerScriptDriver answers;
    bool cancel = false, scripted = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc) {
            if (!SetEncodeField(rec, argv[++i])) return OptionsUsage();
        } else if (std::strcmp(argv[i], "--click") == 0 && i + 1 < argc) {
            UINT id = UINT(std::strtoul(argv[++i], nullptr, 10));
            // The click is only queued here and runs once a dialog is up, so the ID is captured by
            // value. Several --click options keep their order.
            user.Then([id](CDialogSession& s) { s.Click(id); });
        } else if (std::strcmp(argv[i], "--cancel") == 0) {
            cancel = true;
        } else if (std::strcmp(argv[i], "--answers") == 0 && i + 1 < argc) {
            std::ifstream file(argv[++i]);
            std::stringstream text;
            text << file.rdbuf();
            std::string error;
            // A file that could not be opened leaves the stream failed, which is tested before the
            // text is parsed. The index has already moved on, so argv[i] is the file's name in the
            // message.
            if (!file || !answers.Parse(text.str(), &error)) {
                std::printf("options: cannot use the answers in %s %s\n", argv[i], error.c_str());
                return 1;
            }
            scripted = true;
        } else {
            return OptionsUsage();
        }
    }
    // Queued after the loop, so the closing button follows all the clicks, and --cancel works
    // wherever it stands among the arguments.
    user.Then([cancel](CDialogSession& s) { s.Click(cancel ? IDCANCEL : IDOK); });

    CFacade facade;
    if (!facade.Ready()) {
        std::printf("options: no facade\n");
        return 1;
    }
    QiroErrorCode result;
    {
        // With --answers the answer script alone drives the dialog, and the queued clicks,
        // including the closing OK or Cancel, are not used. The cast gives both branches one
        // pointer type.
        CDialogDriverScope scope(scripted ? static_cast<IDialogDriver*>(&answers) : &user);
        // Here the dialog is shown, without its extra button and without persisting the options,
        // whereas convert loads the stored options with no dialog.
        result = facade.Get().GetWriteFormats()->GetFormatSaveOptions(rec.formatId, &rec, nullptr, true, false, false).Take();
    }
    std::printf("dialog: %s, result %d\n", format->dialog, result);
    for (const auto& failure : AfxGetDialogJournal().failures)
        std::printf("failure: %s\n", nexa::Utf16ToUtf8(failure).c_str());
    // Only the fields this format's dialog edits are listed. A --set for another field is accepted
    // but does not appear here.
    for (const auto& f : kFields)
        if (EditedBy(f, format->dialog)) std::printf("%s = %d\n", f.name, encfield::Get(&rec, f.field));
    return result == 0 ? 0 : 1;
}

}  // namespace

// Splits at the first '=' and leaves the parameters untouched when there is none or the name is
// unknown. Names are case-sensitive, unlike the format names.
bool SetEncodeField(SEncodeParms& parms, const std::string& assignment) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) return false;
    for (const auto& f : kFields) {
        // The whole name has to match: in "Header=1" eq is 6, so "HeaderSize" is passed over.
        if (assignment.compare(0, eq, f.name) != 0 || eq != std::strlen(f.name)) continue;
        // For "Variant=2" eq is 7 and the number is read from position 8. Text that does not begin
        // with a number counts as 0.
        encfield::Set(&parms, f.field, std::atoi(assignment.c_str() + eq + 1));
        return true;
    }
    return false;
}

bool IsDialogCommand(const char* word) { return std::strcmp(word, "names") == 0 || std::strcmp(word, "options") == 0; }

// Any word other than "names" runs the options command, so a caller checks IsDialogCommand first.
// The sub-command's own name is dropped before the arguments are passed on.
int RunDialogCommand(int argc, char** argv) {
    if (std::strcmp(argv[0], "names") == 0) return RunNames(argc - 1, argv + 1);
    return RunOptions(argc - 1, argv + 1);
}
