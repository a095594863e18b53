// The host's command execution context and the host application object
// behind it, as the module sees them. The module keeps the context with a
// reference; every object it obtains through them it releases after use.
// Operations are in their declared order.
#pragma once
#include "NexaErrorCodes.h"
#include "afxstr.h"
#include "windows.h"

class VQGLObjectFactory;
class VQGLValueFactory;
class VQGLPropertyFactory;
struct ICommandHost;

// Answers whether a layered open lets the depth map reach the document (1).
struct IDepthSettings : IUnknown {
    virtual ~IDepthSettings() = default;
    virtual int GetDepthMapMode() = 0;
};

// Answers whether the host offers to hand a file back to the application it came from.
struct IHandBackAdvisor : IUnknown {
    virtual ~IHandBackAdvisor() = default;
    virtual bool ShouldOfferHandBack(const CString& path, int reserved) = 0;
};

struct IHostApplication : IUnknown {
    virtual ~IHostApplication() = default;
    // The three factories of the document model; `reserved` is null.
    virtual CErrorAutoThrow GetDocumentFactories(VQGLObjectFactory** objects, VQGLValueFactory** values,
                                                 VQGLPropertyFactory** properties, void* reserved) = 0;
    // The road to the host's command manager, with a reference.
    virtual CErrorAutoThrow GetCommandHost(ICommandHost** commandHost) = 0;
    // Each hands out one reference.
    virtual CErrorAutoThrow GetDepthSettings(IDepthSettings** settings) = 0;
    virtual CErrorAutoThrow GetHandBackAdvisor(IHandBackAdvisor** advisor) = 0;
};

struct ICommandExecutionContext : IUnknown {
    virtual ~ICommandExecutionContext() = default;
    // The context's services object, with a reference.
    virtual CErrorAutoThrow GetServices(IUnknown** services) = 0;
    // The host application object, with a reference.
    virtual CErrorAutoThrow GetApplication(IHostApplication** application) = 0;
};
