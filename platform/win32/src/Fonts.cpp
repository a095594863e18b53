// The GDI's fonts without a display: logical font handles, one screen
// device context, and installed faces, pixels per inch and metrics from the
// providers the host sets.
#include <mutex>
#include <utility>
#include "winfont.h"

namespace {

// A font handle is a pointer to this heap object, made by CreateFontIndirectW and freed by
// DeleteObject; FontOf checks the tag before the font is used. One shared SDesktop holds the
// host's providers and the font selected into the single screen context, all guarded by its lock.
// GetTextMetricsW measures the selected font, so a font must be selected first, and
// EnumFontFamiliesExW walks the faces the host reports. Providers are copied under the lock and
// called after it is released.
struct SFontObject {
    uint32_t tag;
    LOGFONTW font;
};
constexpr uint32_t kFontTag = 0x544E4F46;  // "FONT"
constexpr int kDefaultPixelsPerInch = 96;

struct SDesktop {
    std::mutex lock;
    NexaFontFaceProvider faces;
    NexaScreenProvider screen;
    NexaFontMetricsProvider metrics;
    HFONT selected = nullptr;  // the font selected into the screen's context
};
SDesktop& Desktop() {
    static SDesktop desktop;
    return desktop;
}

// The one screen context; any non-null value serves.
HDC ScreenDC() {
    static int screen;
    return reinterpret_cast<HDC>(&screen);
}
HWND DesktopWindow() {
    static int desktop;
    return reinterpret_cast<HWND>(&desktop);
}

// Gives null for a null handle or a different tag, which callers treat as "not a font".
const SFontObject* FontOf(HGDIOBJ object) {
    auto* font = static_cast<const SFontObject*>(object);
    return font && font->tag == kFontTag ? font : nullptr;
}

// A face field's text up to its NUL, never past the field.
std::u16string FaceOf(const LOGFONTW& font) {
    size_t length = 0;
    while (length < LF_FACESIZE && font.lfFaceName[length]) ++length;
    return std::u16string(font.lfFaceName, length);
}

// Returns a copy of the chosen provider. Calling it while holding the lock would deadlock if it
// came back into a function here, as std::mutex is not recursive.
template <class Provider>
Provider Current(Provider SDesktop::*member) {
    std::lock_guard<std::mutex> guard(Desktop().lock);
    return Desktop().*member;
}

}  // namespace

// An empty provider removes the current one, and the list of faces is then empty.
void NexaSetFontFaceProvider(NexaFontFaceProvider provider) {
    std::lock_guard<std::mutex> guard(Desktop().lock);
    Desktop().faces = std::move(provider);
}

std::vector<std::u16string> NexaInstalledFontFaces() {
    NexaFontFaceProvider faces = Current(&SDesktop::faces);
    return faces ? faces() : std::vector<std::u16string>{};
}

void NexaSetScreenProvider(NexaScreenProvider provider) {
    std::lock_guard<std::mutex> guard(Desktop().lock);
    Desktop().screen = std::move(provider);
}

void NexaSetFontMetricsProvider(NexaFontMetricsProvider provider) {
    std::lock_guard<std::mutex> guard(Desktop().lock);
    Desktop().metrics = std::move(provider);
}

HWND GetDesktopWindow() { return DesktopWindow(); }

HDC GetDC(HWND) { return ScreenDC(); }

int ReleaseDC(HWND, HDC dc) { return dc == ScreenDC() ? 1 : 0; }

int GetDeviceCaps(HDC dc, int index) {
    if (dc != ScreenDC() || (index != LOGPIXELSX && index != LOGPIXELSY)) return 0;
    NexaScreenProvider screen = Current(&SDesktop::screen);
    const int perInch = screen ? screen() : kDefaultPixelsPerInch;
    // A provider answering 0 or less is overruled by the default of 96, so callers can divide by a
    // valid context's result.
    return perInch > 0 ? perInch : kDefaultPixelsPerInch;
}

// The description is copied, so the caller's structure may go away afterwards.
HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) return nullptr;
    return reinterpret_cast<HFONT>(new SFontObject{kFontTag, *font});
}

int GetObjectW(HGDIOBJ object, int size, void* out) {
    const SFontObject* font = FontOf(object);
    // A buffer smaller than LOGFONTW gets nothing rather than a cut-off structure; a larger one is
    // accepted.
    if (!font || !out || size < int(sizeof(LOGFONTW))) return 0;
    *static_cast<LOGFONTW*>(out) = font->font;
    return int(sizeof(LOGFONTW));
}

BOOL DeleteObject(HGDIOBJ object) {
    const SFontObject* font = FontOf(object);
    if (!font) return FALSE;
    {
        std::lock_guard<std::mutex> guard(Desktop().lock);
        // Deselects the font before it is freed, so that GetTextMetricsW does not follow a
        // dangling pointer.
        if (Desktop().selected == object) Desktop().selected = nullptr;
    }
    delete font;
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (dc != ScreenDC() || !FontOf(object)) return nullptr;
    std::lock_guard<std::mutex> guard(Desktop().lock);
    // Returns the font selected before. That is null for the first selection, so null does not by
    // itself mean a refusal.
    return std::exchange(Desktop().selected, static_cast<HFONT>(object));
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
    if (dc != ScreenDC() || !metrics) return FALSE;
    LOGFONTW font{};
    NexaFontMetricsProvider provider;
    {
        std::lock_guard<std::mutex> guard(Desktop().lock);
        const SFontObject* selected = FontOf(Desktop().selected);
        if (!selected) return FALSE;
        // Copied under the lock, because another thread may delete the font once the lock is
        // released.
        font = selected->font;
        provider = Desktop().metrics;
    }
    SNexaFontMetrics measured{};
    const std::u16string face = FaceOf(font);
    // Without a provider, or when it declines, the caller's structure is left untouched.
    if (!provider || !provider(face, font.lfHeight, measured)) return FALSE;
    *metrics = TEXTMETRICW{};
    metrics->tmHeight = measured.height;
    metrics->tmAveCharWidth = measured.averageWidth;
    metrics->tmWeight = font.lfWeight;
    metrics->tmCharSet = font.lfCharSet;
    return TRUE;
}

// An empty face name in the request lists the installed faces; otherwise the name must match
// exactly, including case. Returns the callback's last answer, or 1 if it was not called.
int EnumFontFamiliesExW(HDC dc, LOGFONTW* font, FONTENUMPROCW callback, LPARAM context, DWORD) {
    if (dc != ScreenDC() || !font || !callback) return 0;
    const std::u16string wanted = FaceOf(*font);
    int answer = 1;
    for (const std::u16string& face : NexaInstalledFontFaces()) {
        // A face longer than the logical font's field is not a GDI face.
        if (face.empty() || face.size() >= LF_FACESIZE || (!wanted.empty() && face != wanted)) continue;
        LOGFONTW found{};
        found.lfWeight = 400;
        found.lfCharSet = font->lfCharSet;
        // copy writes no NUL; the zeroed structure and the length check above leave room for one.
        face.copy(found.lfFaceName, face.size());
        TEXTMETRICW metrics{};
        metrics.tmWeight = 400;
        metrics.tmCharSet = font->lfCharSet;
        answer = callback(&found, &metrics, TRUETYPE_FONTTYPE, context);
        // A zero from the callback stops the listing and becomes the result.
        if (answer == 0) break;
    }
    return answer;
}
