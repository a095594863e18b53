// Read-only file mappings over mmap: a mapping of a whole file handle and
// views of it. Tests can make every new mapping fail.
#pragma once
#include "winfile.h"

#define PAGE_READONLY 0x02
#define FILE_MAP_READ 0x0004
#define ERROR_FILE_INVALID 1006L

// Only PAGE_READONLY mappings of a whole file (sizes 0) by an unnamed
// mapping; null on failure (an empty file, a handle that is no file).
HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name);
// A read-only view of the whole mapping (offset 0, size 0 or the file's);
// null on failure. The view stays valid after the mapping handle is closed.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID baseAddress);

namespace nexa {
// While set, CreateFileMappingW fails with ERROR_NOT_ENOUGH_MEMORY.
void SetFileMappingFails(bool fail);
}  // namespace nexa
