// Loading and committing the category database file.
#include "HostCategoryMgr.h"
#include <cstdio>
#include <cstdlib>
#include "nexa_platform.h"
#include "nexa_replace.h"

// Load hands the opened database file to the base class's Read, and Commit has Write build the
// whole new content in memory before the file on disk is replaced.
bool CHostCategoryMgr::Load() {
    const std::string path = nexa::ToNativePath(GetFilePath().GetString());
    FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream) return true;
    const bool read = Read(stream);
    std::fclose(stream);
    return read;
}

bool CHostCategoryMgr::Commit() {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&bytes, &size);
    if (!stream) return false;
    const bool written = Write(stream);
    // The buffer and its size are final once the stream is closed, so this comes before they are
    // used.
    const bool closed = std::fclose(stream) == 0;
    const bool replaced =
        written && closed && nexa::ReplaceFileContents(GetFilePath().GetString(), bytes, size, "QRO") == 0;
    std::free(bytes);
    return replaced;
}
