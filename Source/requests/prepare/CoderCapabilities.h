// The one place the fitting asks the plug-in coder which depths and sizes a
// plug-in format takes.
#pragma once
#include "ImageFitting.h"
#include "NexaErrorCodes.h"
#include "wintypes.h"

namespace nexa::prepare {

// Fills the block from the plug-in format the handle names; 110 without a coder.
CErrorAutoThrow AskCoderForCapabilities(const WCHAR* handle, SFormatCapabilities& block);

}  // namespace nexa::prepare
