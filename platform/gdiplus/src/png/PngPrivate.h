// PNG through libpng. libpng reports errors by a long jump; every jump lands
// in a function that holds no C++ object, so nothing is skipped on the way.
#pragma once
#include <png.h>

#include "../core/Formats.h"

namespace gdip::png {

struct MemSource {
    const BYTE* data;
    size_t size;
    size_t pos;
};

void SilentError(png_structp png, png_const_charp message);
void SilentWarning(png_structp png, png_const_charp message);

}  // namespace gdip::png
