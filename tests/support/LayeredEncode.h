// The encode side of the layered test module: a script names, line by line,
// the write-side callbacks a module calls, and the player calls them through
// the conduit's callback table, found by raw offset. Every call is recorded
// with its answer and a deep copy of its record (the record's bytes with
// every raster and block reference cleared, the bands' pixels and the
// blocks' bytes beside them); one checker looks at each record it receives.
//
//   header | grid | palette | parms | format | creator | exif | iptc
//   composite | thumbnail | reset
//   layers [shapes]               reset, then layers until a code, each freed
//                                 (shapes: each layer's shapes until a code first)
//   layer [size=N] [reuse] [null] [keep]   one GetLayer (reuse: the same record as before)
//   free [size=N]                 FreeLayer on the kept record
//   setparms [version=N] [size=N] setformat N     setgrid [guides=N] [size=N]
//   shapes                        GetShape until a code (blocks: nodes, dashes, fill and stroke stops)
//   materials | named | namedraster   the count, then one more delivery than it names
//   channels [fit]                the count, then one more GetNextAlphaChannel than it names, each
//                                 freed (fit: fitted to the canvas)
//   selection                     GetSelectionMask, then FreeSelectionMask
// An empty script runs "header grid palette parms format creator exif iptc layers".
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "wingdi.h"
#include "wintypes.h"

struct SConduit;

struct SRecordedBand {
    bool attached = false;
    int32_t width = 0, height = 0;
    uint32_t format = 0;
    std::vector<RGBQUAD> palette;
    std::vector<uint8_t> pixels;  // rows back to back, each of the width's bytes
    // The band's pixel at (x, y): its bytes, as many as a pixel holds.
    std::vector<uint8_t> Pixel(int32_t x, int32_t y) const;
};

struct SRecordedCall {
    uint32_t index = 0;  // the callback index
    int32_t result = 0;
    std::vector<uint8_t> record;  // references cleared: safe to copy into the record's type
    std::vector<SRecordedBand> bands;
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<std::string> problems;  // what the checker found

    // The record as its type (its rasters detached, its references null).
    template <class Record>
    Record As() const;
};

struct SEncodeLog {
    std::vector<SRecordedCall> calls;
    // The n-th call of a callback, or null.
    const SRecordedCall* Find(uint32_t index, size_t nth = 0) const;
    size_t Count(uint32_t index) const;
    // Every problem the checker found, one a line.
    std::string Problems() const;
};

// Plays a script through a conduit; the first error a call answered is not
// an error of the player, which answers 101 only for a missing conduit.
int PlayEncodeScript(const std::string& script, SConduit* conduit, SEncodeLog& log);

// What the test gives the layered module through the executable's exports.
struct SLayeredEncodeHook {
    const char* script;
    SEncodeLog* log;
    int result;  // what the module's Encode answers after playing
};
#define NEXA_LAYERED_ENCODE_HOOK_NAME "NexaLayeredEncodeHook"

template <class Record>
Record SRecordedCall::As() const {
    Record out{};
    if (record.size() == sizeof(Record)) __builtin_memcpy(static_cast<void*>(&out), record.data(), sizeof out);
    return out;
}
