// The services object of the host's command execution context, as the
// module sees it (ICommandExecutionContext::GetServices answers it as an
// IUnknown; the module asks it for this interface).
#pragma once
#include "NexaErrorCodes.h"
#include "NexaUnknown.h"

NEXA_DECLARE_IID(IExecutionServices, "{6E0C5B8A-3F41-4D2E-9B7C-1A2D3E4F5061}");

struct IExecutionServices : IUnknown {
    virtual ~IExecutionServices() = default;
    // The host's permission table, with a reference.
    virtual CErrorAutoThrow GetPermissionTable(IUnknown** table) = 0;
};
