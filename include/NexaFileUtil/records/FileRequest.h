// The request record that the module hands a format module for one open,
// save, information or thumbnail request. Plain bytes, little-endian, size
// first; every receiver checks the size.
#pragma once
#include <cstddef>
#include <cstdint>
#include "QStatusControl.h"
#include "windows.h"

class vcQFile;
struct SConduit;

constexpr uint32_t kFileRequestSize = 3504;
// Characters a request's path, title and resources folder hold (a NUL follows).
constexpr size_t kFileRequestPathChars = 512;

enum EFileStorageKind : uint32_t {
    eStorageDisk = 1,
    eStorageMemory = 2,
};

struct tSFILEREQUEST {
    uint32_t dwSize;                 // 0: 3504
    uint32_t dwReserved0;            // 4
    HWND hwndOwner;                  // 8
    HINSTANCE hInstance;             // 16
    CStatusControl statusControl;    // 24: a byte copy of the caller's; byte 35 of it (59) shows status
    WCHAR szAppName[66];             // 208: at most 63 characters written
    WCHAR szPath[513];               // 340: empty for a memory file
    WCHAR szTitle[513];              // 1366: the path when the caller gave no title
    WCHAR szPSResources[513];        // 2392: stays empty
    uint16_t wReserved1;             // 3418
    uint32_t dwStorageKind;          // 3420: EFileStorageKind
    uint32_t dwOwnsFile;             // 3424: 1: CleanupFile deletes the file object
    uint32_t dwReserved2;            // 3428
    vcQFile* pFile;                  // 3432
    SConduit* pConduit;              // 3440
    double dRawScale;                // 3448
    int32_t nRawValueA;              // 3456
    int32_t nRawValueB;              // 3460
    double adRawRect[4];             // 3464: placement rectangle as its 2nd, 4th, 1st and 3rd value
    uint8_t bRawFlag1;               // 3496
    uint8_t bRawFlag2;               // 3497
    uint8_t bAutoRotate;             // 3498
    uint8_t bSilent;                 // 3499
    uint8_t bFastSmall;              // 3500
    uint8_t bRawUnprocessed;         // 3501
    uint8_t abReserved3[2];          // 3502
};

static_assert(sizeof(tSFILEREQUEST) == 3504);
static_assert(offsetof(tSFILEREQUEST, hwndOwner) == 8);
static_assert(offsetof(tSFILEREQUEST, statusControl) == 24);
static_assert(offsetof(tSFILEREQUEST, statusControl) + offsetof(CStatusControl, m_bShowStatus) == 59);
static_assert(offsetof(tSFILEREQUEST, szAppName) == 208);
static_assert(offsetof(tSFILEREQUEST, szPath) == 340);
static_assert(offsetof(tSFILEREQUEST, szTitle) == 1366);
static_assert(offsetof(tSFILEREQUEST, szPSResources) == 2392);
static_assert(offsetof(tSFILEREQUEST, dwStorageKind) == 3420);
static_assert(offsetof(tSFILEREQUEST, dwOwnsFile) == 3424);
static_assert(offsetof(tSFILEREQUEST, pFile) == 3432);
static_assert(offsetof(tSFILEREQUEST, pConduit) == 3440);
static_assert(offsetof(tSFILEREQUEST, dRawScale) == 3448);
static_assert(offsetof(tSFILEREQUEST, nRawValueA) == 3456);
static_assert(offsetof(tSFILEREQUEST, adRawRect) == 3464);
static_assert(offsetof(tSFILEREQUEST, bRawFlag1) == 3496);
static_assert(offsetof(tSFILEREQUEST, bAutoRotate) == 3498);
static_assert(offsetof(tSFILEREQUEST, bRawUnprocessed) == 3501);

// The show-status byte of the request's status-control copy.
inline bool RequestShowsStatus(const tSFILEREQUEST& request) { return request.statusControl.m_bShowStatus != 0; }
