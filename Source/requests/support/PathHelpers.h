// Path helpers. Both '\' and '/' separate path components; paths that the
// helpers compose use '\'. Indexes count UTF-16 units.
#pragma once
#include "afxwin.h"

// Appends '\' unless the path is empty or already ends in a separator.
// 1 when it appended; 0 otherwise, also when the buffer (of `capacity`
// units, terminator included) has no room left.
int AddTrailingBackslash(WCHAR* path, size_t capacity);
// The same on a CString, which grows as needed.
int AddTrailingBackslashCString(CString& path);
// Index of the last separator; -1 when there is none or the path is empty.
int FindLastBackslash(const WCHAR* path);
// Index just after the last '.' anywhere in the text; -1 when there is none.
int GetExtensionIndex(const WCHAR* text);
// Index just after the last separator; 0 when there is none or the path is
// empty; -1 when the path ends in a separator.
int GetFileNameIndex(const WCHAR* path);
// The text after the last '.' of the file-name part; empty when the path
// ends in a separator or the name has no '.'.
CString GetPathExtension(const WCHAR* path);
// The path up to and including its last separator; empty when it has none
// or ends in one.
CString GetPathFolder(const CString& path);
// Resolves leading "..\" steps of `relative` against `baseFolder` (given
// without a trailing separator): double quotes are removed first, each
// step drops the folder's last component, and the rest is appended after '\'.
CString ResolveRelativePath(const CString& relative, const CString& baseFolder);
// True when the path is non-null, non-empty and exists.
bool FileExists(const WCHAR* path);
// True when the path names a regular file (a symbolic link to one counts).
bool IsRegularFile(const WCHAR* path);
// CFile::GetStatus; an MFC exception raised inside is deleted and the
// answer is then TRUE (callers rely on it).
BOOL SafeGetFileStatus(const WCHAR* path, CFileStatus& status);
// Shows the system wait cursor.
void ShowWaitCursor();
