// The module-wide plug-in command coder as identification reaches it
// (IsPluginCoderAvailable says whether there is one).
#pragma once
#include "NexaErrorCodes.h"
#include "requests/plugins/PluginCoder.h"
#include "wintypes.h"

// Whether the plug-in command that knows a format as `handle` recognises
// the file; 110 without a coder.
CErrorAutoThrow IdentifyWithPluginCoder(const WCHAR* handle, const WCHAR* path, bool& found);
