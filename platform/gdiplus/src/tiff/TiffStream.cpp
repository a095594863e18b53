// libtiff reads and writes through an in-memory stream.
#include <cstring>
#include <mutex>

#include "TiffPrivate.h"

namespace gdip::tiff {

namespace {

// The callbacks here let libtiff treat a MemStream as a file, with the stream's address as the
// handle. Read and Write move the shared position and Seek sets it; a stream with writeData set
// takes its length from the vector, otherwise from size. Open installs them, so the stream must
// stay at its address until the TIFF is closed.
tsize_t Read(thandle_t h, tdata_t buf, tsize_t n) {
    auto* s = static_cast<MemStream*>(h);
    if (!s->readData || n < 0 || s->pos >= s->size) return 0;
    const size_t take = std::min<size_t>(size_t(n), s->size - size_t(s->pos));
    std::memcpy(buf, s->readData + s->pos, take);
    s->pos += take;
    return tsize_t(take);
}

tsize_t Write(thandle_t h, tdata_t buf, tsize_t n) {
    auto* s = static_cast<MemStream*>(h);
    if (!s->writeData || n < 0) return -1;
    const size_t end = size_t(s->pos) + size_t(n);
    try {
        // Grows only past the end, so rewriting 4 bytes at offset 4 of a 100-byte file keeps all
        // 100. A gap left by a seek is filled with zeros.
        if (end > s->writeData->size()) s->writeData->resize(end);
    } catch (...) {
        // An exception must not pass through libtiff's C code, so a failed allocation becomes a
        // write error.
        return -1;
    }
    std::memcpy(s->writeData->data() + s->pos, buf, size_t(n));
    s->pos = end;
    s->size = s->writeData->size();
    return n;
}

toff_t Seek(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<MemStream*>(h);
    const size_t size = s->writeData ? s->writeData->size() : s->size;
    toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->pos : toff_t(size);
    s->pos = base + off;
    return s->pos;
}

int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) {
    auto* s = static_cast<MemStream*>(h);
    return s->writeData ? toff_t(s->writeData->size()) : toff_t(s->size);
}
// Zero tells libtiff that mapping is unavailable, so it falls back to Read.
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}

void Quiet() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

}  // namespace

TIFF* Open(MemStream& stream, const char* mode) {
    Quiet();
    return TIFFClientOpen("memory", mode, &stream, Read, Write, Seek, Close, Size, Map, Unmap);
}

}  // namespace gdip::tiff
