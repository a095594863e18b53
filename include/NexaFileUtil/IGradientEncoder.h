// IGradientEncoder: writes the host's gradients as a gradient file.
#pragma once
#include "GradientData.h"
#include "NexaErrorCodes.h"
#include "NexaFileUtilExport.h"
#include "NexaUnknown.h"

NEXA_DECLARE_IID(IGradientEncoder, "{04AB8409-C08E-48BA-859A-F7F55D700E93}");

struct NEXAFILEUTIL_API IGradientEncoder : public IUnknown {
    virtual ~IGradientEncoder() = default;
    // 101 for an empty list or one of more than 65,535 gradients or stops
    // of one kind, with nothing written; a failed write leaves the old file.
    virtual CErrorAutoThrow SaveFile(const WCHAR* path, CGradientList& list) = 0;
};
