// Identification's road to the plug-in coder.
#include "requests/registry/PluginCoderAccess.h"
#include "requests/support/OperationGuard.h"

// Clears found before the guarded call, so a failure ahead of the coder's answer reads as no
// match.
CErrorAutoThrow IdentifyWithPluginCoder(const WCHAR* handle, const WCHAR* path, bool& found) {
    found = false;
    return nexa::Guarded(nexa::kOpenFailures, [&] { return GetPluginCoder()->Identify(handle, path, found); });
}
