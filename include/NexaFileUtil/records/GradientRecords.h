// The records the gradient objects exchange with the file-formats library:
// one request per gradient file, holding a movable block of gradient
// records, each with blocks of colour and transparency stops. Blocks are
// IBinAccessor references, one per pointer, owned by the record that holds
// them; FreeGradientRequest gives them all back.
#pragma once
#include <cstddef>
#include <cstdint>
#include "NexaMemory.h"

class vcQFile;

// Kinds of a colour stop.
enum EGradientStopKind : uint32_t {
    GRADIENT_STOP_COLOR = 0,       // the stop's own colour
    GRADIENT_STOP_FOREGROUND = 1,  // the foreground colour
    GRADIENT_STOP_BACKGROUND = 2,  // the background colour
};

struct SGradientColorStop {
    uint32_t color;  // kind 0 only; 0 otherwise
    uint32_t kind;   // EGradientStopKind
    uint16_t value1;
    uint16_t value2;
};
static_assert(sizeof(SGradientColorStop) == 12);
static_assert(offsetof(SGradientColorStop, kind) == 4 && offsetof(SGradientColorStop, value1) == 8);
static_assert(offsetof(SGradientColorStop, value2) == 10);

struct SGradientTransparencyStop {
    uint8_t opacity;
    uint8_t reserved;  // 0
    uint16_t value1;
    uint16_t value2;
};
static_assert(sizeof(SGradientTransparencyStop) == 6);
static_assert(offsetof(SGradientTransparencyStop, value1) == 2 && offsetof(SGradientTransparencyStop, value2) == 4);

// Characters of a gradient's name, the terminator not counted.
constexpr size_t kGradientNameMax = 255;

struct SGradientRecord {
    char16_t name[kGradientNameMax + 1];  // NUL-terminated
    IBinAccessor* colorStops;             // SGradientColorStop entries
    IBinAccessor* transparencyStops;      // SGradientTransparencyStop entries
    uint16_t colorStopCount;
    uint16_t transparencyStopCount;
    uint8_t reserved[4];
};
static_assert(sizeof(SGradientRecord) == 536);
static_assert(offsetof(SGradientRecord, colorStops) == 512 && offsetof(SGradientRecord, transparencyStops) == 520);
static_assert(offsetof(SGradientRecord, colorStopCount) == 528);
static_assert(offsetof(SGradientRecord, transparencyStopCount) == 530);

constexpr uint32_t kGradientRequestSize = 40;

struct SGradientRequest {
    uint32_t size = kGradientRequestSize;
    uint32_t reserved4 = 0;
    uint64_t reserved8 = 0;
    vcQFile* file = nullptr;
    IBinAccessor* records = nullptr;  // SGradientRecord entries
    uint16_t recordCount = 0;
    uint8_t reserved34[6] = {};
};
static_assert(sizeof(SGradientRequest) == 40);
static_assert(offsetof(SGradientRequest, file) == 16 && offsetof(SGradientRequest, records) == 24);
static_assert(offsetof(SGradientRequest, recordCount) == 32);
