// The services object of the host's command execution context, as the
// module sees it (ICommandExecutionContext::GetServices answers it as an
// IUnknown; the module asks it for this interface), and the permission
// table behind it.
#pragma once
#include <cstdint>
#include "NexaErrorCodes.h"
#include "NexaUnknown.h"

NEXA_DECLARE_IID(IExecutionServices, "{6E0C5B8A-3F41-4D2E-9B7C-1A2D3E4F5061}");
NEXA_DECLARE_IID(IPermissionTable, "{9E7D5C3B-1A0F-4E8D-B6C4-A2E0F8D6C4B3}");
NEXA_DECLARE_IID(IPermissionFlags, "{18A24B2F-8EC2-492C-8668-CCC699D2089C}");

struct IExecutionServices : IUnknown {
    virtual ~IExecutionServices() = default;
    // The value handed to every command the module runs.
    virtual uint32_t GetCommandValue() = 0;
    // The host's permission table, with a reference.
    virtual CErrorAutoThrow GetPermissionTable(IUnknown** table) = 0;
};

struct IPermissionTable : IUnknown {
    virtual ~IPermissionTable() = default;
    // The item at `index`, with a reference.
    virtual CErrorAutoThrow GetItem(int index, IUnknown** item) = 0;
};

// What an item of the permission table allows.
struct IPermissionFlags : IUnknown {
    virtual ~IPermissionFlags() = default;
    virtual uint32_t GetFlags() = 0;
};

// The permission table's item of the plug-in commands, and its bit that lets
// them identify files.
constexpr int kPluginPermissionItem = 8;
constexpr uint32_t kPluginIdentifyPermitted = 1u << 3;
