// Device-independent bitmap files: the header fields the reader and writer share.
#pragma once
#include "../core/Formats.h"

namespace gdip::bmp {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kAlphaBitfields = 6;

struct Header {
    uint32_t dataOffset = 0;
    uint32_t headerSize = 0;
    int64_t width = 0, height = 0;
    bool topDown = false;
    uint32_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    uint32_t paletteOffset = 0, paletteEntrySize = 4;
};

bool ParseHeader(Bytes file, Header& h);

}  // namespace gdip::bmp
