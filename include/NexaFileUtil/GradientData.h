// The host's gradient types as the gradient objects fill and read them: a
// gradient with its colour and transparency stop lists, and the entry of a
// list of gradient names. The stops' two 16-bit values and the unnamed
// fields are the host's; the module carries them unchanged.
#pragma once
#include <cstddef>
#include <cstdint>
#include "afxstr.h"
#include "afxtempl.h"

// Colours of a colour stop that stand for the host's current colours.
constexpr uint32_t kGradientForegroundColor = uint32_t(-1);
constexpr uint32_t kGradientBackgroundColor = uint32_t(-2);

struct SColor {
    uint32_t color;  // the colour, or kGradientForegroundColor / kGradientBackgroundColor
    uint16_t value1;
    uint16_t value2;
};
static_assert(sizeof(SColor) == 8);

#pragma pack(push, 1)
struct STransparency {
    uint8_t opacity;
    uint8_t reserved;  // written as 0
    uint16_t value1;
    uint16_t value2;
};
#pragma pack(pop)
static_assert(sizeof(STransparency) == 6);
static_assert(offsetof(STransparency, value1) == 2 && offsetof(STransparency, value2) == 4);

typedef CList<SColor, SColor&> CColorStopList;
typedef CList<STransparency, STransparency&> CTransparencyStopList;

// One gradient of the host's lists. The two stop lists are made by the
// decoder with new and belong to the gradient's owner.
struct SGradientData {
    uint32_t hostValue0 = 0;  // the host's; the decoder leaves 0, the encoder does not read it
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    CString name;
    uint32_t hostValue1 = 0;  // the host's, as hostValue0
    CColorStopList* colorStops = nullptr;
    CTransparencyStopList* transparencyStops = nullptr;
    uint16_t reserved3 = 0;
    uint16_t reserved4 = 0;
};

typedef CList<SGradientData, SGradientData&> CGradientList;

struct SGradientNameEntry {
    CString name;
    uint32_t kind = 1;
    uint32_t index = 0;  // of the gradient in its file, from 0
    uint32_t reserved = 0;
};

typedef CList<SGradientNameEntry, SGradientNameEntry&> CGradientNameList;
