// FreeGradientRequest: a gradient request gives back its record block and
// the stop blocks of every record in it.
#include "GradientFile.h"

namespace {

void ReleaseBlock(IBinAccessor*& block) {
    if (block) block->Release();
    block = nullptr;
}

}  // namespace

CErrorAutoThrow FreeGradientRequest(SGradientRequest* request) {
    if (!request) return QERR::Success;
    if (request->records) {
        // Only the records the block holds, whatever the count says.
        const size_t held = _QMM_GlobalSize(request->records) / sizeof(SGradientRecord);
        if (auto* records = static_cast<SGradientRecord*>(QMM_LOCK(request->records))) {
            for (size_t i = 0; i < held; ++i) {
                ReleaseBlock(records[i].colorStops);
                ReleaseBlock(records[i].transparencyStops);
                records[i].colorStopCount = records[i].transparencyStopCount = 0;
            }
            QMM_UNLOCK(request->records);
        }
    }
    ReleaseBlock(request->records);
    request->recordCount = 0;
    return QERR::Success;
}
