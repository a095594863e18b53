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
