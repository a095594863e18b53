// The graphics library's live-style record: one layer style as the host keeps
// it. Fields are named by their byte offset. The constructor sets the record's
// size and version and clears every other byte: no effect is on until a field
// says so.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "wintypes.h"

struct SQGLLiveStyleData {
    static constexpr uint32_t kSize = 160;
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kNegatedLast = 0x1000;  // value8: field 152 was stored as -v - 1

    SQGLLiveStyleData() noexcept {
        std::memset(this, 0, sizeof(*this));
        size = kSize;
        version = kVersion;
    }

    uint32_t size;       // 0
    uint32_t version;    // 4
    uint32_t value8;     // 8: kNegatedLast or 0
    BYTE reserved12;
    BYTE byte13;
    BYTE reserved14[2];
    float float16;
    BYTE byte20;
    BYTE reserved21[3];
    float float24;
    uint32_t value28;
    float float32;
    BYTE byte36;
    BYTE reserved37[3];
    float float40;
    uint32_t value44;
    BYTE block48[16];
    BYTE byte64;
    BYTE reserved65[3];
    float float68;
    uint32_t value72;
    BYTE block76[16];
    BYTE byte92;
    BYTE reserved93[3];
    float float96;
    uint32_t value100;
    float float104;
    BYTE byte108;
    BYTE reserved109[3];
    float float112;
    BYTE byte116;
    BYTE reserved117[3];
    float float120;
    uint32_t value124;
    float float128;
    BYTE block132[4];
    float float136;
    BYTE byte140;
    BYTE reserved141[3];
    float float144;
    uint32_t value148;
    float float152;
    BYTE reserved156[4];
};
static_assert(sizeof(SQGLLiveStyleData) == SQGLLiveStyleData::kSize);
static_assert(offsetof(SQGLLiveStyleData, byte13) == 13 && offsetof(SQGLLiveStyleData, block48) == 48);
static_assert(offsetof(SQGLLiveStyleData, block76) == 76 && offsetof(SQGLLiveStyleData, byte108) == 108);
static_assert(offsetof(SQGLLiveStyleData, block132) == 132 && offsetof(SQGLLiveStyleData, float152) == 152);
