// CPluginCoder: the one module-wide object through which every question about
// a plug-in format goes to a fresh instance of its host command (identify,
// information, decode, encode, capabilities), and the functions that make,
// find and end it. A format's handle is its command's identifier.
#pragma once
#include <cstdint>
#include "CommandExecutionContext.h"
#include "CommandSystem.h"
#include "IPluginFormat.h"
#include "NexaErrorCodes.h"
#include "atlbase.h"

class CRowIteratorBands;
class CStatusControl;
struct SDibSpecs;
struct SFormatCapabilities;

// The parameter that carries the coder's parameter set into and out of a command.
constexpr uint32_t kPluginParametersId = 10000;

class CPluginCoder {
public:
    CPluginCoder() = default;
    CPluginCoder(const CPluginCoder&) = delete;
    CPluginCoder& operator=(const CPluginCoder&) = delete;

    virtual CErrorAutoThrow SetExecutionContext(ICommandExecutionContext* context);
    virtual CErrorAutoThrow InitPluginCmd(ICommandExecutionContext* context);
    virtual CErrorAutoThrow ExitPluginCmd();
    virtual CErrorAutoThrow GetPluginCmdParams(IParameterRepository** parameters);
    virtual CErrorAutoThrow SetPluginCmdParams(IParameterRepository* parameters);
    virtual CErrorAutoThrow GetInfo(const WCHAR* handle, const WCHAR* path, SExternalImageInfo* info);
    virtual CErrorAutoThrow Decode(const WCHAR* handle, const WCHAR* path, CRowIteratorBands& image,
                                   uint16_t& alphaCount, QMMBlock& alphaBlock, int32_t& resolution,
                                   const SDibSpecs* specs, CStatusControl* status);
    virtual CErrorAutoThrow Identify(const WCHAR* handle, const WCHAR* path, bool& found);
    virtual CErrorAutoThrow Prep(const WCHAR* handle, SFormatCapabilities* block);
    virtual CErrorAutoThrow Encode(const WCHAR* handle, const WCHAR* path, CRowIteratorBands& image,
                                   uint16_t alphaCount, IBinAccessor* alphaBlock, int32_t resolution,
                                   CStatusControl* status);
    virtual ~CPluginCoder();
    virtual CErrorAutoThrow GetCommandContext(ICommandExecutionContext** context, bool makeNew);
    virtual CErrorAutoThrow GetHostObject(ICommandExecutionContext* context, ICommandManager** manager);
    virtual CErrorAutoThrow CreatePluginCommand(ICommandExecutionContext* context, const WCHAR* identifier,
                                                INexaCommand** command, IPluginFormat** format);

    uint32_t CommandValue() const { return m_commandValue; }
    ICommandExecutionContext* ExecutionContext() const { return m_spExecutionContext; }
    ICommandExecutionContext* PluginCommandContext() const { return m_spPluginContext; }

private:
    // A decode's or an encode's command, ready to run: its context, the
    // command, its format interface and its parameter set with the coder's set in place.
    struct SCommandRun {
        CComPtr<ICommandExecutionContext> context;
        CComPtr<INexaCommand> command;
        CComPtr<IPluginFormat> format;
        CComPtr<IParameterRepository> parameters;
    };
    CErrorAutoThrow PrepareRun(const WCHAR* handle, const WCHAR* path, SCommandRun& run);
    CErrorAutoThrow RunAndTakeParameters(SCommandRun& run);
    // The command context of a question and the command's format interface.
    CErrorAutoThrow AskFormat(const WCHAR* handle, CComPtr<ICommandExecutionContext>& context,
                              CComPtr<IPluginFormat>& format);
    bool IdentificationPermitted(ICommandExecutionContext* context);

    uint32_t m_commandValue = 0;
    CComPtr<ICommandExecutionContext> m_spExecutionContext;
    CComPtr<ICommandExecutionContext> m_spPluginContext;
    CComPtr<IParameterRepository> m_spParameters;
};

// The command manager behind a context's host application (no reference for
// the caller); 110 when a step gives nothing. Host errors are raised.
CErrorAutoThrow FindCommandManager(ICommandExecutionContext* context, ICommandManager*& manager);

// Makes the instance, every member empty; 102 when memory runs out. Called
// only when no instance exists.
CErrorAutoThrow CreatePluginCoder();
// Destroys the instance, when there is one.
void DestroyPluginCoder();
// The instance; raises 110 when there is none.
CPluginCoder* GetPluginCoder();
bool IsPluginCoderAvailable();
