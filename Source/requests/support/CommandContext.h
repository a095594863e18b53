// What the facade asks of the host's command execution context.
#pragma once

struct ICommandExecutionContext;

namespace hostcontext {

// Asks the context for its services and those for the permission table, and
// lets both go; the module reads neither answer.
void TouchPermissionTable(ICommandExecutionContext* context);

}  // namespace hostcontext
