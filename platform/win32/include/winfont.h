// Fonts of the GDI: logical fonts, text metrics, the screen's device
// context, font-family enumeration and multi-byte text conversion. There is
// no real display: the installed faces, the screen's pixels per inch and a
// face's metrics come from providers the host sets.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "wintypes.h"

#ifndef LF_FACESIZE
#define LF_FACESIZE 32
#endif
#ifndef NEXA_LOGFONTW_DEFINED
#define NEXA_LOGFONTW_DEFINED
struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92);
#endif

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
static_assert(sizeof(TEXTMETRICW) == 60);

#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef DEFAULT_CHARSET
#define DEFAULT_CHARSET 1
#endif
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr DWORD TRUETYPE_FONTTYPE = 4;

typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM context);

// The screen's device context: one for the whole process; releasing it is
// harmless. A null window means the screen.
HWND GetDesktopWindow();
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// The metrics of the font selected into the context; FALSE when it has none
// or its face has no metrics.
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
// Calls back once per installed face whose family matches the logical font
// (an empty face name matches every face) until the callback answers 0;
// answers the callback's last answer (1 when it was never called).
int EnumFontFamiliesExW(HDC dc, LOGFONTW* font, FONTENUMPROCW callback, LPARAM context, DWORD flags);

constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
// Text of a code page made UTF-16 (through iconv). A length of -1 takes the
// text up to and with its NUL. With no room given (0) the needed length is
// answered; 0 for failure (an unknown code page, invalid text with
// MB_ERR_INVALID_CHARS, or too little room).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int room);
// UTF-16 made text of a code page (UTF-8 or an 8-bit page). A unit the page
// cannot hold becomes `defaultChar` ("?" when null) and sets *usedDefault;
// a lone surrogate becomes U+FFFD in UTF-8. A length of -1 takes the text up
// to and with its NUL; with no room (0) the needed length is answered; 0 for
// failure (an unknown code page or too little room).
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR out, int room,
                        LPCSTR defaultChar, BOOL* usedDefault);

// Providers of the desktop the host sets.
// The installed faces, in the desktop's order (none without a provider).
using NexaFontFaceProvider = std::function<std::vector<std::u16string>()>;
void NexaSetFontFaceProvider(NexaFontFaceProvider provider);
std::vector<std::u16string> NexaInstalledFontFaces();
// Pixels per inch of the screen (96 without a provider or for a provider's 0 or less).
using NexaScreenProvider = std::function<int()>;
void NexaSetScreenProvider(NexaScreenProvider provider);
// A face's metrics at a height in pixels (lfHeight, negative for the
// character height): false when the face has none.
struct SNexaFontMetrics {
    LONG height;
    LONG averageWidth;
};
using NexaFontMetricsProvider = std::function<bool(const std::u16string& face, LONG pixelHeight, SNexaFontMetrics& out)>;
void NexaSetFontMetricsProvider(NexaFontMetricsProvider provider);

// Logical fonts: a handle holds a copy of the description.
HFONT CreateFontIndirectW(const LOGFONTW* font);
// Answers the size copied (sizeof(LOGFONTW)), 0 for no font or too little room.
int GetObjectW(HGDIOBJ object, int size, void* out);
BOOL DeleteObject(HGDIOBJ object);
