// One input of the memory-open fuzz target and of its seed replay: the bytes
// as a memory file through OpenImageFlatMem with format 0, on a facade set
// up as the editor sets it up (the built-in codec serves). The open must
// answer a code, and a failed one must hand back an empty raster.
#pragma once
#include <cstddef>
#include <cstdint>
#include "ConfiguredFacade.h"
#include "QFile.h"
#include "QRowIterator.h"

namespace openflatmem {

struct SOutcome {
    QiroErrorCode code = 0;
    bool rasterEmptyOnFailure = true;
};

inline SOutcome OpenBytes(const uint8_t* data, size_t size) {
    CQFileMemory file;
    if (file.Open(vcQFile::modeWrite).Take() == 0) {
        DWORD written = 0;
        file.Write(data, DWORD(size), &written).Take();
        file.Close().Take();
    }
    CRowIterator image;
    SOutcome outcome;
    outcome.code = ConfiguredFacade().OpenImageFlatMem(&file, image, QFF_NONE, nullptr, nullptr, nullptr, nullptr).Take();
    outcome.rasterEmptyOnFailure = outcome.code == 0 || !image.IsAttached();
    return outcome;
}

}  // namespace openflatmem
