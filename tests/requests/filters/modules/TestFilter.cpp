// A native office import filter for the tests: an ELF shared object named
// ".flt" with the three entry points. What "GetFilterInfo" answers is
// built in (one module per calling form); what the import hands back is
// read from the drawing itself (see DrawingScript.h). Its pictures are real
// Windows and enhanced metafiles.
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "DrawingScript.h"
#include "platform/MetafileFixtures.h"
#include "records/FilterRecords.h"
#include "windows.h"

#ifndef TEST_FILTER_INFO
// GetFilterInfo settles the calling form and the picture kind in two globals, and the import entry
// reads them later, so a form 2 import needs that call to come first. Import loads the drawing as
// a script, lets it force an error code or a throw, and otherwise fills one neutral SPicture. The
// exported import entry then copies that into the record layout of the form in force. With no
// GetFilterInfo call the globals stay 0 and false, which means the longer form's layout and an
// enhanced picture.
#define TEST_FILTER_INFO 0x10008
#endif

namespace {

constexpr size_t kPlaceableHeaderBytes = 22;
constexpr int32_t kFrameWidth = 100, kFrameHeight = 50, kFrameInch = 96;  // the fixtures' frame
int g_form = 0;
bool g_windowsPicture = false;

void* MakePicture(const drawing::CScript& script) {
    const long long kind = script.Value("picture", 0, 1);  // 0 none, 1 as asked, 2 Windows, 3 enhanced
    if (kind == 0) return nullptr;
    // Kind 1 follows what GetFilterInfo settled, while 2 and any other number override it.
    const bool windows = kind == 2 || (kind == 1 && g_windowsPicture);
    if (windows) {
        // A handle holds the metafile without its file's placeable header.
        const std::vector<BYTE> file = metafixtures::RedRectangleWmf();
        const std::vector<BYTE> bytes(file.begin() + kPlaceableHeaderBytes, file.end());
        return SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
    }
    const std::vector<BYTE> bytes = metafixtures::RedRectangleEmf();
    return SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
}

struct SPicture {
    void* metafile;
    int32_t box[4];
    int32_t inch;
};

int Import(const char* path, SPicture& out) {
    drawing::CScript script;
    if (!script.Load(path)) return 9001;
    // The working directory has to equal the path up to its last slash, so /tmp/a/x needs exactly
    // /tmp/a.
    if (script.Has("expect-cwd")) {
        char current[4096] = {};
        if (!getcwd(current, sizeof current) || drawing::FolderOf(path) != current) return 9002;
    }
    if (script.Has("throw")) throw std::runtime_error("the filter failed");
    out.metafile = MakePicture(script);
    const int32_t box[4] = {0, 0, kFrameWidth, kFrameHeight};
    // A short box line is filled up from the fixtures' frame: "box 5 6" gives {5, 6, 100, 50}.
    for (int i = 0; i < 4; ++i) out.box[i] = int32_t(script.Value("box", size_t(i), box[i]));
    out.inch = int32_t(script.Value("inch", 0, kFrameInch));
    return int(script.Value("answer", 0, 0));
}

}  // namespace

extern "C" {

#ifndef TEST_FILTER_NO_INFO
__attribute__((visibility("default"))) int GetFilterInfo(short form, char*, HGLOBAL* preferences, int flags) {
#ifdef TEST_FILTER_INFO_THROWS
    throw std::runtime_error("no information");
#endif
    // GHND zeroes the new block; a handle the caller already holds is kept.
    if (preferences && !*preferences) *preferences = GlobalAlloc(GHND, 16);
#ifdef TEST_FILTER_FIRST_ZERO
    // Returns before the globals are set, so a refused form 3 leaves them for the next call to
    // decide.
    if (form == 3) return 0;
#endif
    const int answer = TEST_FILTER_INFO;
    g_form = answer == 2 ? 2 : 3;
    // The answer alone can settle the Windows kind; otherwise the flags do, where 0x20000
    // qualifies and 0x30000 does not.
    g_windowsPicture = answer == 0x20008 || answer == 2 || (flags & 0x30000) == 0x20000;
    return answer;
}
#endif

__attribute__((visibility("default"))) void GetFilterPref(HINSTANCE, HWND, HGLOBAL preferences, int) {
    if (void* bytes = GlobalLock(preferences)) {
        // Twelve bytes are the eleven letters and the terminating null.
        std::memcpy(bytes, "preferences", 12);
        GlobalUnlock(preferences);
    }
}

#ifndef TEST_FILTER_IMPORT_NAME
#define TEST_FILTER_IMPORT_NAME ImportGr
#endif
#ifndef TEST_FILTER_NO_IMPORT
__attribute__((visibility("default"))) int TEST_FILTER_IMPORT_NAME(HDC dc, void* fileSpec, void* pictureInfo, HGLOBAL) {
    if (GetMapMode(dc) != MM_ISOTROPIC) return 9003;
    SPicture picture{};
    // The copies below run on failure too: after 9001 or 9002 the picture is still zeroed, so the
    // caller gets a null metafile and an empty box.
    int answer = 0;
    if (g_form == 2) {
        answer = Import(static_cast<SFilterFileSpec2*>(fileSpec)->path, picture);
        auto* out = static_cast<SFilterPictureInfo2*>(pictureInfo);
        out->metafile = picture.metafile;
        out->left = picture.box[0], out->top = picture.box[1], out->right = picture.box[2], out->bottom = picture.box[3];
        out->inch = int16_t(picture.inch);
    } else {
        answer = Import(static_cast<SFilterFileSpec*>(fileSpec)->path, picture);
        auto* out = static_cast<SFilterPictureInfo*>(pictureInfo);
        out->metafile = picture.metafile;
        out->left = picture.box[0], out->top = picture.box[1], out->right = picture.box[2], out->bottom = picture.box[3];
        out->inch = picture.inch;
    }
    return answer;
}
#endif

}  // extern "C"
