// File operations of the Win32 stand-in: full paths, temporary files,
// delete, move and copy, folders, attributes and file handles. Paths take
// either separator. Read-only is the absence of the owner's write bit,
// for every caller (root too).
#pragma once
#include "winbase.h"

#define ERROR_WRITE_FAULT 29L
#define ERROR_DISK_FULL 112L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_DIR_NOT_EMPTY 145L
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400

// The absolute form of `fileName` ("." and ".." steps resolved, the
// caller's separators kept). Answers the characters written without the
// terminator, or, when `size` is too small, the size needed with it; 0 on
// failure. `filePart`, when given, points at the name after the last separator.
DWORD GetFullPathNameW(LPCWSTR fileName, DWORD size, LPWSTR buffer, LPWSTR* filePart);

// With `unique` 0: creates a new empty file (exclusively, mode 0600) named
// `prefix` (its first three characters), a unique part and ".tmp" in
// `pathName`, writes its path (at most MAX_PATH units) and answers a
// non-zero number; 0 on failure, nothing created. A non-zero `unique`
// only composes the name.
UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName);

// Refuses folders and read-only files (ERROR_ACCESS_DENIED). A symbolic
// link is removed itself.
BOOL DeleteFileW(LPCWSTR fileName);
// Never replaces: an existing target gives ERROR_ALREADY_EXISTS.
BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName);
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008
// MOVEFILE_REPLACE_EXISTING replaces through the stand-in's replace steps
// (nexa_replace.h): the moved file synced and given the replaced file's
// mode, one rename onto the target (a symbolic link's file, the link
// kept), the folder synced; a read-only target or a folder is refused.
// Without it, as MoveFileW.
BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);
// Copies the bytes and the mode, synced before the call answers.
// `failIfExists` refuses an existing target; otherwise a read-only target
// is refused and a writable one is overwritten.
BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes);
// Empty folders only (ERROR_DIR_NOT_EMPTY); never a symbolic link.
BOOL RemoveDirectoryW(LPCWSTR pathName);
// Read-only clears or gives back the write bits; hidden, system and
// archive succeed and are not kept (Linux has no such attributes).
BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes);

// File handles (CloseHandle closes them and answers whether the close worked).
#define GENERIC_READ 0x80000000
#define GENERIC_WRITE 0x40000000
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD numberOfBytesToWrite, LPDWORD numberOfBytesWritten, void* overlapped);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead, void* overlapped);
BOOL FlushFileBuffers(HANDLE file);

namespace nexa {
// A read handle on a copy of an open descriptor (closed with CloseHandle);
// INVALID_HANDLE_VALUE for a descriptor that is not open.
HANDLE HandleForDescriptor(int fd);
// The descriptor behind a file handle, -1 when it is none.
int DescriptorOfHandle(HANDLE file);
}  // namespace nexa
