// CExif: copies of EXIF blocks.
#include "Exif.h"
#include <cstring>

// The main part is the whole block.
CErrorAutoThrow CExif::CopyExifMain(IBinAccessor* source, QMMBlock& copy) { return DeepCopy(source, copy); }

CErrorAutoThrow CExif::DeepCopy(IBinAccessor* source, QMMBlock& copy) {
    const SIZE_T bytes = _QMM_GlobalSize(source);
    if (bytes == 0) return QERR::InvalidArgument;
    QMMBlock made = QMM_ALLOC(QMM_GHND, bytes);
    if (made == QMM_NULL) return QERR::OutOfMemory;
    const void* from = QMM_LOCK(source);
    if (!from) return QERR::InvalidArgument;
    void* to = QMM_LOCK(made);
    if (to) std::memcpy(to, from, bytes);
    QMM_UNLOCK(made);
    QMM_UNLOCK(source);
    if (!to) return QERR::OutOfMemory;
    copy = made;
    return QERR::Success;
}
