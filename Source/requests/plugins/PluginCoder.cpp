// The plug-in coder's life, its state between plug-in command spans, and its
// road to the host's command manager and commands.
#include "requests/plugins/PluginCoder.h"
#include <new>
#include "ExecutionServices.h"
#include "requests/support/OperationGuard.h"

namespace {

// Keeps one plug-in coder behind a file-wide pointer and answers requests for contexts, parameters
// and commands through it. CreatePluginCoder has to run before GetPluginCoder, which throws while
// there is none. InitPluginCmd starts a plug-in command's span and ExitPluginCmd ends it; in
// between, the plug-in's own context takes the place of the general execution context. Commands
// and new contexts come from the host's command manager, which is reached from a context through
// the application and its command host.
CPluginCoder* g_pluginCoder = nullptr;

// Hands the caller its own reference.
template <class Interface>
void HandOut(Interface** out, Interface* object) {
    // A null target means the caller does not want this object. Otherwise the caller gets a
    // reference it has to release, or null when there is no object.
    if (!out) return;
    *out = object;
    if (object) object->AddRef();
}

}  // namespace

// Each lookup can fail in two ways: an error is thrown, while a success that yields no object
// becomes MissingObject. The manager is null unless the whole chain was walked.
CErrorAutoThrow FindCommandManager(ICommandExecutionContext* context, ICommandManager*& manager) {
    manager = nullptr;
    CComPtr<IHostApplication> application;
    context->GetApplication(application.Slot()).ThrowIfError();
    if (!application) return QERR::MissingObject;
    CComPtr<ICommandHost> host;
    application->GetCommandHost(host.Slot()).ThrowIfError();
    if (!host) return QERR::MissingObject;
    manager = host->GetCommandManager();
    return manager ? QERR::Success : QERR::MissingObject;
}

CErrorAutoThrow CreatePluginCoder() {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        g_pluginCoder = new CPluginCoder();
        return QERR::Success;
    });
}

void DestroyPluginCoder() {
    delete g_pluginCoder;
    g_pluginCoder = nullptr;
}

CPluginCoder* GetPluginCoder() {
    if (!g_pluginCoder) throw CQException(QERR::MissingObject);
    return g_pluginCoder;
}

bool IsPluginCoderAvailable() { return g_pluginCoder != nullptr; }

CPluginCoder::~CPluginCoder() {
    // The parameters go first and the contexts after them, whatever order the members are declared
    // in.
    m_spParameters.Release();
    m_spPluginContext.Release();
    m_spExecutionContext.Release();
}

CErrorAutoThrow CPluginCoder::SetExecutionContext(ICommandExecutionContext* context) {
    // Null is refused and leaves the stored context in place, so this call cannot be used to clear
    // it.
    if (!context) return QERR::InvalidArgument;
    m_spExecutionContext = context;
    return QERR::Success;
}

CErrorAutoThrow CPluginCoder::InitPluginCmd(ICommandExecutionContext* context) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!context) return QERR::InvalidArgument;
        m_spPluginContext = context;
        // Zeroed first, so that a context whose services lack IExecutionServices does not keep the
        // value of the command before.
        m_commandValue = 0;
        CComPtr<IUnknown> services;
        context->GetServices(services.Slot()).ThrowIfError();
        if (CComQIPtr<IExecutionServices> values(services.p); values) m_commandValue = values->GetCommandValue();
        // Parameters left from an earlier command must not be seen by this one.
        m_spParameters.Release();
        return QERR::Success;
    });
}

CErrorAutoThrow CPluginCoder::ExitPluginCmd() {
    m_spPluginContext.Release();
    m_spParameters.Release();
    m_commandValue = 0;
    return QERR::Success;
}

CErrorAutoThrow CPluginCoder::GetPluginCmdParams(IParameterRepository** parameters) {
    if (!parameters) return QERR::InvalidArgument;
    // With no parameters set this hands out null and still succeeds, so the caller has to test the
    // pointer.
    HandOut(parameters, m_spParameters.p);
    return QERR::Success;
}

CErrorAutoThrow CPluginCoder::SetPluginCmdParams(IParameterRepository* parameters) {
    m_spParameters = parameters;
    return QERR::Success;
}

CErrorAutoThrow CPluginCoder::GetCommandContext(ICommandExecutionContext** context, bool makeNew) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!context) return QERR::InvalidArgument;
        *context = nullptr;
        // A running plug-in command's context wins, and makeNew has no effect then. Outside a span
        // the execution context is shared, or serves as the base for a new one when makeNew is
        // true.
        if (m_spPluginContext) {
            HandOut(context, m_spPluginContext.p);
            return QERR::Success;
        }
        if (!m_spExecutionContext) return QERR::MissingObject;
        if (!makeNew) {
            HandOut(context, m_spExecutionContext.p);
            return QERR::Success;
        }
        ICommandManager* manager = nullptr;
        GetHostObject(m_spExecutionContext, &manager).ThrowIfError();
        if (!manager->CreateCommandContext(context, m_spExecutionContext, true)) {
            // A failed creation may still have filled the pointer; that reference is released and
            // cleared, so the caller does not receive a context along with an error.
            if (*context) (*context)->Release();
            *context = nullptr;
            return QERR::MissingObject;
        }
        return *context ? QERR::Success : QERR::MissingObject;
    });
}

CErrorAutoThrow CPluginCoder::GetHostObject(ICommandExecutionContext* context, ICommandManager** manager) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!context || !manager) return QERR::InvalidArgument;
        return FindCommandManager(context, *manager);
    });
}

CErrorAutoThrow CPluginCoder::CreatePluginCommand(ICommandExecutionContext* context, const WCHAR* identifier,
                                                  INexaCommand** command, IPluginFormat** format) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!context || !identifier || !identifier[0]) return QERR::InvalidArgument;
        ICommandManager* manager = nullptr;
        GetHostObject(context, &manager).ThrowIfError();
        CComPtr<INexaCommand> made;
        manager->CreateCommand(made.Slot(), identifier, 0, true);
        // The pointer, not the call's result, decides whether a command was made.
        if (!made) return QERR::NoDocument;
        CComQIPtr<IPluginFormat> plugin(made.p);
        if (!plugin) return QERR::MissingHostInterface;
        // Both targets are written only after the command and its format interface have been
        // found, so a failure leaves them untouched. Each one filled carries its own reference.
        HandOut(command, made.p);
        HandOut(format, plugin.p);
        return QERR::Success;
    });
}
