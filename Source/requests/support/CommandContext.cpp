// What the facade asks of the host's command execution context.
#include "requests/support/CommandContext.h"
#include "CommandExecutionContext.h"
#include "ExecutionServices.h"
#include "requests/dispatch/DroppedResult.h"
#include "atlbase.h"

namespace hostcontext {

// A null context, missing services or an unsupported interface ends the call quietly, and failed
// results are only traced. The smart pointers release what was obtained on each return.
void TouchPermissionTable(ICommandExecutionContext* context) {
    if (!context) return;
    CComPtr<IUnknown> services;
    TraceDropped(u"CFileUtility::GetPostScriptResourcesLocation", u"GetServices",
                 context->GetServices(services.Slot()));
    if (!services) return;
    // Queries for the interface and holds null when the services object does not support it.
    CComQIPtr<IExecutionServices> permissions(services.p);
    if (!permissions) return;
    CComPtr<IUnknown> table;
    TraceDropped(u"CFileUtility::GetPostScriptResourcesLocation", u"GetPermissionTable",
                 permissions->GetPermissionTable(table.Slot()));
}

}  // namespace hostcontext
