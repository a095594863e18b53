// "LUMX3Compatible" under the native format's encoding key.
#include "NativeVersionSetting.h"

DWORD ReadNativeCompatibleChoice() { return 0; }
void WriteNativeCompatibleChoice(DWORD) {}
