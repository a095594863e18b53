// Bytes read as a format module's script against a flat write conduit: a
// set-up over a small image of any depth (with or without an alpha image
// and thumbnail specifications), then write-side callbacks in any order
// with records of any size, foreign blocks, palettes freed twice or never,
// repeated layers and thumbnails. The fuzz target and the seed replay test
// share it.
#pragma once
#include <cstddef>
#include <cstdint>

// Runs one script. A broken promise of the conduit (the caller's image
// changed, a block of the conduit's left alive after it) traps; anything
// else returns 0.
int RunFlatWriteScript(const uint8_t* data, size_t size);
