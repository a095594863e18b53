// The Windows run-time's integer and wide-character stream calls on a
// stream opened in binary mode: integers as four little-endian bytes, wide
// characters as one two-byte UTF-16 unit each (no locale conversion), so
// byte calls (putc, getc) may be mixed freely on the same stream.
#pragma once
#include <cstdio>
#include "wintypes.h"

#define WEOF16 WCHAR(0xFFFF)

// Writes `value`; answers it, or EOF when the write failed.
int _putw(int value, FILE* stream);
// Reads four bytes; EOF (-1) at the end of the stream or on an error
// (feof and ferror tell which, as -1 is also a value).
int _getw(FILE* stream);
// Writes the units of `text` without its terminator; answers a
// non-negative number, or EOF when a write failed.
int fputws16(const WCHAR* text, FILE* stream);
// Reads one unit; WEOF16 at the end of the stream or on an error.
WCHAR getwc16(FILE* stream);
