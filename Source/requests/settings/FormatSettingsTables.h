// Data of the settings store: each option kind's value name, record field
// and form, which options apply to which format, and the section names.
#pragma once
#include <cstdint>
#include <span>
#include "EncodeParmsFields.h"
#include "wintypes.h"

namespace settings {

enum class EForm : uint8_t {
    Integer,    // passed unchanged, cut to the field's width
    Flag,       // 0 or 1 in the profile, a byte that is 1 for any non-zero answer
    Float,      // profile text
    ImageSize,  // integer; on reading, outside 0 to 6 becomes -1
    ImageMode,  // sub-types 150, 151, 152 kept as 0, 1, 2
};

struct SField {
    int kind;  // its EFormatSettingKind, which indexes the table
    const WCHAR* name;
    encfield::Field field;
    EForm form;
};

// Indexed by EFormatSettingKind.
extern const SField kFields[42];

// One option that applies, with its default in the record's own form.
struct SDefault {
    int kind;
    double value;
};

// The options that apply to a format in a direction, beside "Prompt"; none
// for a direction other than decoding or encoding.
std::span<const SDefault> Options(int direction, uint32_t formatId);
// The format whose options, defaults and section a direction reads for the ID.
uint32_t SettingsFormat(int direction, uint32_t formatId);

// The order in which every applicable kind is read and written.
extern const std::span<const int> kReadOrder;
extern const std::span<const int> kWriteOrder;

// Short name of a format, or null.
const WCHAR* ShortName(uint32_t formatId);
// The sub-name of the section for a direction, or null.
const WCHAR* SubName(int direction, uint32_t formatId);

}  // namespace settings
