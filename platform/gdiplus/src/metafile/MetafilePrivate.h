// Windows and enhanced metafiles: both are turned into SVG text and drawn on
// white by librsvg at the size asked for, 96 dots per inch.
#pragma once
#include <string>

#include "../core/Formats.h"

namespace gdip::metafile {

// Draws SVG text on white into a 32-bit raster of w x h (fourth byte 0xFF).
bool RasteriseSvg(const std::string& svg, UINT w, UINT h, Raster& out);

// The header common to both metafile readers.
void FillSpec(ImageSpec& spec, UINT width, UINT height);

}  // namespace gdip::metafile
