// Checksums of the file-formats library.
#pragma once
#include <cstddef>
#include "wintypes.h"

// CRC-32 (the reflected 0xEDB88320 polynomial, starting at all ones and
// inverted at the end) of `bytes` bytes; 0 for no bytes.
DWORD CalculateCrc(const void* data, size_t bytes);
