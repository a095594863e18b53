// Start-up hook of the layer compositor, called once when the module starts.
#pragma once
#include "NexaErrorCodes.h"

CErrorAutoThrow CompositorStartup(int reserved);
