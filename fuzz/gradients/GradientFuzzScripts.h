// Bytes as a gradient file for the file-formats library's reader, and as an
// archive of a stop list for the MFC list loader. The fuzz targets and the
// seed replay test share them.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads the bytes as a gradient file from a memory file. Whatever is read
// (a whole file, or the gradients before a break) must write and read back
// to the same records; a broken promise traps, anything else returns 0.
int RunGradientReadInput(const uint8_t* data, size_t size);
// The first byte picks the element (colour or transparency stops), the rest
// is loaded as that list's archive. What loaded must store and load back to
// the same elements; a short archive may only raise the end-of-file exception.
int RunListArchiveInput(const uint8_t* data, size_t size);
