// libFuzzer entry: one graphic read script per input.
#include "GraphicReadScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return RunGraphicReadScript(data, size); }
