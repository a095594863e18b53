// One fuzz input as an EXIF block: read, asked for its orientation and
// depth map, rewritten and read again. Shared by the fuzzer and its replay test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Exif.h"
#include "QRowIterator.h"

namespace exifinput {

inline int ReadBlock(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    QMMBlock block = QMM_ALLOC(QMM_GHND, size);
    if (!block) return 0;
    std::memcpy(QMM_LOCK(block), data, size);
    QMM_UNLOCK(block);
    CExif exif;
    if (exif.PutExifMain(block).Take() != 0) return 0;
    int orientation = 0;
    exif.GetOrientation(orientation).Take();
    bool present = false;
    CRowIteratorBands depth;
    exif.HasDepthInfo(present, depth).Take();
    if (present && (!depth.IsAttached() || size_t(depth.GetWidth()) * size_t(depth.GetHeight()) > size)) return 1;
    exif.PutOrientation(1).Take();
    QMMBlock rewritten;
    if (exif.GetExifMain(rewritten).Take() != 0) return 0;
    CExif again;
    again.PutExifMain(rewritten).Take();
    return again.GetOrientation(orientation).Take() == 0 && orientation == 1 ? 0 : 1;
}

}  // namespace exifinput
