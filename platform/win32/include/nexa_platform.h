// Linux-side helpers of the Win32 stand-in that have no Win32 name: path
// conversion, the debugger output sink, and the hooks tests and the host
// use to look inside or steer the stand-in.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "wintypes.h"

namespace nexa {

// A Windows-style path as the OS sees it: backslashes become slashes.
std::string ToNativePath(const WCHAR* path);
std::string ToNativePath(std::u16string_view path);
// Turns a module file name ("X.dll") into the file that stands for it on
// disk: the name itself when it exists, else "X.so" beside it, else
// "libX.so" beside it (the name CMake gives a shared library), else the
// name unchanged.
std::string ResolveModuleFile(const std::string& nativePath);

// Debugger output sink. Every OutputDebugString call appends one entry.
std::vector<std::u16string> DebugOutputLines();
void ClearDebugOutput();
// Called for each entry (after it is stored); null removes the listener.
void SetDebugOutputListener(std::function<void(const std::u16string&)> listener);

// The module whose code holds `address` (a function or static of it), as the
// HMODULE that LoadLibraryW answers for the same file; null when unknown.
HMODULE ModuleFromAddress(const void* address);

// Test hook: GetModuleFileNameW answers `fileName` for `module` (null: the
// executable). An empty name removes the override.
void SetModuleFileNameOverride(HMODULE module, std::u16string fileName);

// True when the handle is a data-file module (a resource data file).
bool IsDataFileModule(HMODULE module);

}  // namespace nexa

namespace nexa {

// Read-only as the stand-ins see it: no write bit for the owner, whoever asks.
inline bool IsReadOnlyMode(unsigned mode) { return (mode & 0200u) == 0; }

// Sleep's clock: a test hands in its own (it advances a manual clock and
// returns at once); null gives the real one back.
void SetSleepHook(std::function<void(DWORD)> hook);
// GetTickCount64's monotonic clock (milliseconds): a test hands in a manual
// one; null gives the real one back.
void SetTickCountHook(ULONGLONG (*hook)());

}  // namespace nexa

namespace nexa {

// The process's current directory, kept as an open handle to the folder
// itself, so that it comes back even when its path is long or has moved.
class CKeptCurrentDirectory {
public:
    CKeptCurrentDirectory();
    ~CKeptCurrentDirectory();
    CKeptCurrentDirectory(const CKeptCurrentDirectory&) = delete;
    CKeptCurrentDirectory& operator=(const CKeptCurrentDirectory&) = delete;
    bool Kept() const { return m_folder >= 0; }
    // Makes the kept folder current again.
    bool Restore() const;

private:
    int m_folder = -1;
};

// WinExec keeps no handle to what it started; the program the calling
// thread started last is handed over here once (a waitable handle, set
// when the program ends; the caller closes it), else null.
HANDLE TakeStartedProgram();
// The exit status of a program handle that is set: its exit code, or
// 128 + the signal that ended it; -1 while it runs.
int StartedProgramStatus(HANDLE program);

// Posts to the calling thread's queue with a window and a time of the
// caller's (the window system's posts to windows outside a dialog).
void PostToCallingThread(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD time);

// Metafile handles that are alive (set and not yet deleted).
size_t LiveMetafileCount();

// Whether GetDC handed out this context and it was not yet released.
bool IsDeviceContext(HDC dc);

}  // namespace nexa
