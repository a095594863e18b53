// Bytes read as a format module's script against a graphic read conduit on
// the in-process host: a set-up, callbacks whose records take their sizes,
// counts and fields from the bytes, Finish, a render of the document, and
// destruction. The fuzz target and the seed replay test share it.
#pragma once
#include <cstddef>
#include <cstdint>

// Runs one script; 0, or it traps when the document's brackets stay open.
int RunGraphicReadScript(const uint8_t* data, size_t size);
