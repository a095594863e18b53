// CGradientEncoder: the host's gradients laid out as request records, with
// their stop blocks, and written through the file-formats library.
#include "imaging/gradients/GradientEncoder.h"
#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include "GradientFile.h"
#include "QFile.h"
#include "requests/support/MovableBlock.h"
#include "requests/support/OperationGuard.h"

namespace {

// A record's count field holds no more than this; larger lists are refused
// rather than cut.
constexpr INT_PTR kMostInARecord = std::numeric_limits<uint16_t>::max();

// A movable block with one converted stop for each element of `list`.
template <class Stop, class List, class Convert>
CErrorAutoThrow MakeStopBlock(List* list, IBinAccessor*& block, uint16_t& count, Convert&& convert) {
    block = nullptr;
    count = 0;
    if (!list || list->IsEmpty()) return QERR::Success;
    if (list->GetCount() > kMostInARecord) return QERR::InvalidArgument;
    nexa::CMovableBlock made(size_t(list->GetCount()) * sizeof(Stop));
    auto* stops = made.LockAs<Stop>();
    if (!stops) return QERR::OutOfMemory;
    for (POSITION at = list->GetHeadPosition(); at;) *stops++ = convert(list->GetNext(at));
    block = made.Release().Detach();
    count = uint16_t(list->GetCount());
    return QERR::Success;
}

SGradientColorStop FileColorStop(const SColor& color) {
    switch (color.color) {
    case kGradientForegroundColor: return {0, GRADIENT_STOP_FOREGROUND, color.value1, color.value2};
    case kGradientBackgroundColor: return {0, GRADIENT_STOP_BACKGROUND, color.value1, color.value2};
    default: return {color.color, GRADIENT_STOP_COLOR, color.value1, color.value2};
    }
}

}  // namespace

CErrorAutoThrow CGradientEncoder::SaveFile(const WCHAR* path, CGradientList& list) {
    if (!path || !*path) return QERR::EmptyPath;
    return nexa::Guarded(nexa::kSaveFailures, [&]() -> CErrorAutoThrow {
        SGradientRequest request;
        std::unique_ptr<CQFileDisk> file(new (std::nothrow) CQFileDisk(path));
        if (!file) return QERR::OutOfMemory;
        request.file = file.get();
        CErrorAutoThrow result = FillRequest(&list, &request);
        if (!result.IsError()) result = EncodeGRD(&request);
        nexa::Quietly([&] { FreeGradientRequest(&request).Take(); });
        return result;
    });
}

CErrorAutoThrow CGradientEncoder::FillRequest(CGradientList* list, SGradientRequest* request) {
    if (!list || !request || list->IsEmpty() || list->GetCount() > kMostInARecord) return QERR::InvalidArgument;
    nexa::CMovableBlock block(size_t(list->GetCount()) * sizeof(SGradientRecord));  // zero-initialised
    SGradientRecord* record = block.LockAs<SGradientRecord>();
    if (!record) return QERR::OutOfMemory;
    CErrorAutoThrow result = QERR::Success;
    for (POSITION at = list->GetHeadPosition(); at && !result.IsError(); ++record) {
        SGradientData& gradient = list->GetNext(at);
        std::copy_n(gradient.name.GetString(), std::min(gradient.name.GetLength(), int(kGradientNameMax)),
                    record->name);
        result = FillColorStops(gradient.colorStops, record);
        if (!result.IsError()) result = FillTransparencyStops(gradient.transparencyStops, record);
    }
    // The request takes the block; the stop blocks made so far go with it.
    request->records = block.Release().Detach();
    request->recordCount = uint16_t(list->GetCount());
    if (result.IsError()) FreeGradientRequest(request).Take();
    return result;
}

CErrorAutoThrow CGradientEncoder::FillColorStops(CColorStopList* stops, SGradientRecord* record) {
    if (!record) return QERR::InvalidArgument;
    return MakeStopBlock<SGradientColorStop>(stops, record->colorStops, record->colorStopCount, &FileColorStop);
}

CErrorAutoThrow CGradientEncoder::FillTransparencyStops(CTransparencyStopList* stops, SGradientRecord* record) {
    if (!record) return QERR::InvalidArgument;
    return MakeStopBlock<SGradientTransparencyStop>(
        stops, record->transparencyStops, record->transparencyStopCount, [](const STransparency& stop) {
            return SGradientTransparencyStop{stop.opacity, 0, stop.value1, stop.value2};
        });
}
