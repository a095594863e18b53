// Format IDs (QIDs): the number that names a file format in the registry,
// in requests, encode parameters, dialogs and codecs. Every ID the module
// knows by number is named here, once; what the module knows about each one
// lives in its traits table (Source/requests/registry/FormatTraits.h).
// Plug-in and other run-time formats get IDs from QFF_FIRST_RUNTIME up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

// X(name, ID): QFF_<name>. Names that only carry a number are IDs the
// module treats by number alone; RAWCAMERA<n> are the camera RAW formats,
// OFFICE<n> the office import filter formats, READONLY<n> the formats that go
// to the read list without asking the codec.
#define NEXA_FILE_FORMATS(X) \
    X(ZT, 2)                 \
    X(BMP, 3)                \
    X(ID4, 4)                \
    X(RAWCAMERA, 5)          \
    X(ID6, 6)                \
    X(ID7, 7)                \
    X(ID8, 8)                \
    X(ID9, 9)                \
    X(ID10, 10)              \
    X(ID11, 11)              \
    X(ID12, 12)              \
    X(ID13, 13)              \
    X(DIB, 14)               \
    X(ID15, 15)              \
    X(EMF, 16)               \
    X(EPS, 17)               \
    X(FPX, 18)               \
    X(LAYERED19, 19)         \
    X(GIF, 20)               \
    X(ID21, 21)              \
    X(IFF, 22)               \
    X(ID23, 23)              \
    X(ID24, 24)              \
    X(JP2, 25)               \
    X(JPG, 26)               \
    X(RAWCAMERA27, 27)       \
    X(ID28, 28)              \
    X(LBM, 29)               \
    X(ID30, 30)              \
    X(ID31, 31)              \
    X(MAC, 32)               \
    X(ID33, 33)              \
    X(ID34, 34)              \
    X(PBM, 35)               \
    X(PCD, 36)               \
    X(PCX, 37)               \
    X(ID38, 38)              \
    X(PBM2, 39)              \
    X(ID40, 40)              \
    X(ID41, 41)              \
    X(PNG, 42)               \
    X(PPM, 43)               \
    X(LAYERED44, 44)         \
    X(LUM, 45)               \
    X(ID46, 46)              \
    X(RAW, 47)               \
    X(RGB, 48)               \
    X(RLE, 49)               \
    X(SCT, 50)               \
    X(ID51, 51)              \
    X(TGA, 52)               \
    X(TIF, 53)               \
    X(ID54, 54)              \
    X(ID55, 55)              \
    X(WMF, 56)               \
    X(WPG, 57)               \
    X(ID58, 58)              \
    X(ID59, 59)              \
    X(ID60, 60)              \
    X(RAWCAMERA61, 61)       \
    X(RAWCAMERA62, 62)       \
    X(RAWCAMERA63, 63)       \
    X(RAWCAMERA64, 64)       \
    X(RAWCAMERA65, 65)       \
    X(RAWCAMERA66, 66)       \
    X(RAWCAMERA67, 67)       \
    X(RAWCAMERA68, 68)       \
    X(RAWCAMERA69, 69)       \
    X(RAWCAMERA70, 70)       \
    X(ID71, 71)              \
    X(HDP, 72)               \
    X(ID73, 73)              \
    X(UFO, 74)               \
    X(WEBP, 75)              \
    X(MPO, 76)               \
    X(JPS, 77)               \
    X(PNS, 78)               \
    X(RAWCAMERA79, 79)       \
    X(RAWCAMERA80, 80)       \
    X(RAWCAMERA81, 81)       \
    X(RAWCAMERA82, 82)       \
    X(RAWCAMERA83, 83)       \
    X(PLAIN100, 100)         \
    X(FIXED_EXTENSIONS, 101) \
    X(READONLY102, 102)      \
    X(READONLY103, 103)      \
    X(READONLY104, 104)      \
    X(READONLY105, 105)      \
    X(READONLY106, 106)      \
    X(READONLY107, 107)      \
    X(READONLY108, 108)      \
    X(READONLY109, 109)      \
    X(READONLY110, 110)      \
    X(OFFICE500, 500)        \
    X(OFFICE501, 501)        \
    X(OFFICE502, 502)        \
    X(OFFICE503, 503)        \
    X(OFFICE504, 504)        \
    X(OFFICE505, 505)        \
    X(OFFICE506, 506)        \
    X(READONLY32768, 32768)  \

enum EQiroFileFormats : uint32_t {
    QFF_NONE = 0,
#define NEXA_FILE_FORMAT_ENUM(name, id) QFF_##name = id,
    NEXA_FILE_FORMATS(NEXA_FILE_FORMAT_ENUM)
#undef NEXA_FILE_FORMAT_ENUM
    // The office import filter formats' range starts here.
    QFF_FIRST_OFFICE = 500,
    QFF_FIRST_RUNTIME = 1000,
};
static_assert(sizeof(EQiroFileFormats) == 4);

// Every named ID, in the list's order (ascending).
inline constexpr EQiroFileFormats kNamedFileFormats[] = {
#define NEXA_FILE_FORMAT_ITEM(name, id) QFF_##name,
    NEXA_FILE_FORMATS(NEXA_FILE_FORMAT_ITEM)
#undef NEXA_FILE_FORMAT_ITEM
};
inline constexpr size_t kNamedFileFormatCount = std::size(kNamedFileFormats);

// The enum name of a named ID without its prefix ("JPG"), or null.
constexpr const char* FileFormatName(uint32_t id) {
    switch (id) {
#define NEXA_FILE_FORMAT_NAME(name, id) \
    case id: return #name;
        NEXA_FILE_FORMATS(NEXA_FILE_FORMAT_NAME)
#undef NEXA_FILE_FORMAT_NAME
    default: return nullptr;
    }
}
