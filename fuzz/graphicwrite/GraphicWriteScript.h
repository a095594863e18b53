// Bytes read as a format module's calls to a graphic write conduit on a host
// document of every kind that the bytes edit: the document, the conduit's
// state, then callbacks whose records take their sizes, reuse and fields
// from the bytes. The fuzz target and the seed replay test share it.
#pragma once
#include <cstddef>
#include <cstdint>

// Runs one script; 0, or it traps when a record handed out breaks what a
// module relies on, or when a host object, enumerator or block outlives
// the conduit and its document.
int RunGraphicWriteScript(const uint8_t* data, size_t size);
