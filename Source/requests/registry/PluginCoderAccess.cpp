// No plug-in command coder exists in this build.
#include "requests/registry/PluginCoderAccess.h"

bool IsPluginCoderAvailable() { return false; }

CErrorAutoThrow IdentifyWithPluginCoder(const WCHAR*, const WCHAR*, bool& found) {
    found = false;
    return CErrorAutoThrow(QERR::MissingObject);
}
