// GIF through giflib, from and to memory. giflib reports errors by return
// codes, so no jump is involved.
#pragma once
#include <gif_lib.h>

#include "../core/Formats.h"

namespace gdip::gif {

struct MemSource {
    const BYTE* data;
    size_t size;
    size_t pos;
};

}  // namespace gdip::gif
