// The file-formats library's metafile rendering: a Windows or enhanced
// metafile drawn on white into a new 24-bit raster.
#pragma once
#include "NexaErrorCodes.h"
#include "QRowIterator.h"
#include "windows.h"

// Draws the picture inside `bounds` (metafile units, either corner first)
// at xPercent and yPercent of width x height pixels into `raster`, which
// is made anew. 101 for a metafile that is not live, a size outside
// 1..32767 or percentages outside 1..1000, 319 when the metafile cannot be
// drawn, 102 without memory. The metafile stays the caller's; the owner
// window and the options flag are nominal (no dialog is shown here).
CErrorAutoThrow MetaToDIB(HWND owner, HMETAFILE metafile, CRowIteratorBands& raster, const RECT& bounds, LONG width,
                          LONG height, bool showOptions, int xPercent, int yPercent);
CErrorAutoThrow EnhancedMetaToDIB(HWND owner, HENHMETAFILE metafile, CRowIteratorBands& raster, const RECT& bounds,
                                  LONG width, LONG height, bool showOptions, int xPercent, int yPercent);
