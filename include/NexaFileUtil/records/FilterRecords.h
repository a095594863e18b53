// The records an office import filter module fills for the module, in the
// two calling forms filters answer (3, the current one, and 2, the old
// one), and the entry points a filter module exports by name. Plain bytes
// with fixed layouts; the module clears each record before a call.
#pragma once
#include <cstddef>
#include <cstdint>
#include "windows.h"

// Calling form 3: the file's 8-bit path at byte 12, at most 259 characters and a terminator.
struct SFilterFileSpec {
    static constexpr size_t kPathBytes = 260;
    uint8_t reserved0[12];
    char path[kPathBytes];
    uint8_t reserved272[8];
};
static_assert(sizeof(SFilterFileSpec) == 280 && offsetof(SFilterFileSpec, path) == 12);

// Calling form 2: the path at byte 10, ending inside the record.
struct SFilterFileSpec2 {
    static constexpr size_t kPathBytes = 130;
    uint8_t reserved0[10];
    char path[kPathBytes];
};
static_assert(sizeof(SFilterFileSpec2) == 140 && offsetof(SFilterFileSpec2, path) == 10);

// Calling form 3's picture: the metafile handle (a Windows or an enhanced
// metafile, as the filter said), its bounding box in metafile units and the
// length of an inch in those units.
#pragma pack(push, 4)
struct SFilterPictureInfo {
    uint8_t reserved0[12];
    void* metafile;
    int32_t left, top, right, bottom;
    int32_t inch;
};
#pragma pack(pop)
static_assert(sizeof(SFilterPictureInfo) == 40 && offsetof(SFilterPictureInfo, metafile) == 12);
static_assert(offsetof(SFilterPictureInfo, left) == 20 && offsetof(SFilterPictureInfo, bottom) == 32);
static_assert(offsetof(SFilterPictureInfo, inch) == 36);

// Calling form 2's picture: the handle first and a 16-bit inch.
struct SFilterPictureInfo2 {
    void* metafile;
    int32_t left, top, right, bottom;
    int16_t inch;
    uint8_t reserved26[6];
};
static_assert(sizeof(SFilterPictureInfo2) == 32 && offsetof(SFilterPictureInfo2, left) == 8);
static_assert(offsetof(SFilterPictureInfo2, inch) == 24);

// What "GetFilterInfo" answers and the flags it is asked with.
constexpr int kFilterInfoVectorWanted = 0x20000;
constexpr int kFilterInfoRasterWanted = 0x30000;
constexpr int kFilterFormEnhanced = 0x10008;
constexpr int kFilterFormCurrent = 8;
constexpr int kFilterFormWindows = 0x20008;
constexpr int kFilterFormOld = 2;

// The entry points, found by name: "GetFilterInfo", "GetFilterPref" and
// "ImportGr" (or "ImportGR"). The records of an import are those of the form found.
extern "C" {
typedef int (*PFNGetFilterInfo)(short form, char* settings, HGLOBAL* preferences, int flags);
typedef void (*PFNGetFilterPref)(HINSTANCE instance, HWND owner, HGLOBAL preferences, int flags);
typedef int (*PFNImportGr)(HDC dc, void* fileSpec, void* pictureInfo, HGLOBAL preferences);
}
