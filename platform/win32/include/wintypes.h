// Base integer, text and handle types of the Win32 platform, with the
// Windows widths: LONG, DWORD, BOOL, UINT and HRESULT are 32-bit, WCHAR is
// UTF-16 (char16_t), pointers 8 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

// Supplies the vocabulary the other platform headers build on: fixed-width integers, text
// pointers, handles, packing macros and a few plain structs. The integers come from cstdint, so
// LONG and DWORD stay 32-bit even where the compiler's own long is 64-bit. Handles are pointers to
// distinct dummy structs, while message parameters are pointer-sized integers, so a pointer can
// travel through a WPARAM or LPARAM by cast. The packing macros mask or cast each operand before
// combining, which keeps stray high bits of one part out of the other.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int64_t INT_PTR;
typedef uint64_t UINT_PTR;
typedef int64_t LONG_PTR;
typedef uint64_t ULONG_PTR;
typedef uint64_t DWORD_PTR;
typedef uint64_t SIZE_T;
typedef int32_t HRESULT;
typedef char CHAR;
typedef uint8_t UCHAR;
typedef float FLOAT;
typedef void VOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BOOL* LPBOOL;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;

typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR TCHAR;
typedef LPWSTR LPTSTR;
typedef LPCWSTR LPCTSTR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;

// Code that stores these types in binary data or casts between them relies on the widths, so a
// target with other sizes stops at compile time.
static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(BOOL) == 4 && sizeof(HRESULT) == 4);
static_assert(sizeof(WCHAR) == 2 && sizeof(void*) == 8);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// Handles are opaque pointers, one distinct type each as with STRICT.
#define NEXA_DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name
// Each use makes its own struct, so passing an HWND where an HKEY is expected does not compile.
// HMODULE below is an alias of HINSTANCE and mixes freely with it.
NEXA_DECLARE_HANDLE(HWND);
NEXA_DECLARE_HANDLE(HINSTANCE);
NEXA_DECLARE_HANDLE(HKEY);
NEXA_DECLARE_HANDLE(HDC);
NEXA_DECLARE_HANDLE(HICON);
NEXA_DECLARE_HANDLE(HCURSOR);
NEXA_DECLARE_HANDLE(HFONT);
NEXA_DECLARE_HANDLE(HBITMAP);
NEXA_DECLARE_HANDLE(HBRUSH);
NEXA_DECLARE_HANDLE(HMENU);
NEXA_DECLARE_HANDLE(HGDIOBJ_);
NEXA_DECLARE_HANDLE(HENHMETAFILE);
NEXA_DECLARE_HANDLE(HMETAFILE);
NEXA_DECLARE_HANDLE(HPALETTE);
NEXA_DECLARE_HANDLE(HRSRC);
typedef HINSTANCE HMODULE;
typedef void* HANDLE;
typedef void* HGDIOBJ;
typedef void* HGLOBAL;
typedef void* FARPROC_;
typedef LONG_PTR (*FARPROC)();
// All bits set, so a null test does not catch it.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;

#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a) & 0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b) & 0xff))) << 8))
// The first argument is the low half: MAKELONG(0x5678, 0x1234) gives 0x12345678.
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a) & 0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b) & 0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
// The final cast keeps bits 16 to 31 only; the upper half of a 64-bit argument is dropped.
#define HIWORD(l) ((WORD)((DWORD_PTR)(l) >> 16))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w) ((BYTE)((DWORD_PTR)(w) >> 8))
// Red sits in the lowest byte: RGB(0x11, 0x22, 0x33) gives 0x00332211.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

struct POINT { LONG x; LONG y; };
struct SIZE { LONG cx; LONG cy; };
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef POINT* LPPOINT;

struct FILETIME { DWORD dwLowDateTime; DWORD dwHighDateTime; };
struct SYSTEMTIME { WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds; };
union LARGE_INTEGER { struct { DWORD LowPart; LONG HighPart; } u; LONGLONG QuadPart; };
union ULARGE_INTEGER { struct { DWORD LowPart; DWORD HighPart; } u; ULONGLONG QuadPart; };
