// Format IDs (QIDs): the number that names a file format in the registry,
// in requests, encode parameters, dialogs and codecs. Plug-in and other
// run-time formats get IDs from QFF_FIRST_RUNTIME up.
#pragma once
#include <cstdint>

enum EQiroFileFormats : uint32_t {
    QFF_NONE = 0,
    QFF_ZT = 2,
    QFF_BMP = 3,
    QFF_RAWCAMERA = 5,
    QFF_DIB = 14,
    QFF_EMF = 16,
    QFF_EPS = 17,
    QFF_FPX = 18,
    QFF_GIF = 20,
    QFF_IFF = 22,
    QFF_JP2 = 25,
    QFF_JPG = 26,
    QFF_LBM = 29,
    QFF_MAC = 32,
    QFF_PBM = 35,
    QFF_PCD = 36,
    QFF_PCX = 37,
    QFF_PBM2 = 39,
    QFF_PNG = 42,
    QFF_PPM = 43,
    QFF_LUM = 45,
    QFF_RAW = 47,
    QFF_RGB = 48,
    QFF_RLE = 49,
    QFF_SCT = 50,
    QFF_TGA = 52,
    QFF_TIF = 53,
    QFF_WMF = 56,
    QFF_WPG = 57,
    QFF_HDP = 72,
    QFF_UFO = 74,
    QFF_WEBP = 75,
    QFF_MPO = 76,
    QFF_JPS = 77,
    QFF_PNS = 78,
    // 101's extension list is fixed: the user cannot change it.
    QFF_FIXED_EXTENSIONS = 101,
    // Office import filter formats start here.
    QFF_FIRST_OFFICE = 500,
    QFF_FIRST_RUNTIME = 1000,
};
static_assert(sizeof(EQiroFileFormats) == 4);
