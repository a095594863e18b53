// The installed font families of the desktop and their metrics, through
// fontconfig and FreeType.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <algorithm>
#include <cstdlib>
#include <string>
#include "NexaControls.h"

// Lists the desktop's font families and measures one of them at a pixel height. Measuring first
// has fontconfig find the family's file and face index, then FreeType opens that file and scales
// its design units to pixels. Each call loads its own fontconfig configuration and releases it
// before returning, so no state is shared between calls.
std::vector<std::u16string> NexaSystemFontFaces() {
    std::vector<std::u16string> faces;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return faces;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // An empty pattern matches every font, and the object set limits what is returned to the
    // family names.
    FcFontSet* fonts = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        // Index 0 takes only the first name of a font with several. The string belongs to the font
        // set, so it is converted before the set is destroyed.
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
            faces.push_back(nexa::Utf8ToUtf16(reinterpret_cast<const char*>(family)));
    }
    if (fonts) FcFontSetDestroy(fonts);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    // The sort must come first, because unique drops only neighbouring duplicates.
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

namespace {

// The file of the installed face fontconfig matches to a family; empty when none.
std::string FaceFile(const std::u16string& family, int& index) {
    std::string path;
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = config ? FcPatternCreate() : nullptr;
    if (!pattern) {
        if (config) FcConfigDestroy(config);
        return path;
    }
    const std::string name = nexa::Utf16ToUtf8(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // FcFontMatch expects both substitutions to have been applied to the pattern.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    FcChar8* matched = nullptr;
    // Only the family itself counts, not the face fontconfig would put in its place.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch && matched &&
        name == reinterpret_cast<const char*>(matched) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        file) {
        // The file name points into the match, so it is copied before the match is destroyed.
        path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return path;
}

}  // namespace

bool NexaSystemFontMetrics(const std::u16string& face, LONG pixelHeight, SNexaFontMetrics& out) {
    // A negative height, as a LOGFONT may carry, measures like its positive value.
    const LONG pixels = std::labs(pixelHeight);
    if (pixels == 0 || pixels > 0xFFFF) return false;
    int index = 0;
    const std::string file = FaceFile(face, index);
    if (file.empty()) return false;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face loaded = nullptr;
    bool measured = false;
    if (FT_New_Face(library, file.c_str(), index, &loaded) == 0 && loaded->units_per_EM > 0) {
        // Pixels per design unit; the check above keeps the divisor from being zero.
        const double scale = double(pixels) / loaded->units_per_EM;
        // The descender is normally negative, so subtracting adds it. With 2048 units per em,
        // ascender 1900, descender -500 and 16 pixels, 2400 / 128 is 18.75, which rounds to 19.
        out.height = LONG(double(loaded->ascender - loaded->descender) * scale + 0.5);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(loaded, FT_SFNT_OS2));
        // The table pointer is null for a font without OS/2 data; the advance of 'x' then stands
        // in, in 1/64 pixel, so 448 means 7 pixels.
        double average = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth * scale : 0.0;
        if (average <= 0.0 && FT_Set_Pixel_Sizes(loaded, 0, FT_UInt(pixels)) == 0 &&
            FT_Load_Char(loaded, 'x', FT_LOAD_DEFAULT) == 0)
            average = loaded->glyph->advance.x / 64.0;
        out.averageWidth = LONG(average + 0.5);
        measured = out.height > 0;
    }
    // A face can be open even when the branch above was skipped, and it goes before the library
    // that owns it.
    if (loaded) FT_Done_Face(loaded);
    FT_Done_FreeType(library);
    return measured;
}
