// Bytes read as a format module's script against a flat read conduit: a
// set-up, then callbacks with records of any size, depth, count, kind,
// rectangle, blend mode and raster, then Finish and, when the request
// failed, Reset. The fuzz target and the seed replay test share it.
#pragma once
#include <cstddef>
#include <cstdint>

// Runs one script. A broken promise of the conduit (a refused delivery that
// left a changed image in the target) traps; anything else returns 0.
int RunFlatReadScript(const uint8_t* data, size_t size);
