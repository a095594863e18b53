// The module-wide plug-in command coder as identification reaches it. The
// coder comes with the formats that plug-in commands serve; until then no
// coder exists and these answer so.
#pragma once
#include "NexaErrorCodes.h"
#include "wintypes.h"

// Whether the coder exists.
bool IsPluginCoderAvailable();
// Whether the plug-in command that knows a format as `handle` recognises
// the file; 110 without a coder.
CErrorAutoThrow IdentifyWithPluginCoder(const WCHAR* handle, const WCHAR* path, bool& found);
