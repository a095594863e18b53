// The host's command system as the module sees it: the command host and its
// command manager, commands with their information objects and parameter
// sets. Operations are in their declared order; those that hand back a
// CErrorAutoThrow carry the host's own result.
#pragma once
#include <cstdint>
#include "NexaErrorCodes.h"
#include "NexaUnknown.h"
#include "StringObject.h"

struct ICommandExecutionContext;

NEXA_DECLARE_IID(IParameterRepository, "{3A5C7E91-2B4D-4F6A-8C0E-1D3F5A7B9C2E}");
NEXA_DECLARE_IID(IObjectParameterReader, "{13917B51-A387-4640-96C5-CA32A00E2BB4}");
NEXA_DECLARE_IID(INexaCommand, "{C4E6A802-5B7D-4F91-A3C5-E7092B4D6F18}");

// A command's description: its identifier, its class and its display name.
struct ICommandInfo : IUnknown {
    virtual ~ICommandInfo() = default;
    // Each hands out a string object with a reference.
    virtual void GetIdentifier(IStringObject** identifier) = 0;
    virtual void GetClassName(IStringObject** className) = 0;
    virtual void GetDisplayName(IStringObject** name) = 0;
};

// A command's parameters, keyed by ID.
struct IParameterRepository : IUnknown {
    virtual ~IParameterRepository() = default;
    virtual bool HasParameter(uint32_t id) = 0;
    // The set keeps a reference to the object.
    virtual CErrorAutoThrow SetObjectParameter(uint32_t id, IUnknown* object) = 0;
    virtual CErrorAutoThrow RemoveParameter(uint32_t id) = 0;
};

// How an object parameter is read back; a set need not offer it.
struct IObjectParameterReader : IUnknown {
    virtual ~IObjectParameterReader() = default;
    // The object with a reference for the caller; null when the parameter holds none.
    virtual CErrorAutoThrow GetObjectParameter(uint32_t id, IUnknown** object) = 0;
};

struct INexaCommand : IUnknown {
    virtual ~INexaCommand() = default;
    virtual CErrorAutoThrow SetCommandContext(ICommandExecutionContext* context, bool hold) = 0;
    // Each hands out its object with a reference.
    virtual CErrorAutoThrow GetCommandInfo(ICommandInfo** info) = 0;
    virtual CErrorAutoThrow GetParameters(IParameterRepository** parameters, bool create) = 0;
};

// Finds, creates and runs the host's commands. One search runs at a time.
struct ICommandManager {
    virtual ~ICommandManager() = default;
    // The first command of the class (with a reference), null when none; `scope` 2 and
    // `hidden` false are what the module passes.
    virtual HRESULT FindFirstCommand(INexaCommand** first, IStringObject* className, int scope, bool hidden) = 0;
    // The next one, null at the end.
    virtual HRESULT FindNextCommand(INexaCommand** next) = 0;
    virtual void EndCommandSearch() = 0;
    // A new command from its identifier, with a reference; null when none has it.
    virtual HRESULT CreateCommand(INexaCommand** command, const WCHAR* identifier, int flags, bool initialize) = 0;
    // A new command context made from an execution context, with a reference.
    virtual bool CreateCommandContext(ICommandExecutionContext** context, ICommandExecutionContext* parent,
                                      bool inherit) = 0;
    virtual HRESULT RunCommand(INexaCommand* command, IUnknown* target, ICommandExecutionContext* context,
                               uint32_t commandValue, bool record, int repeat, bool notify, bool undoable,
                               IUnknown* extra, bool modal) = 0;
};

// The host application's command host.
struct ICommandHost : IUnknown {
    virtual ~ICommandHost() = default;
    // The manager itself, without a reference for the caller.
    virtual ICommandManager* GetCommandManager() = 0;
};
