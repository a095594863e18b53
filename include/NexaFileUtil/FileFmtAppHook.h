// The host's application hook, as the module sees it: helper file paths,
// the host profile, the byte table and palette of 8-bit thumbnails, and the
// folder of the office import filters. The host implements it; the module
// keeps it without a reference. Operations are in their declared order.
#pragma once
#include "NexaErrorCodes.h"
#include "afxstr.h"
#include "windows.h"

struct IBinAccessor;

class vcFileFmtAppHook {
public:
    virtual ~vcFileFmtAppHook() = default;
    // Writes the full path of the named helper file ("DOVO16.EXE",
    // "DOVO16.INI") into `buffer`; `bufferSize` is in bytes (the module
    // passes 1026 for its 520-character buffer, so 513 characters).
    virtual CErrorAutoThrow GetHelperFilePath(WCHAR* buffer, const WCHAR* fileName, UINT bufferSize) = 0;
    virtual CString GetProfileString(const WCHAR* section, const WCHAR* entry, const WCHAR* defaultText) = 0;
    virtual CErrorAutoThrow WriteProfileString(const WCHAR* section, const WCHAR* entry, const WCHAR* text) = 0;
    // Asked only after GetThumbnailTable succeeded; hands out one reference.
    virtual CErrorAutoThrow GetThumbnailPalette(IBinAccessor** palette) = 0;
    virtual CErrorAutoThrow GetThumbnailTable(BYTE** table) = 0;
    // The folder of the import filter modules; the module appends a file name.
    virtual CString GetImportFilterFolder() = 0;
    // Declared by the host; the module never calls it.
    virtual CErrorAutoThrow ReservedHostOperation() = 0;
    virtual int GetProfileInt(const WCHAR* section, const WCHAR* entry, int defaultValue) = 0;
    virtual CErrorAutoThrow WriteProfileInt(const WCHAR* section, const WCHAR* entry, int value) = 0;
};
