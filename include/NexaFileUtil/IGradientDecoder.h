// IGradientDecoder: reads a gradient file and hands its gradients to the
// host as new gradient objects, by name, all of them, or their names.
#pragma once
#include "GradientData.h"
#include "NexaErrorCodes.h"
#include "NexaFileUtilExport.h"
#include "NexaUnknown.h"

NEXA_DECLARE_IID(IGradientDecoder, "{BE1E1DF8-215D-410C-AF1F-48EEEE4A46E6}");

struct NEXAFILEUTIL_API IGradientDecoder : public IUnknown {
    virtual ~IGradientDecoder() = default;
    // Replaces what an earlier call read. 340 keeps the gradients read
    // before the file broke; every other failure leaves the decoder empty.
    virtual CErrorAutoThrow LoadFile(const WCHAR* path) = 0;
    // Appends every loaded gradient whose name equals `name`, ignoring case.
    virtual CErrorAutoThrow GetGradientByName(CGradientList& list, const WCHAR* name) = 0;
    virtual CErrorAutoThrow GetAllGradients(CGradientList& list) = 0;
    // Empties the list, then gives one entry per loaded gradient.
    virtual CErrorAutoThrow GetGradientNames(CGradientNameList& list) = 0;
};
