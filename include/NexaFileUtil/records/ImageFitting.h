// Records of fitting an image to a format before a save: the image size the
// preparation is given, and the capability block in which a plug-in format
// says which depths and sizes it takes (it crosses into the host's plug-in
// command, so its layout is fixed).
#pragma once
#include <cstddef>
#include <cstdint>

// An image size passed by value, height first.
struct SDimension {
    int32_t height;
    int32_t width;
};
static_assert(sizeof(SDimension) == 8 && offsetof(SDimension, width) == 4);

// The depths a format takes, one flag each.
struct FormatBPPCapabilities {
    uint8_t bits1;
    uint8_t bits4;
    uint8_t bits8Palette;
    uint8_t bits8Grey;
    uint8_t bits24;
    uint8_t reserved5[3];
};
static_assert(sizeof(FormatBPPCapabilities) == 8);

// The largest and the smallest image a format takes; each entry applies only
// when its flag is set.
struct FormatSizeCapabilities {
    uint8_t largestSet;
    uint8_t reserved1[3];
    int32_t largestWidth;
    int32_t largestHeight;
    uint8_t smallestSet;
    uint8_t reserved13[3];
    int32_t smallestWidth;
    int32_t smallestHeight;
};
static_assert(sizeof(FormatSizeCapabilities) == 24);
static_assert(offsetof(FormatSizeCapabilities, largestWidth) == 4 && offsetof(FormatSizeCapabilities, largestHeight) == 8);
static_assert(offsetof(FormatSizeCapabilities, smallestSet) == 12 && offsetof(FormatSizeCapabilities, smallestWidth) == 16);
static_assert(offsetof(FormatSizeCapabilities, smallestHeight) == 20);

// The whole block a plug-in format fills.
struct SFormatCapabilities {
    FormatBPPCapabilities depths;
    FormatSizeCapabilities sizes;
};
static_assert(sizeof(SFormatCapabilities) == 32 && offsetof(SFormatCapabilities, sizes) == 8);
static_assert(offsetof(SFormatCapabilities, sizes) + offsetof(FormatSizeCapabilities, smallestHeight) == 28);
