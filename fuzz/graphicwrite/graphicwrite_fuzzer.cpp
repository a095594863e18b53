// libFuzzer entry: one graphic write script per input.
#include "GraphicWriteScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return RunGraphicWriteScript(data, size); }
