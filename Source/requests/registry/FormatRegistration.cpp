// The built-in default list of format IDs, in the order configuration
// registers them.
#include "requests/registry/FormatRegistration.h"
#include <iterator>
#include "EQiroFileFormats.h"

namespace {
// Supplies the ID list that configuration falls back on, as a plain pointer plus a separate count.
// Both getters read the same constant array, which ends without a terminator, so callers must
// bound their loop by the count. The storage is static and is never freed or changed.
constexpr unsigned short kDefaultFormatIDs[] = {
    QFF_BMP, QFF_RAWCAMERA, QFF_ID6, QFF_ID7, QFF_ID9, QFF_ID10, QFF_ID11, QFF_ID12, QFF_ID13, QFF_DIB, QFF_ID15,
    QFF_EMF, QFF_EPS, QFF_FPX, QFF_GIF, QFF_IFF, QFF_HDP, QFF_ID23, QFF_ID30, QFF_JP2, QFF_JPG, QFF_RAWCAMERA27,
    QFF_MAC, QFF_ID33, QFF_PBM, QFF_PCD, QFF_PCX, QFF_ID38, QFF_PBM2, QFF_ID40, QFF_ID41, QFF_PNG, QFF_PPM,
    QFF_LAYERED44, QFF_LUM, QFF_ID46, QFF_RAW, QFF_RGB, QFF_RLE, QFF_SCT, QFF_ID51, QFF_TGA, QFF_TIF, QFF_ID55,
    QFF_WMF, QFF_WPG, QFF_ID58, QFF_ID59, QFF_ZT, QFF_UFO, QFF_WEBP, QFF_MPO, QFF_PNS, QFF_JPS, QFF_OFFICE500,
    QFF_OFFICE501, QFF_OFFICE502, QFF_OFFICE503, QFF_OFFICE504, QFF_OFFICE505, QFF_OFFICE506, QFF_READONLY32768,
};
// Makes an added or dropped ID a deliberate act: the build stops until this number is changed too.
static_assert(std::size(kDefaultFormatIDs) == 62);
}  // namespace

const unsigned short* GetDefaultFormatIDs() { return kDefaultFormatIDs; }
LONG GetDefaultFormatCount() { return LONG(std::size(kDefaultFormatIDs)); }
