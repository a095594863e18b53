#include "CommandContext.h"
#include "CommandExecutionContext.h"
#include "ExecutionServices.h"
#include "atlbase.h"

namespace hostcontext {

void TouchPermissionTable(ICommandExecutionContext* context) {
    if (!context) return;
    CComPtr<IUnknown> services;
    context->GetServices(services.Slot()).Take();
    if (!services) return;
    CComQIPtr<IExecutionServices> permissions(services.p);
    if (!permissions) return;
    CComPtr<IUnknown> table;
    permissions->GetPermissionTable(table.Slot()).Take();
}

}  // namespace hostcontext
