// The font services the text reader needs of the platform: the enumeration
// callback that lists installed faces, and pixel sizes made points on the
// screen's resolution.
#pragma once
#include "winfont.h"

// Adds one enumerated face to the installed-face list (once per spelling); answers 1.
int CALLBACK EnumInstalledFontProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM context);
// Pixels in points at the screen's horizontal pixels per inch; 0.0 when it reports 0.
double PixelsToPoints(double pixels);
