// TIFF through libtiff, on memory: the reader maps the file's bytes, the
// writer a growing buffer. libtiff's messages are silenced once per process.
#pragma once
#include <tiffio.h>

#include "../core/Formats.h"

namespace gdip::tiff {

struct MemStream {
    const BYTE* readData = nullptr;  // reading
    std::vector<BYTE>* writeData = nullptr;  // writing
    size_t size = 0;
    toff_t pos = 0;
};

// Opens a TIFF on the stream with mode "r" or "w"; null on failure.
TIFF* Open(MemStream& stream, const char* mode);

}  // namespace gdip::tiff
