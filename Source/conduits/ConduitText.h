// Names cross the conduit as NUL-terminated UTF-8 in fixed byte fields
// (256 bytes for names, 513 for resource names); inside the module they are
// UTF-16. Both converters cut a text that does not fit after the last whole
// character that fits with its NUL, so a field always ends inside itself.
#pragma once
#include "wintypes.h"

// Writes at most `capacity` bytes with the NUL. Answers the bytes written
// with the NUL, or 0 when the text was cut or `capacity` is not positive.
// Unpaired surrogates become U+FFFD.
int WideToUtf8(const WCHAR* text, char* out, int capacity);
// Writes at most `capacity` UTF-16 units with the NUL. Answers the units
// written with the NUL, or 0 when the text was cut or `capacity` is not
// positive. Malformed bytes become U+FFFD, one for each.
int Utf8ToWide(const char* text, WCHAR* out, int capacity);
