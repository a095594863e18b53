// The text part of the layered test-document player's text shapes: the
// text's placement and its runs (characters, styles, line values,
// positioned characters, attachments and runs of other kinds).
#include <memory>
#include "LayeredScriptParts.h"

namespace layeredscript {

namespace {

// Turns the textual fields of a test text shape into an STextData record and the block of runs
// behind it. TextFrom sets the placement values, then RunsFrom cuts the runs field at ';' into
// items, dispatches on each item's first letter and collects STextRun values in a vector, which
// TextFrom copies into one allocated block that the record then owns. Split does the cutting at
// every level: empty parts in the middle are kept, a trailing one is dropped, and empty text gives
// no parts, so the At helpers read a missing or empty part as zero.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

double DoubleAt(const std::vector<std::string>& parts, size_t i) {
    return i < parts.size() && !parts[i].empty() ? std::stod(parts[i]) : 0.0;
}

long NumberAt(const std::vector<std::string>& parts, size_t i) {
    // Base 0 lets a part be decimal, hexadecimal or octal: "65" and "0x41" both give 65, while
    // "010" gives 8.
    return i < parts.size() && !parts[i].empty() ? std::stol(parts[i], nullptr, 0) : 0;
}

// s:KEY=VALUE,..; a face longer than its field fills it without a NUL, as
// does facefill=N (N bytes of 'A').
void StyleFrom(const std::string& text, SCharStyle& style) {
    Fields f;
    // An item without '=' is skipped, and a repeated key keeps its last value.
    for (const std::string& item : Split(text, ','))
        if (auto eq = item.find('='); eq != std::string::npos) f[item.substr(0, eq)] = item.substr(eq + 1);
    std::string face = Text(f, "face");
    if (f.count("facefill")) face.assign(size_t(Number(f, "facefill")), 'A');
    // Copies no terminator of its own: a shorter face ends in the zeros of the value-initialised
    // run, and one that fills the field is left unterminated.
    std::memcpy(style.faceName, face.data(), std::min(face.size(), sizeof style.faceName));
    auto real = [&](const char* key) { return f.count(key) ? std::stod(f.at(key)) : 0.0; };
    style.size = real("size");
    style.sizeInPoints = int32_t(Number(f, "points"));
    style.weight = uint32_t(Number(f, "weight", 400));
    style.charSet = uint32_t(Number(f, "charset"));
    style.tracking = real("tracking");
    style.trackingEms = real("ems");
    style.lineSpacing = real("spacing");
    style.alignment = int32_t(Number(f, "align"));
    style.flag172 = uint8_t(Number(f, "flag172"));
    style.visibilityFlag = uint8_t(Number(f, "visflag"));
    style.visibility = int32_t(Number(f, "visibility"));
    const std::string flags = f.count("flags") ? f.at("flags") : std::string();
    // Each digit sets the flag at its position, so "101" sets the first and third; flags beyond
    // the string keep their zero.
    for (size_t i = 0; i < 6 && i < flags.size(); ++i) style.styleFlags[i] = uint8_t(flags[i] - '0');
    style.strokeFill.value56 = real("width");
}

void RunsFrom(const std::string& text, std::vector<STextRun>& runs) {
    for (const std::string& item : Split(text, ';')) {
        // An item needs a letter and a colon; anything else is passed over without an error.
        if (item.size() < 2 || item[1] != ':') continue;
        const std::string body = item.substr(2);
        const std::vector<std::string> parts = Split(body, ':');
        STextRun run{};
        switch (item[0]) {
            case 't':
                // Walks the body and not its parts, so a ':' is ordinary text here; a ';' has
                // already ended the item.
                for (char ch : body) {
                    STextRun character{};
                    character.kind = TEXT_RUN_CHARACTER;
                    // The cast to uint8_t stops a signed char from being sign-extended: byte 0xE9
                    // becomes 233, not 0xFFFFFFE9.
                    character.character = uint8_t(ch == '_' ? ' ' : ch);
                    runs.push_back(character);
                }
                // The characters are already stored, so this skips the shared push_back below,
                // which would add an empty run.
                continue;
            case 'c':
                run.kind = TEXT_RUN_CHARACTER;
                run.character = uint32_t(NumberAt(parts, 0));
                break;
            case 'l':
                run.kind = TEXT_RUN_LINE;
                run.lineValue = int32_t(NumberAt(parts, 0));
                break;
            case 'p':
                run.kind = TEXT_RUN_POSITIONED;
                run.positioned.code = uint32_t(NumberAt(parts, 0));
                run.positioned.x = DoubleAt(parts, 1);
                run.positioned.y = DoubleAt(parts, 2);
                break;
            case 'a': {
                run.kind = TEXT_RUN_ATTACHMENT;
                run.attachment.value1 = DoubleAt(parts, 0);
                run.attachment.value2 = DoubleAt(parts, 1);
                const LONG w = LONG(NumberAt(parts, 2)), h = LONG(NumberAt(parts, 3));
                // Without a positive width and height the run stays an attachment with a null
                // object.
                if (w > 0 && h > 0) {
                    auto raster = std::make_unique<CRowIteratorBands>();
                    Fill(*raster, w, h, eQPF_24BitRGB, {200, 100, 50});
                    // The run now owns the raster through a plain pointer; whoever frees the
                    // record has to delete it.
                    run.attachment.object = raster.release();
                }
                break;
            }
            case 's':
                run.kind = TEXT_RUN_STYLE;
                StyleFrom(body, run.style);
                break;
            case 'k':
                // Takes any number as the kind, known or not, with the rest of the run left zero.
                run.kind = uint32_t(NumberAt(parts, 0));
                break;
            default: continue;
        }
        runs.push_back(run);
    }
}

}  // namespace

void TextFrom(const Fields& f, STextData& text) {
    text.size = uint32_t(Number(f, "size", STextData::kSize));
    text.alignment = uint8_t(Number(f, "align"));
    text.x = int32_t(Number(f, "x"));
    text.y = int32_t(Number(f, "y"));
    const std::vector<std::string> matrix = Split(f.count("matrix") ? f.at("matrix") : std::string(), ',');
    // Anything but exactly nine values gives the identity: only indices 0, 4 and 8 are multiples
    // of four and become 1.
    for (size_t i = 0; i < 9; ++i) text.matrix[i] = matrix.size() == 9 ? std::stod(matrix[i]) : (i % 4 ? 0.0 : 1.0);
    text.mode = uint8_t(Number(f, "tmode"));
    text.pathOffset = f.count("pathoffset") ? std::stod(f.at("pathoffset")) : 0.0;
    text.perCharacterPositions = uint8_t(Number(f, "perchar"));
    std::vector<STextRun> runs;
    // A record of another size is not the module's to free: it carries no runs.
    if (f.count("runs") && text.size == STextData::kSize) RunsFrom(f.at("runs"), runs);
    if (!runs.empty()) {
        QMMBlock block = QMM_ALLOC(QMM_GHND, runs.size() * sizeof(STextRun));
        if (auto* bytes = static_cast<STextRun*>(QMM_LOCK(block))) {
            // A bytewise copy, so attachment pointers move into the block as they are and the
            // rasters are not duplicated.
            std::memcpy(static_cast<void*>(bytes), runs.data(), runs.size() * sizeof(STextRun));
            QMM_UNLOCK(block);
        }
        // Detach hands the block to the record; otherwise the holder would still own it at the end
        // of this scope.
        text.runs = block.Detach();
    }
    // The runcount field overrides the real number, so a test can build a record whose count
    // disagrees with its block.
    text.runCount = uint32_t(Number(f, "runcount", long(runs.size())));
}

}  // namespace layeredscript
