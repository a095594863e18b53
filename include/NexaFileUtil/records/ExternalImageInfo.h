// The image information a plug-in format fills for its file. It passes
// through to the host's plug-in command, so its layout is fixed: each value
// has a byte saying whether it was given.
#pragma once
#include <cstddef>
#include <cstdint>

struct SExternalImageInfo {
    uint8_t fileSizeGiven;
    uint8_t reserved1[3];
    uint32_t fileSize;
    uint8_t compressionGiven;
    uint8_t reserved9;
    uint16_t compression;
    uint8_t bitsGiven;
    uint8_t reserved13;
    uint16_t bitsPerPixel;
    uint8_t planesGiven;
    uint8_t reserved17;
    uint16_t planes;
    uint8_t colorCountGiven;
    uint8_t reserved21[3];
    uint32_t colorCount;
    uint8_t greyscaleGiven;
    uint8_t greyscale;
    uint8_t imageSizeGiven;
    uint8_t reserved31;
    uint32_t imageSize;
    uint8_t dimensionsGiven;
    uint8_t reserved37[3];
    int32_t width;
    int32_t height;
    uint8_t resolutionGiven;
    uint8_t reserved49[7];
    // As bytes 16 to 31 of SGraphicAttributes.
    double resolution;
    uint32_t resolutionUnit;
    uint8_t reserved68[4];
};
static_assert(sizeof(SExternalImageInfo) == 72);
static_assert(offsetof(SExternalImageInfo, fileSize) == 4 && offsetof(SExternalImageInfo, compression) == 10);
static_assert(offsetof(SExternalImageInfo, bitsGiven) == 12 && offsetof(SExternalImageInfo, bitsPerPixel) == 14);
static_assert(offsetof(SExternalImageInfo, planes) == 18 && offsetof(SExternalImageInfo, colorCount) == 24);
static_assert(offsetof(SExternalImageInfo, greyscaleGiven) == 28 && offsetof(SExternalImageInfo, greyscale) == 29);
static_assert(offsetof(SExternalImageInfo, imageSizeGiven) == 30 && offsetof(SExternalImageInfo, imageSize) == 32);
static_assert(offsetof(SExternalImageInfo, dimensionsGiven) == 36 && offsetof(SExternalImageInfo, width) == 40);
static_assert(offsetof(SExternalImageInfo, height) == 44 && offsetof(SExternalImageInfo, resolutionGiven) == 48);
static_assert(offsetof(SExternalImageInfo, resolution) == 56 && offsetof(SExternalImageInfo, resolutionUnit) == 64);
