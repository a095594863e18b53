// The native format's compatibility choice kept in the user's registry.
#pragma once
#include "windows.h"

// "LUMX3Compatible": 0 when absent or unreadable.
DWORD ReadNativeCompatibleChoice();
// Sets the value; a registry failure is ignored.
void WriteNativeCompatibleChoice(DWORD value);
